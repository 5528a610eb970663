#pragma once
// Clearing the current render target, reading one pixel back into a script
// value, and saving the screen or part of it as a PNG file. Every operation
// flushes the batch first, so it sees everything drawn before it.
#include <cstdint>

struct RValue;
struct GPUTexture;

// Clear flags: 1 colour, 2 depth, 4 stencil.
void DrawClear(uint32_t colour);
void DrawClearAlpha(uint32_t colour, float alpha);
void DrawClearDepth(float depth);
void DrawClearStencil(int32_t stencil);
void DrawClearExt(bool hasColour, uint32_t colour, bool hasDepth, float depth, bool hasStencil, int32_t stencil);

// One pixel of a surface format as a script value: a number for formats 6,
// 11, 12 and 13, an array of four numbers for 9, 10, 14 and 15. Returns 1
// when converted, -1 for an unsupported format (the value is then the number
// 0) and 0 for no data.
int32_t Graphics_PixelToValue(RValue* out, const void* pixel, uint32_t format);
// The pixel (x, y) of the current render target; false and the number 0 when
// nothing could be read.
bool Graphics_ReadPixel(int32_t x, int32_t y, RValue* out);
// The texture drawing goes to now: stage 0 of the renderer's top target
// entry, else the frame target.
GPUTexture* Graphics_CurrentTarget();

// screen_save and screen_save_part: false when nothing was written.
bool Screen_Save(const char* fileName);
bool Screen_SavePart(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height);
