#pragma once
// A 256-colour palette learnt from a block of pixels by a self-organising
// network of 256 neurons (NeuQuant, in double precision). Neurons 0, 1 and 2
// are reserved: black, white and the block's first sampled colour; only 3 to
// 255 learn. The palette comes out sorted by green with an index of where
// each green value starts, which the nearest-colour search walks outward from.
#include <cstdint>

class GifQuantiser {
public:
    static constexpr int32_t kNeurons = 256;
    // Blocks with fewer pixels than the longest learning step are "too small";
    // they still learn (the sample position wraps around the block).
    static constexpr int32_t kMinimumPixels = 503;

    // Learns from `count` pixels, each 32 bits with red in the low byte, then
    // green and blue (the top byte is ignored), and builds the sorted palette.
    void Learn(const uint32_t* pixels, int32_t count);
    // The sorted palette position nearest to the colour: the least sum of the
    // absolute differences of its components.
    uint8_t Map(uint8_t red, uint8_t green, uint8_t blue) const;
    // Palette entry i as red, green, blue.
    const uint8_t* Colour(int32_t i) const { return m_palette[i]; }

private:
    void Initialise();
    int32_t Contest(double blue, double green, double red);
    void MoveTowards(int32_t neuron, double a, double blue, double green, double red);
    void MoveNeighbours(int32_t radius, int32_t winner, double a, double blue, double green, double red);
    void BuildPalette();

    double m_network[kNeurons][3] = {};  // blue, green, red
    double m_frequency[kNeurons] = {};
    double m_bias[kNeurons] = {};
    uint8_t m_palette[kNeurons][3] = {};  // sorted entries as red, green, blue
    int32_t m_greenStart[256] = {};
};
