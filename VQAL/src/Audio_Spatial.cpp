// The emitter, listener, falloff, bus and effect calls of the audio library,
// and the engine queries beside them.
#include <algorithm>
#include <cfloat>

#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/Audio_Listener.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/Effects/FilterEffects.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr const char* kFile = "VQAL/src/Audio_Spatial";
#define CHECK_STEP(step, function) CheckALError(step, kFile, function, __LINE__)

int32_t NoEmitter() { return VQAL_ReportText(VQAL_NOT_FOUND, "Index did not map to an existing audio emitter\n"); }
int32_t NoBus() { return VQAL_ReportText(VQAL_NOT_FOUND, "Handle did not map to an existing audio bus\n"); }
int32_t NoMixer() { return VQAL_ReportText(VQAL_NOT_INITIALISED, "Audio mixer has not been initialised\n"); }
int32_t NoEffect() { return VQAL_ReportText(VQAL_NOT_FOUND, "Handle did not map to an existing audio effect\n"); }

// Every active, not stopping noise with a voice on the emitter.
template <typename Fn>
void ForLiveNoises(AudioEmitter* emitter, Fn&& fn)
{
    for (AudioNoise* noise : emitter->noises)
        if (noise && noise->active && !noise->stopping && noise->voiceIndex >= 0) fn(noise, AudioNoise_GetSource(noise));
}

}  // namespace

// ---- emitters --------------------------------------------------------------

int32_t VQAL_EmitterExists(int32_t index, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = Audio_FindEmitter(index) != nullptr;
    return VQAL_OK;
}

int32_t VQAL_EmitterGetBus(int32_t index, int32_t* busOut)
{
    if (!busOut) return VQAL_ReportNullParameter();
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    if (!emitter->GetBus()) return NoBus();
    *busOut = emitter->GetBus()->GetId();
    return VQAL_OK;
}

int32_t VQAL_EmitterGetGain(int32_t index, float* out)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    if (!out) return VQAL_ReportNullParameter();
    *out = emitter->gain;
    return VQAL_OK;
}

int32_t VQAL_EmitterGetPitch(int32_t index, float* out)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    if (!out) return VQAL_ReportNullParameter();
    *out = emitter->pitch;
    return VQAL_OK;
}

int32_t VQAL_EmitterGetListenerMask(int32_t index, uint32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    *out = static_cast<uint32_t>(emitter->listenerMask);
    return VQAL_OK;
}

namespace {

int32_t SetVector(int32_t index, float (AudioEmitter::*field)[3], float x, float y, float z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    float* values = emitter->*field;
    values[0] = x;
    values[1] = y;
    values[2] = z;
    return VQAL_OK;
}

}  // namespace

int32_t VQAL_EmitterGetPosition(int32_t index, float* x, float* y, float* z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    if (!x || !y || !z) return VQAL_ReportNullParameter();
    *x = emitter->position[0];
    *y = emitter->position[1];
    *z = emitter->position[2];
    return VQAL_OK;
}

int32_t VQAL_EmitterGetVelocity(int32_t index, float* x, float* y, float* z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    if (!x || !y || !z) return VQAL_ReportNullParameter();
    *x = emitter->velocity[0];
    *y = emitter->velocity[1];
    *z = emitter->velocity[2];
    return VQAL_OK;
}

int32_t VQAL_EmitterSetPosition(int32_t index, float x, float y, float z)
{
    return SetVector(index, &AudioEmitter::position, x, y, z);
}

int32_t VQAL_EmitterSetVelocity(int32_t index, float x, float y, float z)
{
    return SetVector(index, &AudioEmitter::velocity, x, y, z);
}

int32_t VQAL_EmitterSetBus(int32_t index, int32_t handle)
{
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) return NoMixer();
    AudioBus* bus = mixer->FindBus(handle);
    if (!bus) return NoBus();
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    mixer->RouteEmitter(emitter, bus);
    return VQAL_OK;
}

