// The mixer against a straightforward reference: a sampler that interpolates,
// steps and wraps one output frame at a time, and a channel mix that adds one
// pair of channels at a time with a running gain, written as plainly as the
// rules read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "MixTestSupport.h"

namespace {

// One source's data as floats, with the cursor rules of the sampler.
struct ReferenceVoice {
    std::vector<float> samples;  // frames x channels
    int32_t channels = 1;
    uint64_t length = 0;
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0;
    bool looping = false;
    uint64_t frame = 0;
    uint32_t fraction = 0;
    bool ended = false;

    float Value(uint64_t at, int32_t c) const { return samples[at * static_cast<uint64_t>(channels) + c]; }

    // Renders one output frame into out (channels values); false once the data
    // has ended before it.
    bool Render(int32_t step, float* out)
    {
        if (ended) return false;
        uint64_t partner = frame + 1;
        if (looping && partner >= loopEnd && frame < loopEnd)
            partner = loopStart + (partner - loopEnd);
        else if (partner >= length)
            partner = frame;
        const float t = static_cast<float>(fraction) / 16384.0f;
        for (int32_t c = 0; c < channels; ++c) out[c] = Value(frame, c) * (1.0f - t) + Value(partner, c) * t;
        const uint64_t a = uint64_t(fraction) + uint64_t(step);
        fraction = static_cast<uint32_t>(a % 16384);
        const uint64_t before = frame;
        frame += a / 16384;
        if (looping && frame >= loopEnd && before < loopEnd)
            frame = loopStart + (frame - loopEnd);
        else if (frame >= length)
            ended = true;
        return true;
    }
};

class MixReferenceTest : public MixTest {
protected:
    // Sample data of the given format whose float values the voice keeps.
    int32_t Buffer(int32_t channels, int32_t bytes, int32_t frames, int32_t rate, ReferenceVoice& voice)
    {
        const size_t count = static_cast<size_t>(frames) * channels;
        keep.emplace_back(count * static_cast<size_t>(bytes));
        uint8_t* data = keep.back().data();
        voice.samples.resize(count);
        uint32_t seed = 977u * static_cast<uint32_t>(frames + channels * 7 + bytes);
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            if (bytes == 1) {
                data[i] = static_cast<uint8_t>(seed >> 24);
                voice.samples[i] = (static_cast<int32_t>(data[i]) - 128) * (1.0f / 128.0f);
            } else if (bytes == 2) {
                auto value = static_cast<int16_t>(seed >> 16);
                std::memcpy(data + i * 2, &value, 2);
                voice.samples[i] = value * (1.0f / 32768.0f);
            } else {
                float value = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / float(1 << 23);
                std::memcpy(data + i * 4, &value, 4);
                voice.samples[i] = value;
            }
        }
        voice.channels = channels;
        voice.length = static_cast<uint64_t>(frames);
        int32_t format = bytes == 1   ? (channels == 1 ? VQAL_FORMAT_MONO8 : VQAL_FORMAT_STEREO8)
                         : bytes == 2 ? (channels == 1 ? VQAL_FORMAT_MONO16 : VQAL_FORMAT_STEREO16)
                                      : (channels == 1 ? VQAL_FORMAT_MONO_FLOAT32 : VQAL_FORMAT_STEREO_FLOAT32);
        int32_t id = GenBuffer();
        vqalBufferData(id, format, data, static_cast<int32_t>(keep.back().size()), rate);
        return id;
    }
};

