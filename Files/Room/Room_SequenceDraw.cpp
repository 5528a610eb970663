// Drawing sequence elements: the element's track tree walked in step with the
// tree of nodes the sequence system evaluated for the frame. Each node holds
// its track's transform (relative to its parent), colour and overrides; the
// graphic, nested sequence, clip-mask, instance and particle tracks become
// draw calls under those transforms.
//
// The walk keeps the objects it is inside of on the sequence system's path
// stack, as evaluation does, so that instance and particle tracks find what
// evaluation filed under the same path.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Comparison functions and stencil operations of the renderer.
constexpr int32_t kCmpEqual = 3;
constexpr int32_t kCmpGreater = 5;
constexpr int32_t kStencilKeep = 1;
constexpr int32_t kStencilIncrement = 7;
constexpr int32_t kStencilDecrement = 8;

// The nesting level of clip masks being drawn.
int32_t g_clipLevel = 0;

struct DrawContext {
    const float* cull;
    CLayer* layer;
    CLayerSequenceElement* element;
    CSequenceInstance* instance;
};

Matrix44 World()
{
    Matrix44 m;
    Graphics::GetMatrix(MATRIX_WORLD, m.m);
    return m;
}

void SetWorld(const Matrix44& m) { Graphics::SetMatrix(MATRIX_WORLD, m.m); }

// The world matrix as it was when made, put back when it goes.
struct SavedWorld {
    SavedWorld() : saved(World()) {}
    ~SavedWorld() { SetWorld(saved); }
    Matrix44 saved;
};

struct PathEntry {
    explicit PathEntry(const void* object) { SequenceEvalStack_Push(object); }
    ~PathEntry() { SequenceEvalStack_Pop(); }
};

Matrix44 Load(const float m[16])
{
    Matrix44 out;
    std::copy(m, m + 16, out.m);
    return out;
}

bool SkippedWithoutNode(const CSequenceBaseTrack* t)
{
    return (t->type >= TrackType_Real && t->type <= TrackType_String) || t->type == TrackType_AudioEffect ||
           t->IsDisabled();
}

// The keyframe covering t, or -1.
int32_t ActiveKeyframe(CSequenceBaseTrack* t, float time, float length, IKeyframeStore** storeOut)
{
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    *storeOut = store;
    return store != nullptr ? store->FindKeyframeAtTime(time, length) : -1;
}

// A keyframe's length; one that extends to the next reaches its start (or
// the sequence's end).
float KeyLength(const IKeyframeStore* store, int32_t k, float sequenceLength)
{
    const KeyframeBase* keyframe = store->At(k);
    if (!keyframe->stretch) return keyframe->length;
    const float end = k + 1 < store->GetKeyframeCount() ? store->At(k + 1)->frame : sequenceLength;
    return end - keyframe->frame;
}

// Element colour times the node's colour, per channel, and the alpha.
void NodeColour(const CLayerSequenceElement* e, const TrackEvalNode* n, uint32_t* colour, float* alpha)
{
    uint32_t out = 0;
    for (int32_t c = 0; c < 3; ++c) {
        const float channel = float(e->image_blend >> (8 * c) & 0xFFu) * (n->colormultiply[c] + n->coloradd[c]);
        const float clamped = std::isnan(channel) ? 0.0f : std::min(std::max(channel, 0.0f), 255.0f);
        out |= uint32_t(clamped) << (8 * c);
    }
    *colour = out;
    const float a = (n->colormultiply[3] + n->coloradd[3]) * e->image_alpha;
    *alpha = std::isnan(a) ? 0.0f : std::max(0.0f, std::min(1.0f, a));
}

void DrawInstance(const DrawContext& c, TrackEvalNode* node, float head, float previousHead, float direction,
                  CSequence* sequence, bool keepOrigin);

void DrawTracks(const DrawContext& c, TrackEvalNode* node, float head, float previousHead, float direction,
                CSequenceBaseTrack* first, CSequence* sequence);