int32_t VQAL_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor)
{
    static const char* const kFunction = "VQAL_EmitterSetFalloff";
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    emitter->falloffReference = reference;
    emitter->falloffMax = maximum;
    emitter->falloffFactor = factor;
    ForLiveNoises(emitter, [&](AudioNoise*, int32_t source) {
        vqalSourcef(source, VQAL_REFERENCE_DISTANCE, reference);
        CHECK_STEP("Setting source reference distance", kFunction);
        vqalSourcef(source, VQAL_MAX_DISTANCE, maximum);
        CHECK_STEP("Setting source max distance", kFunction);
        vqalSourcef(source, VQAL_ROLLOFF_FACTOR, factor);
        CHECK_STEP("Setting source rolloff factor", kFunction);
    });
    return VQAL_OK;
}

int32_t VQAL_EmitterSetGain(int32_t index, float gain)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    emitter->gain = gain > 0 ? gain : 0.0f;
    ForLiveNoises(emitter, [&](AudioNoise* noise, int32_t source) {
        vqalSourcef(source, VQAL_GAIN, noise->GetEffectiveGain());
        CHECK_STEP("Setting source gain", "VQAL_EmitterSetGain");
    });
    return VQAL_OK;
}

int32_t VQAL_EmitterSetListenerMask(int32_t index, uint32_t mask)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    emitter->listenerMask = static_cast<int32_t>(mask);
    ForLiveNoises(emitter, [&](AudioNoise* noise, int32_t source) {
        noise->listenerMask = mask;
        vqalSourceListenerMask(source, mask);
        CHECK_STEP("Setting source listener mask", "VQAL_EmitterSetListenerMask");
    });
    return VQAL_OK;
}

int32_t VQAL_EmitterSetPitch(int32_t index, float pitch)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return NoEmitter();
    // The smallest normal double is 0 as a float: the voices' pitch floor takes over.
    emitter->pitch = pitch > 0 ? pitch : static_cast<float>(DBL_MIN);
    ForLiveNoises(emitter, [&](AudioNoise* noise, int32_t source) {
        vqalSourcef(source, VQAL_PITCH, noise->GetClippedPitch());
        CHECK_STEP("Setting source pitch", "VQAL_EmitterSetPitch");
    });
    return VQAL_OK;
}

int32_t VQAL_EngineGetNumEmitters(int32_t* lastIndexOut, int32_t* tableSizeOut, int32_t* activeOut)
{
    if (!lastIndexOut || !tableSizeOut || !activeOut) return VQAL_ReportNullParameter();
    const int32_t size = Audio_GetEmitterTableSize();
    int32_t active = 0;
    for (int32_t i = 0; i < size; ++i) active += Audio_FindEmitter(i) ? 1 : 0;
    *lastIndexOut = size - 1;
    *tableSizeOut = size;
    *activeOut = active;
    return VQAL_OK;
}

// ---- the listener ----------------------------------------------------------

namespace {

constexpr const char* kNoListener = "Index did not map to an existing audio listener\n";

// The listener at an index (only 0); code 2 without one, 5 for another index.
ListenerState* FindListener(int32_t index, int32_t* code)
{
    ListenerState* listener = Audio_GetListener();
    if (!listener) {
        *code = VQAL_ReportText(VQAL_NOT_INITIALISED, "Audio listener has not been initialised\n");
        return nullptr;
    }
    if (index != 0) {
        *code = VQAL_ReportText(VQAL_NOT_FOUND, kNoListener);
        return nullptr;
    }
    *code = VQAL_OK;
    return listener;
}

}  // namespace

int32_t VQAL_ListenerGetCount(int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = 1;
    return VQAL_OK;
}

