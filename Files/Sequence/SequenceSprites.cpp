// Instances whose sprite is a sequence: the image advance moves the
// instance's sequence head, and the head gives the image index.
#include <cmath>

#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t OTHER_ANIMATION_END = 7;

// The sprite's sequence when its first track is a sprite-frames track.
CSequence* FramesSequence(int32_t spriteIndex)
{
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr || sprite->frameSequence == nullptr) return nullptr;
    CSequence* s = sprite->frameSequence;
    return s->tracks != nullptr && s->tracks->type == TrackType_SpriteFrames ? s : nullptr;
}

}  // namespace

void CInstance_SetSequenceHead(CInstance* instance, float position, bool jump)
{
    CSequence* s = FramesSequence(instance->i_spriteindex);
    if (s == nullptr) return;
    const float previous = instance->i_sequencePos;
    float head = position;
    bool finished = false, wrapped = false;
    Sequence_WrapHeadPosition(s, &head, &instance->i_sequenceDir, &finished, &wrapped);
    instance->i_lastSequencePos = previous;
    instance->i_sequencePos = head;
    const float frame = SequenceTrack_GetSpriteFrameAt(s->tracks, head);
    if (frame >= 0.0f) instance->i_imageindex = frame;
    if (!jump && s->playbackSpeed != 0.0f && s->messageEventKeyframes->GetKeyframeCount() > 0) {
        CRoom* room = Room_Current();
        auto* element = room != nullptr ? room->instanceElements.GetAs<CLayerElement>(instance->id) : nullptr;
        const int32_t elementId = element != nullptr ? element->id : -1;
        Sequence_QueueCrossedEventKeys(s, elementId, FrameTimer_GetFPS(), 1.0f, instance->i_sequenceDir, previous, head);
    }
    if (finished) PerformEventSafe(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
}

bool Sequence_AdvanceInstanceImage(CInstance* instance)
{
    CSequence* s = FramesSequence(instance->i_spriteindex);
    if (s == nullptr) return false;
    CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    IKeyframeStore* store = s->tracks->GetKeyframeStore();
    const int32_t keyframes = store != nullptr ? store->GetKeyframeCount() : 0;
    const float atHead = SequenceTrack_GetSpriteFrameAt(s->tracks, instance->i_sequencePos);
    // A script moved image_index: the head follows it first.
    if (keyframes > 0 && std::fabs(instance->i_imageindex - atHead) > 0.00001f && sprite->frameCount > 0) {
        float t = instance->i_imageindex / float(sprite->frameCount);
        t -= std::floor(t);
        const float v = float(keyframes) * t;
        int32_t k = int32_t(v);
        float f = v - float(k);
        if (f + 0.00001f >= 1.0f) {
            ++k;
            f = 0.0f;
        }
        k = k < 0 ? 0 : k > keyframes - 1 ? keyframes - 1 : k;
        const KeyframeBase* key = store->At(k);
        CInstance_SetSequenceHead(instance, f * key->length + key->frame, true);
    }
    float step = instance->i_imagespeed * s->playbackSpeed;
    if (s->playbackSpeedType == SpeedType_FramesPerSecond) {
        const double fps = FrameTimer_GetFPS();
        step = fps != 0.0 ? float(double(instance->i_imagespeed) * double(s->playbackSpeed) / fps) : 0.0f;
    }
    CInstance_SetSequenceHead(instance, instance->i_sequencePos + step * instance->i_sequenceDir, false);
    return true;
}

void Sequence_ResetInstanceHead(CInstance* instance)
{
    CSequence* s = FramesSequence(instance->i_spriteindex);
    if (s == nullptr) return;
    IKeyframeStore* store = s->tracks->GetKeyframeStore();
    if (store != nullptr && store->GetKeyframeCount() > 0) instance->i_sequencePos = store->At(0)->frame;
}

bool Sequence_AdvanceSpriteElement(CLayerSpriteElement* e, double fps)
{
    CSequence* s = FramesSequence(e->sprite_index);
    if (s == nullptr) return false;
    if (fps == 0.0) return true;
    const double divisor = s->playbackSpeedType == SpeedType_FramesPerSecond ? fps : 1.0;
    const float previous = e->frame_head_position;
    float head = previous + float(double(s->playbackSpeed) / divisor) * e->image_speed;
    bool finished = false, wrapped = false;
    Sequence_WrapHeadPosition(s, &head, &e->frame_head_direction, &finished, &wrapped);
    e->frame_head_position = head;
    const float frame = SequenceTrack_GetSpriteFrameAt(s->tracks, head);
    if (frame >= 0.0f) e->image_index = frame;
    Sequence_QueueCrossedEventKeys(s, e->id, fps, e->image_speed, e->frame_head_direction, previous, head);
    return true;
}
