// Sequence instances: preparation, the per-step update of a sequence element,
// the playback modes, pausing, and what an instance lets go of when it ends.
#include "Files/Sequence/SequencePlayer.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Collector.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Structs.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// ---- The walk's stack and paths.

namespace {
std::vector<const void*> g_evalStack;
}

void SequenceEvalStack_Push(const void* object)
{
    if (g_evalStack.size() == g_evalStack.capacity()) g_evalStack.reserve(g_evalStack.empty() ? 1 : g_evalStack.size() * 2);
    g_evalStack.push_back(object);
}

void SequenceEvalStack_Pop()
{
    if (!g_evalStack.empty()) g_evalStack.pop_back();
}

TrackPath SequenceEvalStack_GetPath() { return TrackPath{g_evalStack}; }
int32_t SequenceEvalStack_Count() { return int32_t(g_evalStack.size()); }

bool SequenceEvalStack_Contains(const void* object)
{
    return std::find(g_evalStack.begin(), g_evalStack.end(), object) != g_evalStack.end();
}

uint32_t TrackPath_Hash(const TrackPath& path)
{
    uint32_t h = 0;
    for (size_t k = 0; k < path.items.size(); ++k) {
        const uint32_t v = uint32_t(reinterpret_cast<uintptr_t>(path.items[k]));
        const uint32_t s = uint32_t(k + 7) % 32;
        h ^= (s == 0 ? v << 31 : (v << (31 - s))) | (v >> s);
    }
    return h & 0x7FFFFFFFu;
}

// ---- The audio calls.

namespace {

AudioBusStruct* MainBus() { return Audio_GetMainBusStruct(); }
AudioEffectStruct* EffectCreate(int32_t type) { return Audio_EffectStructCreate(type, nullptr); }
AudioEffectStruct* BusGetEffect(AudioBusStruct* bus, int32_t slot) { return bus->GetEffect(slot); }
void BusSetEffect(AudioBusStruct* bus, int32_t slot, AudioEffectStruct* effect) { bus->SetEffect(slot, effect); }

constexpr SequenceAudioCalls kGuardedAudio = {
    Audio_EmitterCreate,  Audio_EmitterExists,      Audio_EmitterFree,      Audio_EmitterSetGain,
    Audio_EmitterSetPitch, Audio_EmitterSetFalloff, Audio_EmitterSetPosition, Audio_EmitterGetBus,
    Audio_EmitterSetBus,  MainBus,                  Audio_BusClearEmitters, Audio_SoundPlay,
    Audio_SoundStop,      Audio_SoundPause,         Audio_SoundResume,      Audio_SoundIsPaused,
    Audio_BusCreate,      EffectCreate,             BusGetEffect,           BusSetEffect,
};
SequenceAudioCalls g_audio = kGuardedAudio;

}  // namespace

SequenceAudioCalls& Sequence_Audio() { return g_audio; }
void Sequence_ResetAudioCalls() { g_audio = kGuardedAudio; }

// ---- Tracks.

bool SequenceTrack_IsVisible(const CSequenceBaseTrack* track) { return track->GetTag(TagKind_Invisible) == nullptr; }
bool SequenceTrack_IsEnabled(const CSequenceBaseTrack* track) { return track->GetTag(TagKind_Disable) == nullptr; }

float SequenceTrack_GetSpriteFrameAt(CSequenceBaseTrack* track, float x)
{
    IKeyframeStore* store = track != nullptr ? track->GetLinkedKeyframeStore() : nullptr;
    if (store == nullptr) return -1.0f;
    // Covered as the store's own rule, but without an end time: the exact end
    // of the last keyframe is not covered.
    const int32_t count = store->GetKeyframeCount();
    int32_t covering = -1;
    for (int32_t i = 0; i < count; ++i) {
        const KeyframeBase* k = store->At(i);
        const float end = k->stretch ? (i + 1 < count ? store->At(i + 1)->frame : k->frame + k->length)
                                     : k->frame + k->length;
        if (x >= k->frame && x < end) {
            covering = i;
            break;
        }
    }
    if (covering < 0) return -1.0f;
    const KeyframeBase* k = store->At(covering);
    const KeyframeBase* next = covering + 1 < count ? store->At(covering + 1) : nullptr;
    auto* a = static_cast<CSpriteFramesTrackKey*>(k->FirstKey());
    auto* b = next != nullptr ? static_cast<CSpriteFramesTrackKey*>(next->FirstKey()) : nullptr;
    if (a != nullptr) {
        if (b != nullptr && next->frame != k->frame)
            return float(a->imageIndex) + (x - k->frame) / (next->frame - k->frame) * float(b->imageIndex - a->imageIndex);
        const float end = k->length != 0.0f ? k->frame + k->length : k->frame + 1.0f;
        return float(a->imageIndex) + (x - k->frame) / (end - k->frame);
    }
    return b != nullptr ? float(b->imageIndex) : -1.0f;
}

