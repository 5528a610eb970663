#include "VQAL/src/Audio_Noise.h"

#include <algorithm>

#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr const char* kFile = "VQAL/src/Audio_Noise";
constexpr float kMinPitch = 1.0f / 256.0f;

#define CHECK_STEP(step, function) CheckALError(step, kFile, function, __LINE__)

}  // namespace

// ---- start requests --------------------------------------------------------

void NoiseStartRequest::Fill(int32_t id, int32_t index, double requestPriority, bool requestLoop)
{
    soundId = id;
    asset = GetAudioAsset(id);
    emitterIndex = index;
    emitter = Audio_FindEmitter(index);
    loop = requestLoop;
    gain = 1.0f;
    offset = -1.0f;
    pitch = 1.0f;
    priority = static_cast<float>(requestPriority);
    listenerMask = emitter ? static_cast<uint32_t>(emitter->listenerMask) : 1u;
}

void NoiseStartRequest_ForSound(NoiseStartRequest* request, int32_t soundId, double priority, bool loop)
{
    request->kind = NoiseStartRequest::kPlain;
    request->x = request->y = request->z = 0;
    request->falloffReference = 0;
    request->falloffMax = 1.0f;
    request->falloffFactor = 1.0f;
    request->Fill(soundId, -1, priority, loop);
}

void NoiseStartRequest_FromParams(NoiseStartRequest* request, const AudioPlayParams& params)
{
    request->kind = params.kind;
    request->Fill(params.sound, params.emitter, params.priority, params.loop);
    request->gain = static_cast<float>(params.gain);
    request->offset = static_cast<float>(params.offset);
    request->pitch = static_cast<float>(params.pitch);
    request->listenerMask = params.listenerMask;
    request->x = params.x;
    request->y = params.y;
    request->z = params.z;
    request->falloffReference = params.falloffReference;
    request->falloffMax = params.falloffMax;
    request->falloffFactor = params.falloffFactor;
}

bool NoiseStartRequest::CheckPlayable() const
{
    if (!asset) return true;
    if (!AudioGroup_IsLoaded(asset->groupId)) {
        VQAL_Log(2, "Error: Audio group for %s (%d) is not loaded\n", asset->name.c_str(), asset->groupId);
        return true;
    }
    if (kind == kOnEmitter) {
        const AudioEmitter* any = Audio_GetEmitter(emitterIndex);
        if (!any) {
            VQAL_Log(2, "Error: No emitter found for index %d\n", emitterIndex);
            return true;
        }
        if (!any->active) {
            VQAL_Log(2, "Error: Emitter %d is inactive\n", emitterIndex);
            return true;
        }
    }
    return false;
}

// ---- the record ------------------------------------------------------------

void AudioNoise_Init(AudioNoise* noise)
{
    noise->active = false;
    noise->stopping = false;
    noise->workerDecoded = false;
    noise->voiceIndex = -1;
    noise->noiseId = 0;
    noise->soundId = 0;
    noise->priority = 1.0f;
    noise->looping = false;
    GainFader_Init(&noise->gain, 1.0f);
    noise->startOffset = 0.0f;
    noise->pitch = 1.0f;
    noise->listenerMask = static_cast<uint32_t>(AudioEmitter_GetDefaultListenerMask());
    noise->emitter = nullptr;
    noise->loopStart = 0.0;
    noise->loopEnd = 0.0;
}

void AudioNoise::Start(const NoiseStartRequest& request)
{
    stopping = false;
    noiseId = Audio_NextNoiseId();
    soundId = request.soundId;
    priority = request.priority;
    startOffset = request.offset;
    pitch = request.pitch;
    listenerMask = request.listenerMask;
    emitter = request.emitter;
    looping = Audio_IsQueueSoundId(request.soundId) ? false : request.loop;
    GainFader_Set(&gain, request.gain, 0);
    const AudioAsset* asset = GetAudioAsset(soundId);
    loopStart = asset ? asset->loopStart : 0.0;
    loopEnd = asset ? asset->loopEnd : 0.0;
    if (request.kind == NoiseStartRequest::kOnEmitter && emitter) emitter->AddNoise(this);
    ConfigureSource(this, request);
}

double AudioNoise::GetLoopStart() const { return IsLive() ? loopStart : 0.0; }
double AudioNoise::GetLoopEnd() const { return IsLive() ? loopEnd : 0.0; }
bool AudioNoise::GetLoopState() const { return IsLive() && looping; }

double AudioNoise::GetEffectiveLoopEnd() const
{
    if (!IsLive()) return 0.0;
    if (loopEnd > 0) return loopEnd;
    const AudioAsset* asset = GetAudioAsset(soundId);
    return asset ? asset->info.duration : 0.0;
}

