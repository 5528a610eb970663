#pragma once
// The audio library's call layer: sound records and their ids, the voices with
// their noises, audio groups with their loader thread, emitters, the library's
// start, tick and shutdown, and the sound, loop and sync-group calls. Every
// VQAL_ call answers a result code (AudioResult.h) and leaves a failure's text
// as the last error. Everything here runs on the main thread, except the group
// loader thread's preparing of sounds.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "VQAL/src/AudioResult.h"
#include "VQAL/src/AudioThread.h"
#include "VQAL/src/CompressedAudioStream.h"
#include "VQAL/src/GainFader.h"

class AudioEmitter;
struct AudioNoise;

// One sound the library can play, found by its sound id.
struct AudioAsset {
    std::string name;
    GainFader gain{1.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0.0f};
    float pitch = 1.0f;
    double loopStart = 0.0;  // seconds
    double loopEnd = 0.0;    // seconds; 0 is the end of the sound
    // Inside the group's data: a 32-bit byte length, then the bytes.
    const uint8_t* sampleData = nullptr;
    int32_t bufferId = -1;  // buffer sounds: the script buffer the bytes came from
    int32_t indexInGroup = 0;
    int32_t engineBuffer = -1;
    bool streamedFromFile = false;
    bool compressed = false;
    bool decodeOnLoad = false;
    const void* compressedData = nullptr;
    uint32_t compressedLength = 0;
    std::string filePath;
    CompressedStreamInfo info;
    float startPosition = 0.0f;  // seconds; where a play without an offset starts
    int32_t groupId = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    AudioNoise* queueNoise = nullptr;
    bool isQueue = false;
    bool queueEvents = false;

    // Played through a decode task rather than from one engine buffer.
    bool IsWorkerDecoded() const { return streamedFromFile || compressed; }
};

// What the game data file's sound reader knows of one sound asset.
struct AudioAssetDesc {
    const char* name = "";
    const char* filePath = nullptr;
    int32_t flags = 0;
    float gain = 1.0f;
    int32_t groupId = 0;
    int32_t indexInGroup = 0;
    float duration = -1.0f;
};

// The request to play one sound, as the runner hands it to the library.
struct AudioPlayParams {
    int32_t kind = 0;  // 0 plain, 1 at a position, 2 on an emitter
    int32_t sound = -1;
    double priority = 0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;  // seconds; -1: the sound's own start position
    double pitch = 1.0;
    uint32_t listenerMask = 1;
    float x = 0, y = 0, z = 0;
    float falloffReference = 0;
    float falloffMax = 0;
    float falloffFactor = 1.0f;
    int32_t emitter = -1;
};
void AudioPlayParams_Init(AudioPlayParams* params);

constexpr int32_t kNoiseIdBase = 400000;

// ---- sound records ---------------------------------------------------------

// sound id / 100000 picks the table (1 buffer sounds, 2 audio queues, 3
// streams, any other the sound assets), the remainder the entry; null for none.
AudioAsset* GetAudioAsset(int32_t soundId);
bool Audio_IsQueueSoundId(int32_t soundId);

int32_t VQAL_AudioCreate(const AudioAssetDesc* description, int32_t* indexOut);
int32_t VQAL_AudioFind(const char* name, int32_t* indexOut);
int32_t VQAL_GroupSetAssetData(int32_t groupId, int32_t indexInGroup, const uint8_t* data);
// The bytes are not copied: they must stay valid until the buffer sound is freed.
int32_t VQAL_BufferSoundCreate(const void* data, int32_t bufferId, int32_t format, int32_t sampleRate, int32_t offset,
                               int32_t length, int32_t channels, int32_t* idOut);
int32_t VQAL_BufferSoundFree(int32_t id, int32_t* bufferIdOut);
int32_t VQAL_StreamCreate(const char* path, int32_t* idOut);
int32_t VQAL_StreamFree(int32_t id);

