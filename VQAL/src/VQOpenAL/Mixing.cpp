// The device mix step: samplers, channel mixing, the bus pass and the output
// conversion; then the advance of the sources and the catch-up of a
// replacement device.
#include "VQAL/src/VQOpenAL/Mixing.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "VQAL/src/AudioClock.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/AudioThread.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"

namespace {

std::atomic<int64_t> g_catchUpReference{0};
std::atomic<double> g_catchUpCarry{0.0};

// ---- samplers --------------------------------------------------------------

struct Cursor {
    const BufferObject* buffer;
    uint64_t frame;
    uint32_t fraction;
};

const uint8_t* FramePointer(const BufferObject* buffer, uint64_t frame, int32_t frameBytes)
{
    return static_cast<const uint8_t*>(buffer->data) + frame * static_cast<uint64_t>(frameBytes);
}

// Brings a cursor that lies at or past its buffer's end into the queued buffers
// that follow; false when none holds it.
bool Settle(Cursor& cursor)
{
    while (cursor.frame >= cursor.buffer->length) {
        const BufferObject* next = cursor.buffer->queueNext;
        if (!next) return false;
        cursor.frame -= cursor.buffer->length;
        cursor.buffer = next;
    }
    return true;
}

// One output frame's move; false at the end of the data.
bool StepCursor(Cursor& cursor, int32_t step, bool looping)
{
    uint64_t a = static_cast<uint64_t>(cursor.fraction) + static_cast<uint64_t>(step);
    cursor.fraction = static_cast<uint32_t>(a & kFractionMask);
    const uint64_t before = cursor.frame;
    cursor.frame += a >> kFractionBits;
    const BufferObject* buffer = cursor.buffer;
    if (looping && cursor.frame >= buffer->loopEnd && before < buffer->loopEnd) {
        uint64_t loopLength = buffer->loopEnd > buffer->loopStart ? buffer->loopEnd - buffer->loopStart : 0;
        uint64_t over = cursor.frame - buffer->loopEnd;
        cursor.frame = buffer->loopStart + (loopLength ? over % loopLength : 0);
    }
    return Settle(cursor);
}

// The frame the cursor's frame interpolates towards.
const uint8_t* PartnerFrame(const Cursor& cursor, bool looping, int32_t frameBytes)
{
    const BufferObject* buffer = cursor.buffer;
    uint64_t partner = cursor.frame + 1;
    if (looping && partner >= buffer->loopEnd && cursor.frame < buffer->loopEnd) {
        partner = buffer->loopStart + (partner - buffer->loopEnd);
        if (partner < buffer->length) return FramePointer(buffer, partner, frameBytes);
        return FramePointer(buffer, cursor.frame, frameBytes);
    }
    if (partner >= buffer->length) {
        const BufferObject* next = buffer->queueNext;
        uint64_t inNext = partner - buffer->length;
        if (next && next->data && inNext < next->length) return FramePointer(next, inNext, frameBytes);
        return FramePointer(buffer, cursor.frame, frameBytes);
    }
    return FramePointer(buffer, partner, frameBytes);
}

// A sample as stored (unsigned 8-bit, signed 16-bit or float) and its value.
template <int Bytes>
using RawSample = std::conditional_t<Bytes == 1, uint8_t, std::conditional_t<Bytes == 2, int16_t, float>>;

template <int Bytes>
inline float RawToFloat(RawSample<Bytes> value)
{
    if constexpr (Bytes == 1)
        return (static_cast<int32_t>(value) - 128) * (1.0f / 128.0f);
    else if constexpr (Bytes == 2)
        return value * (1.0f / 32768.0f);
    else
        return value;
}

template <int Bytes>
float ReadSample(const uint8_t* frame, int32_t channel)
{
    RawSample<Bytes> value;
    std::memcpy(&value, frame + channel * Bytes, sizeof value);
    return RawToFloat<Bytes>(value);
}

using Sampler = int32_t (*)(float* scratch, int32_t frames, const BufferObject* buffer, const SourceObject* source,
                            const ALCdevice_struct* device);

// Frames [0, count) of a run in which neither the interpolation partner nor the
// next position leaves the buffer's current stretch: no loop wrap and no
// hand-over to the next buffer. The run is made in chunks of two passes: the
// first only gathers each frame's pair of raw samples (the one part that needs
// per-frame addresses), the second converts and interpolates a whole chunk with
// neither branch nor call, so that the compiler vectorises it. The arithmetic is
// that of the one-frame path, term for term.
template <int Channels, int Bytes>
void SampleRun(float* scratch, int32_t count, const uint8_t* data, uint64_t position, uint32_t step)
{
    constexpr int32_t frameBytes = Channels * Bytes;
    constexpr int32_t kChunk = 256;
    using Raw = RawSample<Bytes>;
    // Per output frame the frame and its partner, which follow each other in
    // the data: one move of both.
    Raw pairs[kChunk * 2 * Channels];
    while (count > 0) {
        const int32_t n = count < kChunk ? count : kChunk;
        uint64_t p = position;
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(pairs + i * 2 * Channels, data + (p >> kFractionBits) * frameBytes, 2 * frameBytes);
            p += step;
        }
        // Only the fraction matters here, and the low bits of a 32-bit sum
        // equal those of the 64-bit one.
        const auto low = static_cast<uint32_t>(position);
        for (int32_t i = 0; i < n; ++i) {
            const float t = static_cast<float>((low + static_cast<uint32_t>(i) * step) & kFractionMask) /
                            static_cast<float>(kFractionOne);
            for (int32_t c = 0; c < Channels; ++c)
                scratch[i * Channels + c] = RawToFloat<Bytes>(pairs[i * 2 * Channels + c]) * (1.0f - t) +
                                            RawToFloat<Bytes>(pairs[i * 2 * Channels + Channels + c]) * t;
        }
        scratch += static_cast<size_t>(n) * Channels;
        position = p;
        count -= n;
    }
}

