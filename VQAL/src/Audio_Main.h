#pragma once
// The audio library as the engine sees it: sound records and their lookup, the
// voices with their sound instances, audio groups and emitters.
//
// Least form until the audio library is built: records, groups and emitters are
// placed in their tables by the caller (Audio_SetSoundAsset, Audio_SetGroup,
// Audio_SetEmitter), voices are made with Audio_CreateVoices, and a voice is
// only ever taken when it is free.
#include <cstdint>
#include <string>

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
    int32_t engineBuffer = -1;
    bool streamedFromFile = false;
    bool compressed = false;
    const void* compressedData = nullptr;
    uint32_t compressedLength = 0;
    std::string filePath;
    CompressedStreamInfo info;
    float startPosition = 0.0f;  // seconds; where a play without an offset starts
    int32_t groupId = 0;
    bool isQueue = false;

    // Played through a decode task rather than from one engine buffer.
    bool IsWorkerDecoded() const { return streamedFromFile || compressed; }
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

// sound id / 100000 picks the table (0 sound assets, 1 buffer sounds, 2 audio
// queues, 3 streams), the remainder the entry; null for none.
AudioAsset* GetAudioAsset(int32_t soundId);
// Least form: puts the record (not owned) at a sound id; null empties it.
void Audio_SetSoundAsset(int32_t soundId, AudioAsset* asset);

bool Audio_IsQueueSoundId(int32_t soundId);

struct AudioGroup {
    GainFader gain{1.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0.0f};
    int32_t state = 0;  // 2: loaded
};
AudioGroup* AudioGroup_Find(int32_t group);
float AudioGroup_GetGain(AudioGroup* group);
// True for group 0 and for a group whose state is loaded.
bool AudioGroup_IsLoaded(int32_t group);
// Least form: places a group (not owned) at an index; null empties it.
void Audio_SetGroup(int32_t index, AudioGroup* group);

// The active emitter at an index; null for -1, a missing or an inactive one.
AudioEmitter* Audio_FindEmitter(int32_t index);
// The emitter at an index, active or not; null for none.
AudioEmitter* Audio_GetEmitter(int32_t index);
// Least form: places an emitter (not owned) at an index; null empties it.
void Audio_SetEmitter(int32_t index, AudioEmitter* emitter);

// The falloff model as a distance model code (0, or 0xD001 to 0xD008); -1 for
// an unknown model, logged.
int32_t Audio_GetFalloffModelCode();
void Audio_SetFalloffModel(int32_t model);

// Voices: count engine sources made in the current context into the voice
// table, one sound instance record per voice. Destroying deletes both.
void Audio_CreateVoices(int32_t count);
void Audio_DestroyVoices();
int32_t Audio_GetVoiceCount();
AudioNoise* Audio_GetNoise(int32_t voiceIndex);
// The source of a sound instance's voice; 0 for none.
int32_t AudioNoise_GetSource(const AudioNoise* noise);

// The sound instance record of a voice a new play of the sound may use, with
// its voice index set; null when none can be had.
AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority);
// Clears the instance's active and stopping flags and takes it off its emitter.
void AudioNoise_Release(AudioNoise* noise);

// Ids of playing instances: from 400001, one per started sound.
int32_t Audio_NextNoiseId();
void Audio_ResetNoiseIds();

// The tick's step for decode tasks that have ended: every failed one is logged
// ("Error: %s" with its stream's text) and its sound stopped and released;
// then all of them are destroyed.
void Audio_HandleFinishedDecodeTasks();
