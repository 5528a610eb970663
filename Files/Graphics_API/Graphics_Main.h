#pragma once
// The renderer as start-up and the frame use it.
//
// Least form until the renderer is built: it starts with nothing to do, every
// frame call succeeds and draws nothing. The renderer's area replaces these
// bodies, keeping the names.
#include <cstdint>

// Starts the device for the window at that size; false stops start-up.
inline bool GR_D3D_Init(void* /*window*/, int32_t /*width*/, int32_t /*height*/, uint32_t /*flags*/) { return true; }
inline void GR_D3D_Finish() {}
inline bool GR_D3D_StartFrame() { return true; }
inline void GR_D3D_EndFrame(bool /*present*/) {}
inline void GR_D3D_Clear(uint32_t /*colour*/) {}
inline void GR_D3D_FlushBatch() {}
// Whether textures can be made (the splash needs one).
inline bool GR_D3D_CanMakeTextures() { return false; }
inline bool GR_D3D_GetTextureFiltering() { return false; }
inline void GR_D3D_SetTextureFiltering(bool /*on*/) {}
// Pushes every render state once (the end of the game's preparation).
inline void RenderStateManager_SaveStates() {}
inline void RenderStateManager_Free() {}
// Puts every render state back to its default (the end of a game).
inline void RenderStateManager_Init() {}
// Text drawing (font, alignment) back to its defaults.
inline void Draw_ResetTextDefaults() {}
// The depth of drawing done outside an instance's own depth; 16000 until
// drawing is built.
inline float GetDrawDepth() { return 16000.0f; }

struct Matrix44;
namespace Graphics {
// Sets the world, view and projection matrices at once (null keeps that one)
// and uploads the combined matrices to the current shader.
inline void SetMatrices(const Matrix44* /*world*/, const Matrix44* /*view*/, const Matrix44* /*projection*/) {}
}  // namespace Graphics
// Recomputes the frame draw's cull rectangle from a camera's matrices.
inline void Camera_UpdateCullRect(const Matrix44& /*view*/, const Matrix44& /*projection*/,
                                  const Matrix44& /*inverseView*/, const Matrix44& /*inverseViewProjection*/) {}
// The frame's calls: the swap interval of the next present, the wait for a
// vertical blank when a frame is not presented, the dirty render states, the
// playing video and the effects manager (start and per-step layer effects).
inline void GR_D3D_SetSwapInterval(int32_t /*interval*/) {}
// Whether a present with a swap interval waits for the vertical blanks, so
// that it can pace frames; this least form presents without waiting.
inline bool GR_D3D_CountsVerticalBlanks() { return false; }
inline void GR_D3D_WaitForVerticalBlank() {}
inline void RenderStateManager_ApplyDirty() {}
inline void Video_Draw() {}
inline void EffectsManager_Init() {}
inline void EffectsManager_Step() {}
// Drops every effect the manager holds (the end of a game).
inline void EffectsManager_Reset() {}
// The current draw colour, which each preparation of the game sets.
inline void Draw_SetColour(int32_t /*colour*/) {}
// The display reset once a window resize has settled.
inline void GR_D3D_ResetAfterResize() {}

// Vertex buffers: the used slots, *highest the highest used index (-1 when
// none), *allocated the table's size. None exist in the least form.
inline int32_t VertexBuffer_CountLive(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return 0;
}
