#pragma once
// The renderer as start-up, the frame and the rest of the runner use it (the
// device, batching, matrices, states, textures and presentation live in
// DirectX11/Graphics_DX11.h), and the few drawing-side calls the frame makes.
#include <cstdint>

#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace Graphics {
// The display reset once a window resize has settled: surfaces freed, the
// display mode applied again, a clear to black and every render state re-applied.
bool ResetAfterResize();
}  // namespace Graphics

// The current draw depth (kept by the room and depth code).
float GetDrawDepth();
// A layer's shader by shader index (made current at once), and its reset
// after the layer (ShaderM.cpp).
void Shader_SetLayer(int32_t shader);
void Shader_ResetLayer();