// How many frames from the cursor on can be made by SampleRun: those whose
// frame + 1 and whose next position both lie below the end of the stretch (the
// loop end while the cursor is before it and looping, else the buffer's end).
int32_t PlainFrames(const Cursor& cursor, uint32_t step, bool looping, int32_t wanted)
{
    const BufferObject* buffer = cursor.buffer;
    uint64_t end = buffer->length;
    if (looping && cursor.frame < buffer->loopEnd && buffer->loopEnd < end) end = buffer->loopEnd;
    if (end < 1) return 0;
    const uint64_t position = (cursor.frame << kFractionBits) | cursor.fraction;
    uint64_t bound = (end - 1) << kFractionBits;
    const uint64_t whole = end << kFractionBits;
    if (whole < step) return 0;
    if (whole - step < bound) bound = whole - step;
    if (position >= bound) return 0;
    if (step == 0) return wanted;
    const uint64_t frames = (bound - position + step - 1) / step;
    return frames < static_cast<uint64_t>(wanted) ? static_cast<int32_t>(frames) : wanted;
}

// Resamples the source from its position into scratch with linear
// interpolation; the source itself is not moved. Returns the frames produced.
// Runs without a boundary go through SampleRun; the frames at a loop end or a
// buffer's end take the general path one at a time.
template <int Channels, int Bytes>
int32_t SampleFrames(float* scratch, int32_t frames, const BufferObject* buffer, const SourceObject* source,
                     const ALCdevice_struct* device)
{
    constexpr int32_t frameBytes = Channels * Bytes;
    const int32_t step = SourceStep(source, buffer, device);
    const bool looping = source->looping;
    Cursor cursor{buffer, source->framePosition, source->fraction & kFractionMask};
    if (!Settle(cursor)) return 0;
    int32_t i = 0;
    while (i < frames) {
        if (!cursor.buffer->data) return i;
        const int32_t run = PlainFrames(cursor, static_cast<uint32_t>(step), looping, frames - i);
        if (run > 0) {
            const uint64_t position = (cursor.frame << kFractionBits) | cursor.fraction;
            SampleRun<Channels, Bytes>(scratch + static_cast<size_t>(i) * Channels, run,
                                       static_cast<const uint8_t*>(cursor.buffer->data), position,
                                       static_cast<uint32_t>(step));
            const uint64_t after = position + static_cast<uint64_t>(run) * static_cast<uint32_t>(step);
            cursor.frame = after >> kFractionBits;
            cursor.fraction = static_cast<uint32_t>(after & kFractionMask);
            i += run;
            if (i == frames) break;
        }
        const uint8_t* current = FramePointer(cursor.buffer, cursor.frame, frameBytes);
        const uint8_t* partner = PartnerFrame(cursor, looping, frameBytes);
        const float t = static_cast<float>(cursor.fraction) / static_cast<float>(kFractionOne);
        for (int32_t c = 0; c < Channels; ++c)
            scratch[i * Channels + c] = ReadSample<Bytes>(current, c) * (1.0f - t) + ReadSample<Bytes>(partner, c) * t;
        // Frame i is complete even when the data ends behind it.
        if (!StepCursor(cursor, step, looping)) return i + 1;
        ++i;
    }
    return frames;
}