int32_t VQAL_ListenerGetInfo(int32_t index, VQALListenerInfo* out)
{
    if (index != 0) return VQAL_ReportText(VQAL_NOT_FOUND, kNoListener);
    if (!out) return VQAL_ReportNullParameter();
    *out = VQALListenerInfo{"default", 1u, 0};
    return VQAL_OK;
}

int32_t VQAL_ListenerGetData(int32_t index, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    int32_t code = 0;
    ListenerState* listener = FindListener(index, &code);
    if (!listener) return code;
    std::copy(listener->position, listener->position + 3, out);
    std::copy(listener->velocity, listener->velocity + 3, out + 3);
    std::copy(listener->at, listener->at + 3, out + 6);
    std::copy(listener->up, listener->up + 3, out + 9);
    return VQAL_OK;
}

int32_t VQAL_ListenerGetGain(int32_t index, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    int32_t code = 0;
    ListenerState* listener = FindListener(index, &code);
    if (!listener) return code;
    *out = listener->GetGain();
    return VQAL_OK;
}

int32_t VQAL_ListenerSetGain(int32_t index, float gain)
{
    int32_t code = 0;
    ListenerState* listener = FindListener(index, &code);
    if (!listener) return code;
    listener->SetGain(gain > 0 ? gain : 0.0f);
    CHECK_STEP("Setting listener gain", "VQAL_ListenerSetGain");
    return VQAL_OK;
}

int32_t VQAL_ListenerSetPosition(int32_t index, float x, float y, float z)
{
    int32_t code = 0;
    ListenerState* listener = FindListener(index, &code);
    if (!listener) return code;
    listener->SetPosition(x, y, z);
    return VQAL_OK;
}

int32_t VQAL_ListenerSetVelocity(int32_t index, float x, float y, float z)
{
    int32_t code = 0;
    ListenerState* listener = FindListener(index, &code);
    if (!listener) return code;
    listener->SetVelocity(x, y, z);
    return VQAL_OK;
}

int32_t VQAL_ListenerSetOrientation(int32_t index, float atX, float atY, float atZ, float upX, float upY, float upZ)
{
    int32_t code = 0;
    ListenerState* listener = FindListener(index, &code);
    if (!listener) return code;
    listener->SetOrientation(atX, atY, atZ, upX, upY, upZ);
    return VQAL_OK;
}

int32_t VQAL_ListenerGetGlobalMask(uint32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = static_cast<uint32_t>(AudioEmitter_GetDefaultListenerMask());
    return VQAL_OK;
}

int32_t VQAL_ListenerSetGlobalMask(uint32_t mask)
{
    AudioEmitter_SetDefaultListenerMask(static_cast<int32_t>(mask));
    return VQAL_OK;
}

// ---- buses -----------------------------------------------------------------

namespace {

// The mixer and the bus of a handle; code 2 or 5 when either is missing.
AudioBus* FindBus(int32_t handle, int32_t* code, AudioMixer** mixerOut = nullptr)
{
    AudioMixer* mixer = AudioMixer_Get();
    if (mixerOut) *mixerOut = mixer;
    if (!mixer) {
        *code = NoMixer();
        return nullptr;
    }
    AudioBus* bus = mixer->FindBus(handle);
    *code = bus ? VQAL_OK : NoBus();
    return bus;
}

}  // namespace

int32_t VQAL_BusCreate(int32_t* handleOut)
{
    if (!handleOut) return VQAL_ReportNullParameter();
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) return NoMixer();
    *handleOut = mixer->CreateBus();
    return VQAL_OK;
}

int32_t VQAL_BusDestroy(int32_t handle)
{
    if (handle == 0) return VQAL_ReportText(VQAL_WRONG_STATE, "Cannot free main audio bus\n");
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) return VQAL_OK;
    AudioBus* bus = mixer->FindBus(handle);
    if (!bus) return NoBus();
    mixer->DestroyBus(bus);
    return VQAL_OK;
}

