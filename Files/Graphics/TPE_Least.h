#pragma once
// Least form of the texture-page quad draw until the texture-page area's own
// TPE_DrawGeneral exists (it replaces this file): one textured quad, two
// triangles of the 24-byte vertex format, through the vertex batch.
//
// corners: x, y of top-left, top-right, bottom-right, bottom-left;
// uvs: u, v of the same corners; colours: the same corners' colour words.
#include <cstdint>
#include <cstring>

#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

inline void TPE_DrawGeneral(GPUTexture* texture, const float corners[8], const float uvs[8], const uint32_t colours[4],
                            float depth)
{
    struct Vertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    static_assert(sizeof(Vertex) == 24);
    auto* out = static_cast<Vertex*>(Graphics::AllocVerts(4, texture, 24, 6));
    if (!out) return;
    static const int32_t kCorner[6] = {0, 1, 3, 1, 2, 3};
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t c = kCorner[i];
        out[i] = Vertex{uvs[c * 2], uvs[c * 2 + 1], colours[c], corners[c * 2], corners[c * 2 + 1], depth};
    }
}
