// Tremolo with its oscillators and wave tables, delay and reverb; and every
// effect type made, re-prepared and fed blocks of other formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "VQAL/src/Effects/AudioEffect.h"
#include "VQAL/src/Effects/TimeEffects.h"
#include "VQAL/src/Effects/TremoloEffect.h"
#include "VQAL/src/VQALOps.h"

namespace {

const AudioOutputFormat kFormat{48000, 2};

std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> params, AudioOutputFormat format = kFormat)
{
    return CreateAudioEffect(type, params.data(), format);
}

// ---- tremolo -----------------------------------------------------------------

TEST(TremoloEffect, IntensityAndSquareGating)
{
    auto still = Make(kEffectTremolo, {0, 5, 0, 0, 2});
    std::vector<float> block(2 * 4800, 0.75f);
    still->Process(block.data(), 2, 4800);
    EXPECT_EQ(block, std::vector<float>(2 * 4800, 0.75f));

    // Rate 1 Hz, full depth, square: off for the first half of the cycle.
    auto gate = Make(kEffectTremolo, {0, 1, 1, 0, 3});
    block.assign(48000, 1.0f);
    gate->Process(block.data(), 1, 48000);
    for (int32_t f : {0, 1000, 23000, 23900}) EXPECT_EQ(block[f], 0.0f) << f;
    for (int32_t f : {24100, 30000, 47800}) EXPECT_EQ(block[f], 1.0f) << f;
}

TEST(TremoloEffect, ParameterCases)
{
    struct Case {
        int32_t index;
        double value;
        double frequency;
        int32_t shape;
    };
    const Case cases[] = {{1, 0, 0, 0}, {1, 25, 20, 0}, {1, 7.5, 7.5, 0}, {4, 7, 5, 4}, {4, -2.5, 5, 0}, {4, 2.9, 5, 2}};
    for (const Case& c : cases) {
        auto effect = Make(kEffectTremolo, {0, 5, 1, 0, 0});
        effect->SetParameter(c.index, c.value);
        const auto* tremolo = static_cast<TremoloEffect*>(effect.get());
        for (int32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(tremolo->GetOscillator(k).GetFrequency(), c.frequency) << c.index << " " << c.value;
            EXPECT_EQ(tremolo->GetOscillator(k).GetShape(), c.shape) << c.index << " " << c.value;
        }
    }
    // Rate 0 freezes every oscillator.
    auto frozen = Make(kEffectTremolo, {0, 0, 1, 0, 1});
    std::vector<float> block(8 * 100, 1.0f);
    frozen->Process(block.data(), 8, 100);
    EXPECT_EQ(static_cast<TremoloEffect*>(frozen.get())->GetOscillator(0).GetPhase(), 0.0);
}

TEST(TremoloEffect, OffsetPutsOddChannelsInAntiphase)
{
    auto effect = Make(kEffectTremolo, {0, 3, 1, 0.5, 2}, {48000, 8});
    std::vector<float> block(8 * 16000, 1.0f);
    effect->Process(block.data(), 8, 16000);
    for (int32_t f = 0; f < 16000; f += 97) {
        const float* frame = &block[f * 8];
        EXPECT_NEAR(frame[0] + frame[1], 1.0f, 1e-4f) << f;
        for (int32_t c : {2, 4, 6}) EXPECT_EQ(frame[c], frame[0]) << f;
        for (int32_t c : {3, 5, 7}) EXPECT_EQ(frame[c], frame[1]) << f;
    }
}

TEST(TremoloEffect, FormatChangeKeepsHertzAndResynchronises)
{
    auto effect = Make(kEffectTremolo, {0, 4, 1, 0.25, 0});
    auto* tremolo = static_cast<TremoloEffect*>(effect.get());
    std::vector<float> block(2 * 1000, 1.0f);
    effect->Process(block.data(), 1, 1000);  // only oscillator 0 moves
    double phase = tremolo->GetOscillator(0).GetPhase();
    effect->OnFormatChange({44100, 2});
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(tremolo->GetOscillator(k).GetIncrement(), 4.0 / 44100) << k;
        double expected = std::fmod(phase + (k % 2 ? 0.25 : 0.0), 1.0);
        EXPECT_NEAR(tremolo->GetOscillator(k).GetPhase(), expected, 1e-12) << k;
    }
}

