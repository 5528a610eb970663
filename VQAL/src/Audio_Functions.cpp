// The sound, loop, sync-group and decibel calls of the audio library. An id
// below 400000 names a sound record, 400000 and up a playing noise.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/SyncGroup.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr const char* kFile = "VQAL/src/Audio_Functions";
#define CHECK_STEP(step, function) CheckALError(step, kFile, function, __LINE__)

constexpr const char* kNoAsset = "Index did not map to an existing audio asset\n";
constexpr const char* kNoNoise = "Index did not map to an existing sound instance\n";
constexpr const char* kNoRecord = "Sound instance did not map to a valid audio asset\n";
constexpr const char* kNoSyncGroup = "Index did not map to an existing audio sync group\n";
constexpr const char* kQueueNoLoop = "Audio queues do not support looping operations\n";


bool IsNoiseId(int32_t id) { return id >= kNoiseIdBase; }
bool Live(const AudioNoise* noise) { return noise->active && !noise->stopping && noise->voiceIndex >= 0; }

// The record of a sound id (A), or of a noise id's noise (N, then R when
// needed); code is 0 when found.
struct Target {
    AudioAsset* asset = nullptr;
    AudioNoise* noise = nullptr;
    int32_t code = VQAL_OK;
};

Target Resolve(int32_t id, bool needRecordOfNoise)
{
    Target t;
    if (IsNoiseId(id)) {
        t.noise = AudioNoise_Find(id);
        if (!t.noise) {
            t.code = VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
            return t;
        }
        t.asset = GetAudioAsset(t.noise->soundId);
        if (!t.asset && needRecordOfNoise) t.code = VQAL_ReportText(VQAL_FAILED, kNoRecord);
        return t;
    }
    t.asset = GetAudioAsset(id);
    if (!t.asset) t.code = VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
    return t;
}

// Every noise in voice order.
template <typename Fn>
void ForEachNoise(Fn&& fn)
{
    for (int32_t v = 0;; ++v) {
        AudioNoise* noise = Audio_GetNoise(v);
        if (!noise) break;
        fn(noise);
    }
}

SyncGroup* FindSyncGroup(int32_t index) { return SyncGroup_GetByIndex(index); }

}  // namespace

int32_t VQAL_AudioPlay(const AudioPlayParams* params, int32_t* noiseIdOut)
{
    if (!params || !noiseIdOut) return VQAL_ReportNullParameter();
    NoiseStartRequest request;
    NoiseStartRequest_FromParams(&request, *params);
    *noiseIdOut = Audio_PlayRequest(request);
    return VQAL_OK;
}

int32_t VQAL_AudioExists(int32_t id, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = IsNoiseId(id) ? Audio_NoiseIsPlaying(AudioNoise_Find(id)) : GetAudioAsset(id) != nullptr;
    return VQAL_OK;
}

int32_t VQAL_AudioGetDuration(int32_t id, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    Target t = Resolve(id, true);
    if (t.code) return t.code;
    *out = static_cast<float>(t.asset->info.duration);
    return VQAL_OK;
}

int32_t VQAL_AudioGetFilePath(int32_t id, const char** out)
{
    if (!out) return VQAL_ReportNullParameter();
    AudioAsset* asset = GetAudioAsset(id);
    if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
    *out = asset->filePath.empty() ? nullptr : asset->filePath.c_str();
    return VQAL_OK;
}

int32_t VQAL_AudioGetGain(int32_t id, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    Target t = Resolve(id, false);
    if (t.code) return t.code;
    *out = GainFader_Get(t.noise ? &t.noise->gain : &t.asset->gain);
    return VQAL_OK;
}

int32_t VQAL_AudioGetGroupId(int32_t id, int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    Target t = Resolve(id, true);
    if (t.code) return t.code;
    *out = t.asset->groupId;
    return VQAL_OK;
}

int32_t VQAL_AudioGetIdFromVoice(int32_t noiseId, int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    AudioNoise* noise = AudioNoise_Find(noiseId);
    if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
    *out = noise->soundId;
    return VQAL_OK;
}

int32_t VQAL_AudioGetListenerMask(int32_t id, uint32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    if (!IsNoiseId(id)) return VQAL_OK;
    AudioNoise* noise = AudioNoise_Find(id);
    if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
    *out = noise->listenerMask;
    return VQAL_OK;
}

int32_t VQAL_AudioGetPitch(int32_t id, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    Target t = Resolve(id, false);
    if (t.code) return t.code;
    *out = t.noise ? t.noise->pitch : t.asset->pitch;
    return VQAL_OK;
}

