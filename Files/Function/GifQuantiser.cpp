#include "Files/Function/GifQuantiser.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int32_t kReserved = 3;
constexpr int32_t kCycles = 100;
constexpr int32_t kRadiusBiasShift = 6;
constexpr int32_t kInitialRadius = 32 << kRadiusBiasShift;  // 2048
constexpr int32_t kRadiusDecrease = 30;
constexpr int32_t kInitialAlpha = 1 << 10;  // 1024
constexpr double kGamma = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;
constexpr int32_t kSampleFactor = 30;
constexpr int32_t kAlphaDecrement = 30 + (kSampleFactor - 1) / 3;  // 39
constexpr int32_t kPrimes[4] = {499, 491, 487, 503};

int32_t RadiusOf(int32_t biasedRadius)
{
    const int32_t radius = biasedRadius >> kRadiusBiasShift;
    return radius <= 1 ? 0 : radius;
}

}  // namespace

void GifQuantiser::Initialise()
{
    for (int32_t i = 0; i < kNeurons; ++i) {
        const double v = i < kReserved ? 0.0 : double(i - kReserved) * 255.0 / double(kNeurons - kReserved);
        m_network[i][0] = m_network[i][1] = m_network[i][2] = v;
        m_frequency[i] = 1.0 / kNeurons;
        m_bias[i] = 0.0;
    }
    m_network[1][0] = m_network[1][1] = m_network[1][2] = 255.0;
}

// The best biased neuron among the learning ones; the nearest gains
// frequency and loses bias, every other one drifts the other way.
int32_t GifQuantiser::Contest(double blue, double green, double red)
{
    double bestDistance = 1e30, bestBiasDistance = 1e30;
    int32_t best = -1, bestBiased = -1;
    for (int32_t i = kReserved; i < kNeurons; ++i) {
        const double* n = m_network[i];
        const double distance = std::fabs(n[0] - blue) + std::fabs(n[1] - green) + std::fabs(n[2] - red);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
        const double biased = distance - m_bias[i];
        if (biased < bestBiasDistance) {
            bestBiasDistance = biased;
            bestBiased = i;
        }
        const double betaFrequency = m_frequency[i] * kBeta;
        m_frequency[i] -= betaFrequency;
        m_bias[i] += betaFrequency * kGamma;
    }
    m_frequency[best] += kBeta;
    m_bias[best] -= kBetaGamma;
    return bestBiased;
}

void GifQuantiser::MoveTowards(int32_t neuron, double a, double blue, double green, double red)
{
    double* n = m_network[neuron];
    n[0] -= a * (n[0] - blue);
    n[1] -= a * (n[1] - green);
    n[2] -= a * (n[2] - red);
}

void GifQuantiser::MoveNeighbours(int32_t radius, int32_t winner, double a, double blue, double green, double red)
{
    const int32_t low = winner - radius > kReserved - 1 ? winner - radius : kReserved - 1;
    const int32_t high = winner + radius < kNeurons ? winner + radius : kNeurons;
    const double square = double(radius) * double(radius);
    int32_t up = winner + 1, down = winner - 1;
    for (int32_t q = 0; up < high || down > low; ++q) {
        const double factor = a * (square - double(q) * double(q)) / square;
        if (up < high) MoveTowards(up++, factor, blue, green, red);
        if (down > low) MoveTowards(down--, factor, blue, green, red);
    }
}

void GifQuantiser::Learn(const uint32_t* pixels, int32_t count)
{
    Initialise();
    const int32_t samples = count > 0 ? count / kSampleFactor : 0;
    // Fewer than 3000 pixels would give a schedule step of 0: step every sample.
    int32_t delta = samples / kCycles;
    if (delta == 0) delta = 1;
    int32_t alpha = kInitialAlpha;
    int32_t biasedRadius = kInitialRadius;
    int32_t radius = RadiusOf(biasedRadius);
    int32_t step = kPrimes[3];
    for (int32_t i = 0; i < 3; ++i)
        if (count % kPrimes[i] != 0) {
            step = kPrimes[i];
            break;
        }
    int64_t position = 0;
    for (int32_t i = 0; i < samples;) {
        const uint32_t p = pixels[position];
        const double red = double(p & 0xFF), green = double(p >> 8 & 0xFF), blue = double(p >> 16 & 0xFF);
        if (i == 0) {
            m_network[2][0] = blue;
            m_network[2][1] = green;
            m_network[2][2] = red;
        }
        int32_t winner = -1;
        for (int32_t r = 0; r < kReserved && winner < 0; ++r)
            if (m_network[r][0] == blue && m_network[r][1] == green && m_network[r][2] == red) winner = r;
        if (winner < 0) winner = Contest(blue, green, red);
        if (winner >= kReserved) {
            const double a = double(alpha) / double(kInitialAlpha);
            MoveTowards(winner, a, blue, green, red);
            if (radius > 0) MoveNeighbours(radius, winner, a, blue, green, red);
        }
        // A block smaller than the step wraps more than once.
        position = (position + step) % count;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / kAlphaDecrement;
            biasedRadius -= biasedRadius / kRadiusDecrease;
            radius = RadiusOf(biasedRadius);
        }
    }
    BuildPalette();
}

void GifQuantiser::BuildPalette()
{
    // Rounded neurons as blue, green, red with their neuron numbers.
    int32_t entries[kNeurons][4];
    for (int32_t i = 0; i < kNeurons; ++i) {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t v = int32_t(m_network[i][c] + 0.5);
            entries[i][c] = v < 0 ? 0 : v > 255 ? 255 : v;
        }
        entries[i][3] = i;
    }
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < kNeurons; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < kNeurons; ++j)
            if (entries[j][1] < entries[smallest][1]) smallest = j;
        if (smallest != i)
            for (int32_t c = 0; c < 4; ++c) std::swap(entries[i][c], entries[smallest][c]);
        const int32_t green = entries[i][1];
        if (green != previous) {
            m_greenStart[previous] = (start + i) >> 1;
            for (int32_t g = previous + 1; g < green; ++g) m_greenStart[g] = i;
            previous = green;
            start = i;
        }
    }
    m_greenStart[previous] = (start + kNeurons - 1) >> 1;
    for (int32_t g = previous + 1; g < 256; ++g) m_greenStart[g] = kNeurons - 1;
    for (int32_t i = 0; i < kNeurons; ++i) {
        m_palette[i][0] = uint8_t(entries[i][2]);
        m_palette[i][1] = uint8_t(entries[i][1]);
        m_palette[i][2] = uint8_t(entries[i][0]);
    }
}

uint8_t GifQuantiser::Map(uint8_t red, uint8_t green, uint8_t blue) const
{
    int32_t best = 0, bestDistance = 1000;
    int32_t up = m_greenStart[green], down = up - 1;
    auto consider = [&](int32_t at, bool* stop) {
        const uint8_t* e = m_palette[at];
        int32_t distance = std::abs(int32_t(e[1]) - int32_t(green));
        if (distance >= bestDistance) {
            *stop = true;
            return;
        }
        distance += std::abs(int32_t(e[2]) - int32_t(blue)) + std::abs(int32_t(e[0]) - int32_t(red));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = at;
        }
    };
    while (up < kNeurons || down >= 0) {
        if (up < kNeurons) {
            bool stop = false;
            consider(up, &stop);
            up = stop ? kNeurons : up + 1;
        }
        if (down >= 0) {
            bool stop = false;
            consider(down, &stop);
            down = stop ? -1 : down - 1;
        }
    }
    return uint8_t(best);
}
