// The device mix step and the source advance, rendered into blocks by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "MixTestSupport.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/Audio_Listener.h"

namespace {

constexpr float kRootHalf = 0.70710678f;

std::vector<float> Ramp(int32_t frames, float scale = 0.001f)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<float>(i) * scale;
    return samples;
}

TEST_F(MixTest, CentredSourceGetsThePerChannelGain)
{
    struct Case {
        bool nonPositional;
        float expected;  // per channel, for input 0.5, source gain 0.8, listener gain 0.5
    };
    for (Case c : {Case{false, 0.5f * 0.8f * 0.5f * kRootHalf}, Case{true, 0.5f * 0.8f * 0.5f}}) {
        int32_t source = Play(ConstantBuffer(0.5f, 1000));
        vqalSourcef(source, VQAL_GAIN, 0.8f);
        vqalSourcei(source, VQAL_NON_POSITIONAL, c.nonPositional ? 1 : 0);
        vqalListenerf(VQAL_GAIN, 0.5f);
        std::vector<float> out = Mix(64);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], c.expected, 1e-6f) << "sample " << i;
        vqalSourceStop(source);
    }
    EXPECT_EQ(vqalGetError(), 0u);
}

TEST_F(MixTest, SameRateCopiesFramesAndOtherRatesStepInFixedPoint)
{
    int32_t same = Play(FloatBuffer(Ramp(2000), 1));
    vqalSourcei(same, VQAL_NON_POSITIONAL, 1);
    std::vector<float> out = Mix(480);
    for (int32_t i = 0; i < 480; ++i) ASSERT_FLOAT_EQ(out[static_cast<size_t>(i) * 2], static_cast<float>(i) * 0.001f);
    EXPECT_EQ(SourceStep(Source(same), Source(same)->currentBuffer, device.get()), 16384);
    EXPECT_EQ(Source(same)->framePosition, 480u);
    EXPECT_EQ(Source(same)->fraction, 0u);
    vqalSourceStop(same);

    int32_t slower = Play(FloatBuffer(Ramp(2000), 1, 44100));
    vqalSourcei(slower, VQAL_NON_POSITIONAL, 1);
    out = Mix(480);
    EXPECT_EQ(SourceStep(Source(slower), Source(slower)->currentBuffer, device.get()), 15052);
    // 480 x 15052 = 440 frames and 16000/16384 of one.
    EXPECT_EQ(Source(slower)->framePosition, 440u);
    EXPECT_EQ(Source(slower)->fraction, 16000u);
    // Output frame 1 lies 15052/16384 of the way from source frame 0 to frame 1.
    float t = 15052.0f / 16384.0f;
    EXPECT_NEAR(out[2], 0.0f * (1 - t) + 0.001f * t, 1e-7f);
}

TEST_F(MixTest, NonLoopingSourcePlaysItsLastFrameStopsAndReportsItsEnd)
{
    int32_t source = Play(ConstantBuffer(0.25f, 100));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    int32_t voices[1] = {source};
    AudioVoices_SetTable(voices, 1);
    queue->Post(0, 400001, 7);

    Mix(64);
    EXPECT_EQ(Geti(source, VQAL_SOURCE_STATE), VQAL_PLAYING);
    std::vector<float> out = Mix(64);
    // Frames 64..99 of the buffer, the last one included, then silence.
    EXPECT_FLOAT_EQ(out[35 * 2], 0.25f);
    EXPECT_FLOAT_EQ(out[36 * 2], 0.0f);
    EXPECT_EQ(Geti(source, VQAL_SOURCE_STATE), VQAL_STOPPED);
    EXPECT_TRUE(context->stoppedSourceIds.empty());

    queue->Drain();
    PlaybackEndRecord record{};
    ASSERT_EQ(queue->PopReady(&record), 0);
    EXPECT_EQ(record.soundId, 400001);
    EXPECT_EQ(record.assetId, 7);
    EXPECT_FALSE(record.wasStopped);
}