int32_t SampleMono8(float* s, int32_t n, const BufferObject* b, const SourceObject* o, const ALCdevice_struct* d)
{
    return SampleFrames<1, 1>(s, n, b, o, d);
}
int32_t SampleMono16(float* s, int32_t n, const BufferObject* b, const SourceObject* o, const ALCdevice_struct* d)
{
    return SampleFrames<1, 2>(s, n, b, o, d);
}
int32_t SampleMonoFloat(float* s, int32_t n, const BufferObject* b, const SourceObject* o, const ALCdevice_struct* d)
{
    return SampleFrames<1, 4>(s, n, b, o, d);
}
int32_t SampleStereo8(float* s, int32_t n, const BufferObject* b, const SourceObject* o, const ALCdevice_struct* d)
{
    return SampleFrames<2, 1>(s, n, b, o, d);
}
int32_t SampleStereo16(float* s, int32_t n, const BufferObject* b, const SourceObject* o, const ALCdevice_struct* d)
{
    return SampleFrames<2, 2>(s, n, b, o, d);
}
int32_t SampleStereoFloat(float* s, int32_t n, const BufferObject* b, const SourceObject* o,
                          const ALCdevice_struct* d)
{
    return SampleFrames<2, 4>(s, n, b, o, d);
}

Sampler FindSampler(int32_t channels, int32_t bytes)
{
    if (channels == 1) {
        if (bytes == 1) return SampleMono8;
        if (bytes == 2) return SampleMono16;
        if (bytes == 4) return SampleMonoFloat;
    } else if (channels == 2) {
        if (bytes == 1) return SampleStereo8;
        if (bytes == 2) return SampleStereo16;
        if (bytes == 4) return SampleStereoFloat;
    }
    return nullptr;
}

// ---- output conversion -----------------------------------------------------

void WriteOutput(const float* mixed, size_t count, int32_t bytes, void* output)
{
    if (bytes == 4) {
        std::memcpy(output, mixed, count * sizeof(float));
    } else if (bytes == 2) {
        auto* out = static_cast<int16_t*>(output);
        for (size_t i = 0; i < count; ++i) {
            float v = mixed[i] * 32768.0f;
            out[i] = !(v == v) ? int16_t{0}
                     : v > 32767.0f ? int16_t{32767}
                     : v < -32768.0f ? int16_t{-32768}
                                     : static_cast<int16_t>(v);
        }
    } else if (bytes == 1) {
        // Unsigned 8-bit output, silence at 128.
        auto* out = static_cast<uint8_t*>(output);
        for (size_t i = 0; i < count; ++i) {
            float v = mixed[i] * 128.0f;
            int32_t s = !(v == v) ? 0 : v > 127.0f ? 127 : v < -128.0f ? -128 : static_cast<int32_t>(v);
            out[i] = static_cast<uint8_t>(s + 128);
        }
    }
}

bool SharesListener(const SourceObject* source, const ALCdevice_struct* device)
{
    return (source->listenerMask & device->listenerMask) != 0;
}

}  // namespace

// ---- steps and weights -----------------------------------------------------