int32_t VQAL_AudioGetPlaybackPosition(int32_t id, float* out)
{
    static const char* const kFunction = "VQAL_AudioGetPlaybackPosition";
    if (!out) return VQAL_ReportNullParameter();
    AudioNoise* noise = nullptr;
    if (IsNoiseId(id)) {
        noise = AudioNoise_Find(id);
    } else if (Audio_IsQueueSoundId(id)) {
        noise = AudioNoise_FindBySound(id);
    } else if (id >= 0) {
        AudioAsset* asset = GetAudioAsset(id);
        if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
        *out = asset->startPosition;
        return VQAL_OK;
    }
    if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
    AudioAsset* asset = GetAudioAsset(noise->soundId);
    if (!asset) return VQAL_ReportText(VQAL_FAILED, kNoRecord);
    const int32_t source = AudioNoise_GetSource(noise);
    int32_t state = 0;
    vqalGetSourcei(source, VQAL_SOURCE_STATE, &state);
    CHECK_STEP("Getting source state", kFunction);
    if (state != VQAL_PENDING) {
        float offset = 0;
        vqalGetSourcef(source, VQAL_SEC_OFFSET, &offset);
        CHECK_STEP("Getting source offset", kFunction);
        *out = offset;
    } else {
        *out = noise->startOffset != -1.0f ? noise->startOffset : asset->startPosition;
    }
    return VQAL_OK;
}

int32_t VQAL_AudioGetType(int32_t id, int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    AudioAsset* asset = GetAudioAsset(id);
    if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
    *out = asset->streamedFromFile ? 1 : 0;
    return VQAL_OK;
}

int32_t VQAL_AudioIsPaused(int32_t id, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    if (IsNoiseId(id)) {
        AudioNoise* noise = AudioNoise_Find(id);
        if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
        *out = Audio_NoiseIsPaused(noise);
        return VQAL_OK;
    }
    bool any = false;
    ForEachNoise([&](AudioNoise* noise) {
        if (!any && noise->soundId == id && !noise->stopping) any = Audio_NoiseIsPaused(noise);
    });
    *out = any;
    return VQAL_OK;
}

int32_t VQAL_AudioIsPlaying(int32_t id, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    if (IsNoiseId(id)) {
        *out = Audio_NoiseIsPlaying(AudioNoise_Find(id));
        return VQAL_OK;
    }
    bool any = false;
    ForEachNoise([&](AudioNoise* noise) {
        if (!any && noise->soundId == id && !noise->stopping) any = Audio_NoiseIsPlaying(noise);
    });
    *out = any;
    return VQAL_OK;
}

namespace {

// A noise id acts on its noise (N when missing); a sound id on every noise of it.
template <typename Fn>
int32_t ForTargetNoises(int32_t id, Fn&& fn)
{
    if (IsNoiseId(id)) {
        AudioNoise* noise = AudioNoise_Find(id);
        if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
        fn(noise);
        return VQAL_OK;
    }
    ForEachNoise([&](AudioNoise* noise) {
        if (noise->soundId == id) fn(noise);
    });
    return VQAL_OK;
}

}  // namespace

int32_t VQAL_AudioPause(int32_t id) { return ForTargetNoises(id, Audio_PauseSoundNoise); }
int32_t VQAL_AudioResume(int32_t id) { return ForTargetNoises(id, Audio_ResumeSoundNoise); }

namespace {

void ForEachSyncGroupInState(int32_t state, void (SyncGroup::*action)())
{
    AudioEngine* engine = AudioEngine_Get();
    if (!engine) return;
    for (auto& group : engine->syncGroups)
        if (group && group->GetState() == state) (group.get()->*action)();
}

}  // namespace

int32_t VQAL_AudioPauseAll()
{
    ForEachSyncGroupInState(SyncGroup::kPlaying, &SyncGroup::Pause);
    ForEachNoise([](AudioNoise* noise) {
        if (noise->active) Audio_PauseSoundNoise(noise);
    });
    return VQAL_OK;
}

int32_t VQAL_AudioResumeAll()
{
    ForEachSyncGroupInState(SyncGroup::kPaused, &SyncGroup::Resume);
    ForEachNoise([](AudioNoise* noise) {
        if (noise->active) Audio_ResumeSoundNoise(noise);
    });
    return VQAL_OK;
}

int32_t VQAL_AudioSetGain(int32_t id, float gain, int32_t milliseconds)
{
    if (!(gain > 0)) gain = 0;
    if (IsNoiseId(id)) {
        AudioNoise* noise = AudioNoise_Find(id);
        if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
        AudioNoise_SetGain(noise, gain, milliseconds);
        return VQAL_OK;
    }
    AudioAsset* asset = GetAudioAsset(id);
    if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
    if (milliseconds != 0)
        GainFader_Set(&asset->gain, gain, milliseconds);
    else
        setGainForSoundImmediate(id, gain);
    return VQAL_OK;
}