TEST(LFO, TicksInterpolateAcrossTheTableEnd)
{
    LFO lfo;
    lfo.Init();
    lfo.SetPhase(0.999, false);
    const double* table = LFO_WaveTable(0);
    ASSERT_NE(table, nullptr);
    double p = 0.999 * 512;
    double fraction = p - 511;
    EXPECT_DOUBLE_EQ(lfo.Tick(), table[511] + (table[0] - table[511]) * fraction);
    lfo.SetPhase(-0.25, false);
    EXPECT_DOUBLE_EQ(lfo.GetPhase(), 0.75);
}

// Fails the third wave-table allocation of a build.
int g_tableAllocations = 0;
void* FailThirdTable(size_t size)
{
    if (size == 512 * sizeof(double) && ++g_tableAllocations == 3) return nullptr;
    return VQAL_DefaultAllocatorOps().allocate(size);
}

TEST(LFO, AMissingWaveTableGivesFullLevelAndStandsStill)
{
    LFO_ReleaseWaveTables();
    g_tableAllocations = 0;
    VQALAllocatorOps ops = VQAL_DefaultAllocatorOps();
    ops.allocate = FailThirdTable;
    VQAL_SetAllocatorOps(&ops);
    LFO lfo;
    lfo.Init();
    VQAL_SetAllocatorOps(nullptr);
    ASSERT_NE(LFO_WaveTable(1), nullptr);
    ASSERT_EQ(LFO_WaveTable(2), nullptr);

    lfo.SetShape(2);
    lfo.SetFrequency(10);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lfo.Tick(), 1.0);
    EXPECT_EQ(lfo.GetPhase(), 0.0);
    lfo.SetShape(1);
    lfo.Tick();
    EXPECT_GT(lfo.GetPhase(), 0.0);

    // The next oscillator made retries the missing table.
    LFO again;
    again.Init();
    EXPECT_NE(LFO_WaveTable(2), nullptr);
}

// ---- delay -------------------------------------------------------------------

// The mono output of a delay fed an impulse at frame 0 (mix 1, no feedback).
std::vector<float> Impulse(double time, double feedback, int32_t frames)
{
    auto delay = Make(kEffectDelay, {0, time, feedback, 1}, {48000, 1});
    std::vector<float> block(frames, 0.0f);
    block[0] = 1.0f;
    delay->Process(block.data(), 1, frames);
    return block;
}

TEST(DelayEffect, EchoTimes)
{
    struct Case {
        double time;
        double feedback;
        std::vector<int32_t> echoes;  // frames holding exactly 1, all others 0
        int32_t frames;
    };
    const Case cases[] = {
        {0, 0, {1}, 64},
        {5, 0, {240001}, 240010},
        {0.25, 1, {12001, 24002, 36003, 48004, 60005, 72006, 84007, 96008}, 96010},
    };
    for (const Case& c : cases) {
        std::vector<float> out = Impulse(c.time, c.feedback, c.frames);
        std::vector<float> expected(c.frames, 0.0f);
        for (int32_t f : c.echoes) expected[f] = 1.0f;
        EXPECT_EQ(out, expected) << c.time;
    }
    auto delay = Make(kEffectDelay, {0, 0.2, 0.5, 0.35});
    EXPECT_EQ(static_cast<DelayEffect*>(delay.get())->GetLine().GetFrames(), 240001);
}