// ---- Playback modes.

void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction, bool* finished,
                               bool* wrapped)
{
    if (sequence == nullptr) return;
    *finished = false;
    const float length = sequence->length;
    float h = *head;
    switch (sequence->loopmode) {
        case PlaybackMode_Once:
            if (h <= 0.0f) {
                h = 0.0f;
                if (*direction < 0.0f) *finished = *wrapped = true;
            } else if (h >= length) {
                h = length;
                if (*direction > 0.0f) *finished = *wrapped = true;
            }
            break;
        case PlaybackMode_Loop:
            if (h < 0.0f || h >= length) {
                h = FloatWrap(h, length);
                *wrapped = true;
            }
            break;
        case PlaybackMode_PingPong:
            if (h < 0.0f || h >= length) {
                // A length of 0 or less keeps the head at 0: no quotient to take.
                if (!(length > 0.0f)) {
                    h = 0.0f;
                    *wrapped = true;
                    break;
                }
                if (h < 0.0f) h = -h;
                const double turns = std::trunc(double(h) / double(length));
                h = FloatWrap(h, length);
                if (std::fmod(turns, 2.0) != 0.0) {
                    h = length - h;
                    *direction = -1.0f;
                } else {
                    *direction = 1.0f;
                }
                *wrapped = true;
            }
            break;
        default:
            break;
    }
    *head = h;
}

float Sequence_WrapLocalTime(float x, float length, int32_t mode, float* direction)
{
    switch (mode) {
        case PlaybackMode_Once:
            return x <= 0.0f ? 0.0f : std::min(x, length);
        case PlaybackMode_Loop:
            return (x < 0.0f || x >= length) ? FloatWrap(x, length) : x;
        case PlaybackMode_PingPong: {
            if (!(x < 0.0f || x >= length)) return x;
            if (!(length > 0.0f)) return 0.0f;
            const float a = std::fabs(x);
            const float r = FloatWrap(a, length);
            if (std::fmod(std::trunc(double(a) / double(length)), 2.0) != 0.0) {
                *direction = -1.0f;
                return length - r;
            }
            *direction = 1.0f;
            return r;
        }
        default:
            return x;
    }
}

// ---- The instance.

CSequenceInstance::CSequenceInstance()
{
    m_kind = OBJECT_KIND_SEQUENCE_INSTANCE;
    CSequenceInstance_InitScriptProperties(this);
}

CSequenceInstance::~CSequenceInstance()
{
    if (!GC_IsEnabled()) {
        for (TrackEvalNode* n = evalRoot; n != nullptr;) {
            TrackEvalNode* following = n->next;
            delete n;
            n = following;
        }
    }
    evalRoot = nullptr;
}

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    if (CSequence* s = SequenceManager::GetSequence(sequenceIndex)) GC_QueueMark(s, false, this);
    if (evalRoot != nullptr) GC_QueueMark(evalRoot, false, this);
    instances.ForEach([&](const TrackPath&, SequenceInstanceSlot& slot) {
        if (slot.instance < 0) return;
        if (CInstance* c = CInstance_FindById(slot.instance)) GC_QueueMark(c, false, this);
    });
    return true;
}

void CSequenceInstance::PreFree()
{
    sounds.ForEach([](const TrackPath&, SequenceSoundSlot& slot) {
        if (slot.sound != -1) g_audio.soundStop(slot.sound);
        if (slot.emitter != -1 && g_audio.emitterExists(slot.emitter)) g_audio.emitterFree(slot.emitter);
    });
    sounds.Clear();
    CSequenceBaseClass::PreFree();
}