// Makes the record's sample data playable (an engine buffer, or the
// compressed bytes); nothing without sample data or for a file stream.
void Prepare(AudioAsset* asset);
// The record's compressed bytes decoded into a new engine buffer; 0 on failure.
int32_t DecodeMemoryStream(AudioAsset* asset);
void FreeALBuffer(AudioAsset* asset);
// The clipping rules of a record's loop points (logged warnings).
double AudioAsset_ClipLoopEnd(const AudioAsset* asset, double seconds);
double AudioAsset_ClipLoopStart(const AudioAsset* asset, double seconds);

// ---- audio groups ----------------------------------------------------------

struct AudioGroup {
    enum State : int32_t { kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };
    int32_t state = kUnloaded;
    int32_t id = 0;
    std::atomic<int32_t> loadProgress{0};
    std::atomic<bool> loadFinished{false};
    const void* data = nullptr;
    std::string name;
    AudioThreadHolder loader;
    std::vector<AudioAsset*> sounds;
    // What the loader thread prepares, fixed before it starts.
    std::vector<AudioAsset*> loadList;
    GainFader gain{1.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0.0f};
};
AudioGroup* AudioGroup_Find(int32_t group);
float AudioGroup_GetGain(AudioGroup* group);
// True for group 0 and for an existing group whose state is loaded.
bool AudioGroup_IsLoaded(int32_t group);

int32_t VQAL_GroupCreate(const char* name, int32_t* idOut);
int32_t VQAL_GroupGetCount(int32_t* countOut);
int32_t VQAL_GroupGetState(int32_t id, int32_t* stateOut);
int32_t VQAL_GroupGetLoadProgress(int32_t id, double* progressOut);
int32_t VQAL_GroupGetName(int32_t id, const char** nameOut);
int32_t VQAL_GroupGetNumAssets(int32_t id, int32_t* countOut);
int32_t VQAL_GroupGetAssetIds(int32_t id, int32_t* idsOut);
int32_t VQAL_GroupGetGain(int32_t id, float* gainOut);
int32_t VQAL_GroupSetGain(int32_t id, float gain, int32_t milliseconds);
int32_t VQAL_GroupLoad(int32_t id, const void* data);
int32_t VQAL_GroupUnload(int32_t id);
int32_t VQAL_GroupStopAll(int32_t id);
int32_t VQAL_GroupGetNextLoaded(int32_t* idOut);
int32_t VQAL_GroupGetNextDataToFree(const void** dataOut);

// ---- emitters --------------------------------------------------------------

// The active emitter at an index; null for -1, a missing or an inactive one.
AudioEmitter* Audio_FindEmitter(int32_t index);
// The emitter at an index, active or not; null for none.
AudioEmitter* Audio_GetEmitter(int32_t index);
// The size of the emitter table (active and freed entries).
int32_t Audio_GetEmitterTableSize();
int32_t VQAL_EmitterCreate(int32_t* indexOut);
int32_t VQAL_EmitterFree(int32_t index);
int32_t VQAL_EmitterExists(int32_t index, bool* out);
int32_t VQAL_EmitterGetBus(int32_t index, int32_t* busOut);
int32_t VQAL_EmitterGetGain(int32_t index, float* out);
int32_t VQAL_EmitterGetPitch(int32_t index, float* out);
int32_t VQAL_EmitterGetListenerMask(int32_t index, uint32_t* out);
int32_t VQAL_EmitterGetPosition(int32_t index, float* x, float* y, float* z);
int32_t VQAL_EmitterGetVelocity(int32_t index, float* x, float* y, float* z);
int32_t VQAL_EmitterSetBus(int32_t index, int32_t bus);
int32_t VQAL_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
int32_t VQAL_EmitterSetGain(int32_t index, float gain);
int32_t VQAL_EmitterSetListenerMask(int32_t index, uint32_t mask);
int32_t VQAL_EmitterSetPitch(int32_t index, float pitch);
int32_t VQAL_EmitterSetPosition(int32_t index, float x, float y, float z);
int32_t VQAL_EmitterSetVelocity(int32_t index, float x, float y, float z);
int32_t VQAL_EngineGetNumEmitters(int32_t* lastIndexOut, int32_t* tableSizeOut, int32_t* activeOut);