TEST(DelayEffect, FormatChangeClearsTheLineAndTimeGlides)
{
    auto delay = Make(kEffectDelay, {0, 0.01, 0, 1}, {48000, 1});
    std::vector<float> block(100, 0.0f);
    block[0] = 1.0f;
    delay->Process(block.data(), 1, 100);
    delay->OnFormatChange({48000, 1});
    block.assign(1000, 0.0f);
    delay->Process(block.data(), 1, 1000);
    EXPECT_EQ(block, std::vector<float>(1000, 0.0f));  // the echo in flight is gone

    // A shorter line (a lower rate) after the write position passed its end
    // still echoes where it should.
    auto lowered = Make(kEffectDelay, {0, 0, 0, 1}, {48000, 1});
    block.assign(47000, 0.0f);
    lowered->Process(block.data(), 1, 47000);
    lowered->OnFormatChange({8000, 1});
    block.assign(4, 0.0f);
    block[1] = 1.0f;
    lowered->Process(block.data(), 1, 4);
    EXPECT_EQ(block, (std::vector<float>{0, 0, 1, 0}));

    // A time change moves the read point a little each frame, not at once.
    auto glide = Make(kEffectDelay, {0, 0.001, 0, 1}, {48000, 1});
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    glide->Process(ramp.data(), 1, 1000);
    glide->SetParameter(1, 0.01);
    std::vector<float> next(720);
    for (size_t i = 0; i < next.size(); ++i) next[i] = static_cast<float>(1000 + i);
    glide->Process(next.data(), 1, 720);
    for (size_t i = 1; i < next.size(); ++i) ASSERT_LT(std::fabs(next[i] - next[i - 1]), 1.5f) << i;
}

// ---- reverb ------------------------------------------------------------------

Reverb1Effect* Reverb(const std::shared_ptr<AudioEffect>& effect) { return static_cast<Reverb1Effect*>(effect.get()); }

TEST(Reverb1Effect, SizeAndDampReachTheCombs)
{
    auto reverb = Make(kEffectReverb1, {0, 0, 1, 0.35});
    EXPECT_FLOAT_EQ(Reverb(reverb)->GetComb(0).feedback.load(), 0.7f);
    EXPECT_FLOAT_EQ(Reverb(reverb)->GetComb(15).damp1.load(), 0.4f);
    EXPECT_FLOAT_EQ(Reverb(reverb)->GetComb(15).damp2.load(), 0.6f);
    reverb->SetParameter(1, 1);
    EXPECT_FLOAT_EQ(Reverb(reverb)->GetComb(9).feedback.load(), 0.98f);
    EXPECT_EQ(Reverb(reverb)->GetComb(0).length, 1116);
    EXPECT_EQ(Reverb(reverb)->GetComb(8).length, 1139);
    EXPECT_EQ(Reverb(reverb)->GetAllpass(7).length, 248);
    EXPECT_EQ(Reverb(reverb)->GetAllpass(0).feedback, 0.5f);
}

TEST(Reverb1Effect, ChannelsGrowWithTheirTailAndShrink)
{
    auto reverb = Make(kEffectReverb1, {0, 0.7, 0.1, 1});
    std::vector<float> block(2 * 64, 0.5f);
    reverb->Process(block.data(), 2, 64);
    const float* kept = Reverb(reverb)->GetComb(8).buffer;
    std::vector<float> before(kept, kept + Reverb(reverb)->GetComb(8).length);

    reverb->OnFormatChange({48000, 6});
    EXPECT_EQ(Reverb(reverb)->GetChannelCount(), 6);
    ASSERT_EQ(Reverb(reverb)->GetComb(8).buffer, kept);
    EXPECT_EQ(std::vector<float>(kept, kept + before.size()), before);
    EXPECT_EQ(Reverb(reverb)->GetComb(8).index, 64);
    EXPECT_NE(Reverb(reverb)->GetComb(5 * 8 + 7).buffer, nullptr);
    EXPECT_EQ(Reverb(reverb)->GetComb(5 * 8).length, 1139);

    reverb->OnFormatChange({48000, 1});
    EXPECT_EQ(Reverb(reverb)->GetChannelCount(), 1);
    EXPECT_NE(Reverb(reverb)->GetComb(0).buffer, nullptr);
    for (int32_t i = 8; i < 48; ++i) EXPECT_EQ(Reverb(reverb)->GetComb(i).buffer, nullptr) << i;
    for (int32_t i = 4; i < 24; ++i) EXPECT_EQ(Reverb(reverb)->GetAllpass(i).buffer, nullptr) << i;
}