int32_t VQAL_BusClearEmitters(int32_t handle)
{
    AudioMixer* mixer = nullptr;
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code, &mixer);
    if (!bus) return code;
    if (bus == mixer->GetMainBus()) return VQAL_ReportText(VQAL_WRONG_STATE, "Cannot clear emitters on the main audio bus\n");
    for (AudioEmitter* emitter : std::vector<AudioEmitter*>(bus->GetEmitters())) mixer->RouteEmitterToMain(emitter);
    return VQAL_OK;
}

int32_t VQAL_BusGetNumEmitters(int32_t handle, int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    *out = static_cast<int32_t>(bus->GetEmitters().size());
    return VQAL_OK;
}

int32_t VQAL_BusGetEmitterIds(int32_t handle, int32_t* idsOut)
{
    if (!idsOut) return VQAL_ReportNullParameter();
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    for (int32_t i = 0; i < Audio_GetEmitterTableSize(); ++i) {
        AudioEmitter* emitter = Audio_FindEmitter(i);
        if (emitter && emitter->GetBus() == bus) *idsOut++ = i;
    }
    return VQAL_OK;
}

int32_t VQAL_BusGetParameter(int32_t handle, int32_t parameter, double* out)
{
    if (!out) return VQAL_ReportNullParameter();
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    if (parameter == 0)
        *out = bus->GetBypass() ? 1.0 : 0.0;
    else if (parameter == 1)
        *out = bus->GetGain();
    else
        return VQAL_ReportText(VQAL_WRONG_STATE, "Attempted to get unknown bus parameter\n");
    return VQAL_OK;
}

int32_t VQAL_BusSetParameter(int32_t handle, int32_t parameter, double value)
{
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    if (parameter == 0)
        bus->SetBypass(value != 0);
    else if (parameter == 1)
        bus->SetGain(static_cast<float>(value));
    else
        return VQAL_ReportText(VQAL_WRONG_STATE, "Attempted to set unknown bus parameter\n");
    return VQAL_OK;
}

int32_t VQAL_BusGetEffect(int32_t handle, int32_t slot, int32_t* effectOut)
{
    if (!effectOut) return VQAL_ReportNullParameter();
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    std::shared_ptr<AudioEffect> effect = bus->GetEffect(slot);
    *effectOut = effect ? effect->GetHandle() : -1;
    return VQAL_OK;
}

int32_t VQAL_BusSetEffect(int32_t handle, int32_t slot, int32_t effectHandle)
{
    AudioMixer* mixer = nullptr;
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code, &mixer);
    if (!bus) return code;
    std::shared_ptr<AudioEffect> effect = mixer->FindEffect(effectHandle);
    if (!effect) return NoEffect();
    bus->SetEffect(slot, std::move(effect));
    return VQAL_OK;
}

int32_t VQAL_BusClearEffect(int32_t handle, int32_t slot)
{
    if (!AudioMixer_Get()) return NoMixer();
    if (slot > 7) return VQAL_ReportText(VQAL_OUT_OF_RANGE, "Attempted to clear a non-existent effect slot\n");
    int32_t code = 0;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    if (!bus->GetEffect(slot)) return VQAL_ReportText(VQAL_WRONG_STATE, "Attempted to clear an empty bus slot\n");
    bus->SetEffect(slot, nullptr);
    return VQAL_OK;
}

// ---- effects ---------------------------------------------------------------

int32_t VQAL_EffectCreate(int32_t kind, const double* parameters, int32_t* handleOut)
{
    if (!handleOut) return VQAL_ReportNullParameter();
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) return NoMixer();
    *handleOut = mixer->AddEffect(kind, parameters);
    return VQAL_OK;
}

int32_t VQAL_EffectFree(int32_t handle)
{
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->RemoveEffect(handle);
    return VQAL_OK;
}