int32_t VQAL_AudioSetListenerMask(int32_t noiseId, uint32_t mask)
{
    AudioNoise* noise = IsNoiseId(noiseId) ? AudioNoise_Find(noiseId) : nullptr;
    if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
    noise->listenerMask = mask;
    vqalSourceListenerMask(AudioNoise_GetSource(noise), mask);
    CHECK_STEP("Setting source listener mask", "VQAL_AudioSetListenerMask");
    return VQAL_OK;
}

int32_t VQAL_AudioSetPitch(int32_t id, float pitch)
{
    static const char* const kFunction = "VQAL_AudioSetPitch";
    pitch = std::max(pitch, FLT_MIN);
    auto apply = [](AudioNoise* noise) {
        vqalSourcef(AudioNoise_GetSource(noise), VQAL_PITCH, noise->GetClippedPitch());
        CHECK_STEP("Setting source pitch", kFunction);
    };
    if (IsNoiseId(id)) {
        AudioNoise* noise = AudioNoise_Find(id);
        if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
        noise->pitch = pitch;
        apply(noise);
        return VQAL_OK;
    }
    AudioAsset* asset = GetAudioAsset(id);
    if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
    asset->pitch = pitch;
    ForEachNoise([&](AudioNoise* noise) {
        if (Live(noise) && noise->soundId == id) apply(noise);
    });
    return VQAL_OK;
}

int32_t VQAL_AudioSetPlaybackPosition(int32_t id, float seconds)
{
    static const char* const kFunction = "VQAL_AudioSetPlaybackPosition";
    seconds = std::max(seconds, 0.0f);
    if (!IsNoiseId(id)) {
        if (Audio_IsQueueSoundId(id)) return VQAL_ReportText(VQAL_NOT_FOUND, "Audio queues do not support seek operations\n");
        AudioAsset* asset = GetAudioAsset(id);
        if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
        if (!(asset->info.duration > seconds))
            return VQAL_ReportText(VQAL_OUT_OF_RANGE, "Audio playback position cannot be greater than its duration\n");
        asset->startPosition = seconds;
        return VQAL_OK;
    }
    Target t = Resolve(id, true);
    if (t.code) return t.code;
    AudioNoise* noise = t.noise;
    noise->startOffset = seconds;
    const int32_t source = AudioNoise_GetSource(noise);
    if (noise->workerDecoded) {
        vqalSourceRebuffer(source);
        CHECK_STEP("Invalidating source buffers", kFunction);
        AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Seconds(DecodeCommand::kSeek, seconds));
    } else {
        vqalSourcef(source, VQAL_SEC_OFFSET, seconds);
        CHECK_STEP("Setting source offset", kFunction);
    }
    return VQAL_OK;
}

int32_t VQAL_AudioStop(int32_t id)
{
    if (IsNoiseId(id)) {
        Audio_StopSoundNoise(AudioNoise_Find(id), false);
        return VQAL_OK;
    }
    ForEachNoise([&](AudioNoise* noise) {
        if (noise->soundId == id) Audio_StopSoundNoise(noise, false);
    });
    return VQAL_OK;
}

int32_t VQAL_AudioStopAll(bool immediately)
{
    ForEachNoise([&](AudioNoise* noise) { Audio_StopSoundNoise(noise, immediately); });
    return VQAL_OK;
}

// ---- loops -----------------------------------------------------------------

namespace {

int32_t LoopGet(int32_t id, double* out, bool end)
{
    if (!out) return VQAL_ReportNullParameter();
    Target t = Resolve(id, false);
    if (t.code) return t.code;
    if (t.noise)
        *out = end ? t.noise->GetLoopEnd() : t.noise->GetLoopStart();
    else
        *out = end ? t.asset->loopEnd : t.asset->loopStart;
    return VQAL_OK;
}

int32_t LoopSet(int32_t id, double seconds, bool end)
{
    Target t = Resolve(id, true);
    if (t.code) return t.code;
    if (t.asset->isQueue) return VQAL_ReportText(VQAL_NOT_FOUND, kQueueNoLoop);
    if (t.noise) {
        (end ? SetLoopEnd : SetLoopStart)(t.noise, seconds);
        return VQAL_OK;
    }
    if (!(t.asset->info.duration > 0)) return VQAL_ReportText(VQAL_FAILED, "Audio asset did not have a valid duration\n");
    double& point = end ? t.asset->loopEnd : t.asset->loopStart;
    point = end ? AudioAsset_ClipLoopEnd(t.asset, seconds) : AudioAsset_ClipLoopStart(t.asset, seconds);
    const double value = point;
    ForEachNoise([&](AudioNoise* noise) {
        if (noise->soundId == id) (end ? SetLoopEnd : SetLoopStart)(noise, value);
    });
    return VQAL_OK;
}

}  // namespace