namespace {

CInstance* CreateDriven(CSequenceInstance* owner, int32_t object, int32_t layerId)
{
    CInstance* made = layerId != -1 ? Command_CreateInstanceLayer(object, 0.0f, 0.0f, layerId, owner, nullptr)
                                    : Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, owner, nullptr);
    if (made != nullptr) GC_WriteBarrier(owner, made);
    return made;
}

template <typename Fn>
void WalkNestedSequences(CSequenceBaseTrack* track, Fn&& walk)
{
    IKeyframeStore* store = track->GetKeyframeStore();
    if (store == nullptr) return;
    for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
        KeyframeBase* k = store->At(i);
        SequenceEvalStack_Push(k);
        k->channels->ForEach([&](int32_t, void* value) {
            auto* key = static_cast<CSequenceTrackKey*>(value);
            CSequence* nested = SequenceManager::GetSequence(key->sequence);
            if (nested == nullptr) return;
            // A sequence that contains itself through sequence tracks is not entered again.
            if (SequenceEvalStack_Contains(nested)) return;
            SequenceEvalStack_Push(key);
            SequenceEvalStack_Push(nested);
            walk(nested->tracks);
            SequenceEvalStack_Pop();
            SequenceEvalStack_Pop();
        });
        SequenceEvalStack_Pop();
    }
}

}  // namespace

void CSequenceInstance::PrepareInstances(CSequenceBaseTrack* tracks, int32_t overrideObject, int32_t replacement,
                                         int32_t layerId)
{
    for (CSequenceBaseTrack* t = tracks; t != nullptr; t = t->next) {
        SequenceEvalStack_Push(t);
        if (t->type == TrackType_Instance) {
            IKeyframeStore* store = t->GetKeyframeStore();
            for (int32_t i = 0; store != nullptr && i < store->GetKeyframeCount(); ++i) {
                KeyframeBase* k = store->At(i);
                SequenceEvalStack_Push(k);
                k->channels->ForEach([&](int32_t, void* value) {
                    auto* key = static_cast<CInstanceTrackKey*>(value);
                    if (key->objectIndex == -1) return;
                    SequenceEvalStack_Push(key);
                    TrackPath path = SequenceEvalStack_GetPath();
                    SequenceInstanceSlot* slot = instances.Find(path);
                    if (overrideObject == -3 || overrideObject == key->objectIndex) {
                        if (slot != nullptr) {
                            if (slot->owned && slot->instance >= 0) {
                                if (CInstance* old = CInstance_FindById(slot->instance)) CInstance_Destroy(old);
                            }
                            instances.Erase(path);
                        }
                        if (replacement >= 10000)
                            instances.Insert(path, SequenceInstanceSlot{key, -1, replacement, false});
                        else
                            instances.Insert(path, SequenceInstanceSlot{key, replacement, -1, true});
                    } else if (slot != nullptr) {
                        if (slot->object != -1 && slot->instance == -1) {
                            const int32_t object = slot->object;
                            CInstance* made = CreateDriven(this, object, layerId);
                            // Creation may run events that touch the map: find the slot again.
                            if (made != nullptr)
                                if (SequenceInstanceSlot* again = instances.Find(path)) again->instance = made->id;
                        }
                    } else {
                        CInstance* made = CreateDriven(this, key->objectIndex, layerId);
                        if (made != nullptr) instances.Insert(path, SequenceInstanceSlot{key, -1, made->id, true});
                    }
                    SequenceEvalStack_Pop();
                });
                SequenceEvalStack_Pop();
            }
        } else if (t->type == TrackType_Sequence) {
            WalkNestedSequences(t, [&](CSequenceBaseTrack* nested) {
                PrepareInstances(nested, overrideObject, replacement, layerId);
            });
        }
        PrepareInstances(t->subTracks, overrideObject, replacement, layerId);
        SequenceEvalStack_Pop();
    }
}