int32_t VQAL_EffectSetParameter(int32_t handle, int32_t parameter, double value)
{
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) return NoMixer();
    std::shared_ptr<AudioEffect> effect = mixer->FindEffect(handle);
    if (!effect) return NoEffect();
    effect->SetParameter(parameter, value);
    return VQAL_OK;
}

int32_t VQAL_EQEffectSetBand(int32_t equaliser, int32_t band, int32_t effectHandle)
{
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) return NoMixer();
    auto eq = std::dynamic_pointer_cast<EQEffect>(mixer->FindEffect(equaliser));
    std::shared_ptr<AudioEffect> effect = mixer->FindEffect(effectHandle);
    if (!eq || !effect) return NoEffect();
    eq->SetBand(band, effect);
    return VQAL_OK;
}

// ---- engine queries --------------------------------------------------------

int32_t VQAL_EngineGetSampleRate(int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    AudioContext* context = vqalGetCurrentContext();
    if (!context || !context->GetDevice())
        return VQAL_ReportText(VQAL_NOT_INITIALISED, "Audio output device has not been initialised\n");
    *out = static_cast<int32_t>(context->GetDevice()->frequency);
    return VQAL_OK;
}

int32_t VQAL_EngineIsAvailable(bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = true;
    return VQAL_OK;
}

int32_t VQAL_EngineSetDebugMode(bool on)
{
    AudioEngine_SetDebugMode(on);
    return VQAL_OK;
}

int32_t VQAL_EngineAcquireDebugSignal(const AudioBuffer** out)
{
    if (!out) return VQAL_ReportNullParameter();
    if (!AudioEngine_IsDebugMode()) return VQAL_ReportText(VQAL_WRONG_STATE, "Debug mode is not enabled\n");
    *out = &AudioEngine_AcquireDebugSignal();
    return VQAL_OK;
}

int32_t VQAL_EngineGetDebugInfoCount(int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return VQAL_ReportText(VQAL_NOT_INITIALISED, "Audio context has not been initialised\n");
    AudioContextLock lock(context);
    *countOut = static_cast<int32_t>(context->sources.size());
    return VQAL_OK;
}

namespace {

int32_t DebugState(int32_t state)
{
    switch (state) {
    case VQAL_INITIAL: return 0;
    case VQAL_PENDING: return 1;
    case VQAL_PLAYING: return 2;
    case VQAL_PAUSED: return 3;
    case VQAL_STOPPING: return 4;
    default: return 5;
    }
}

}  // namespace

int32_t VQAL_EngineGetDebugInfo(VQALDebugEntry* entriesOut)
{
    if (!entriesOut) return VQAL_ReportNullParameter();
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return VQAL_ReportText(VQAL_NOT_INITIALISED, "The audio context has not been initialised\n");
    AudioContextLock lock(context);
    VQALDebugEntry* entry = entriesOut;
    for (const SourceObject* source : context->sources) {
        const BufferObject* buffer = source->currentBuffer;
        entry->source = source->id;
        entry->buffer = buffer ? buffer->id : -1;
        entry->label = (buffer && !buffer->name.empty()) ? buffer->name.c_str() : "none";
        entry->bus = source->bus ? source->bus->GetId() : (AudioMixer_Get() ? 0 : -1);
        entry->queued = source->buffersQueued;
        entry->gain = static_cast<int32_t>(source->currentGain * 65535.0f);
        entry->position = static_cast<int32_t>(source->framePosition);
        entry->progress = (buffer && buffer->length > 0)
                              ? static_cast<float>(source->framePosition) / static_cast<float>(buffer->length)
                              : 0.0f;
        entry->state = DebugState(source->state);
        ++entry;
    }
    return VQAL_OK;
}

int32_t VQAL_EngineReleaseDebugSignal()
{
    if (!AudioEngine_IsDebugMode()) return VQAL_ReportText(VQAL_WRONG_STATE, "Debug mode is not enabled\n");
    AudioEngine_ReleaseDebugSignal();
    return VQAL_OK;
}
