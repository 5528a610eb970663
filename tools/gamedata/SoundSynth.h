#pragma once
// The game's sounds, made from the recipes of the asset description: short
// effects synthesised as 16-bit PCM WAVE images, and music loops synthesised
// and encoded as Ogg Vorbis. Everything is deterministic: the noise comes
// from a generator seeded by the sound's index and the encoder's stream
// serial number is fixed, so the same description gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/VorbisEncode.h"

namespace gamedata {

struct SoundDesc;

// Sample rates: effects are short and bright enough for 22.05 kHz; music
// keeps the full band.
constexpr int32_t kEffectRate = 22050;
constexpr int32_t kMusicRate = 44100;
// Music is encoded mono at this Vorbis quality, in a stream of this fixed
// serial number (the encoder would otherwise want a random one).
constexpr float kMusicQuality = 0.1f;
constexpr int32_t kMusicSerial = 0x48616c76;

// The recipes an effect may name, and the checks of a sound's recipe fields:
// empty when they are sound, else what is wrong (without the sound's name).
bool IsEffectRecipe(const std::string& recipe);
std::string CheckRecipe(const SoundDesc& sound);

// The length a sound is made with, in seconds: its own, or a short default.
double SoundLength(const SoundDesc& sound);
// The number of sample frames a sound is made with at its rate.
int64_t SoundFrames(const SoundDesc& sound);
// Its length as the runner reports it: frames over rate.
double SoundDuration(const SoundDesc& sound);

// Mono 16-bit samples of an effect or a music track (by its kind).
std::vector<int16_t> SynthesiseSound(const SoundDesc& sound);

// A RIFF WAVE image of mono 16-bit PCM.
std::vector<uint8_t> WaveImage(const std::vector<int16_t>& pcm, int32_t rate);

// The file a streamed music track is read from, beside the data file.
std::string MusicFileName(const SoundDesc& sound);

}  // namespace gamedata