void CSequenceInstance::PrepareEmitters(CSequenceBaseTrack* tracks)
{
    for (CSequenceBaseTrack* t = tracks; t != nullptr; t = t->next) {
        SequenceEvalStack_Push(t);
        if (t->type == TrackType_Audio) {
            IKeyframeStore* store = t->GetKeyframeStore();
            for (int32_t i = 0; store != nullptr && i < store->GetKeyframeCount(); ++i) {
                KeyframeBase* k = store->At(i);
                SequenceEvalStack_Push(k);
                k->channels->ForEach([&](int32_t, void* value) {
                    auto* key = static_cast<CAudioTrackKey*>(value);
                    if (key->soundIndex == -1) return;
                    SequenceEvalStack_Push(key);
                    TrackPath path = SequenceEvalStack_GetPath();
                    if (sounds.Find(path) == nullptr) {
                        const int32_t emitter = g_audio.emitterCreate();
                        if (emitter != -1 && g_audio.emitterExists(emitter))
                            sounds.Insert(std::move(path), SequenceSoundSlot{-1, 1, emitter});
                    }
                    SequenceEvalStack_Pop();
                });
                SequenceEvalStack_Pop();
            }
        } else if (t->type == TrackType_Sequence) {
            WalkNestedSequences(t, [&](CSequenceBaseTrack* nested) { PrepareEmitters(nested); });
        } else if (t->type == TrackType_ClipMask) {
            for (int32_t kind : {int32_t(TrackType_ClipMask_Mask), int32_t(TrackType_ClipMask_Subject)}) {
                CSequenceBaseTrack* first = t->subTracks;
                while (first != nullptr && first->type != kind) first = first->next;
                if (first != nullptr) PrepareEmitters(first);
            }
        }
        PrepareEmitters(t->subTracks);
        SequenceEvalStack_Pop();
    }
}

void CSequenceInstance::SetInstancesInSequence(bool on)
{
    instances.ForEach([&](const TrackPath&, SequenceInstanceSlot& slot) {
        if (slot.instance < 0) return;
        CInstance* c = CInstance_FindById(slot.instance);
        if (c == nullptr) return;
        if (on) {
            c->m_Instflags |= INSTANCE_IN_SEQUENCE;
            c->sequenceInstance = this;
            GC_WriteBarrier(c, this);
        } else {
            c->m_Instflags &= ~INSTANCE_IN_SEQUENCE;
            c->sequenceInstance = nullptr;
        }
    });
}

void CSequenceInstance::ReleaseInstances()
{
    instances.ForEach([&](const TrackPath&, SequenceInstanceSlot& slot) {
        if (slot.instance < 0) return;
        if (CInstance* c = CInstance_FindById(slot.instance)) {
            c->m_Instflags &= ~(INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_CREATED2);
            c->sequenceInstance = nullptr;
            if (slot.owned) CInstance_Destroy(c);
        }
        slot.instance = -1;
    });
}

void CSequenceInstance::ReleaseSounds()
{
    sounds.ForEach([](const TrackPath&, SequenceSoundSlot& slot) {
        if (slot.emitter == -1 || !g_audio.emitterExists(slot.emitter)) return;
        if (slot.sound != -1) g_audio.soundStop(slot.sound);
        g_audio.emitterFree(slot.emitter);
        slot.sound = slot.emitter = -1;
    });
}

void CSequenceInstance::DestroyParticleSystems()
{
    particleSystems.ForEach([](const TrackPath&, SequenceParticleSlot& slot) {
        if (slot.system != -1) ParticleSystem_Destroy(slot.system);
    });
    particleSystems.Clear();
}

void CSequenceInstance::Pause()
{
    if (paused) return;
    paused = true;
    sounds.ForEach([](const TrackPath&, SequenceSoundSlot& slot) {
        if (slot.sound != -1 && !g_audio.soundIsPaused(slot.sound)) g_audio.soundPause(slot.sound);
    });
    SetInstancesInSequence(false);
}

void CSequenceInstance::Play()
{
    if (!paused) return;
    paused = false;
    sounds.ForEach([](const TrackPath&, SequenceSoundSlot& slot) {
        if (slot.sound != -1 && g_audio.soundIsPaused(slot.sound)) g_audio.soundResume(slot.sound);
    });
}

// ---- The per-step update.