// ---- the listener ----------------------------------------------------------

class ListenerState;
// The one listener, made by VQAL_Init; null before and after.
ListenerState* Audio_GetListener();
struct VQALListenerInfo {
    const char* name;
    uint32_t mask;
    int32_t index;
};
int32_t VQAL_ListenerGetCount(int32_t* out);
int32_t VQAL_ListenerGetInfo(int32_t index, VQALListenerInfo* out);
// Twelve values: position, velocity, "at", "up".
int32_t VQAL_ListenerGetData(int32_t index, float* out);
int32_t VQAL_ListenerGetGain(int32_t index, float* out);
int32_t VQAL_ListenerSetGain(int32_t index, float gain);
int32_t VQAL_ListenerSetPosition(int32_t index, float x, float y, float z);
int32_t VQAL_ListenerSetVelocity(int32_t index, float x, float y, float z);
int32_t VQAL_ListenerSetOrientation(int32_t index, float atX, float atY, float atZ, float upX, float upY, float upZ);
int32_t VQAL_ListenerGetGlobalMask(uint32_t* out);
int32_t VQAL_ListenerSetGlobalMask(uint32_t mask);

// ---- buses and effects -----------------------------------------------------

int32_t VQAL_BusCreate(int32_t* handleOut);
int32_t VQAL_BusDestroy(int32_t handle);
int32_t VQAL_BusClearEmitters(int32_t handle);
int32_t VQAL_BusGetNumEmitters(int32_t handle, int32_t* out);
int32_t VQAL_BusGetEmitterIds(int32_t handle, int32_t* idsOut);
int32_t VQAL_BusGetParameter(int32_t handle, int32_t parameter, double* out);
int32_t VQAL_BusSetParameter(int32_t handle, int32_t parameter, double value);
int32_t VQAL_BusGetEffect(int32_t handle, int32_t slot, int32_t* effectOut);
int32_t VQAL_BusSetEffect(int32_t handle, int32_t slot, int32_t effect);
int32_t VQAL_BusClearEffect(int32_t handle, int32_t slot);
int32_t VQAL_EffectCreate(int32_t kind, const double* parameters, int32_t* handleOut);
int32_t VQAL_EffectFree(int32_t handle);
int32_t VQAL_EffectSetParameter(int32_t handle, int32_t parameter, double value);
int32_t VQAL_EQEffectSetBand(int32_t equaliser, int32_t band, int32_t effect);
int32_t VQAL_EngineGetSampleRate(int32_t* out);
int32_t VQAL_EngineIsAvailable(bool* out);
int32_t VQAL_EngineSetDebugMode(bool on);
int32_t VQAL_EngineAcquireDebugSignal(const class AudioBuffer** out);
int32_t VQAL_EngineReleaseDebugSignal();

// One engine source as the debug overlay shows it: ten 32-bit places.
struct VQALDebugEntry {
    int32_t source;      // the source's name
    int32_t buffer;      // the current buffer's name, -1 without one
    const char* label;   // the buffer's label, "none" without a buffer or label
    int32_t bus;         // the handle of the voice's bus, -1 without one
    int32_t queued;      // buffers queued on the source
    int32_t gain;        // current gain x 65535
    int32_t position;    // play position in frames
    float progress;      // position / the buffer's frame count, 0 without a buffer
    int32_t state;       // 0 initial, 1 starting, 2 playing, 3 paused, 4 stopping, 5 stopped
};
static_assert(sizeof(VQALDebugEntry) == 40, "a debug entry is ten 32-bit places");
int32_t VQAL_EngineGetDebugInfoCount(int32_t* countOut);
// One entry per engine source, in the engine's order; entriesOut holds at
// least the count VQAL_EngineGetDebugInfoCount gave. The labels point into the
// engine's buffers and are valid until the next library call.
int32_t VQAL_EngineGetDebugInfo(VQALDebugEntry* entriesOut);

