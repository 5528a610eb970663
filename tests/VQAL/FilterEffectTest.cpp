// Second-order filters and the equaliser, measured with sine tones at 48 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "VQAL/src/Effects/AudioEffect.h"
#include "VQAL/src/Effects/FilterEffects.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const AudioOutputFormat kFormat{48000, 2};

std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> params, AudioOutputFormat format = kFormat)
{
    return CreateAudioEffect(type, params.data(), format);
}

BiquadEffect* Filter(const std::shared_ptr<AudioEffect>& effect) { return static_cast<BiquadEffect*>(effect.get()); }

// The level in dB by which the effect changes a mono sine of the frequency,
// measured on the second half of two seconds (the filter has settled).
double MeasuredGainDb(AudioEffect& effect, double hertz)
{
    const int32_t frames = 96000;
    std::vector<float> block(frames);
    for (int32_t i = 0; i < frames; ++i) block[i] = static_cast<float>(0.5 * std::sin(2 * kPi * hertz * i / 48000));
    effect.Process(block.data(), 1, frames);
    double in = 0;
    double out = 0;
    for (int32_t i = frames / 2; i < frames; ++i) {
        double x = 0.5 * std::sin(2 * kPi * hertz * i / 48000);
        in += x * x;
        out += static_cast<double>(block[i]) * block[i];
    }
    return 10 * std::log10(out / in);
}

// The response of the textbook (cookbook) design, computed here independently.
double CookbookLowPassDb(double cutoff, double q, double hertz)
{
    double w0 = 2 * kPi * cutoff / 48000;
    double alpha = std::sin(w0) / (2 * q);
    double cs = std::cos(w0);
    double b[3] = {(1 - cs) / 2, 1 - cs, (1 - cs) / 2};
    double a[3] = {1 + alpha, -2 * cs, 1 - alpha};
    std::complex<double> z = std::polar(1.0, -2 * kPi * hertz / 48000);
    std::complex<double> h = (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z);
    return 20 * std::log10(std::abs(h));
}

TEST(FilterEffect, LowPassFollowsTheCookbookResponse)
{
    auto lowPass = Make(kEffectLPF2, {0, 500, 1.5});
    EXPECT_NEAR(MeasuredGainDb(*lowPass, 5000), CookbookLowPassDb(500, 1.5, 5000), 0.5);
    EXPECT_LT(MeasuredGainDb(*Make(kEffectLPF2, {0, 500, 1.5}), 5000), -35);
    // The high-pass keeps the 5 kHz tone and cuts 100 Hz.
    EXPECT_NEAR(MeasuredGainDb(*Make(kEffectHPF2, {0, 500, 1}), 5000), 0, 0.5);
    EXPECT_LT(MeasuredGainDb(*Make(kEffectHPF2, {0, 500, 1}), 100), -20);
}

TEST(FilterEffect, PeakAndShelfGains)
{
    auto flat = Make(kEffectPeakEQ, {0, 1000, 2, 1});
    BiquadEffect::Coefficients k = Filter(flat)->GetCoefficients();
    EXPECT_DOUBLE_EQ(k.b0, 1.0);
    EXPECT_DOUBLE_EQ(k.b1, k.a1);
    EXPECT_DOUBLE_EQ(k.b2, k.a2);

    EXPECT_NEAR(MeasuredGainDb(*Make(kEffectPeakEQ, {0, 1000, 2, 4}), 1000), 20 * std::log10(4.0), 0.5);
    // A shelf of gain 4 lifts its own side by 12 dB and leaves the other.
    EXPECT_NEAR(MeasuredGainDb(*Make(kEffectLoShelf, {0, 500, 1, 4}), 50), 12.04, 0.5);
    EXPECT_NEAR(MeasuredGainDb(*Make(kEffectLoShelf, {0, 500, 1, 4}), 12000), 0, 0.5);
    EXPECT_NEAR(MeasuredGainDb(*Make(kEffectHiShelf, {0, 2000, 1, 4}), 15000), 12.04, 0.5);
    EXPECT_NEAR(MeasuredGainDb(*Make(kEffectHiShelf, {0, 2000, 1, 4}), 60), 0, 0.5);
}

