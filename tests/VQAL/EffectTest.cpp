// The effect framework, and the gain, bitcrusher and compressor effects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/Effects/AudioEffect.h"
#include "VQAL/src/Effects/LevelEffects.h"

namespace {

const AudioOutputFormat kFormat{48000, 2};

std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> params)
{
    return CreateAudioEffect(type, params.data(), kFormat);
}

// A block of frames x channels, every sample the value.
std::vector<float> Block(int32_t frames, int32_t channels, float value)
{
    return std::vector<float>(static_cast<size_t>(frames) * channels, value);
}

TEST(AudioEffect, FactoryKnowsItsTypesAndHandlesAreUnique)
{
    int32_t next = AudioEffect_PeekNextHandle();
    EXPECT_EQ(CreateAudioEffect(12, nullptr, kFormat), nullptr);
    EXPECT_EQ(CreateAudioEffect(-1, nullptr, kFormat), nullptr);
    EXPECT_EQ(AudioEffect_PeekNextHandle(), next);  // no handle used

    auto a = CreateAudioEffect(kEffectGain, nullptr, kFormat);
    auto b = CreateAudioEffect(kEffectCompressor, nullptr, kFormat);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetHandle(), a->GetHandle() + 1);
    AudioBus bus;  // every bus embeds a gain stage
    auto c = CreateAudioEffect(kEffectBitcrusher, nullptr, kFormat);
    EXPECT_EQ(c->GetHandle(), b->GetHandle() + 2);

    // Without parameters the defaults apply: the gain effect's is 0.5.
    std::vector<float> block = Block(4, 2, 1.0f);
    a->Process(block.data(), 2, 4);
    EXPECT_FLOAT_EQ(block[7], 0.5f);
}