int32_t SourceStep(const SourceObject* source, const BufferObject* buffer, const ALCdevice_struct* device)
{
    if (!source || !buffer || !device) return 0;
    float step = source->samplerPitch * source->pitch * static_cast<float>(buffer->rate) /
                 static_cast<float>(device->frequency) * static_cast<float>(kFractionOne);
    // Truncation toward zero; a position never runs backwards, and an absurd
    // pitch (or a device without a rate) saturates rather than overflowing.
    if (!(step > 0.0f)) return 0;
    if (step >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(step);
}

float ChannelWeight(const ALCdevice_struct* device, int32_t sourceChannels, int32_t outputChannels, int32_t j,
                    int32_t k)
{
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    if (outputChannels == 1) return 0.707f;
    const int32_t name = (k >= 0 && k < kMaxChannels) ? device->channels[k] : -1;
    const bool left = j == 0;
    auto fourCorners = [&] {
        if (left) return (name == kChannelFrontLeft || name == kChannelBackLeft) ? 1.0f : 0.0f;
        return (name == kChannelFrontRight || name == kChannelBackRight) ? 1.0f : 0.0f;
    };
    switch (outputChannels) {
    case 2:
        if (left) return name == kChannelFrontLeft ? 1.0f : 0.0f;
        return name == kChannelFrontRight ? 1.0f : 0.0f;
    case 4: return fourCorners();
    case 6: return name == kChannelFrontCentre ? 0.707f : fourCorners();
    case 7: return (name == kChannelFrontCentre || name == kChannelBackCentre) ? 0.707f : fourCorners();
    case 8:
        if (name == kChannelFrontCentre) return 0.707f;
        if (name == kChannelSideLeft) return left ? 0.5f : 0.0f;
        if (name == kChannelSideRight) return left ? 0.0f : 0.5f;
        return fourCorners();
    default: return 0.0f;
    }
}

namespace {

// MixChannels for N source and C output channels known at compile time: every
// frame adds each source channel in turn, as the general form does, but in one
// pass. During the ramp each pair's gain is a running sum (a pair that does not
// ramp adds 0 to its gain); after it the gains are constant and the loop has no
// branch, so the compiler can vectorise it.
template <int N, int C>
void MixFrames(const float* in, float* out, const float start[N][C], const float slope[N][C],
               const float after[N][C], int32_t ramp, int32_t count)
{
    float g[N][C];
    for (int j = 0; j < N; ++j)
        for (int k = 0; k < C; ++k) g[j][k] = start[j][k];
    int32_t i = 0;
    for (; i < ramp; ++i)
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < C; ++k) {
                out[i * C + k] += g[j][k] * in[i * N + j];
                g[j][k] += slope[j][k];
            }
    for (; i < count; ++i)
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < C; ++k) out[i * C + k] += after[j][k] * in[i * N + j];
}

template <int N, int C>
bool MixKnownLayout(const ALCdevice_struct* device, const float* in, float* out, const float from[9],
                    const float to[9], int32_t rampFrames, int32_t count)
{
    const float inverse = rampFrames > 0 ? 1.0f / static_cast<float>(rampFrames) : 0.0f;
    float start[N][C], slope[N][C], after[N][C];
    int32_t ramp = 0;
    for (int j = 0; j < N; ++j)
        for (int k = 0; k < C; ++k) {
            const float w = ChannelWeight(device, N, C, j, k);
            const float g = w * from[k];
            const float s = (w * to[k] - g) * inverse;
            const bool ramping = std::fabs(s) > 1.1920929e-7f;
            start[j][k] = g;
            slope[j][k] = ramping ? s : 0.0f;
            after[j][k] = ramping ? w * to[k] : g;
            if (ramping) ramp = rampFrames < count ? rampFrames : count;
        }
    MixFrames<N, C>(in, out, start, slope, after, ramp, count);
    return true;
}

}  // namespace

void MixChannels(const ALCdevice_struct* device, int32_t sourceChannels, const float* in, int32_t outputChannels,
                 float* out, const float from[9], const float to[9], int32_t rampFrames, int32_t offset,
                 int32_t count)
{
    if (count <= 0) return;
    float* base = out + static_cast<size_t>(offset) * outputChannels;
    // The usual layouts: mono and stereo sources on mono and stereo devices.
    if (outputChannels == 2 && sourceChannels == 1) {
        MixKnownLayout<1, 2>(device, in, base, from, to, rampFrames, count);
        return;
    }
    if (outputChannels == 2 && sourceChannels == 2) {
        MixKnownLayout<2, 2>(device, in, base, from, to, rampFrames, count);
        return;
    }
    const float inverse = rampFrames > 0 ? 1.0f / static_cast<float>(rampFrames) : 0.0f;
    const int32_t ramp = rampFrames < count ? rampFrames : count;
    for (int32_t j = 0; j < sourceChannels; ++j) {
        for (int32_t k = 0; k < outputChannels; ++k) {
            const float w = ChannelWeight(device, sourceChannels, outputChannels, j, k);
            float g = w * from[k];
            const float s = (w * to[k] - g) * inverse;
            float* o = base + k;
            const float* i0 = in + j;
            if (std::fabs(s) > 1.1920929e-7f) {
                int32_t i = 0;
                for (; i < ramp; ++i) {
                    o[static_cast<size_t>(i) * outputChannels] += g * i0[static_cast<size_t>(i) * sourceChannels];
                    g += s;
                }
                const float after = w * to[k];
                for (; i < count; ++i)
                    o[static_cast<size_t>(i) * outputChannels] += after * i0[static_cast<size_t>(i) * sourceChannels];
            } else {
                for (int32_t i = 0; i < count; ++i)
                    o[static_cast<size_t>(i) * outputChannels] += g * i0[static_cast<size_t>(i) * sourceChannels];
            }
        }
    }
}

