#pragma once
// The device mix step and what it stands on: source spatialisation (distance,
// cone, Doppler and panning into per-channel gains), the samplers that resample
// a source with linear interpolation, channel mixing with a gain ramp, and the
// catch-up clock of a replacement device. The mix never moves a source; the
// advance after it does (ALCdevice_struct::AdvanceSources).
#include <cstdint>

class AudioContext;
class SourceObject;
struct ALCdevice_struct;
struct BufferObject;

// Fixed-point positions: a frame is 16384 units of fraction.
constexpr int32_t kFractionBits = 14;
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;

struct MixParameters {
    float gains[9] = {};  // per output channel, in output-frame order
    float pitchFactor = 1.0f;
};

// Per-channel gains and the Doppler factor of a source for this device.
void CalcSourceParams(const SourceObject* source, const AudioContext* context, const ALCdevice_struct* device,
                      float gain, MixParameters* out, bool panned);
// The panning-table position (0..511) of a direction: ahead 0, right 128,
// behind 256, left 384.
int32_t Cart2LutPos(float re, float im);
// Divides by the length in place; a zero vector stays as it is.
void NormaliseVec3(float* vector);

// Fractional frames per output frame of a source playing buffer on device:
// samplerPitch x pitch x buffer rate / device frequency, in 1/16384 units.
int32_t SourceStep(const SourceObject* source, const BufferObject* buffer, const ALCdevice_struct* device);

// The share of source channel j on output channel k.
float ChannelWeight(const ALCdevice_struct* device, int32_t sourceChannels, int32_t outputChannels, int32_t j,
                    int32_t k);
// Adds count frames of in (sourceChannels interleaved) into out from frame
// offset on, each source channel ramping from its from gains to its to gains
// over rampFrames frames.
void MixChannels(const ALCdevice_struct* device, int32_t sourceChannels, const float* in, int32_t outputChannels,
                 float* out, const float from[9], const float to[9], int32_t rampFrames, int32_t offset,
                 int32_t count);

// Mixes every audible source into frames output frames in the device format.
// Needs no device thread: tests call it with their own block.
void MixDevice(ALCdevice_struct* device, void* output, uint32_t frames);

// The catch-up clock: reference = time + the length of frames at rate.
void SetCatchUpReference(int64_t time, uint32_t frames, uint32_t rate);
// Waits (1 ms at a time) until frames frames have passed since the reference,
// then answers how many more than frames have passed.
int32_t FramesSinceReference(uint32_t frames, uint32_t rate);
// Clears the reference and carry (no mix has happened yet).
void ResetCatchUpReference();