// The falloff model as a distance model code (0, or 0xD001 to 0xD008); -1 for
// an unknown model, logged.
int32_t Audio_GetFalloffModelCode();
// Model 0 none, 1 to 8 the engine's distance models 0xD001 to 0xD008; any
// other value is refused with 7.
int32_t VQAL_EngineSetFalloffModel(int32_t model);

// ---- voices and noises -----------------------------------------------------

// Makes count engine sources into the voice pool; DeleteSources deletes them.
void Audio_CreateSources(int32_t count);
void Audio_DeleteSources();
int32_t Audio_GetVoiceCount();
// The noise record of a voice; null before the voice was first used.
AudioNoise* Audio_GetNoise(int32_t voiceIndex);
// The source of a noise's voice; 0 for none.
int32_t AudioNoise_GetSource(const AudioNoise* noise);

// The noise record of a voice a new play of the sound may use, with its voice
// index set (a busy voice is stolen and stopped); null when none can be had.
AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority);
bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* noise);
void Audio_StopSoundNoise(AudioNoise* noise, bool immediately);
void Audio_PauseSoundNoise(AudioNoise* noise);
void Audio_ResumeSoundNoise(AudioNoise* noise);
bool Audio_NoiseIsPaused(const AudioNoise* noise);
bool Audio_NoiseIsPlaying(const AudioNoise* noise);
// Clears the noise's active and stopping flags and takes it off its emitter.
void AudioNoise_Release(AudioNoise* noise);
// The active, not stopping noise with that id.
AudioNoise* AudioNoise_Find(int32_t noiseId);
// The first noise in voice order playing the sound that is not stopping.
AudioNoise* AudioNoise_FindBySound(int32_t soundId);
void AudioNoise_SetGain(AudioNoise* noise, float gain, int32_t milliseconds);
void setGainForNoiseImmediate(AudioNoise* noise, float gain);
void setGainForSoundImmediate(int32_t soundId, float gain);
// Starts a request; the noise id, or -1 when it could not start.
int32_t Audio_PlayRequest(const struct NoiseStartRequest& request);

// Ids of playing instances: from 400001, one per configured noise.
int32_t Audio_NextNoiseId();
// Tests only: the next id is 400001 again.
void Audio_ResetNoiseIds();

struct VQALPlaybackEvent {
    int32_t noiseId;
    int32_t soundId;
    bool wasStopped;
};
int32_t VQAL_EngineSetNumVoices(int32_t count);
int32_t VQAL_NextEndOfPlaybackEvent(VQALPlaybackEvent* out);

// The tick's step for decode tasks that have ended: every failed one is logged
// ("Error: %s" with its stream's text) and its sound stopped and released;
// then all of them are destroyed.
void Audio_HandleFinishedDecodeTasks();

// ---- audio queues ----------------------------------------------------------

struct VQALQueueEvent {
    int32_t queueId;
    int32_t bufferId;  // -1 when no buffer sound held the played engine buffer
    int32_t shutdown;  // 1 when the event comes from freeing the queue
};
int32_t VQAL_QueueCreate(int32_t format, int32_t sampleRate, int32_t channels, bool events, int32_t* idOut);
// The bytes are not copied: they must stay valid until their event.
int32_t VQAL_QueueBuffer(int32_t queueId, const void* data, int32_t bufferId, int32_t offset, int32_t length,
                         int32_t* noiseIdOut);
int32_t VQAL_QueueGetNumBuffers(int32_t id, int32_t* countOut);
int32_t VQAL_QueueFree(int32_t queueId);
int32_t VQAL_QueueGetNumEvents(int32_t* countOut);
int32_t VQAL_QueueGetEvents(VQALQueueEvent* eventsOut);

// ---- audio inputs ----------------------------------------------------------