TEST_F(MixTest, LoopingSourceWrapsToLoopStartPlusTheOvershoot)
{
    int32_t buffer = FloatBuffer(Ramp(100), 1);
    context->FindBuffer(buffer)->loopStart = 20;
    context->FindBuffer(buffer)->loopEnd = 80;
    int32_t source = Play(buffer, true);
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    std::vector<float> out = Mix(90);
    // Output frame 85 plays source frame 20 + 5.
    EXPECT_FLOAT_EQ(out[85 * 2], 25 * 0.001f);
    EXPECT_FLOAT_EQ(out[79 * 2], 79 * 0.001f);
    EXPECT_EQ(Source(source)->framePosition, 30u);
    EXPECT_EQ(Geti(source, VQAL_SOURCE_STATE), VQAL_PLAYING);
}

TEST_F(MixTest, SourceStartedDuringATickStartsLateInItsFirstBlock)
{
    ManualClock clock;
    Mix(480);  // sets the last mix time
    AudioCore_SetRequestTime(ManualClock::now() + 5000000);  // 5 ms after that mix
    int32_t source = Play(ConstantBuffer(1.0f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    std::vector<float> out = Mix(480);
    EXPECT_FLOAT_EQ(out[239 * 2], 0.0f);
    EXPECT_FLOAT_EQ(out[240 * 2], 1.0f);
    EXPECT_EQ(Source(source)->framePosition, 240u);
    Mix(480);
    EXPECT_EQ(Source(source)->framePosition, 720u);
}

TEST_F(MixTest, NewSourceStartsWithoutARampAndGainChangesRampAcrossABlock)
{
    int32_t source = Play(ConstantBuffer(1.0f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    std::vector<float> out = Mix(100);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[99 * 2], 1.0f);

    vqalSourcef(source, VQAL_GAIN, 0.5f);
    out = Mix(100);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[50 * 2], 0.75f, 1e-5f);
    EXPECT_NEAR(out[99 * 2], 0.505f, 1e-5f);
    out = Mix(100);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
}

TEST_F(MixTest, FadeStopMixesOneRampToSilenceThenStops)
{
    int32_t source = Play(ConstantBuffer(1.0f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    Mix(100);
    bool stoppedNow = true;
    vqalSourceFadeStop(source, &stoppedNow);
    EXPECT_FALSE(stoppedNow);
    std::vector<float> out = Mix(100);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[50 * 2], 0.5f, 1e-5f);
    EXPECT_NEAR(out[99 * 2], 0.01f, 1e-5f);
    EXPECT_EQ(Geti(source, VQAL_SOURCE_STATE), VQAL_STOPPED);
    out = Mix(100);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST_F(MixTest, StereoSourceOnA51DeviceFeedsCentreAndNotTheLowFrequencyChannel)
{
    SetDeviceFormat(0x120C);
    std::vector<float> frames;
    for (int i = 0; i < 100; ++i) {
        frames.push_back(1.0f);
        frames.push_back(0.5f);
    }
    int32_t source = Play(FloatBuffer(frames, 2));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    std::vector<float> out = Mix(10);
    // front left, front right, front centre, low frequency, back left, back right
    const float expected[6] = {1.0f, 0.5f, 0.707f * 1.5f, 0.0f, 1.0f, 0.5f};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[static_cast<size_t>(6 * 5 + k)], expected[k], 1e-6f) << k;
}

TEST_F(MixTest, OutputIsConvertedToEveryDeviceSampleSize)
{
    std::vector<float> frames;
    for (int i = 0; i < 10; ++i) {
        frames.push_back(1.0f);
        frames.push_back(-1.0f);
    }
    struct Case {
        int32_t format;
        int32_t left;
        int32_t right;
    };
    // 16-bit clamps +1.0 to 32767; 8-bit is unsigned around 128.
    for (Case c : {Case{0x1103, 32767, -32768}, Case{0x1102, 255, 0}}) {
        SetDeviceFormat(c.format);
        int32_t source = Play(FloatBuffer(frames, 2));
        vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
        std::vector<uint8_t> out(8 * 2 * 2, 0xAA);  // stale bytes must not survive
        MixDevice(device.get(), out.data(), 8);
        device->AdvanceSources(8);
        for (int f = 0; f < 8; ++f) {
            if (c.format == 0x1103) {
                int16_t pair[2];
                std::memcpy(pair, &out[static_cast<size_t>(f) * 4], 4);
                EXPECT_EQ(pair[0], c.left);
                EXPECT_EQ(pair[1], c.right);
            } else {
                EXPECT_EQ(out[static_cast<size_t>(f) * 2], c.left);
                EXPECT_EQ(out[static_cast<size_t>(f) * 2 + 1], c.right);
            }
        }
        if (c.format == 0x1102) {
            for (size_t i = 16; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAA) << "beyond the block";
        }
        vqalSourceStop(source);
    }
}

TEST_F(MixTest, SourceOutsideTheDeviceListenerMaskIsSilentButAdvancesAtItsLastStep)
{
    int32_t heard = Play(ConstantBuffer(1.0f, 10000));
    context->currentListenerMask.store(2);
    int32_t neverMixed = Play(ConstantBuffer(1.0f, 10000));
    Mix(100);
    EXPECT_EQ(Geti(neverMixed, VQAL_SOURCE_STATE), VQAL_PLAYING);
    EXPECT_EQ(Source(neverMixed)->framePosition, 0u);  // never mixed, never moved
    EXPECT_EQ(Source(heard)->framePosition, 100u);

    vqalSourceListenerMask(heard, 2);
    std::vector<float> out = Mix(100);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(Source(heard)->framePosition, 200u);
}

TEST_F(MixTest, StreamingSourceMovesThroughItsQueueWithoutAGapAndStopsAtTheEnd)
{
    std::vector<float> first, second;
    for (int i = 0; i < 10; ++i) {
        first.push_back(static_cast<float>(i + 1));
        second.push_back(static_cast<float>(i + 11));
    }
    int32_t buffers[2] = {FloatBuffer(first, 1), FloatBuffer(second, 1)};
    int32_t source = GenSource();
    vqalSourcei(source, VQAL_SOURCE_TYPE, VQAL_STREAMING);
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    vqalSourceQueueBuffers(source, 2, buffers);
    vqalSourcePlay(source);

    std::vector<float> out = Mix(15);
    for (int i = 0; i < 15; ++i) ASSERT_FLOAT_EQ(out[static_cast<size_t>(i) * 2], static_cast<float>(i + 1)) << i;
    EXPECT_EQ(Geti(source, VQAL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(Source(source)->framePosition, 5u);

    out = Mix(10);
    EXPECT_FLOAT_EQ(out[4 * 2], 20.0f);
    EXPECT_FLOAT_EQ(out[5 * 2], 0.0f);
    EXPECT_EQ(Geti(source, VQAL_SOURCE_STATE), VQAL_STOPPED);
    EXPECT_EQ(Geti(source, VQAL_BUFFERS_QUEUED), 0);
}

TEST_F(MixTest, FormatWithoutASamplerIsLoggedSilentAndStillEnds)
{
    LogCapture log;
    std::vector<double> samples(50, 0.5);
    keep.emplace_back(samples.size() * sizeof(double));
    std::memcpy(keep.back().data(), samples.data(), keep.back().size());
    int32_t buffer = GenBuffer();
    vqalBufferData(buffer, VQAL_FORMAT_MONO_DOUBLE, keep.back().data(), static_cast<int32_t>(keep.back().size()), 48000);
    int32_t source = Play(buffer);
    std::vector<float> out = Mix(64);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    ASSERT_FALSE(LogCapture::lines().empty());
    EXPECT_EQ(LogCapture::lines()[0].level, 2);
    EXPECT_EQ(LogCapture::lines()[0].text, "no mixing function for 1 source channels 8 source bytes\n");
    EXPECT_EQ(Geti(source, VQAL_SOURCE_STATE), VQAL_STOPPED);
}

TEST_F(MixTest, GainEffectOfHalfOnTheMainBusHalvesTheOutput)
{
    int32_t source = Play(ConstantBuffer(0.8f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    std::vector<float> dry = Mix(32);
    const double params[2] = {0, 0.5};
    int32_t handle = mixer->AddEffect(kEffectGain, params);
    mixer->GetMainBus()->SetEffect(0, mixer->FindEffect(handle));
    std::vector<float> wet = Mix(32);
    for (size_t i = 0; i < wet.size(); ++i) ASSERT_FLOAT_EQ(wet[i], dry[i] * 0.5f) << i;

    // The bus's own gain stacks on it.
    mixer->GetMainBus()->SetGain(0.5f);
    wet = Mix(32);
    EXPECT_FLOAT_EQ(wet[0], 0.2f);
}

TEST_F(MixTest, DebugModePublishesTheMixedBlock)
{
    int32_t source = Play(ConstantBuffer(0.3f, 1000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    AudioEngine_Create();  // debug mode lives in the engine state
    EXPECT_EQ(AudioEngine_AcquireDebugSignal().GetFrames(), 0) << "nothing mixed yet";
    AudioEngine_ReleaseDebugSignal();
    AudioEngine_SetDebugMode(true);
    std::vector<float> out = Mix(16);
    AudioEngine_SetDebugMode(false);
    AudioBuffer& block = AudioEngine_AcquireDebugSignal();
    EXPECT_EQ(block.GetChannels(), 2);
    EXPECT_EQ(block.GetFrames(), 16);
    for (int f = 0; f < 16 && f < block.GetFrames(); ++f) EXPECT_FLOAT_EQ(block.GetSample(1, f), out[static_cast<size_t>(f) * 2 + 1]);
    AudioEngine_ReleaseDebugSignal();
    AudioEngine_Destroy();
    EXPECT_FALSE(AudioEngine_IsDebugMode()) << "no engine state, no debug mode";
}

TEST_F(MixTest, ReplacementDeviceCatchesUpOnTheTimeNoDevicePlayed)
{
    ManualClock clock;
    int32_t source = Play(ConstantBuffer(1.0f, 100000));
    Mix(480);  // reference: the end of this block, 10 ms from now
    ASSERT_EQ(Source(source)->framePosition, 480u);

    // 30 ms later the new device asks for 480 frames: 20 ms have gone unplayed,
    // 480 frames of which this block covers.
    clock.Advance(30000000);
    device->catchUpPending = true;
    device->CatchUp(480);
    EXPECT_EQ(Source(source)->framePosition, 960u);
    EXPECT_FALSE(device->catchUpPending);
    device->CatchUp(480);
    EXPECT_EQ(Source(source)->framePosition, 960u);

    // Early: the wait sleeps until the block is due and then has nothing to add.
    Mix(480);
    int64_t before = ManualClock::now();
    device->catchUpPending = true;
    device->CatchUp(480);
    EXPECT_EQ(Source(source)->framePosition, 1440u);
    EXPECT_GE(ManualClock::now() - before, 20000000 - 1000000);
}

TEST_F(MixTest, NothingIsWrittenWithoutAContextOrMixer)
{
    std::vector<float> out(8, 9.0f);
    AudioMixer_Destroy();
    MixDevice(device.get(), out.data(), 4);
    for (float sample : out) EXPECT_EQ(sample, 9.0f);
    mixer = AudioMixer_Create();
    vqalSetCurrentContext(nullptr);
    MixDevice(device.get(), out.data(), 4);
    for (float sample : out) EXPECT_EQ(sample, 9.0f);
    vqalSetCurrentContext(context);
}

}  // namespace
