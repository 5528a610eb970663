#pragma once
// Drawing a surface's colour texture through the texture quad primitives,
// and reading a rectangle of a surface back for sprites made from surfaces.
// Each draw looks the record up and does nothing when there is none (the
// part form reports "Trying to use non-existing surface." and answers false).
// Angles are in degrees.
#include <cstdint>

bool Surface_Draw(int32_t id, float x, float y);
bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha);
bool Surface_DrawPartExt(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, uint32_t colour, float alpha);
bool Surface_DrawStretchedExt(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool Surface_DrawTiledExt(int32_t id, float x, float y, float xScale, float yScale, bool tileAcross, bool tileDown,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                          float alpha);

// The rectangle of an rgba8unorm surface as width x height RGBA pixels, rows
// top first, in a memory-manager block the caller frees; the parts outside
// the surface are transparent black. Null without a device, surface or
// texture, for another format, or for a width or height of 0 or less.
uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
