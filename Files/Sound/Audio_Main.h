#pragma once
// The runner's only door to the audio library: the audio state, the guarded
// wrappers every audio built-in calls, the translation of the library's result
// codes, start-up, the per-frame tick that turns the library's finished work
// into asynchronous events, and shutdown.
//
// Every wrapper applies one guard: with "-noaudio" it answers its guarded value
// silently; before Audio_Init or after Audio_Quit it prints "Warning: Prevented
// call into an uninitialised vqal from <wrapper>" and answers the same value.
#include <cstdint>
#include <string>
#include <vector>

#include "VQAL/src/Audio_Main.h"

struct VQALFileOps;

// 0 not initialised, 1 initialised, 2 shut down.
int32_t Audio_GetState();
// Tests only: puts the state back to 0 (not initialised).
void Audio_ResetState();
// "-noaudio": every wrapper answers its guarded value silently.
bool Audio_NoAudio();
// Whether codes 4, 5 and 7 become script errors; starts from the game's option
// flags until audio_throw_on_error sets it.
bool Audio_GetThrowOnError();
void Audio_SetThrowOnError(bool on);

// Reports a library result code (console line or script error) and returns it.
int32_t Audio_CheckResult(int32_t code);

// The runner's file table for the library (plain C library files, UTF-8 paths).
const VQALFileOps& Audio_GetFileOps();

void Audio_Init();
void Audio_Tick();
void Audio_Quit();
// Posts the "audio_system_status" event once, after start-up.
void Audio_PostSystemStatusEvent();
// Whether an output device is playing ("available" / "unavailable").
inline bool Audio_IsAvailable();

// The per-frame steps of Audio_Tick, each guarded on its own.
void Audio_GenerateEndOfPlaybackEvents();
void Audio_GenerateQueueEvents();
void Audio_TickGroups();
void Audio_TickInputs();

// ---- sounds and sound instances
int32_t Audio_SoundPlay(const AudioPlayParams* params);
void Audio_SoundStop(int32_t id);
void Audio_SoundStopAll(bool immediately = false);
void Audio_SoundPause(int32_t id);
void Audio_SoundResume(int32_t id);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
bool Audio_SoundExists(int32_t id);
std::string Audio_SoundGetName(int32_t id);
int32_t Audio_SoundGetType(int32_t id);
float Audio_SoundGetDuration(int32_t id);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPlaybackPosition(int32_t id);
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds);
uint32_t Audio_SoundGetListenerMask(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
int32_t Audio_SoundGetGroupId(int32_t id);
int32_t Audio_SoundGetIdFromVoice(int32_t noiseId);
void Audio_SoundList(std::vector<int32_t>& list);
int32_t Audio_Find(const char* name);
bool Audio_LoopGetState(int32_t id);
void Audio_LoopSetState(int32_t id, bool loop);
double Audio_LoopGetStart(int32_t id);
double Audio_LoopGetEnd(int32_t id);
void Audio_LoopSetStart(int32_t id, double seconds);
void Audio_LoopSetEnd(int32_t id, double seconds);

// ---- emitters
int32_t Audio_EmitterCreate();
bool Audio_EmitterExists(int32_t id);
void Audio_EmitterFree(int32_t id);
void Audio_EmitterGetPosition(int32_t id, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int32_t id, float* x, float* y, float* z);
void Audio_EmitterSetPosition(int32_t id, double x, double y, double z);
void Audio_EmitterSetVelocity(int32_t id, double x, double y, double z);
void Audio_EmitterSetFalloff(int32_t id, double reference, double maximum, double factor);
float Audio_EmitterGetGain(int32_t id);
void Audio_EmitterSetGain(int32_t id, double gain);
float Audio_EmitterGetPitch(int32_t id);
void Audio_EmitterSetPitch(int32_t id, double pitch);
uint32_t Audio_EmitterGetListenerMask(int32_t id);
void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask);
// The bus handle of the emitter's bus; -1 for none.
int32_t Audio_EmitterGetBusHandle(int32_t id);
void Audio_EmitterSetBusHandle(int32_t id, int32_t bus);
double Audio_DbToLin(double decibels);
double Audio_LinToDb(double value);

// ---- listener and engine
int32_t Audio_ListenerGetCount();
// The index of a new ds_map, -1 on failure.
int32_t Audio_ListenerGetData(int32_t index);
int32_t Audio_ListenerGetInfo(int32_t index);
float Audio_ListenerGetGain(int32_t index);
void Audio_ListenerSetGain(int32_t index, float gain);
void Audio_ListenerSetPosition(int32_t index, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t index, double x, double y, double z);
void Audio_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ);
uint32_t Audio_ListenerGetGlobalMask();
void Audio_ListenerSetGlobalMask(uint32_t mask);
bool Audio_EngineIsAvailable();
void Audio_EngineSetFalloffModel(int32_t model);
void Audio_EngineSetNumVoices(int32_t count);
void Audio_EngineSetDebugMode(bool on);
// Emitters: the used slots, *highest the highest used index (-1 when none),
// *allocated the table's size.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* allocated);
// A copy of the engine's debug entries; empty when there are none or the copy
// failed.
std::vector<VQALDebugEntry> Audio_EngineGetDebugInfo();
void Audio_SubTick();

// ---- groups, buffer sounds, queues, streams, sync groups and inputs
bool Audio_GroupLoad(int32_t group);
bool Audio_GroupUnload(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
std::string Audio_GroupGetName(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
void Audio_GroupStopAll(int32_t group);
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);
int32_t Audio_BufferSoundCreate(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
bool Audio_BufferSoundFree(int32_t sound);
int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool events);
int32_t Audio_QueueBuffer(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
bool Audio_QueueFree(int32_t queue);
int32_t Audio_QueueGetNumBuffers(int32_t queue);
int32_t Audio_StreamCreate(const char* fileName);
int32_t Audio_StreamFree(int32_t sound);
int32_t Audio_SyncGroupCreate(bool looping);
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound);
void Audio_SyncGroupFree(int32_t group);
void Audio_SyncGroupPlay(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
void Audio_SyncGroupStop(int32_t group);
float Audio_SyncGroupGetPlaybackPosition(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);
int32_t Audio_InputGetCount();
int32_t Audio_InputGetInfo(int32_t device);
int32_t Audio_InputStart(int32_t device);
int32_t Audio_InputStop(int32_t channel);

// ---- the game data file's audio chunks and the group files
class ChunkReader;
bool Audio_LoadSoundChunk(ChunkReader& chunk);
// The sound records (not the empty slots) the last sound chunk held; 0 without audio.
int32_t Audio_DataFileSoundCount();
bool Audio_LoadGroupChunk(ChunkReader& chunk);
bool Audio_LoadDataChunk(ChunkReader& chunk);
// Hands every group file read so far to the library.
void Audio_ProcessGroupFiles();
// A group file image (ownership passes): its "AUDO" entries, checked against
// the image, become the group's sound data; false for a format error (reported
// and the image freed).
bool Audio_HandOverGroupFile(const char* path, int32_t group, uint8_t* image, int32_t size);

inline bool Audio_IsAvailable() { return Audio_GetState() == 1 && Audio_EngineIsAvailable(); }
