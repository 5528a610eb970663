#pragma once
// The frame the quad benchmarks draw: textured quads of a fixed size at
// positions from a fixed sequence, six 24-byte vertices each (u, v, colour,
// x, y, z), and the 32 x 32 texture patterns they alternate between.
#include <cstdint>
#include <vector>

struct QuadVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

inline std::vector<QuadVertex> MakeQuads(uint32_t count, uint32_t width, uint32_t height, uint32_t size)
{
    std::vector<QuadVertex> v;
    v.reserve(size_t(count) * 6);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const float x0 = static_cast<float>(next() % (width - size));
        const float y0 = static_cast<float>(next() % (height - size));
        const float x1 = x0 + float(size), y1 = y0 + float(size);
        const uint32_t c = 0xC0FFFFFFu;
        const QuadVertex q[6] = {{0, 0, c, x0, y0, 0}, {1, 0, c, x1, y0, 0}, {0, 1, c, x0, y1, 0},
                                 {1, 0, c, x1, y0, 0}, {1, 1, c, x1, y1, 0}, {0, 1, c, x0, y1, 0}};
        v.insert(v.end(), q, q + 6);
    }
    return v;
}

inline std::vector<uint32_t> QuadPattern(uint32_t size, uint32_t seed)
{
    std::vector<uint32_t> p(size_t(size) * size);
    for (uint32_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | ((i * 2654435761u + seed) & 0xFFFFFFu);
    return p;
}