// The frame a graphic track shows at `head`.
float GraphicFrame(const CSprite* sprite, const TrackEvalNode* n, IKeyframeStore* store, int32_t k, float head,
                   float previousHead, const CSequence* parent)
{
    if (sprite->frameCount < 2) return 0.0f;
    if ((n->overrideBits & NODE_HAS_IMAGE_INDEX) != 0) {
        const float index = std::isnan(n->imageindex) ? 0.0f : n->imageindex;
        return std::min(std::max(index, 0.0f), float(sprite->frameCount - 1));
    }
    // A parent that does not move gives no speed to divide by.
    if (parent->playbackSpeed == 0.0f) return 0.0f;
    const float start = store->At(k)->frame;
    const float length = KeyLength(store, k, parent->length);
    const float local = std::min(std::max(head, start), start + length) - start;
    const CSequence* own = sprite->frameSequence;
    float speed;
    if (own != nullptr) {
        speed = own->playbackSpeedType == SpeedType_FramesPerSecond
                    ? own->playbackSpeed / parent->playbackSpeed
                    : own->playbackSpeed * float(FrameTimer_GetFPS() / double(parent->playbackSpeed));
    } else if (sprite->playbackSpeed == 0.0f) {
        speed = 1.0f;
    } else {
        speed = sprite->playbackSpeed;
        if (sprite->playbackSpeedType == SpeedType_FramesPerSecond) speed /= parent->playbackSpeed;
    }
    float position = speed * local;
    if ((n->overrideBits & NODE_HAS_IMAGE_SPEED) != 0 && n->imageSpeedTime >= 0.0f) position = n->imageSpeedTime * speed;
    if (!std::isfinite(position)) return 0.0f;
    if (own != nullptr) {
        float dir = previousHead > head ? -1.0f : 1.0f;
        position = Sequence_WrapLocalTime(position, own->length, own->loopmode, &dir);
        if (own->tracks == nullptr || own->tracks->type != TrackType_SpriteFrames) return 0.0f;
        return SequenceTrack_GetSpriteFrameAt(own->tracks, position);
    }
    const double count = sprite->frameCount;
    double frame = std::fmod(std::trunc(double(position)), count);
    if (frame < 0.0) frame += count;
    return float(frame);
}

void DrawGraphicTrack(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head, float previousHead,
                      CSequence* sequence)
{
    IKeyframeStore* store = nullptr;
    const int32_t k = ActiveKeyframe(t, head, sequence->length, &store);
    if (k < 0) return;
    auto* key = static_cast<CGraphicTrackKey*>(store->At(k)->FirstKey());
    CSprite* sprite = key != nullptr ? Sprite_Get(key->spriteIndex) : nullptr;
    if (sprite == nullptr) return;
    const float frame = GraphicFrame(sprite, n, store, k, head, previousHead, sequence);
    uint32_t colour = 0;
    float alpha = 0.0f;
    NodeColour(c.element, n, &colour, &alpha);
    float xscale = 1.0f, yscale = 1.0f;
    SavedWorld saved;
    if (sprite->UsesNineSlice()) {
        // The slices keep their size: the node's scale becomes the drawn size.
        const float* m = n->matrix;
        const float xl = std::sqrt(m[0] * m[0] + m[1] * m[1]), yl = std::sqrt(m[4] * m[4] + m[5] * m[5]);
        const auto outside = [](float v) { return v < 0.999f || v > 1.001f; };
        if ((outside(xl) || outside(yl)) && xl > 0.0f && yl > 0.0f) {
            xscale = xl;
            yscale = yl;
            Matrix44 w = saved.saved;
            for (int32_t i = 0; i < 3; ++i) {
                w.m[i] /= xl;
                w.m[4 + i] /= yl;
            }
            SetWorld(w);
        }
    }
    const float lx = c.layer != nullptr ? c.layer->xoffset : 0.0f, ly = c.layer != nullptr ? c.layer->yoffset : 0.0f;
    sprite->Draw(frame, float(sprite->xorigin) + lx, float(sprite->yorigin) + ly, xscale, yscale, 0.0f, colour, alpha);
}