TEST(AudioEffect, BypassAndUnknownParameters)
{
    auto effect = Make(kEffectGain, {0, 0.5});
    struct Case {
        double value;
        bool bypass;
    };
    for (Case c : {Case{0.5, true}, Case{-3, false}, Case{std::nan(""), false}, Case{7, true}, Case{0, false}}) {
        effect->SetParameter(0, c.value);
        EXPECT_EQ(effect->GetBypass(), c.bypass) << c.value;
    }
    effect->SetParameter(5, 0.0);  // not a parameter of the type
    std::vector<float> block = Block(2, 1, 1.0f);
    effect->Process(block.data(), 1, 2);
    EXPECT_FLOAT_EQ(block[1], 0.5f);

    EffectParamDesc integer{"factor", 1, 100, 20, 1};
    EXPECT_EQ(ClampParameter(integer, 7.9), 7.0);
    EXPECT_EQ(ClampParameter(integer, std::nan("")), 1.0);
    EXPECT_EQ(ClampParameter(integer, 1e9), 100.0);
    int32_t count = 0;
    const EffectParamDesc* bus = AudioBus_GetParamDescs(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(bus[1].name, "gain");
    EXPECT_EQ(bus[1].defaultValue, 1.0);
}

TEST(AudioEffect, RampedValueGlidesOver720Frames)
{
    RampedValue value;
    value.SetBoth(0.0f);
    value.SetTarget(1.0);
    EXPECT_FLOAT_EQ(value.Advance(), 1.0f / 720.0f);
    for (int i = 2; i <= 720; ++i) value.Advance();
    EXPECT_NEAR(value.Current(), 1.0f, 1e-4f);
    EXPECT_EQ(value.Advance(), 1.0f);  // frame 721 lands exactly
    EXPECT_EQ(value.Advance(), 1.0f);
}

TEST(GainEffect, ScalesEveryChannelAtOnce)
{
    struct Case {
        double gain;
        float expected;
    };
    for (Case c : {Case{0, 0.0f}, Case{2.5, 1.25f}, Case{-1, 0.0f}}) {
        auto effect = Make(kEffectGain, {0, c.gain});
        std::vector<float> block = Block(3, 10, 0.5f);  // more channels than 8: all of them
        effect->Process(block.data(), 10, 3);
        for (float sample : block) ASSERT_FLOAT_EQ(sample, c.expected);
    }
    auto bypassed = Make(kEffectGain, {1, 0.0});
    std::vector<float> block = Block(3, 2, 0.5f);
    bypassed->Process(block.data(), 2, 3);
    EXPECT_FLOAT_EQ(block[5], 0.5f);
}

TEST(BitcrusherEffect, QuantisesHoldsAndMixes)
{
    // factor 1, resolution 16, all wet: only rounding to 1/32767 (positive) or 1/32768 steps.
    auto fine = Make(kEffectBitcrusher, {0, 1, 1, 16, 1});
    std::vector<float> block = {0.10000001f, -0.10000001f};
    fine->Process(block.data(), 2, 1);
    EXPECT_FLOAT_EQ(block[0], static_cast<float>(std::round(0.10000001 * 32767) / 32767));
    EXPECT_FLOAT_EQ(block[1], static_cast<float>(std::round(-0.10000001 * 32768) / 32768));

    // resolution 2: a held 0.4 becomes 0, a held -0.4 becomes -0.5; 3.0 is held as 1.0.
    auto coarse = Make(kEffectBitcrusher, {0, 1, 1, 2, 1});
    block = {0.4f, -0.4f};
    coarse->Process(block.data(), 2, 1);
    EXPECT_FLOAT_EQ(block[0], 0.0f);
    EXPECT_FLOAT_EQ(block[1], -0.5f);
    auto loud = Make(kEffectBitcrusher, {0, 1, 1, 16, 1});
    block = {3.0f};
    loud->Process(block.data(), 1, 1);
    EXPECT_FLOAT_EQ(block[0], 1.0f);

    // factor 20: each channel changes value once every 20 frames.
    auto held = Make(kEffectBitcrusher, {0, 1, 20, 16, 1});
    std::vector<float> ramp(45);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) * 0.01f;
    held->Process(ramp.data(), 1, 45);
    EXPECT_FLOAT_EQ(ramp[19], ramp[0]);
    EXPECT_NEAR(ramp[20], 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(ramp[39], ramp[20]);
    EXPECT_NEAR(ramp[40], 0.4f, 1e-4f);
}

TEST(BitcrusherEffect, FactorChangeKeepsTheCounterAndMixRamps)
{
    auto effect = Make(kEffectBitcrusher, {0, 1, 20, 8, 0.8});
    auto* crusher = static_cast<BitcrusherEffect*>(effect.get());
    std::vector<float> block = Block(12, 1, 0.0f);
    effect->Process(block.data(), 1, 12);
    ASSERT_EQ(crusher->GetHoldCounter(), 12);
    effect->SetParameter(2, 5);
    block = Block(1, 1, 0.0f);
    effect->Process(block.data(), 1, 1);
    EXPECT_EQ(crusher->GetHoldCounter(), 3);  // 13 mod 5

    // Bypassed: samples pass untouched, capture and counting go on.
    effect->SetParameter(0, 1);
    block = Block(4, 1, 0.3f);
    effect->Process(block.data(), 1, 4);
    EXPECT_FLOAT_EQ(block[3], 0.3f);
    EXPECT_EQ(crusher->GetHoldCounter(), 2);  // 3 + 4 mod 5
}

TEST(CompressorEffect, ReducesLevelsAboveTheThreshold)
{
    // At the threshold: no reduction.
    auto atThreshold = Make(kEffectCompressor, {0, 1, 0.125, 4, 0.001, 0.01, 1});
    std::vector<float> block = Block(2000, 2, 0.125f);
    atThreshold->Process(block.data(), 2, 2000);
    EXPECT_NEAR(block.back(), 0.125f, 1e-6f);

    // 12 dB over with ratio 4 settles to 9 dB less.
    float loud = static_cast<float>(0.125 * std::pow(10.0, 12.0 / 20.0));
    auto over = Make(kEffectCompressor, {0, 1, 0.125, 4, 0.001, 0.01, 1});
    block = Block(48000, 2, loud);
    over->Process(block.data(), 2, 48000);
    EXPECT_NEAR(20 * std::log10(block.back() / loud), -9.0, 1e-3);
}

TEST(CompressorEffect, BypassedStillFollowsTheEnvelope)
{
    auto effect = Make(kEffectCompressor, {1, 1, 0.125, 4, 0.001, 0.01, 1});
    auto* compressor = static_cast<CompressorEffect*>(effect.get());
    std::vector<float> block = Block(48000, 1, 0.5f);
    effect->Process(block.data(), 1, 48000);
    EXPECT_FLOAT_EQ(block.back(), 0.5f);
    EXPECT_NEAR(compressor->GetEnvelope(), 20 * std::log10(0.5 / 0.125), 1e-3);
    effect->SetParameter(0, 0);
    block = Block(1, 1, 0.5f);
    effect->Process(block.data(), 1, 1);
    EXPECT_LT(block[0], 0.5f * 0.7f);  // the reduction applies at once
}

TEST(CompressorEffect, MadeWithoutASampleRateStaysFinite)
{
    for (int32_t type : {kEffectCompressor, kEffectBitcrusher, kEffectGain}) {
        int32_t count = 0;
        const EffectParamDesc* descs = AudioEffect_GetParamDescs(type, &count);
        std::vector<double> defaults;
        for (int32_t i = 0; i < count; ++i) defaults.push_back(descs[i].defaultValue);
        auto effect = CreateAudioEffect(type, defaults.data(), AudioOutputFormat{0, 0});
        ASSERT_TRUE(effect);
        std::vector<float> block;
        for (int i = 0; i < 256; ++i) block.push_back(std::sin(i * 0.1f));
        effect->Process(block.data(), 1, 256);
        effect->SetParameter(4, 0.02);  // attack of the compressor, recomputed at rate 0
        effect->Process(block.data(), 1, 256);
        for (float sample : block) ASSERT_TRUE(std::isfinite(sample)) << type;
    }
}

}  // namespace