// ---- the mix step ----------------------------------------------------------

void MixDevice(ALCdevice_struct* device, void* output, uint32_t frames)
{
    AudioContext* context = vqalGetCurrentContext();
    AudioMixer* mixer = AudioMixer_Get();
    if (!device || !context || !mixer || !mixer->GetMainBus()) return;
    const int32_t outputChannels = FormatChannels(device->format);
    const int32_t outputBytes = FormatBytesPerSample(device->format);
    const int32_t blockFrames = static_cast<int32_t>(frames);
    if (outputChannels <= 0 || blockFrames < 0) return;

    VQALScopedLock mixerLock(mixer->GetLock());
    {
        AudioContextLock contextLock(context);
        for (SourceObject* source : context->sources)
            if (source->state != VQAL_INITIAL && source->state != VQAL_STOPPED) BufferNewData(source);

        int32_t scratchChannels = 0;
        for (SourceObject* source : context->activeSources) {
            if (!SharesListener(source, device) || !source->currentBuffer) continue;
            int32_t channels = FormatChannels(source->currentBuffer->format);
            if (channels > scratchChannels) scratchChannels = channels;
        }
        mixer->ResizeBuffers(scratchChannels, outputChannels, blockFrames);
        float* scratch = mixer->GetScratchBuffer().GetData();

        const int64_t lastMix = AudioCore_GetLastMixTime();
        for (SourceObject* source : context->activeSources) {
            if (!SharesListener(source, device)) continue;
            if (!source->bus) source->bus = mixer->GetMainBus();
            float* destination = source->bus->GetBuffer().GetData();
            BufferObject* buffer = source->currentBuffer;
            if (!buffer || !destination || !scratch) continue;

            // A source started during a tick begins where that tick falls in the block.
            int32_t mixFrames = blockFrames;
            source->startFrames = 0;
            if (source->framePosition == 0 && lastMix > 0) {
                double late = static_cast<double>(source->requestTime - lastMix) / 1e9 * device->frequency;
                if (late > 0 && late < blockFrames) {
                    int32_t lateFrames = static_cast<int32_t>(late);
                    if (lateFrames > 0) {
                        destination += static_cast<size_t>(lateFrames) * outputChannels;
                        mixFrames = blockFrames - lateFrames;
                        source->startFrames = mixFrames;
                    }
                }
            }

            const bool restarted = source->restart;
            if (restarted) {
                source->currentGain = source->targetGain;
                MixParameters start;
                CalcSourceParams(source, context, device, source->targetGain, &start, true);
                for (int k = 0; k < 9; ++k) source->mixParams[k] = start.gains[k];
                source->mixPitchFactor = start.pitchFactor;
                source->restart = false;
            }
            MixParameters fresh;
            CalcSourceParams(source, context, device, source->targetGain, &fresh, true);

            // Set before the sampler is looked up: a source that cannot be heard
            // still moves on and ends as it would have.
            source->samplerPitch = fresh.pitchFactor;
            const int32_t sourceChannels = FormatChannels(buffer->format);
            const int32_t sourceBytes = FormatBytesPerSample(buffer->format);
            Sampler sampler = FindSampler(sourceChannels, sourceBytes);
            if (!sampler) {
                VQAL_Log(2, "no mixing function for %d source channels %d source bytes\n",
                         static_cast<int>(sourceChannels), static_cast<int>(sourceBytes));
                continue;
            }
            int32_t produced = sampler(scratch, mixFrames, buffer, source, device);
            MixChannels(device, sourceChannels, scratch, outputChannels, destination, source->mixParams, fresh.gains,
                        restarted ? 0 : mixFrames, 0, produced < mixFrames ? produced : mixFrames);
            for (int k = 0; k < 9; ++k) source->mixParams[k] = fresh.gains[k];
            source->mixPitchFactor = fresh.pitchFactor;
            source->currentGain = source->targetGain;
        }
    }

    AudioBuffer& block = mixer->GetScratchBuffer();
    block.Resize(outputChannels, blockFrames);
    mixer->MixBuses(block.GetData(), outputChannels, blockFrames);
    if (AudioEngine_IsDebugMode()) AudioEngine_PublishDebugSignal(block);
    if (output && block.GetData())
        WriteOutput(block.GetData(), static_cast<size_t>(outputChannels) * frames, outputBytes, output);

    const int64_t now = AudioClock_Now();
    AudioCore_SetLastMixTime(now);
    SetCatchUpReference(now, frames, device->frequency);
}

