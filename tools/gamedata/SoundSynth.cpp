#include "tools/gamedata/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tools/gamedata/GameDescription.h"

namespace gamedata {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxEffectLength = 10.0;
constexpr double kMaxMusicLength = 120.0;

// A small generator of its own, so that the noise is the same everywhere.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) { if (state == 0) state = 1; }
    // -1 .. 1
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// A one-pole low-pass filter whose cut-off may move every sample.
struct LowPass {
    double y = 0.0;
    double Step(double x, double cutoff, double rate)
    {
        const double a = 1.0 - std::exp(-kTwoPi * std::min(cutoff, rate * 0.45) / rate);
        y += a * (x - y);
        return y;
    }
};

std::string Range(const char* field, double low, double high, const char* unit)
{
    char text[160];
    std::snprintf(text, sizeof text, "\"%s\" must lie between %g and %g%s", field, low, high, unit);
    return text;
}

int16_t ToSample(double v)
{
    return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// Rise over `attack`, fall over `decay` at the end (a curved fall, so that
// hits die away quickly), and a millisecond's edge at both ends against clicks.
double Envelope(double t, double length, double attack, double decay)
{
    double e = 1.0;
    if (attack > 0.0 && t < attack) e = t / attack;
    const double left = length - t;
    if (decay > 0.0 && left < decay) {
        const double x = std::max(0.0, left / decay);
        e *= x * x;
    }
    const double edge = 0.001;
    if (t < edge) e *= t / edge;
    if (left < edge) e *= std::max(0.0, left / edge);
    return e;
}

std::vector<int16_t> Effect(const SoundDesc& s)
{
    const double rate = kEffectRate;
    const int64_t frames = SoundFrames(s);
    const double length = double(frames) / rate;
    const double f0 = s.frequency;
    const double f1 = s.frequencyEnd > 0.0 ? s.frequencyEnd : s.frequency;
    std::vector<int16_t> out(static_cast<size_t>(frames));
    Noise noise(uint32_t(s.index) + 1u);
    LowPass tone, air;
    double phase = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double x = length > 0.0 ? t / length : 0.0;
        // Glides are exponential, so that they sound even across octaves.
        const double f = s.recipe == "tone" ? f0 : f0 * std::pow(f1 / f0, x);
        phase += kTwoPi * f / rate;
        if (phase > kTwoPi) phase -= kTwoPi;
        double v = 0.0;
        if (s.recipe == "noise") {
            v = 1.8 * tone.Step(noise.Next(), f, rate);
        } else {
            double osc = 0.0;
            if (s.recipe == "sweep") osc = std::tanh(2.0 * std::sin(phase));  // bright, a little square
            else if (s.recipe == "pulse") osc = 0.8 * std::sin(phase) + 0.25 * std::sin(2.0 * phase);
            else osc = 0.85 * std::sin(phase) + 0.15 * std::sin(2.76 * phase);  // a faint metallic partial
            const double n = air.Step(noise.Next(), std::max(f * 4.0, 2000.0), rate);
            v = (1.0 - s.noise) * osc + s.noise * 1.6 * n;
        }
        if (s.rate > 0.0) {
            const double gate = std::sin(kTwoPi * s.rate * t);
            v *= s.recipe == "pulse" ? std::clamp(0.5 + 4.0 * gate, 0.0, 1.0) : 0.6 + 0.4 * gate;
        }
        out[size_t(i)] = ToSample(v * s.volume * 0.9 * Envelope(t, length, s.attack, s.decay));
    }
    return out;
}

// Music: a four-bar minor progression looped, with bass, an arpeggio, a soft
// pad, a kick and hats. Each bar is rendered once per layer and copied, so a
// track costs a few bars of synthesis whatever its length.
std::vector<int16_t> Music(const SoundDesc& s)
{
    const double rate = kMusicRate;
    const int64_t frames = SoundFrames(s);
    Noise pick(uint32_t(s.index) * 7u + 3u);
    auto choose = [&pick](int n) { return int((pick.Next() + 1.0) * 0.5 * n) % n; };

    static const std::array<std::array<int, 4>, 4> progressions = {{{0, 8, 3, 10}, {0, 5, 8, 7}, {0, 10, 8, 7}, {0, 3, 10, 5}}};
    const std::array<int, 4>& chords = progressions[size_t(choose(4))];
    const int pattern = choose(3);
    const double beat = 60.0 / s.tempo;
    const int64_t beatFrames = std::max<int64_t>(1, std::llround(beat * rate));
    const int64_t barFrames = beatFrames * 4;
    auto semitone = [](double f, int n) { return f * std::pow(2.0, n / 12.0); };

    // One bar of every chord, rendered once.
    std::array<std::vector<double>, 4> bars;
    Noise hiss(uint32_t(s.index) + 11u);
    for (size_t c = 0; c < 4; ++c) {
        std::vector<double>& bar = bars[c];
        bar.assign(size_t(barFrames), 0.0);
        const double root = semitone(s.frequency, chords[c]);
        const double third = semitone(root, 3), fifth = semitone(root, 7);
        const double arp[4] = {root * 2.0, third * 2.0, fifth * 2.0, root * 4.0};
        const int steps = pattern == 0 ? 8 : 16;
        const int64_t stepFrames = barFrames / steps;
        double bassPhase = 0.0, padPhase[3] = {0.0, 0.0, 0.0};
        for (int64_t i = 0; i < barFrames; ++i) {
            // Bass on beats 1 and 3, a saw of three partials an octave down.
            const int64_t half = i % (beatFrames * 2);
            bassPhase += kTwoPi * root * 0.5 / rate;
            const double bassEnv = std::exp(-double(half) / rate * 3.0);
            double v = 0.32 * bassEnv * (std::sin(bassPhase) + 0.5 * std::sin(2.0 * bassPhase) + 0.33 * std::sin(3.0 * bassPhase));
            // Pad: the triad, quiet and steady.
            const double pad[3] = {root, third, fifth};
            for (int k = 0; k < 3; ++k) {
                padPhase[k] += kTwoPi * pad[k] / rate;
                v += 0.05 * std::sin(padPhase[k]);
            }
            // Arpeggio: plucked notes of the chord.
            const int64_t step = i / stepFrames;
            const int64_t inStep = i % stepFrames;
            const int note = pattern == 2 ? int((step * 3) % 4) : int(step % 4);
            const double f = arp[note];
            v += 0.16 * std::exp(-double(inStep) / rate * 9.0) * std::sin(kTwoPi * f * double(inStep) / rate);
            // Kick on every beat, hats between.
            const int64_t inBeat = i % beatFrames;
            const double kt = double(inBeat) / rate;
            v += 0.35 * std::exp(-kt * 18.0) * std::sin(kTwoPi * (50.0 * kt + 60.0 * (1.0 - std::exp(-kt * 30.0)) / 30.0));
            const int64_t offBeat = (i + beatFrames / 2) % beatFrames;
            v += 0.06 * std::exp(-double(offBeat) / rate * 60.0) * hiss.Next();
            bar[size_t(i)] = v;
        }
    }
    // The bars as samples, laid end to end; only the ends are faded (a short
    // fade, so that a loop and a track end cleanly).
    std::array<std::vector<int16_t>, 4> samples;
    for (size_t c = 0; c < 4; ++c) {
        samples[c].resize(bars[c].size());
        for (size_t i = 0; i < bars[c].size(); ++i) samples[c][i] = ToSample(bars[c][i] * s.volume);
    }
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int64_t at = 0; at < frames; at += barFrames) {
        const std::vector<int16_t>& bar = samples[size_t((at / barFrames) % 4)];
        std::copy_n(bar.begin(), size_t(std::min(barFrames, frames - at)), out.begin() + at);
    }
    const double length = double(frames) / rate;
    const int64_t edge = std::min<int64_t>(frames, int64_t(0.05 * rate));
    for (int64_t i = 0; i < edge; ++i)
        for (int64_t k : {i, frames - 1 - i}) {
            const double t = double(k) / rate;
            out[size_t(k)] = int16_t(std::lround(out[size_t(k)] * Envelope(t, length, 0.01, 0.05)));
        }
    return out;
}

}  // namespace

