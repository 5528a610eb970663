// The evaluation walk: one node per drawable track, the parameter sub-tracks
// sampled into it when the head moved, composed with the parent node, its
// local matrix, and the kind steps (graphic, sequence, instance, text,
// particle; audio is SequenceAudio.cpp).
#include <algorithm>
#include <cmath>

#include "Files/Code/Collector.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// ---- Nodes.

TrackEvalNode::TrackEvalNode() : textEffects(new TextEffectSettings())
{
    m_kind = OBJECT_KIND_TRACK_EVAL_NODE;
}

TrackEvalNode::~TrackEvalNode()
{
    delete textEffects;
    if (!GC_IsEnabled()) {
        for (TrackEvalNode* n = firstChild; n != nullptr;) {
            TrackEvalNode* following = n->next;
            delete n;
            n = following;
        }
    }
}

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    if (track != nullptr) GC_QueueMark(track, false, this);
    if (sequence != nullptr) GC_QueueMark(sequence, false, this);
    if (parent != nullptr) GC_QueueMark(parent, false, this);
    if (next != nullptr) GC_QueueMark(next, false, this);
    if (firstChild != nullptr) GC_QueueMark(firstChild, false, this);
    return true;
}

void Matrix_SetIdentity(float m[16])
{
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

namespace {

Matrix44 Load(const float m[16])
{
    Matrix44 out;
    std::copy(m, m + 16, out.m);
    return out;
}

void Store(const Matrix44& m, float out[16]) { std::copy(m.m, m.m + 16, out); }

Matrix44 Translation(float x, float y)
{
    Matrix44 t = Matrix44::Identity();
    t[12] = x;
    t[13] = y;
    return t;
}

}  // namespace

void TrackEvalNode_BuildLocalMatrix(float matrix[16], float posx, float posy, float scalex, float scaley,
                                    float rotation, float xorigin, float yorigin)
{
    Matrix44 local = Matrix44::Identity();
    if (xorigin != 0.0f || yorigin != 0.0f) local = Translation(-xorigin, -yorigin);
    Matrix44 scale = Matrix44::Identity();
    scale[0] = scalex;
    scale[5] = scaley;
    local = Matrix_Multiply(local, scale);
    local = Matrix_Multiply(local, Matrix_BuildRotationZ(rotation));
    local = Matrix_Multiply(local, Translation(posx, posy));
    Store(Matrix_Multiply(Load(matrix), local), matrix);
}

// ---- Parameter sampling.

namespace {

bool IsParameterType(int32_t type)
{
    return type == TrackType_Real || type == TrackType_Color || type == TrackType_Bool || type == TrackType_String ||
           type == TrackType_AudioEffect;
}

// The value of a channel from the last track of the link chain.
bool GetLinkedValue(CSequenceBaseTrack* track, int32_t channel, float time, float length, void* out)
{
    CSequenceBaseTrack* end = track->GetLinkEnd();
    if (end->type != TrackType_Real && end->type != TrackType_Color && end->type != TrackType_AudioEffect) return false;
    return static_cast<CSequenceParameterTrack*>(end)->GetValue(channel, time, length, out);
}

void ColourToFloats(uint32_t c, float out[4])
{
    for (int32_t i = 0; i < 4; ++i) out[i] = float((c >> (8 * i)) & 0xFFu) / 255.0f;
}

// Samples one sub-track into the node; false when its type is not one the kind takes.
bool SampleKind(CSequenceBaseTrack* s, int32_t kind, float head, float length, TrackEvalNode* n)
{
    const int32_t type = s->type;
    const bool real = type == TrackType_Real;
    const bool geometric = real || type == TrackType_Color || type == TrackType_AudioEffect;
    auto value = [&](int32_t channel, float* field) { GetLinkedValue(s, channel, head, length, field); };
    TextEffectSettings& text = *n->textEffects;
    switch (kind) {
        case 5: if (!real) return false; value(0, &n->gain); return true;
        case 6: if (!real) return false; value(0, &n->pitch); return true;
        case 7:
            if (!real) return false;
            value(0, &n->falloffRef);
            value(1, &n->falloffMax);
            value(2, &n->falloffFactor);
            return true;
        case 8: if (!geometric) return false; value(0, &n->rotation); return true;
        case 9:
        case 10: {
            if (!geometric) return false;
            uint32_t word = kind == 9 ? 0u : 0xFFFFFFFFu;
            if (type == TrackType_Color) {
                GetLinkedValue(s, 0, head, length, &word);
            } else {
                // A real track gives the colour as a number.
                float v = 0.0f;
                if (GetLinkedValue(s, 0, head, length, &v)) word = uint32_t(int64_t(v));
            }
            ColourToFloats(word, kind == 9 ? n->coloradd : n->colormultiply);
            return true;
        }
        case 14: if (!geometric) return false; value(0, &n->posx); value(1, &n->posy); return true;
        case 15: if (!geometric) return false; value(0, &n->scalex); value(1, &n->scaley); return true;
        case 16: if (!geometric) return false; value(0, &n->xorigin); value(1, &n->yorigin); return true;
        case 17: if (!real) return false; value(0, &n->imagespeed); n->overrideBits |= NODE_HAS_IMAGE_SPEED; return true;
        case 18: if (!real) return false; value(0, &n->imageindex); n->overrideBits |= NODE_HAS_IMAGE_INDEX; return true;
        case 20: if (!real) return false; value(0, &n->frameSizeX); value(1, &n->frameSizeY); return true;
        case 21: if (!real) return false; value(0, &n->characterSpacing); return true;
        case 22: if (!real) return false; value(0, &n->lineSpacing); return true;
        case 23: if (!real) return false; value(0, &n->paragraphSpacing); return true;
        case 24: if (!real) return false; value(0, &text.thickness); return true;
        case 26: if (!real) return false; value(0, &text.glowStart); return true;
        case 27: if (!real) return false; value(0, &text.glowEnd); return true;
        case 29: if (!real) return false; value(0, &text.outlineDist); return true;
        case 31: if (!real) return false; value(0, &text.shadowSoftness); return true;
        case 32: if (!real) return false; value(0, &text.shadowOffsetX); value(1, &text.shadowOffsetY); return true;
        case 25:
        case 28:
        case 30:
        case 33: {
            if (type != TrackType_Color) return false;
            uint32_t* word = kind == 25 ? &text.coreColour : kind == 28 ? &text.glowColour
                           : kind == 30 ? &text.outlineColour : &text.shadowColour;
            float* alpha = kind == 25 ? &text.coreAlpha : kind == 28 ? &text.glowAlpha
                         : kind == 30 ? &text.outlineAlpha : &text.shadowAlpha;
            if (GetLinkedValue(s, 0, head, length, word)) *alpha = float(*word >> 24) / 255.0f;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void Sequence_SampleParameterTracks(CSequenceBaseTrack* owner, float head, float length, TrackEvalNode* n,
                                    uint64_t holdMask)
{
    n->xorigin = n->yorigin = 0.0f;
    n->setKinds = 0;
    n->overrideBits = 0;
    const uint64_t mask = (holdMask & 0xFFFFFFFFull) & ~(1ull << 16);
    n->heldKinds &= mask;
    uint64_t held = n->heldKinds;
    for (CSequenceBaseTrack* s = owner->subTracks; s != nullptr; s = s->next) {
        if (!IsParameterType(s->type) || s->IsDisabled()) continue;
        const int32_t kind = s->subType;
        const uint64_t bit = 1ull << (uint32_t(kind) % 64);
        if (s->claimsParameter) {
            if ((held & bit) != 0) continue;
            if ((n->setKinds & bit) == 0) held |= bit;
            else continue;  // an earlier sub-track of this pass set the kind
        } else {
            held &= ~bit;
        }
        if (kind >= 34 && kind <= 45) {
            if (s->type == TrackType_AudioEffect)
                Sequence_SampleAudioEffectTrack(static_cast<CSequenceAudioEffectTrack*>(s), head, length);
            continue;
        }
        if (!SampleKind(s, kind, head, length, n)) continue;
        n->setKinds |= bit;
        if (kind == 17) {
            n->imageSpeedTime = -1.0f;
            if (owner->type == TrackType_Graphic || owner->type == TrackType_Instance) {
                IKeyframeStore* store = owner->GetLinkedKeyframeStore();
                const int32_t k = store != nullptr ? store->FindKeyframeAtTime(head, length) : -1;
                if (k >= 0) {
                    float integral = 0.0f;
                    const float from = store->At(k)->frame;
                    auto* p = static_cast<CSequenceParameterTrack*>(s);
                    if (head > from && p->IntegrateChannel(0, from, head, length, &integral))
                        n->imageSpeedTime = integral;
                    else
                        n->imageSpeedTime = 0.0f;
                }
            }
        }
    }
    n->heldKinds = held & mask;
}

// ---- Composition.

namespace {

void ComposeWithParent(TrackEvalNode* n, const TrackEvalNode* p)
{
    const uint64_t parentOnly = p->setKinds & ~n->setKinds;
    n->setKinds |= p->setKinds;
    auto apply = [&](int32_t kind, auto&& copy, auto&& combine) {
        const uint64_t bit = 1ull << kind;
        if ((n->setKinds & bit) == 0) return;
        if ((parentOnly & bit) != 0) copy();
        else combine();
    };
    apply(10, [&] { std::copy(p->colormultiply, p->colormultiply + 4, n->colormultiply); },
          [&] { for (int32_t i = 0; i < 4; ++i) n->colormultiply[i] *= p->colormultiply[i]; });
    apply(9, [&] { std::copy(p->coloradd, p->coloradd + 4, n->coloradd); },
          [&] { for (int32_t i = 0; i < 4; ++i) n->coloradd[i] += p->coloradd[i]; });
    apply(5, [&] { n->gain = p->gain; }, [&] { n->gain *= p->gain; });
    apply(6, [&] { n->pitch = p->pitch; }, [&] { n->pitch *= p->pitch; });
    apply(7,
          [&] {
              n->falloffRef = p->falloffRef;
              n->falloffMax = p->falloffMax;
              n->falloffFactor = p->falloffFactor;
          },
          [&] {
              n->falloffRef *= p->falloffRef;
              n->falloffMax *= p->falloffMax;
              n->falloffFactor *= p->falloffFactor;
          });
    apply(17, [&] { n->imagespeed = p->imagespeed; }, [&] { n->imagespeed *= p->imagespeed; });
    apply(18, [&] { n->imageindex = p->imageindex; }, [&] { n->imageindex += p->imageindex; });
}

// ---- Kind steps.

void EvaluateGraphicTrack(TrackEvalNode* n, CSequenceBaseTrack* t, CSequenceInstance* instance, float head,
                          float previousHead, float direction, float length, bool resample)
{
    n->spriteIndex = -1;
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    if (store == nullptr) return;
    const int32_t k = store->FindKeyframeAtTime(head, length);
    if (k < 0) return;
    auto* key = static_cast<CGraphicTrackKey*>(store->At(k)->FirstKey());
    if (key == nullptr || !Sprite_Exists(key->spriteIndex)) return;
    n->spriteIndex = key->spriteIndex;
    CSprite* sprite = Sprite_Get(key->spriteIndex);
    if (resample) {
        if ((n->overrideBits & NODE_OVERRIDE_XORIGIN) == 0) n->xorigin += float(sprite->xorigin);
        if ((n->overrideBits & NODE_OVERRIDE_YORIGIN) == 0) n->yorigin += float(sprite->yorigin);
    }
    // A sprite that is itself a sequence sends its message keys.
    CSequence* own = sprite->frameSequence;
    if (own == nullptr || (n->overrideBits & NODE_HAS_IMAGE_INDEX) != 0 || sprite->frameCount < 2) return;
    const int32_t ownKey = store->FindKeyframeAtTime(head, own->length);
    if (ownKey < 0) return;
    const float f = store->At(ownKey)->frame;
    const float len = Keyframe_EffectiveLength(store, ownKey, own->length);
    const double fps = FrameTimer_GetFPS();
    const float r = own->playbackSpeedType == SpeedType_FramesPerSecond ? 1.0f : float(fps);
    float local = (std::min(std::max(head, f), f + len) - f) * r;
    if ((n->overrideBits & NODE_HAS_IMAGE_SPEED) != 0 && n->imageSpeedTime >= 0.0f) local = n->imageSpeedTime * r;
    float dir = direction;
    local = Sequence_WrapLocalTime(local, own->length, own->loopmode, &dir);
    if (own->tracks == nullptr || own->tracks->type != TrackType_SpriteFrames) return;
    // No local time of the sprite's own sequence is kept from the last step:
    // the previous position is the same offset taken at the previous head.
    float previous = (std::min(std::max(previousHead, f), f + len) - f) * r;
    float previousDir = direction;
    previous = Sequence_WrapLocalTime(previous, own->length, own->loopmode, &previousDir);
    Sequence_QueueCrossedEventKeys(own, instance->index, fps, own->playbackSpeed, direction, previous, local);
}

void EvaluateSequenceTrack(CLayerSequenceElement* element, CSequence* level, CSequenceInstance* instance,
                           TrackEvalNode* n, float world[16], CSequenceBaseTrack* t, float head, float previousHead,
                           float direction, bool originPhase, bool resample)
{
    if (!originPhase) {
        n->sequence = nullptr;
        n->sequenceID = -1;
    }
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    if (store == nullptr) return;
    float speed = level->playbackSpeed;
    float dir = direction;
    if (speed < 0.0f) {
        speed = -speed;
        dir = -dir;
    }
    int32_t first[2] = {-1, -1}, last[2] = {-1, -1};
    store->GetKeyframesInRange(level->loopmode, speed, level->length, previousHead, head, dir, first, last, false,
                               false);
    const int32_t count = store->GetKeyframeCount();
    for (int32_t run = 0; run < 2; ++run) {
        if (first[run] < 0) continue;
        const int32_t step = first[run] <= last[run] ? 1 : -1;
        for (int32_t i = first[run];; i += step) {
            if (i < 0 || i >= count) break;
            KeyframeBase* k = store->At(i);
            auto* key = static_cast<CSequenceTrackKey*>(k->FirstKey());
            CSequence* q = key != nullptr ? SequenceManager::GetSequence(key->sequence) : nullptr;
            // A sequence that contains itself through sequence tracks is passed over.
            if (q != nullptr && !SequenceEvalStack_Contains(q)) {
                SequenceEvalStack_Push(k);
                SequenceEvalStack_Push(key);
                SequenceEvalStack_Push(q);
                const float duration = k->stretch ? (i + 1 < count ? store->At(i + 1)->frame : level->length) - k->frame
                                                  : k->length;
                const float whole = std::trunc(head);
                if (k->frame <= whole && whole < k->frame + duration) {
                    if (originPhase) {
                        if (resample) {
                            if ((n->overrideBits & NODE_OVERRIDE_XORIGIN) == 0) n->xorigin += q->xorigin;
                            if ((n->overrideBits & NODE_OVERRIDE_YORIGIN) == 0) n->yorigin += q->yorigin;
                        }
                    } else {
                        n->sequenceID = q->index;
                        n->sequence = q;
                        GC_WriteBarrier(n, q);
                        float ratio = 1.0f;
                        if (level->playbackSpeed != 0.0f) {
                            ratio = q->playbackSpeed;
                            if (level->playbackSpeedType == SpeedType_FramesPerSecond) ratio /= level->playbackSpeed;
                        }
                        const float end = k->frame + duration;
                        float local = (std::clamp(head, k->frame, std::max(k->frame, end)) - k->frame) * ratio;
                        const float localPrevious =
                            (std::clamp(previousHead, k->frame, std::max(k->frame, end)) - k->frame) * ratio;
                        float localDir = head < previousHead ? -1.0f : 1.0f;
                        local = Sequence_WrapLocalTime(local, q->length, q->loopmode, &localDir);
                        Sequence_EvaluateTrackList(element, q, instance, &n->firstChild, n, world, t, q->tracks, local,
                                                   localPrevious, localDir, resample);
                    }
                }
                SequenceEvalStack_Pop();
                SequenceEvalStack_Pop();
                SequenceEvalStack_Pop();
            }
            if (i == last[run]) break;
        }
    }
}

void EvaluateInstanceTrack(CLayerSequenceElement* element, CSequence* level, CSequenceInstance* instance,
                           TrackEvalNode* n, const float m[16], CSequenceBaseTrack* t, float head)
{
    n->instanceID = -4;
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    if (store == nullptr) return;
    float angle = std::atan2(m[1], m[0]) * -57.2957763671875f;
    float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float sy = std::sqrt(m[4] * m[4] + m[5] * m[5]);
    if (m[0] * m[5] - m[1] * m[4] < 0.0f) {
        if (std::fabs(angle - n->rotation) > 0.0001f) {
            sx = -sx;
            angle -= 180.0f;
        } else {
            sy = -sy;
        }
    }
    const int32_t active = store->FindKeyframeAtTime(head, level->length);
    const uint64_t changed = element != nullptr ? element->changedParams : 0;
    const bool layerMoved =
        element != nullptr && element->layer != nullptr && (element->layer->xoffset != 0.0f || element->layer->yoffset != 0.0f);
    const uint32_t blend = element != nullptr ? element->image_blend : 0xFFFFFFFFu;
    const float elementAlpha = element != nullptr ? element->image_alpha : 1.0f;
    const bool white = (blend & 0xFFFFFFu) == 0xFFFFFFu;
    for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
        KeyframeBase* k = store->At(i);
        SequenceEvalStack_Push(k);
        k->channels->ForEach([&](int32_t, void* key) {
            SequenceEvalStack_Push(key);
            SequenceInstanceSlot* slot = instance->instances.Find(SequenceEvalStack_GetPath());
            CInstance* c = slot != nullptr && slot->instance >= 0 ? CInstance_FindById(slot->instance) : nullptr;
            if (c != nullptr) {
                c->m_Instflags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_CREATED2;
                c->sequenceInstance = instance;
                GC_WriteBarrier(c, instance);
                if (i == active) {
                    n->instanceID = c->id;
                    c->m_Instflags |= INSTANCE_VISIBLE;
                    if ((c->m_Instflags & INSTANCE_COLLISION_SPACE1) != 0 || n->Has(14) || (changed >> 14 & 1) != 0 ||
                        layerMoved)
                        c->SetPosition(m[12], m[13]);
                    if (n->Has(8) || (changed >> 8 & 1) != 0) c->SetImageAngle(angle);
                    if (n->Has(15) || (changed >> 15 & 1) != 0) {
                        c->SetImageXScale(sx);
                        c->SetImageYScale(sy);
                    }
                    if (n->Has(10) || !white || elementAlpha != 1.0f) {
                        float r = n->colormultiply[0], g = n->colormultiply[1], b = n->colormultiply[2];
                        if (!white) {
                            r *= float(blend & 0xFFu) / 255.0f;
                            g *= float(blend >> 8 & 0xFFu) / 255.0f;
                            b *= float(blend >> 16 & 0xFFu) / 255.0f;
                        }
                        c->i_imageblend = (uint32_t(int32_t(r * 255.0f)) & 0xFFu) |
                                          (uint32_t(int32_t(g * 255.0f)) & 0xFFu) << 8 |
                                          (uint32_t(int32_t(b * 255.0f)) & 0xFFu) << 16;
                        c->UpdateSimpleDrawFlag();
                        c->i_imagealpha = elementAlpha * n->colormultiply[3];
                        c->UpdateSimpleDrawFlag();
                    }
                    if (n->Has(17)) {
                        c->i_imagespeed = n->imagespeed;
                        CSprite* sprite = Sprite_Get(c->i_spriteindex);
                        float frame = 0.0f;
                        if (!n->Has(18) && sprite != nullptr && sprite->frameSequence != nullptr &&
                            n->imageSpeedTime >= 0.0f &&
                            Sequence_SpriteFrameAtLocalTime(sprite->frameSequence, level, n->imageSpeedTime, &frame))
                            c->i_imageindex = frame;
                    }
                    if (n->Has(18)) c->i_imageindex = n->imageindex;
                } else {
                    c->m_Instflags &= ~INSTANCE_VISIBLE;
                }
            }
            SequenceEvalStack_Pop();
        });
        SequenceEvalStack_Pop();
    }
}

void EvaluateTextTrack(TrackEvalNode* n, CSequenceBaseTrack* t, float head, float length)
{
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    if (store == nullptr || store->GetKeyframeCount() == 0 || store->FindKeyframeAtTime(head, length) < 0) return;
    TextEffectSettings& e = *n->textEffects;
    e.effectsEnabled = false;
    bool any = false;
    for (int32_t kind = 24; kind <= 33; ++kind) any = any || n->Has(kind);
    if (!any) return;
    e.effectsEnabled = (n->Has(24) && e.thickness != 0.0f) ||
                       (n->Has(25) && ((e.coreColour & 0xFFFFFFu) != 0xFFFFFFu || e.coreAlpha != 1.0f));
    e.glowEnabled = (n->Has(26) && e.glowStart != 0.0f) || (n->Has(27) && e.glowEnd != 0.0f);
    e.outlineEnabled = n->Has(29) && e.outlineDist != 0.0f;
    e.dropShadowEnabled = (n->Has(31) && e.shadowSoftness != 0.0f) ||
                          (n->Has(32) && (e.shadowOffsetX != 0.0f || e.shadowOffsetY != 0.0f));
    e.effectsEnabled = e.effectsEnabled || e.glowEnabled || e.outlineEnabled || e.dropShadowEnabled;
}

void EvaluateParticleTrack(CSequenceInstance* instance, TrackEvalNode* n, const float world[16],
                           CSequenceBaseTrack* t, float head, float length)
{
    n->particleSystemID = -1;
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    const int32_t k = store != nullptr ? store->FindKeyframeAtTime(head, length) : -1;
    auto* d = k >= 0 ? static_cast<CParticleTrackKey*>(store->At(k)->FirstKey()) : nullptr;
    SequenceEvalStack_Push(t);
    TrackPath path = SequenceEvalStack_GetPath();
    SequenceParticleSlot* e = instance->particleSystems.Find(path);
    if (e != nullptr && e->system != -1 && e->key != d) {
        ParticleSystem_Destroy(e->system);
        e->system = -1;
    }
    if (d != nullptr && d->particleSystemIndex != -1) {
        if (e == nullptr) e = instance->particleSystems.Insert(path, SequenceParticleSlot{nullptr, -1});
        if (e->system == -1) {
            const int32_t system =
                ParticleSystemAsset::CreateInstance(ParticleSystemAsset_Get(d->particleSystemIndex), -1, true, nullptr);
            if (system != -1) {
                ParticleSystem_SetAutomaticDraw(system, false);
                ParticleSystem_SetAutomaticUpdate(system, false);
            }
            e->system = system;
        }
        e->key = d;
        if (e->system != -1) {
            n->particleSystemID = e->system;
            ParticleSystem_SetMatrix(e->system, world);
            if (instance->wrappedThisUpdate) {
                if (ParticleSystem* ps = ParticleSystem_Get(e->system)) {
                    for (size_t i = 0; i < ps->emitters.size(); ++i) {
                        ParticleEmitter* em = ps->emitters[i];
                        if (em == nullptr) continue;
                        ParticleEmitter_RollDelay(em);
                        if (em->enabled && em->type >= 0 && em->mode == 1 && em->delayRemaining <= 0.0)
                            ParticleEmitter_Burst(e->system, int32_t(i), em->type, em->number);
                    }
                }
            }
            ParticleSystem_Update(e->system);
        }
    }
    SequenceEvalStack_Pop();
}

}  // namespace

bool Sequence_SpriteFrameAtLocalTime(const CSequence* q, const CSequence* level, float x, float* frame)
{
    if (q == nullptr || level == nullptr) return false;
    float ratio = 1.0f;
    if (level->playbackSpeed != 0.0f) {
        ratio = q->playbackSpeedType == SpeedType_FramesPerSecond
                    ? q->playbackSpeed / level->playbackSpeed
                    : q->playbackSpeed * float(FrameTimer_GetFPS() / double(level->playbackSpeed));
    }
    float dir = 1.0f;
    const float f = Sequence_WrapLocalTime(x * ratio, q->length, q->loopmode, &dir);
    CSequenceBaseTrack* first = q->tracks;
    if (first == nullptr || first->type != TrackType_SpriteFrames || first->GetKeyframeStore() == nullptr) return false;
    IKeyframeStore* store = first->GetKeyframeStore();
    const int32_t k = store->FindKeyframeAtTime(f, q->length);
    if (k < 0) {
        *frame = -1.0f;
        return true;
    }
    auto* key = static_cast<CSpriteFramesTrackKey*>(store->At(k)->FirstKey());
    *frame = key != nullptr ? float(key->imageIndex) : -1.0f;
    return true;
}

// ---- The walk.

void Sequence_EvaluateTrackList(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                                TrackEvalNode** slot, VQObjectBase* parentObject, float world[16],
                                CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* firstTrack, float head,
                                float previousHead, float direction, bool force)
{
    for (CSequenceBaseTrack* t = firstTrack; t != nullptr; t = t->next) {
        const int32_t type = t->type;
        if (IsParameterType(type) || t->IsDisabled()) continue;
        SequenceEvalStack_Push(t);
        TrackEvalNode* n = *slot;
        if (n == nullptr) {
            n = new TrackEvalNode();
            TrackEvalNode_InitScriptProperties(n);
            if (parentObject != nullptr && parentObject->m_kind == OBJECT_KIND_TRACK_EVAL_NODE)
                n->parent = static_cast<TrackEvalNode*>(parentObject);
            if (parentObject != nullptr) GC_WriteBarrier(parentObject, n);
            *slot = n;
        }
        n->track = t;
        GC_WriteBarrier(n, t);
        slot = &n->next;

        const bool resample = force || !(n->evaluatedHead == head);
        if (resample) {
            const uint64_t holdMask = n->parent != nullptr ? (~n->parent->setKinds | n->parent->heldKinds) : ~0ull;
            Sequence_SampleParameterTracks(t, head, sequence->length, n, holdMask);
            n->evaluatedHead = head;
        }
        if (type == TrackType_Graphic)
            EvaluateGraphicTrack(n, t, instance, head, previousHead, direction, sequence->length, resample);
        else if (type == TrackType_Sequence)
            EvaluateSequenceTrack(element, sequence, instance, n, world, t, head, previousHead, direction, true,
                                  resample);
        if (resample) {
            Matrix_SetIdentity(n->matrix);
            TrackEvalNode_BuildLocalMatrix(n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin,
                                           n->yorigin);
            if (n->parent != nullptr && parentTrack != nullptr && (parentTrack->traits & 1) == 0)
                Store(Matrix_Multiply(Load(n->matrix), Translation(n->parent->xorigin, n->parent->yorigin)), n->matrix);
            if (n->parent != nullptr) ComposeWithParent(n, n->parent);
        }
        float saved[16];
        std::copy(world, world + 16, saved);
        Store(Matrix_Multiply(Load(n->matrix), Load(world)), world);
        switch (type) {
            case TrackType_Audio:
                Sequence_EvaluateAudioTrack(sequence, instance, n, world, static_cast<CSequenceAudioTrack*>(t), head,
                                            previousHead, direction);
                break;
            case TrackType_Sequence:
                EvaluateSequenceTrack(element, sequence, instance, n, world, t, head, previousHead, direction, false,
                                      resample);
                break;
            case TrackType_Instance: EvaluateInstanceTrack(element, sequence, instance, n, world, t, head); break;
            case TrackType_Text: EvaluateTextTrack(n, t, head, sequence->length); break;
            case TrackType_Particle: EvaluateParticleTrack(instance, n, world, t, head, sequence->length); break;
            default: break;
        }
        if (t->subTracks != nullptr)
            Sequence_EvaluateTrackList(element, sequence, instance, &n->firstChild, n, world, t, t->subTracks, head,
                                       previousHead, direction, resample);
        std::copy(saved, saved + 16, world);
        SequenceEvalStack_Pop();
    }
}