// ---- the advance -----------------------------------------------------------

void ALCdevice_struct::AdvanceSources(uint32_t frames)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    for (SourceObject* source : context->sources) {
        if (source->state == VQAL_PLAYING && source->currentBuffer) {
            const uint64_t n = source->startFrames > 0 ? static_cast<uint64_t>(source->startFrames) : frames;
            const uint64_t step = static_cast<uint64_t>(SourceStep(source, source->currentBuffer, this));
            const uint64_t a = n * step + (source->fraction & kFractionMask);
            const int64_t advance = static_cast<int64_t>(a >> kFractionBits);
            int64_t position = static_cast<int64_t>(source->framePosition) + advance;
            source->fraction = static_cast<uint32_t>(a & kFractionMask);
            bool stopped = false;
            while (BufferObject* buffer = source->currentBuffer) {
                const int64_t loopStart = buffer->loopStart;
                const int64_t loopEnd = buffer->loopEnd;
                if (source->looping && position >= loopEnd && position - advance < loopEnd) {
                    int64_t loopLength = loopEnd - loopStart;
                    position = loopLength > 0 ? (position - loopEnd) % loopLength + loopStart : loopStart;
                    continue;
                }
                if (position < static_cast<int64_t>(buffer->length)) break;
                if (source->sourceType == VQAL_STREAMING) {
                    position -= buffer->length;
                    source->currentBuffer = buffer->queueNext;
                    if (!source->currentBuffer) {
                        context->StopSource(source);
                        stopped = true;
                        break;
                    }
                    source->buffersProcessed += 1;
                    source->UnqueueProcessed();
                    continue;
                }
                context->StopSource(source);
                stopped = true;
                break;
            }
            if (!stopped) source->framePosition = static_cast<uint32_t>(position);
        } else if (source->state == VQAL_STOPPING && source->currentGain == 0.0f) {
            context->StopSource(source);
        }
    }
    if (!context->stoppedSourceIds.empty()) {
        if (PlaybackEndQueue* queue = PlaybackEndQueue_Get())
            queue->OnSourcesFinished(context->stoppedSourceIds);
        else
            context->stoppedSourceIds.clear();  // nobody waits for these ends
    }
}

// ---- catch-up --------------------------------------------------------------

void SetCatchUpReference(int64_t time, uint32_t frames, uint32_t rate)
{
    int64_t length = rate > 0 ? static_cast<int64_t>(frames) * 1000000000LL / rate : 0;
    g_catchUpReference.store(time + length);
}

void ResetCatchUpReference()
{
    g_catchUpReference.store(0);
    g_catchUpCarry.store(0.0);
}

int32_t FramesSinceReference(uint32_t frames, uint32_t rate)
{
    if (rate == 0) return 0;
    const int64_t reference = g_catchUpReference.load();
    const double carry = g_catchUpCarry.load();
    double x;
    double elapsed;
    for (;;) {
        x = static_cast<double>(AudioClock_Now() - reference) / 1e9 * rate + carry;
        elapsed = std::trunc(x);
        if (elapsed >= static_cast<double>(frames)) break;
        AudioThread_Sleep(1);
    }
    g_catchUpCarry.store(x - elapsed);
    double late = elapsed - frames;
    return late >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(late);
}

void ALCdevice_struct::CatchUp(uint32_t frames)
{
    if (!catchUpPending) return;
    // Without any earlier mix there is no time to make up.
    if (g_catchUpReference.load() != 0) {
        int32_t late = FramesSinceReference(frames, frequency);
        if (late > 0) AdvanceSources(static_cast<uint32_t>(late));
    }
    catchUpPending = false;
}
