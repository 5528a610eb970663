// Audio tracks: each channel of the active keyframe plays its sound on the
// emitter preparation made for it, following the track's position, gain,
// pitch and falloff; audio-effect sub-tracks put effects on the track's own
// bus (slots filled from 7 down) and animate their parameters.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Code/Collector.h"
#include "Files/Code/ScriptError.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Structs.h"

namespace {

constexpr int32_t kBusSlots = 8;
constexpr int32_t kAudioEffectBus = 34;

// Effect type of each audio-effect kind 35..45.
constexpr int32_t kEffectTypes[11] = {0, 11, 1, 2, 8, 3, 9, 4, 7, 5, 6};

AudioBusStruct* BusOf(CSequenceAudioTrack* track) { return static_cast<AudioBusStruct*>(track->bus); }
AudioEffectStruct* EffectOf(CSequenceAudioEffectTrack* track) { return static_cast<AudioEffectStruct*>(track->effect); }

AudioBusStruct* EnsureBus(CSequenceAudioTrack* track)
{
    if (track->bus == nullptr) {
        track->bus = Sequence_Audio().busCreate();
        if (track->bus != nullptr) GC_WriteBarrier(track, track->bus);
    }
    return BusOf(track);
}

CSequenceAudioTrack* OwnerOf(CSequenceBaseTrack* track)
{
    CSequenceBaseTrack* owner = track->parent;
    return owner != nullptr && owner->type == TrackType_Audio ? static_cast<CSequenceAudioTrack*>(owner) : nullptr;
}

// Puts each effect sub-track's effect on the bus from slot 7 down and empties
// the slots below; false after the error of too many effects.
void AssignEffectSlots(CSequenceAudioTrack* t)
{
    SequenceAudioCalls& audio = Sequence_Audio();
    int32_t slot = kBusSlots - 1;
    bool failed = false;
    for (CSequenceBaseTrack* u = t->subTracks; u != nullptr; u = u->next) {
        if (u->type != TrackType_AudioEffect) continue;
        AudioEffectStruct* effect = EffectOf(static_cast<CSequenceAudioEffectTrack*>(u));
        if (effect == nullptr) continue;
        AudioBusStruct* bus = EnsureBus(t);
        if (bus == nullptr) return;
        if (slot < 0) {
            RuntimeError("Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                         kBusSlots);
            failed = true;
            break;
        }
        if (audio.busGetEffect(bus, slot) != effect) audio.busSetEffect(bus, slot, effect);
        --slot;
    }
    AudioBusStruct* bus = BusOf(t);
    if (bus == nullptr || failed) return;
    for (int32_t s = slot; s >= 0; --s)
        if (audio.busGetEffect(bus, s) != nullptr) audio.busSetEffect(bus, s, nullptr);
}

}  // namespace

void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance, TrackEvalNode* node,
                                 const float world[16], CSequenceAudioTrack* t, float head, float previousHead,
                                 float direction)
{
    SequenceAudioCalls& audio = Sequence_Audio();
    node->emitterIndex = node->soundIndex = -1;
    IKeyframeStore* store = t->GetLinkedKeyframeStore();
    if (store == nullptr) return;
    const double gain = double(node->gain) * double(instance->volume) * double(sequence->volume);
    const double x = world[12], y = world[13];
    int32_t active = -1;
    if (!instance->paused && !instance->finished && SequenceTrack_IsVisible(t))
        active = store->FindKeyframeAtTime(head, sequence->length);
    const float speed = instance->speedScale * sequence->playbackSpeed;
    for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
        KeyframeBase* k = store->At(i);
        SequenceEvalStack_Push(k);
        k->channels->ForEach([&](int32_t, void* value) {
            auto* key = static_cast<CAudioTrackKey*>(value);
            SequenceEvalStack_Push(key);
            SequenceSoundSlot* slot = instance->sounds.Find(SequenceEvalStack_GetPath());
            if (slot != nullptr && i == active) {
                if (slot->sound != -1 &&
                    (float(slot->direction) * direction < 0.0f || (head - previousHead) * float(slot->direction) < 0.0f)) {
                    audio.soundStop(slot->sound);
                    slot->sound = -1;
                    if (t->bus != nullptr) audio.busClearEmitters(BusOf(t));
                }
                if (slot->sound == -1) {
                    slot->direction = int32_t(direction);
                    if (t->bus != nullptr) audio.emitterSetBus(slot->emitter, BusOf(t));
                    float offset = slot->direction > 0 ? head - k->frame
                                                       : std::max(0.0f, k->length - 1.0f + k->frame - head);
                    if (speed > 0.0f) offset /= speed;
                    AudioPlayParams params;
                    AudioPlayParams_Init(&params);
                    params.kind = 2;
                    params.sound = key->soundIndex;
                    params.priority = 1.0;
                    params.loop = key->playbackMode == 1;
                    params.emitter = slot->emitter;
                    params.offset = offset;
                    audio.emitterSetPosition(slot->emitter, x, y, 0.0);
                    slot->sound = audio.soundPlay(&params);
                }
                if (slot->sound != -1 && audio.emitterExists(slot->emitter)) {
                    audio.emitterSetGain(slot->emitter, gain);
                    audio.emitterSetPitch(slot->emitter, node->pitch);
                    audio.emitterSetFalloff(slot->emitter, node->falloffRef, node->falloffMax, node->falloffFactor);
                    audio.emitterSetPosition(slot->emitter, x, y, 0.0);
                    AssignEffectSlots(t);
                    AudioBusStruct* bus = BusOf(t);
                    if (bus != nullptr && audio.emitterGetBus(slot->emitter) != bus)
                        audio.emitterSetBus(slot->emitter, bus);
                }
                node->emitterIndex = slot->emitter;
                node->soundIndex = slot->sound;
            } else if (slot != nullptr && slot->sound != -1) {
                audio.soundStop(slot->sound);
                slot->sound = -1;
                if (t->bus != nullptr) audio.busClearEmitters(BusOf(t));
            }
            SequenceEvalStack_Pop();
        });
        SequenceEvalStack_Pop();
    }
}