TEST(FilterEffect, ParametersAreClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int32_t index;
        double value;
        double stored;
    };
    const Case cases[] = {{1, 30000, 21600}, {1, 5, 10}, {1, nan, 10}, {1, 800, 800},
                          {2, 0.5, 1},       {2, 200, 100}, {3, 0, 0.000001}, {3, 1e6, 1e6}};
    for (const Case& c : cases) {
        auto effect = Make(kEffectPeakEQ, {0, 1500, 1, 0.01});
        effect->SetParameter(c.index, c.value);
        double stored = c.index == 1 ? Filter(effect)->GetFrequency()
                        : c.index == 2 ? Filter(effect)->GetQ()
                                       : Filter(effect)->GetGain();
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.index << " " << c.value;
    }
    // The constructor clamps alike; a format change keeps the stored frequency.
    auto highPass = Make(kEffectHPF2, {0, 30000, 1.5});
    EXPECT_DOUBLE_EQ(Filter(highPass)->GetFrequency(), 21600);
    highPass->OnFormatChange({22050, 2});
    EXPECT_DOUBLE_EQ(Filter(highPass)->GetFrequency(), 21600);
}

TEST(FilterEffect, BypassKeepsTheHistoryMoving)
{
    auto bypassed = Make(kEffectLPF2, {1, 800, 2});
    auto live = Make(kEffectLPF2, {0, 800, 2});
    std::vector<float> first(256);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<float>(std::sin(i * 0.3));
    std::vector<float> a = first;
    std::vector<float> b = first;
    bypassed->Process(a.data(), 1, 256);
    live->Process(b.data(), 1, 256);
    EXPECT_EQ(a, first);
    bypassed->SetParameter(0, 0);
    std::vector<float> second(64, 0.25f);
    a = second;
    b = second;
    bypassed->Process(a.data(), 1, 64);
    live->Process(b.data(), 1, 64);
    EXPECT_EQ(a, b);
}

TEST(FilterEffect, WithoutASampleRateTheFiltersPassTheirInput)
{
    for (int32_t type : {kEffectHPF2, kEffectLPF2, kEffectPeakEQ, kEffectHiShelf, kEffectLoShelf}) {
        auto effect = CreateAudioEffect(type, nullptr, AudioOutputFormat{0, 0});
        std::vector<float> block;
        for (int i = 0; i < 128; ++i) block.push_back(std::sin(i * 0.1f));
        std::vector<float> original = block;
        effect->Process(block.data(), 1, 128);
        EXPECT_EQ(block, original) << type;
        // Told about a real device later, it filters.
        effect->OnFormatChange(kFormat);
        BiquadEffect::Coefficients k = Filter(effect)->GetCoefficients();
        EXPECT_TRUE(std::isfinite(k.b0) && std::isfinite(k.a1) && std::isfinite(k.a2)) << type;
    }
}

// ---- equaliser ---------------------------------------------------------------

TEST(EQEffect, BandsRunInOrderAndBypassReturnsTheInputExactly)
{
    auto eq = Make(kEffectEQ, {0});
    auto* equaliser = static_cast<EQEffect*>(eq.get());
    auto halve = Make(kEffectGain, {0, 0.5});
    auto lowPass = Make(kEffectLPF2, {0, 300, 1.5});
    equaliser->SetBand(0, halve);
    equaliser->SetBand(3, lowPass);
    equaliser->SetBand(8, Make(kEffectGain, {0, 0}));   // ignored
    equaliser->SetBand(-1, Make(kEffectGain, {0, 0}));  // ignored

    std::vector<float> input(2 * 512);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(std::sin(i * 0.7));
    std::vector<float> block = input;
    eq->Process(block.data(), 2, 512);
    std::vector<float> expected = input;
    auto halveAlone = Make(kEffectGain, {0, 0.5});
    auto lowPassAlone = Make(kEffectLPF2, {0, 300, 1.5});
    halveAlone->Process(expected.data(), 2, 512);
    lowPassAlone->Process(expected.data(), 2, 512);
    EXPECT_EQ(block, expected);

    eq->SetParameter(0, 1);
    block = input;
    eq->Process(block.data(), 2, 512);
    EXPECT_EQ(block, input);
}

TEST(EQEffect, AGoneBandIsSkippedAndANewOneUsed)
{
    auto eq = Make(kEffectEQ, {0});
    auto* equaliser = static_cast<EQEffect*>(eq.get());
    auto silence = Make(kEffectGain, {0, 0});
    equaliser->SetBand(2, silence);
    silence.reset();  // the band held only a weak reference
    std::vector<float> block(8, 1.0f);
    eq->Process(block.data(), 2, 4);
    EXPECT_EQ(block, std::vector<float>(8, 1.0f));

    auto doubler = Make(kEffectGain, {0, 2});
    equaliser->SetBand(2, doubler);
    eq->Process(block.data(), 2, 4);
    EXPECT_EQ(block, std::vector<float>(8, 2.0f));

    // An equaliser reached through its own bands runs once, not forever.
    equaliser->SetBand(5, eq);
    eq->Process(block.data(), 2, 4);
    EXPECT_EQ(block, std::vector<float>(8, 4.0f));
}

}  // namespace