namespace {

void BuildElementTransform(const CSequence* s, const CLayerSequenceElement* e, float out[16])
{
    const float lx = e->layer != nullptr ? e->layer->xoffset : 0.0f;
    const float ly = e->layer != nullptr ? e->layer->yoffset : 0.0f;
    Matrix_SetIdentity(out);
    if (s->xorigin == 0.0f && s->yorigin == 0.0f && e->x == 0.0f && e->y == 0.0f && e->image_angle == 0.0f &&
        e->image_xscale == 1.0f && e->image_yscale == 1.0f && lx == 0.0f && ly == 0.0f)
        return;
    Matrix44 m = Matrix44::Identity();
    m[12] = -s->xorigin;
    m[13] = -s->yorigin;
    Matrix44 scale = Matrix44::Identity();
    scale[0] = e->image_xscale;
    scale[5] = e->image_yscale;
    m = Matrix_Multiply(m, scale);
    m = Matrix_Multiply(m, Matrix_BuildRotationZ(e->image_angle));
    Matrix44 move = Matrix44::Identity();
    move[12] = e->x + lx;
    move[13] = e->y + ly;
    m = Matrix_Multiply(m, move);
    std::copy(m.m, m.m + 16, out);
}

}  // namespace

namespace SequenceManager {

void UpdateElement(CLayerSequenceElement* element, bool drawPass)
{
    if (element == nullptr) return;
    CSequenceInstance* instance = GetInstance(element->sequenceInstance);
    if (instance == nullptr) return;
    if (element->changedParams == 0 &&
        (drawPass || (instance->paused && instance->prepared) || instance->finished))
        return;
    const double gameSpeed = FrameTimer_GetFPS();
    instance->wrappedThisUpdate = false;
    if (!instance->prepared) {
        if (CSequence* s = GetSequence(instance->sequenceIndex)) {
            SequenceEvalStack_Push(s);
            instance->PrepareInstances(s->tracks, -1, -1, element->layer != nullptr ? element->layer->id : -1);
            instance->PrepareEmitters(s->tracks);
            SequenceEvalStack_Pop();
        }
        instance->prepared = true;
    }
    CSequence* s = GetSequence(instance->sequenceIndex);
    if (s == nullptr) return;
    SequenceEvalStack_Push(s);

    const bool playing = !instance->paused && !instance->finished;
    instance->previousHeadPosition = instance->headPosition;
    if (!drawPass && playing) {
        const float step =
            s->playbackSpeedType == SpeedType_FramesPerSecond ? float(double(s->playbackSpeed) / gameSpeed) : s->playbackSpeed;
        instance->headPosition += instance->speedScale * instance->headDirection * step;
    }
    bool finished = false;
    bool wrapped = false;
    Sequence_WrapHeadPosition(s, &instance->headPosition, &instance->headDirection, &finished, &wrapped);
    instance->wrappedThisUpdate = wrapped;

    float world[16];
    BuildElementTransform(s, element, world);
    Sequence_EvaluateTrackList(element, s, instance, &instance->evalRoot, instance, world, nullptr, s->tracks,
                               instance->headPosition, instance->previousHeadPosition, instance->headDirection,
                               false);

    if (!drawPass && playing) {
        CSequenceInstance_QueueMessageEvents(instance, s, element->id, gameSpeed);
        CSequenceInstance_QueueMomentEvents(instance, s, element->id, gameSpeed);
    }
    if (finished) {
        instance->SetInstancesInSequence(false);
        AudioBusStruct* mainBus = g_audio.mainBus();
        instance->sounds.ForEach([&](const TrackPath&, SequenceSoundSlot& slot) {
            if (slot.sound != -1) g_audio.soundStop(slot.sound);
            AudioBusStruct* bus = g_audio.emitterGetBus(slot.emitter);
            if (bus != nullptr && bus != mainBus) g_audio.busClearEmitters(bus);
            slot.sound = -1;
        });
    }
    instance->finished = finished;
    element->changedParams = 0;
    SequenceEvalStack_Pop();
}

void Step(CRoom* room)
{
    if (room == nullptr) return;
    Sequence_ClearEventQueues();
    // Updates may create and remove elements: walk a copy of the id list.
    const std::vector<int32_t> ids(room->sequenceElementIds.items,
                                   room->sequenceElementIds.items + room->sequenceElementIds.count);
    for (int32_t id : ids) {
        CLayerElement* e = CRoom_FindLayerElement(room, id);
        if (e != nullptr && e->type == LAYER_ELEMENT_SEQUENCE) UpdateElement(static_cast<CLayerSequenceElement*>(e), false);
    }
    Sequence_DispatchMessageEvents();
    Sequence_DispatchMomentEvents();
}

}  // namespace SequenceManager