void DrawSequenceTrack(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head, float previousHead,
                       CSequence* parent)
{
    IKeyframeStore* store = nullptr;
    const int32_t k = ActiveKeyframe(t, head, parent->length, &store);
    if (k < 0) return;
    KeyframeBase* keyframe = store->At(k);
    auto* key = static_cast<CSequenceTrackKey*>(keyframe->FirstKey());
    CSequence* nested = key != nullptr ? SequenceManager::GetSequence(key->sequence) : nullptr;
    if (nested == nullptr) return;
    PathEntry atKeyframe(keyframe), atKey(key), atSequence(nested);
    const float start = keyframe->frame;
    const float length = KeyLength(store, k, parent->length);
    if (!(head >= start && head < start + length)) return;
    float speed = 1.0f;
    if (parent->playbackSpeed != 0.0f) {
        speed = nested->playbackSpeed;
        if (parent->playbackSpeedType == SpeedType_FramesPerSecond) speed /= parent->playbackSpeed;
    }
    if ((n->overrideBits & NODE_HAS_IMAGE_SPEED) != 0) speed *= n->imagespeed;
    const float last = std::max(start, start + length - 1.0f);
    float local = (std::min(std::max(head, start), last) - start) * speed;
    const float localPrevious = (std::min(std::max(previousHead, start), last) - start) * speed;
    float direction = head < previousHead ? -1.0f : 1.0f;
    local = Sequence_WrapLocalTime(local, nested->length, nested->loopmode, &direction);
    DrawInstance(c, n->firstChild, local, localPrevious, direction, nested, true);
}

// The sub-track of a kind among a clip mask's, with its node.
CSequenceBaseTrack* SubTrackOfKind(CSequenceBaseTrack* t, TrackEvalNode* firstNode, int32_t kind, TrackEvalNode** nodeOut)
{
    TrackEvalNode* n = firstNode;
    for (CSequenceBaseTrack* s = t->subTracks; s != nullptr; s = s->next) {
        if (SkippedWithoutNode(s)) continue;
        TrackEvalNode* mine = n;
        if (n != nullptr) n = n->next;
        if (s->type == kind) {
            *nodeOut = mine;
            return s;
        }
    }
    *nodeOut = nullptr;
    return nullptr;
}

void SetStates(std::initializer_list<std::pair<int32_t, int32_t>> states)
{
    for (auto [state, value] : states) RenderStateManager::SetRenderState(state, value);
}

// The mask's sub-tracks raise the stencil where they draw; the subject draws
// only there; the mask is then drawn again to take the stencil back down.
// Nested masks stack by level; the render states are saved around the
// outermost one only.
void DrawClipMaskTrack(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head, float previousHead,
                       float direction, CSequence* sequence)
{
    TrackEvalNode* maskNode = nullptr;
    TrackEvalNode* subjectNode = nullptr;
    CSequenceBaseTrack* mask = SubTrackOfKind(t, n->firstChild, TrackType_ClipMask_Mask, &maskNode);
    CSequenceBaseTrack* subject = SubTrackOfKind(t, n->firstChild, TrackType_ClipMask_Subject, &subjectNode);
    const auto drawSubTracks = [&](CSequenceBaseTrack* s, TrackEvalNode* sn) {
        if (s != nullptr && sn != nullptr)
            DrawTracks(c, sn->firstChild, head, previousHead, direction, s->subTracks, sequence);
    };
    if (g_clipLevel == 0) RenderStateManager::SaveStates();
    SetStates({{RS_ALPHATESTENABLE, 1}, {RS_ALPHATESTREF, 0}, {RS_ALPHATESTFUNC, kCmpGreater}, {RS_STENCILENABLE, 1},
               {RS_STENCILFUNC, kCmpEqual}, {RS_COLORWRITEENABLE, 0}, {RS_ZWRITEENABLE, 0},
               {RS_STENCILREF, g_clipLevel}, {RS_STENCILPASS, kStencilIncrement}});
    ++g_clipLevel;
    drawSubTracks(mask, maskNode);
    --g_clipLevel;
    if (g_clipLevel == 0)
        for (int32_t state : {RS_COLORWRITEENABLE, RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_ALPHATESTREF, RS_ALPHATESTFUNC})
            RenderStateManager::SetRenderState(state, RenderStateManager::PeekPrevState(state));
    SetStates({{RS_STENCILREF, g_clipLevel + 1}, {RS_STENCILPASS, kStencilKeep}});
    drawSubTracks(subject, subjectNode);
    SetStates({{RS_STENCILPASS, kStencilDecrement}, {RS_COLORWRITEENABLE, 0}, {RS_ZWRITEENABLE, 0},
               {RS_ALPHATESTENABLE, 1}, {RS_ALPHATESTREF, 0}, {RS_ALPHATESTFUNC, kCmpGreater}});
    ++g_clipLevel;
    drawSubTracks(mask, maskNode);
    --g_clipLevel;
    if (g_clipLevel == 0) RenderStateManager::RestoreStates(false);
}