TEST_F(MixReferenceTest, SamplersMatchTheFrameByFrameReference)
{
    struct Case {
        int32_t channels;
        int32_t bytes;
        int32_t frames;
        int32_t rate;
        float pitch;
        bool looping;
        uint32_t loopStart, loopEnd;  // 0, 0: the whole buffer
    };
    const Case cases[] = {
        {1, 2, 3000, 44100, 1.0f, true, 0, 0},        {2, 2, 3000, 44100, 0.93f, true, 100, 700},
        {1, 1, 2000, 22050, 1.7f, true, 5, 333},      {2, 1, 900, 48000, 1.0f, false, 0, 0},
        {1, 4, 1000, 48000, 2.5f, false, 0, 0},       {2, 4, 5000, 32000, 1.31f, true, 1000, 1001},
        {1, 2, 40, 96000, 3.0f, true, 0, 0},          {2, 2, 1500, 48000, 0.5f, true, 1200, 4000},
    };
    constexpr int32_t kBlocks = 4;
    constexpr uint32_t kBlock = 480;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bytes << " bytes, " << c.rate << " Hz, pitch "
                                        << c.pitch);
        ReferenceVoice voice;
        int32_t buffer = Buffer(c.channels, c.bytes, c.frames, c.rate, voice);
        if (c.loopEnd > 0) {
            context->FindBuffer(buffer)->loopStart = c.loopStart;
            context->FindBuffer(buffer)->loopEnd = c.loopEnd;
        }
        voice.loopStart = context->FindBuffer(buffer)->loopStart;
        voice.loopEnd = context->FindBuffer(buffer)->loopEnd;
        voice.looping = c.looping;
        int32_t source = Play(buffer, c.looping);
        vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
        vqalSourcef(source, VQAL_PITCH, c.pitch);
        for (int32_t block = 0; block < kBlocks; ++block) {
            int32_t step = 0;
            std::vector<float> out(kBlock * 2, 0.0f);
            // The step of the block is the one the mix uses (pitch and rates).
            MixDevice(device.get(), out.data(), kBlock);
            if (SourceObject* playing = Source(source); playing->currentBuffer)
                step = SourceStep(playing, playing->currentBuffer, device.get());
            device->AdvanceSources(kBlock);
            float frame[2];
            for (uint32_t i = 0; i < kBlock; ++i) {
                float left = 0.0f, right = 0.0f;
                if (voice.Render(step, frame)) {
                    left = frame[0];
                    right = c.channels == 2 ? frame[1] : frame[0];
                }
                ASSERT_NEAR(out[i * 2], left, 1e-6f) << "block " << block << " frame " << i;
                ASSERT_NEAR(out[i * 2 + 1], right, 1e-6f) << "block " << block << " frame " << i;
            }
        }
        vqalSourceStop(source);
        Mix(kBlock);
    }
}

// The channel mix of every layout the mixer treats on its own, and one it
// does not, against one pair of channels at a time.
TEST_F(MixReferenceTest, ChannelMixMatchesThePairByPairReference)
{
    struct Case {
        int32_t sourceChannels;
        int32_t format;
        int32_t rampFrames;
        int32_t count;
    };
    const Case cases[] = {{1, 0x10011, 100, 256}, {2, 0x10011, 256, 256}, {1, 0x10011, 0, 77},
                          {2, 0x10011, 300, 200}, {1, 0x10010, 64, 128}, {2, 0x120C, 50, 90}};
    for (const Case& c : cases) {
        SetDeviceFormat(c.format);
        const int32_t outputs = OutputChannels();
        ASSERT_GT(outputs, 0);
        SCOPED_TRACE(testing::Message() << c.sourceChannels << " -> " << outputs << " channels");
        std::vector<float> in(static_cast<size_t>(c.count) * c.sourceChannels);
        for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.37f * float(i)) * 0.8f;
        float from[9], to[9];
        for (int k = 0; k < 9; ++k) {
            from[k] = 0.1f * float(k + 1);
            to[k] = k % 3 == 0 ? from[k] : 0.9f - 0.07f * float(k);  // some pairs do not ramp
        }
        std::vector<float> out(static_cast<size_t>(c.count + 3) * outputs, 0.25f);
        std::vector<float> expected = out;
        MixChannels(device.get(), c.sourceChannels, in.data(), outputs, out.data(), from, to, c.rampFrames, 3,
                    c.count);

        const float inverse = c.rampFrames > 0 ? 1.0f / float(c.rampFrames) : 0.0f;
        for (int32_t j = 0; j < c.sourceChannels; ++j)
            for (int32_t k = 0; k < outputs; ++k) {
                const float w = ChannelWeight(device.get(), c.sourceChannels, outputs, j, k);
                float g = w * from[k];
                const float s = (w * to[k] - g) * inverse;
                const bool ramping = std::fabs(s) > 1.1920929e-7f;
                for (int32_t i = 0; i < c.count; ++i) {
                    float gain = g;
                    if (ramping && i >= c.rampFrames) gain = w * to[k];
                    expected[size_t(3 + i) * outputs + k] += gain * in[size_t(i) * c.sourceChannels + j];
                    if (ramping && i < c.rampFrames) g += s;
                }
            }
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-6f) << "sample " << i;
    }
}

}  // namespace