TEST(Reverb1Effect, NoChannelsLeavesBlocksAndNoSubnormalsStay)
{
    auto none = Make(kEffectReverb1, {0, 0.7, 0.1, 1}, {0, 0});
    std::vector<float> block(2 * 32, 0.3f);
    none->Process(block.data(), 2, 32);
    EXPECT_EQ(block, std::vector<float>(2 * 32, 0.3f));

    // Size 0 decays fastest; after an impulse the memories must reach true
    // zeros, passing through no subnormal value on the way.
    auto reverb = Make(kEffectReverb1, {0, 0, 0.5, 1}, {48000, 1});
    std::vector<float> chunk(4800, 0.0f);
    chunk[0] = 1.0f;
    auto memoriesClean = [&](bool allZero) {
        for (int32_t i = 0; i < 8; ++i) {
            const ReverbComb& comb = Reverb(reverb)->GetComb(i);
            for (int32_t k = 0; k < comb.length; ++k) {
                if (allZero && comb.buffer[k] != 0.0f) return false;
                if (std::fpclassify(comb.buffer[k]) == FP_SUBNORMAL && k != (comb.index + comb.length - 1) % comb.length)
                    return false;
            }
        }
        return true;
    };
    for (int round = 0; round < 200; ++round) {
        reverb->Process(chunk.data(), 1, 4800);
        chunk.assign(4800, 0.0f);
    }
    EXPECT_TRUE(memoriesClean(true));
    for (float sample : chunk) EXPECT_EQ(sample, 0.0f);
}

// ---- every type --------------------------------------------------------------

TEST(EffectFactory, EveryTypeIsMadeReadiedAgainAndStaysInsideOtherFormats)
{
    for (int32_t type = 0; type <= 11; ++type) {
        auto effect = CreateAudioEffect(type, nullptr, AudioOutputFormat{48000, 1});
        ASSERT_TRUE(effect) << type;
        int32_t count = 0;
        const EffectParamDesc* descs = AudioEffect_GetParamDescs(type, &count);
        ASSERT_GT(count, 0) << type;
        EXPECT_STREQ(descs[0].name, "bypass");
        for (int32_t i = 1; i < count; ++i) effect->SetParameter(i, descs[i].defaultValue);

        // A block of more channels than the effect was prepared for, then a
        // device change, then blocks of fewer and of no sample rate.
        std::vector<float> wide(6 * 300);
        for (size_t i = 0; i < wide.size(); ++i) wide[i] = std::sin(static_cast<float>(i) * 0.01f);
        effect->Process(wide.data(), 6, 300);
        effect->OnFormatChange({44100, 6});
        effect->Process(wide.data(), 6, 300);
        std::vector<float> narrow(2 * 300, 0.1f);
        effect->OnFormatChange({44100, 8});
        effect->Process(narrow.data(), 2, 300);
        effect->OnFormatChange({0, 0});
        effect->Process(narrow.data(), 2, 300);
        for (float sample : wide) ASSERT_TRUE(std::isfinite(sample)) << type;
        for (float sample : narrow) ASSERT_TRUE(std::isfinite(sample)) << type;
    }
}

TEST(DelayEffect, ABlockWiderThanTheLineLeavesTheExtraChannels)
{
    auto delay = Make(kEffectDelay, {0, 0, 0, 1}, {48000, 1});
    std::vector<float> block = {1, 7, 0, 7, 0, 7};
    delay->Process(block.data(), 2, 3);
    EXPECT_EQ(block, (std::vector<float>{0, 7, 1, 7, 0, 7}));
}

}  // namespace