int32_t VQAL_LoopGetEnd(int32_t id, double* out) { return LoopGet(id, out, true); }
int32_t VQAL_LoopGetStart(int32_t id, double* out) { return LoopGet(id, out, false); }

int32_t VQAL_LoopGetState(int32_t noiseId, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    AudioNoise* noise = IsNoiseId(noiseId) ? AudioNoise_Find(noiseId) : nullptr;
    if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
    *out = noise->looping;
    return VQAL_OK;
}

int32_t VQAL_LoopSetEnd(int32_t id, double seconds) { return LoopSet(id, seconds, true); }
int32_t VQAL_LoopSetStart(int32_t id, double seconds) { return LoopSet(id, seconds, false); }

int32_t VQAL_LoopSetState(int32_t noiseId, bool loop)
{
    if (!IsNoiseId(noiseId)) return VQAL_ReportText(VQAL_NO_INSTANCE, kNoNoise);
    Target t = Resolve(noiseId, true);
    if (t.code) return t.code;
    if (t.asset->isQueue) return VQAL_ReportText(VQAL_NOT_FOUND, kQueueNoLoop);
    SetLoopState(t.noise, loop);
    return VQAL_OK;
}

// ---- sync groups -----------------------------------------------------------

int32_t VQAL_SyncGroupCreate(int32_t value, int32_t* indexOut)
{
    if (!indexOut) return VQAL_ReportNullParameter();
    *indexOut = SyncGroup_Create(value != 0);
    return VQAL_OK;
}

int32_t VQAL_SyncGroupFree(int32_t index)
{
    return SyncGroup_Free(index) ? VQAL_OK : VQAL_ReportText(VQAL_NOT_FOUND, kNoSyncGroup);
}

int32_t VQAL_SyncGroupAddSound(int32_t index, int32_t soundId, int32_t* trackOut)
{
    if (!trackOut) return VQAL_ReportNullParameter();
    SyncGroup* group = FindSyncGroup(index);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoSyncGroup);
    AudioAsset* asset = GetAudioAsset(soundId);
    if (!asset) return VQAL_ReportText(VQAL_NOT_FOUND, kNoAsset);
    if (!AudioGroup_IsLoaded(asset->groupId))
        return VQAL_ReportText(VQAL_WRONG_STATE, "Audio group for asset has not been loaded\n");
    group->AddTrack(soundId);
    *trackOut = static_cast<int32_t>(group->GetTrackCount()) - 1;
    return VQAL_OK;
}

int32_t VQAL_SyncGroupGetPlaybackPosition(int32_t index, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    SyncGroup* group = FindSyncGroup(index);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoSyncGroup);
    *out = group->GetPlaybackPosition();
    return VQAL_OK;
}

int32_t VQAL_SyncGroupIsPaused(int32_t index, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    SyncGroup* group = FindSyncGroup(index);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoSyncGroup);
    *out = group->GetState() == SyncGroup::kPaused;
    return VQAL_OK;
}

int32_t VQAL_SyncGroupIsPlaying(int32_t index, bool* out)
{
    if (!out) return VQAL_ReportNullParameter();
    SyncGroup* group = FindSyncGroup(index);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoSyncGroup);
    *out = group->GetState() == SyncGroup::kPlaying || group->GetState() == SyncGroup::kPaused;
    return VQAL_OK;
}

namespace {

int32_t SyncGroupAction(int32_t index, void (SyncGroup::*action)())
{
    SyncGroup* group = FindSyncGroup(index);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoSyncGroup);
    (group->*action)();
    return VQAL_OK;
}

}  // namespace

int32_t VQAL_SyncGroupPause(int32_t index) { return SyncGroupAction(index, &SyncGroup::Pause); }
int32_t VQAL_SyncGroupPlay(int32_t index) { return SyncGroupAction(index, &SyncGroup::Play); }
int32_t VQAL_SyncGroupResume(int32_t index) { return SyncGroupAction(index, &SyncGroup::Resume); }
int32_t VQAL_SyncGroupStop(int32_t index) { return SyncGroupAction(index, &SyncGroup::Stop); }

int32_t VQAL_DbToLin(float decibels, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = std::pow(10.0f, decibels / 20.0f);
    return VQAL_OK;
}

int32_t VQAL_LinToDb(float value, float* out)
{
    if (!out) return VQAL_ReportNullParameter();
    *out = 20.0f * std::log10(value);
    return VQAL_OK;
}