void Sequence_SampleAudioEffectTrack(CSequenceAudioEffectTrack* u, float head, float length)
{
    CSequenceAudioTrack* t = OwnerOf(u);
    if (t == nullptr) return;
    SequenceAudioCalls& audio = Sequence_Audio();
    const int32_t kind = u->subType;
    AudioBusStruct* bus = nullptr;
    AudioEffectStruct* effect = nullptr;
    if (kind == kAudioEffectBus) {
        bus = EnsureBus(t);
        if (bus == nullptr) return;
    } else {
        if (u->effect == nullptr) {
            u->effect = audio.effectCreate(kEffectTypes[kind - 35]);
            if (u->effect == nullptr) return;
            GC_WriteBarrier(u, u->effect);
            AudioBusStruct* target = EnsureBus(t);
            if (target != nullptr) {
                int32_t slot = kBusSlots - 1;
                while (slot >= 0 && audio.busGetEffect(target, slot) != nullptr) --slot;
                if (slot >= 0)
                    audio.busSetEffect(target, slot, EffectOf(u));
                else
                    RuntimeError("Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect "
                                 "tracks\n",
                                 kBusSlots);
            }
        }
        effect = EffectOf(u);
    }
    std::vector<float> values;
    if (bus != nullptr) {
        const double* current = bus->GetValues();
        values.assign(current, current + 2);
    } else {
        for (double v : effect->GetValues()) values.push_back(float(v));
    }
    for (size_t i = 0; i < values.size(); ++i) {
        u->GetValue(int32_t(i), head, length, &values[i]);
        if (bus != nullptr) bus->SetParameter(int32_t(i), values[i]);
        else effect->SetParameter(int32_t(i), values[i]);
    }
}

bool CSequenceAudioEffectTrack::GetChannelValue(int32_t c, float t, float length, float* out)
{
    if (out == nullptr || c < 0) return false;
    const std::vector<ParameterSample>& s = ChannelSamples(c, length);
    const int32_t n = int32_t(s.size());
    if (n == 0) return false;
    if (t > s[size_t(n - 1)].time) {
        *out = s[size_t(n - 1)].value;
        return true;
    }
    int32_t count = 0;
    const AudioParamDesc* table = subType == kAudioEffectBus ? AudioBusStruct_GetParameterTable(&count)
                                  : effect != nullptr ? static_cast<AudioEffectStruct*>(effect)->GetParameterTable(&count)
                                                      : nullptr;
    const bool known = table != nullptr && c < count;
    const float fallback = known ? float(table[c].defaultValue) : 0.0f;
    const bool integer = known && table[c].integer;
    const bool before = t < s[0].time;
    const int32_t mid = before ? 0 : SampleAtOrBefore(s, t);
    if (interpolation == 0 || mid == n - 1) {
        *out = before ? fallback : s[size_t(mid)].value;
        return true;
    }
    const ParameterSample left = before ? ParameterSample{0.0f, fallback} : s[size_t(mid)];
    const ParameterSample right = before ? s[0] : s[size_t(mid + 1)];
    if (c == 0) {
        *out = left.value;  // bypass never blends
        return true;
    }
    if (right.time > left.time) {
        float v = left.value + (t - left.time) / (right.time - left.time) * (right.value - left.value);
        if (integer) v = std::floor(v);
        *out = v;
    }
    return true;
}
