#pragma once
// Textured quads into the renderer's vertex batch: whole textures (by id) and
// texture page entries (with their trimming). Angles are in radians; a
// positive angle turns the quad counter-clockwise on screen. Every primitive
// answers false when there is nothing to draw with.
#include <cstdint>

#include "Files/Graphics/TexturePage.h"

// The 24-byte textured vertex of the renderer's built-in format.
struct TexturedVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(TexturedVertex) == 24);

bool Texture_Draw(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                  uint32_t colour, float alpha);
bool TPE_Draw(TPE* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
              uint32_t colour, float alpha);
bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha);
bool TPE_DrawPart(TPE* entry, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, float angle, uint32_t colour, float alpha);
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool TPE_DrawGeneral(TPE* entry, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool TPE_DrawPos(TPE* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
bool Texture_DrawSimple(int32_t id, float x, float y);
bool TPE_DrawSimple(TPE* entry, float x, float y);

// A page entry read once for many unscaled, unrotated quads: its texture,
// its texture rectangle and its trimmed offset and size.
struct PlainEntry {
    const TPE* entry = nullptr;
    GPUTexture* texture = nullptr;
    // The texture stays the entry's own while nothing else draws: false for
    // a stand-in borrowed while the page loads, which is looked up each time.
    bool reusable = false;
    float uL = 0.0f, vT = 0.0f, uR = 0.0f, vB = 0.0f;
    float xOffset = 0.0f, yOffset = 0.0f, width = 0.0f, height = 0.0f;
};
// Fills `out` for `entry`; false when there is nothing to draw with.
bool TPE_LoadPlain(TPE* entry, PlainEntry& out);
// The entry's quad with its untrimmed top left corner at (x, y).
void TPE_WritePlain(const PlainEntry& entry, float x, float y, const uint32_t colours[4], float depth);
bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool tileAcross, bool tileDown, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha);
bool TPE_DrawTiled(TPE* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                   bool tileAcross, bool tileDown, float regionLeft, float regionTop, float regionWidth,
                   float regionHeight, uint32_t colour, float alpha);
// One standard quad (drawn as TL, TR, BR, BR, BL, TL) at the current draw
// depth; corners are x, y pairs TL, TR, BR, BL, colours likewise.
void Texture_WriteQuad(GPUTexture* texture, const float corners[8], float uL, float vT, float uR, float vB,
                       const uint32_t colours[4]);
// The same at a given depth (the renderer's own full-target copies draw at 0).
void Texture_WriteQuadAt(GPUTexture* texture, const float corners[8], float uL, float vT, float uR, float vB,
                         const uint32_t colours[4], float depth);