int32_t VQAL_InputGetCount(int32_t* countOut);
int32_t VQAL_InputGetInfo(int32_t deviceIndex, const char** nameOut);
int32_t VQAL_InputStart(int32_t deviceIndex, int32_t* handleOut);
int32_t VQAL_InputStop(int32_t handle);
int32_t VQAL_InputGetNumOpen(int32_t* countOut);
// The handles of the open inputs, in handle order: the runner's per-frame
// read walks these, since a stop can leave a gap below the highest handle.
int32_t VQAL_InputGetOpenHandles(int32_t* handlesOut);
int32_t VQAL_InputGetAvailable(int32_t handle, int32_t* bytesOut);
int32_t VQAL_InputRead(int32_t handle, void* destination, int32_t bytes);
// Shutdown: every capturing input is stopped and the map emptied.
void Audio_CloseAllInputs();

// ---- lifecycle -------------------------------------------------------------

int32_t VQAL_Init();
int32_t VQAL_Tick();
int32_t VQAL_SubTick();
int32_t VQAL_Quit();

// ---- sound functions -------------------------------------------------------

int32_t VQAL_AudioPlay(const AudioPlayParams* params, int32_t* noiseIdOut);
int32_t VQAL_AudioExists(int32_t id, bool* out);
int32_t VQAL_AudioGetCount(int32_t* out);
int32_t VQAL_AudioList(int32_t* idsOut);
int32_t VQAL_AudioGetDuration(int32_t id, float* out);
int32_t VQAL_AudioGetFilePath(int32_t id, const char** out);
int32_t VQAL_AudioGetGain(int32_t id, float* out);
int32_t VQAL_AudioGetGroupId(int32_t id, int32_t* out);
int32_t VQAL_AudioGetIdFromVoice(int32_t noiseId, int32_t* out);
int32_t VQAL_AudioGetListenerMask(int32_t id, uint32_t* out);
int32_t VQAL_AudioGetName(int32_t id, const char** out);
int32_t VQAL_AudioGetPitch(int32_t id, float* out);
int32_t VQAL_AudioGetPlaybackPosition(int32_t id, float* out);
int32_t VQAL_AudioGetType(int32_t id, int32_t* out);
int32_t VQAL_AudioIsPaused(int32_t id, bool* out);
int32_t VQAL_AudioIsPlaying(int32_t id, bool* out);
int32_t VQAL_AudioPause(int32_t id);
int32_t VQAL_AudioResume(int32_t id);
int32_t VQAL_AudioPauseAll();
int32_t VQAL_AudioResumeAll();
int32_t VQAL_AudioSetGain(int32_t id, float gain, int32_t milliseconds);
int32_t VQAL_AudioSetListenerMask(int32_t noiseId, uint32_t mask);
int32_t VQAL_AudioSetPitch(int32_t id, float pitch);
int32_t VQAL_AudioSetPlaybackPosition(int32_t id, float seconds);
int32_t VQAL_AudioStop(int32_t id);
int32_t VQAL_AudioStopAll(bool immediately);

int32_t VQAL_LoopGetEnd(int32_t id, double* out);
int32_t VQAL_LoopGetStart(int32_t id, double* out);
int32_t VQAL_LoopGetState(int32_t noiseId, bool* out);
int32_t VQAL_LoopSetEnd(int32_t id, double seconds);
int32_t VQAL_LoopSetStart(int32_t id, double seconds);
int32_t VQAL_LoopSetState(int32_t noiseId, bool loop);

int32_t VQAL_SyncGroupCreate(int32_t value, int32_t* indexOut);
int32_t VQAL_SyncGroupFree(int32_t index);
int32_t VQAL_SyncGroupAddSound(int32_t index, int32_t soundId, int32_t* trackOut);
int32_t VQAL_SyncGroupGetPlaybackPosition(int32_t index, float* out);
int32_t VQAL_SyncGroupIsPaused(int32_t index, bool* out);
int32_t VQAL_SyncGroupIsPlaying(int32_t index, bool* out);
int32_t VQAL_SyncGroupPause(int32_t index);
int32_t VQAL_SyncGroupPlay(int32_t index);
int32_t VQAL_SyncGroupResume(int32_t index);
int32_t VQAL_SyncGroupStop(int32_t index);

int32_t VQAL_DbToLin(float decibels, float* out);
int32_t VQAL_LinToDb(float value, float* out);