float AudioNoise::GetEffectiveGain() const
{
    const AudioAsset* asset = GetAudioAsset(soundId);
    float result = GainFader_Get(&gain);
    if (asset) result *= GainFader_Get(&asset->gain);
    if (emitter) result *= emitter->gain;
    if (asset)
        if (AudioGroup* group = AudioGroup_Find(asset->groupId)) result *= AudioGroup_GetGain(group);
    return result;
}

float AudioNoise::GetClippedPitch() const
{
    const AudioAsset* asset = GetAudioAsset(soundId);
    float p = (asset ? asset->pitch : 1.0f) * pitch * (emitter ? emitter->pitch : 1.0f);
    const bool compressed = asset && asset->IsWorkerDecoded();
    const float limit = compressed ? 4.0f : 256.0f;
    float r = std::min(p > kMinPitch ? p : kMinPitch, limit);
    if (r != p) {
        VQAL_Log(3, "Warning: Source pitch was clipped to %f\n", static_cast<double>(r));
        if (compressed && r == 4.0f)
            VQAL_Log(4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
    return r;
}

float AudioNoise::GetStartOffset() const
{
    if (startOffset != -1.0f) return startOffset;
    const AudioAsset* asset = GetAudioAsset(soundId);
    return asset ? asset->startPosition : 0.0f;
}

AudioBus* AudioNoise::GetBus() const
{
    if (emitter) return emitter->GetBus();
    AudioMixer* mixer = AudioMixer_Get();
    return mixer ? mixer->GetMainBus() : nullptr;
}

// ---- source configuration --------------------------------------------------

void ConfigureSource(AudioNoise* noise, const NoiseStartRequest& request)
{
    static const char* const kFunction = "ConfigureSource";
    const int32_t source = AudioNoise_GetSource(noise);
    const AudioAsset* asset = GetAudioAsset(noise->soundId);

    if (asset && asset->IsWorkerDecoded()) {
        vqalSourcei(source, VQAL_SOURCE_TYPE, VQAL_STREAMING);
        CHECK_STEP("Setting source type", kFunction);
        vqalSourcei(source, VQAL_LOOPING, 0);
        CHECK_STEP("Setting source loop state", kFunction);
        vqalSourcei(source, VQAL_BUFFER, 0);
        CHECK_STEP("Setting source buffer", kFunction);
        vqalSourcei(source, VQAL_NOTIFY_BUFFERS, 0);
        CHECK_STEP("Setting buffer notifications", kFunction);
    } else if (Audio_IsQueueSoundId(noise->soundId)) {
        vqalSourcei(source, VQAL_SOURCE_TYPE, VQAL_STREAMING);
        CHECK_STEP("Setting source type", kFunction);
        vqalSourcei(source, VQAL_NOTIFY_BUFFERS, 1);
        CHECK_STEP("Setting buffer notifications", kFunction);
    } else {
        vqalSourcei(source, VQAL_SOURCE_TYPE, VQAL_STATIC);
        CHECK_STEP("Setting source type", kFunction);
        vqalSourcei(source, VQAL_BUFFER, asset ? asset->engineBuffer : 0);
        CHECK_STEP("Setting source buffer", kFunction);
        vqalSourcef(source, VQAL_SEC_OFFSET, noise->GetStartOffset());
        CHECK_STEP("Setting source offset", kFunction);
        vqalSourcei(source, VQAL_LOOPING, request.loop ? 1 : 0);
        CHECK_STEP("Setting source loop state", kFunction);
        vqalSourceLoopPoint(source, VQAL_LOOP_START, noise->loopStart);
        CHECK_STEP("Setting source loop start", kFunction);
        vqalSourceLoopPoint(source, VQAL_LOOP_END, noise->loopEnd);
        CHECK_STEP("Setting source loop end", kFunction);
        vqalSourcei(source, VQAL_NOTIFY_BUFFERS, 0);
        CHECK_STEP("Setting buffer notifications", kFunction);
    }
    vqalSourcef(source, VQAL_GAIN, noise->GetEffectiveGain());
    CHECK_STEP("Setting source gain", kFunction);
    vqalSourcef(source, VQAL_PITCH, noise->GetClippedPitch());
    CHECK_STEP("Setting source pitch", kFunction);
    vqalSourcePointer(source, VQAL_BUS, noise->GetBus());
    CHECK_STEP("Setting source bus", kFunction);
    AudioContext::SetListenerMask(noise->listenerMask);

    auto positioned = [&](float maxDistance, const float* position, const float* velocity, float reference,
                          float rolloff) {
        vqalSourcef(source, VQAL_MAX_DISTANCE, maxDistance);
        CHECK_STEP("Setting source max distance", kFunction);
        vqalSourcei(source, VQAL_SOURCE_RELATIVE, 0);
        CHECK_STEP("Setting source relativity", kFunction);
        vqalSource3f(source, VQAL_POSITION, position[0], position[1], position[2]);
        CHECK_STEP("Setting source position", kFunction);
        vqalSource3f(source, VQAL_VELOCITY, velocity[0], velocity[1], velocity[2]);
        CHECK_STEP("Setting source velocity", kFunction);
        vqalSourcef(source, VQAL_REFERENCE_DISTANCE, reference);
        CHECK_STEP("Setting source reference distance", kFunction);
        vqalSourcef(source, VQAL_ROLLOFF_FACTOR, rolloff);
        CHECK_STEP("Setting source rolloff factor", kFunction);
        vqalSourcei(source, VQAL_DISTANCE_MODEL, Audio_GetFalloffModelCode());
        CHECK_STEP("Setting source distance model", kFunction);
    };
    static const float kZero[3] = {0, 0, 0};
    switch (request.kind) {
    case NoiseStartRequest::kPlain:
        vqalSourcef(source, VQAL_MAX_DISTANCE, 100000.0f);
        CHECK_STEP("Setting source max distance", kFunction);
        vqalSourcei(source, VQAL_SOURCE_RELATIVE, 1);
        CHECK_STEP("Setting source relativity", kFunction);
        vqalSource3f(source, VQAL_POSITION, 0, 0, 0);
        CHECK_STEP("Setting source position", kFunction);
        vqalSource3f(source, VQAL_VELOCITY, 0, 0, 0);
        CHECK_STEP("Setting source velocity", kFunction);
        break;
    case NoiseStartRequest::kPositioned: {
        const float position[3] = {request.x, request.y, request.z};
        positioned(request.falloffMax, position, kZero, request.falloffReference, request.falloffFactor);
        break;
    }
    case NoiseStartRequest::kOnEmitter:
        if (const AudioEmitter* e = noise->emitter)
            positioned(e->falloffMax, e->position, e->velocity, e->falloffReference, e->falloffFactor);
        break;
    default: break;
    }
}

// ---- loop changes ----------------------------------------------------------

namespace {

// A loop point goes to the sound's decode task, or to its source's buffer.
void ApplyLoopPoint(AudioNoise* noise, int32_t kind, double seconds)
{
    const bool start = kind == DecodeCommand::kSetLoopStart;
    if (noise->workerDecoded) {
        AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Seconds(kind, seconds));
        return;
    }
    vqalSourceLoopPoint(AudioNoise_GetSource(noise), start ? VQAL_LOOP_START : VQAL_LOOP_END, seconds);
    CHECK_STEP(start ? "Setting source loop start" : "Setting source loop end", start ? "SetLoopStart" : "SetLoopEnd");
}

}  // namespace

void SetLoopStart(AudioNoise* noise, double s)
{
    if (!noise->active || noise->stopping || noise->voiceIndex < 0) return;
    double a = std::max(s, 0.0);
    if (a != s) {
        VQAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, s);
    } else {
        double e = noise->GetEffectiveLoopEnd();
        a = std::min(e, a);
        if (a != s)
            VQAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", s,
                     a, e);
    }
    noise->loopStart = a;
    ApplyLoopPoint(noise, DecodeCommand::kSetLoopStart, a);
}

void SetLoopEnd(AudioNoise* noise, double s)
{
    if (!noise->active || noise->stopping || noise->voiceIndex < 0) return;
    const double low = s <= 0 ? 0.0 : noise->loopStart;
    const AudioAsset* asset = GetAudioAsset(noise->soundId);
    const double d = asset ? asset->info.duration : 0.0;
    double c = std::max(s, low);
    if (c != s) {
        VQAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", s, c,
                 low);
    } else {
        c = std::min(d, s);
        if (c != s) VQAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", s, c);
    }
    noise->loopEnd = c;
    ApplyLoopPoint(noise, DecodeCommand::kSetLoopEnd, c);
}

void SetLoopState(AudioNoise* noise, bool loop)
{
    if (!noise->active || noise->stopping || noise->voiceIndex < 0) return;
    noise->looping = loop;
    if (noise->workerDecoded) {
        AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Loop(loop));
    } else {
        vqalSourcei(AudioNoise_GetSource(noise), VQAL_LOOPING, loop ? 1 : 0);
        CHECK_STEP("Setting source loop state", "SetLoopState");
    }
}