void DrawInstanceTrack(const DrawContext& c, CSequenceBaseTrack* t, float head, CSequence* sequence)
{
    IKeyframeStore* store = nullptr;
    const int32_t k = ActiveKeyframe(t, head, sequence->length, &store);
    if (k < 0) return;
    KeyframeBase* keyframe = store->At(k);
    PathEntry atKeyframe(keyframe);
    // Driven instances are already placed in room space.
    SavedWorld saved;
    SetWorld(Matrix44::Identity());
    keyframe->channels->ForEach([&](int32_t, void* key) {
        PathEntry atKey(key);
        SequenceInstanceSlot* slot = c.instance->instances.Find(SequenceEvalStack_GetPath());
        CInstance* driven = slot != nullptr && slot->instance >= 0 ? CInstance_FindById(slot->instance) : nullptr;
        if (driven != nullptr && (driven->m_Instflags & INSTANCE_DRAWN_BY_SEQUENCE) != 0 &&
            Layer_InstanceDrawable(driven))
            Layer_DrawInstanceNow(driven);
    });
}

void DrawParticleTrack(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t)
{
    PathEntry atTrack(t);
    SequenceParticleSlot* slot = c.instance->particleSystems.Find(SequenceEvalStack_GetPath());
    if (slot == nullptr || slot->system == -1) return;
    uint32_t colour = 0;
    float alpha = 0.0f;
    NodeColour(c.element, n, &colour, &alpha);
    ParticleSystem_Draw(slot->system, colour, alpha);
}

// A node value taken only when its parameter was set this walk; anything not
// finite reads as the default, so no NaN reaches a conversion.
float NodeValue(const TrackEvalNode* n, int32_t kind, float value, float otherwise)
{
    return n->Has(kind) && std::isfinite(value) ? value : otherwise;
}

void DrawTextTrack(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head, CSequence* sequence)
{
    IKeyframeStore* store = nullptr;
    const int32_t k = ActiveKeyframe(t, head, sequence->length, &store);
    if (k < 0) return;
    const auto* key = static_cast<const CTextTrackKey*>(store->At(k)->FirstKey());
    if (key == nullptr || key->text == nullptr) return;
    uint32_t colour = 0;
    float alpha = 0.0f;
    NodeColour(c.element, n, &colour, &alpha);
    // The sequence keeps its text effects in its own record; the text drawing
    // takes the font's.
    FontEffects effects;
    if (const TextEffectSettings* e = n->textEffects) {
        effects.enabled = e->effectsEnabled ? 1 : 0;
        effects.thickness = e->thickness;
        effects.coreColour = e->coreColour;
        effects.coreAlpha = e->coreAlpha;
        effects.glowEnable = e->glowEnabled ? 1 : 0;
        effects.glowStart = e->glowStart;
        effects.glowEnd = e->glowEnd;
        effects.glowColour = e->glowColour;
        effects.glowAlpha = e->glowAlpha;
        effects.outlineEnable = e->outlineEnabled ? 1 : 0;
        effects.outlineDistance = e->outlineDist;
        effects.outlineColour = e->outlineColour;
        effects.outlineAlpha = e->outlineAlpha;
        effects.dropShadowEnable = e->dropShadowEnabled ? 1 : 0;
        effects.dropShadowSoftness = e->shadowSoftness;
        effects.dropShadowOffsetX = e->shadowOffsetX;
        effects.dropShadowOffsetY = e->shadowOffsetY;
        effects.dropShadowColour = e->shadowColour;
        effects.dropShadowAlpha = e->shadowAlpha;
    }
    const float frameWidth = std::clamp(NodeValue(n, 20, n->frameSizeX, -1.0f), -1.0f, 1e9f);
    const float frameHeight = NodeValue(n, 20, n->frameSizeY, -1.0f);
    DrawTextItem(key->text, key->fontIndex, colour, alpha, int32_t(frameWidth), frameHeight,
                 int32_t(key->alignment), key->wrap, NodeValue(n, 21, n->characterSpacing, 0.0f),
                 NodeValue(n, 22, n->lineSpacing, 0.0f), NodeValue(n, 23, n->paragraphSpacing, 0.0f),
                 n->textEffects != nullptr ? &effects : nullptr, true);
}