bool IsEffectRecipe(const std::string& recipe)
{
    return recipe == "tone" || recipe == "sweep" || recipe == "noise" || recipe == "pulse";
}

std::string CheckRecipe(const SoundDesc& s)
{
    const bool music = s.kind == "music";
    if (music && s.recipe != "music") return "a music track's \"recipe\" must be \"music\"";
    if (!music && !IsEffectRecipe(s.recipe))
        return "\"recipe\" \"" + s.recipe + "\" is none of \"tone\", \"sweep\", \"noise\", \"pulse\"";
    const double maxLength = music ? kMaxMusicLength : kMaxEffectLength;
    if (!(s.length >= 0.0 && s.length <= maxLength)) return Range("length", 0, maxLength, " s");
    const double nyquist = (music ? kMusicRate : kEffectRate) / 2.0;
    if (!(s.frequency >= 20.0 && s.frequency <= nyquist)) return Range("frequency", 20, nyquist, " Hz");
    if (s.frequencyEnd != 0.0 && !(s.frequencyEnd >= 20.0 && s.frequencyEnd <= nyquist))
        return Range("frequency_end", 20, nyquist, " Hz");
    if (!(s.volume >= 0.0 && s.volume <= 1.0)) return Range("volume", 0, 1, "");
    if (!(s.noise >= 0.0 && s.noise <= 1.0)) return Range("noise", 0, 1, "");
    if (!(s.rate >= 0.0 && s.rate <= 200.0)) return Range("rate", 0, 200, " Hz");
    if (!(s.tempo >= 40.0 && s.tempo <= 240.0)) return Range("tempo", 40, 240, " beats a minute");
    if (!(s.attack >= 0.0 && s.decay >= 0.0) || s.attack + s.decay > SoundLength(s) + 1e-9)
        return "\"attack\" and \"decay\" must not be negative nor together longer than the sound";
    return {};
}

double SoundLength(const SoundDesc& s) { return s.length > 0.0 ? s.length : 0.1; }

int64_t SoundFrames(const SoundDesc& s)
{
    const int32_t rate = s.kind == "music" ? kMusicRate : kEffectRate;
    return std::max<int64_t>(2, std::llround(SoundLength(s) * rate));
}

double SoundDuration(const SoundDesc& s)
{
    return double(SoundFrames(s)) / (s.kind == "music" ? kMusicRate : kEffectRate);
}

std::vector<int16_t> SynthesiseSound(const SoundDesc& s)
{
    return s.kind == "music" ? Music(s) : Effect(s);
}

std::vector<uint8_t> WaveImage(const std::vector<int16_t>& pcm, int32_t rate)
{
    std::vector<uint8_t> out;
    out.reserve(44 + pcm.size() * 2);
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (int16_t v : pcm) u16(uint16_t(v));
    return out;
}

std::string MusicFileName(const SoundDesc& s) { return "music/" + s.name + ".ogg"; }

}  // namespace gamedata