void DrawTracks(const DrawContext& c, TrackEvalNode* node, float head, float previousHead, float direction,
                CSequenceBaseTrack* first, CSequence* sequence)
{
    TrackEvalNode* next = node;
    for (CSequenceBaseTrack* t = first; t != nullptr; t = t->next) {
        if (SkippedWithoutNode(t)) continue;
        TrackEvalNode* n = next;
        if (next != nullptr) next = next->next;
        if (!SequenceTrack_IsVisible(t)) continue;
        PathEntry atTrack(t);
        // Mask and subject tracks draw through their clip mask.
        if (t->type == TrackType_ClipMask_Mask || t->type == TrackType_ClipMask_Subject || n == nullptr) continue;
        SavedWorld saved;
        SetWorld(Matrix_Multiply(Load(n->matrix), saved.saved));
        switch (t->type) {
            case TrackType_Graphic: DrawGraphicTrack(c, n, t, head, previousHead, sequence); break;
            case TrackType_Sequence: DrawSequenceTrack(c, n, t, head, previousHead, sequence); break;
            case TrackType_ClipMask: DrawClipMaskTrack(c, n, t, head, previousHead, direction, sequence); break;
            case TrackType_Instance: DrawInstanceTrack(c, t, head, sequence); break;
            case TrackType_Particle: DrawParticleTrack(c, n, t); break;
            case TrackType_Text: DrawTextTrack(c, n, t, head, sequence); break;
            default: break;  // groups only hold sub-tracks
        }
        DrawTracks(c, n->firstChild, head, previousHead, direction, t->subTracks, sequence);
    }
}

void DrawInstance(const DrawContext& c, TrackEvalNode* node, float head, float previousHead, float direction,
                  CSequence* sequence, bool keepOrigin)
{
    SavedWorld saved;
    if (!keepOrigin && (sequence->xorigin != 0.0f || sequence->yorigin != 0.0f)) {
        Matrix44 origin = Matrix44::Identity();
        origin.m[12] = -sequence->xorigin;
        origin.m[13] = -sequence->yorigin;
        SetWorld(Matrix_Multiply(origin, saved.saved));
    }
    DrawTracks(c, node, head, previousHead, direction, sequence->tracks, sequence);
}

}  // namespace

void Layer_DrawSequence(const float cullRect[4], CLayer* layer, CLayerSequenceElement* element)
{
    if (element == nullptr) return;
    CSequenceInstance* instance = SequenceManager::GetInstance(element->sequenceInstance);
    CSequence* sequence = instance != nullptr ? SequenceManager::GetSequence(instance->sequenceIndex) : nullptr;
    if (sequence == nullptr || instance->evalRoot == nullptr) return;
    SavedWorld saved;
    if (element->x != 0.0f || element->y != 0.0f || element->image_angle != 0.0f || element->image_xscale != 1.0f ||
        element->image_yscale != 1.0f) {
        Matrix44 scale = Matrix44::Identity();
        scale.m[0] = element->image_xscale;
        scale.m[5] = element->image_yscale;
        Matrix44 m = Matrix_Multiply(scale, Matrix_BuildRotationZ(element->image_angle));
        m.m[12] = element->x;
        m.m[13] = element->y;
        SetWorld(Matrix_Multiply(m, saved.saved));
    }
    PathEntry atSequence(sequence);
    const DrawContext c{cullRect, layer, element, instance};
    DrawInstance(c, instance->evalRoot, instance->headPosition, instance->previousHeadPosition, instance->headDirection,
                 sequence, false);
}
