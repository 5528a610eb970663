#pragma once
// The runner's built-in images: one block in the program's read-only data,
// generated at build time by tools/builtin_images. The block is int32 count,
// count pairs of int32 (byte size, offset from the block's start), then the
// images, each an encoded image the renderer accepts:
//
//   0       raw 64 x 64 (not used by the runner)
//   1..14   raw 64 x 64, the particle shapes in the particle system's order
//   15      raw 256 x 128, the default font's glyph sheet
//   16      PNG 64 x 64, a further particle texture
//
// Textures made from these images keep pointing into the block; the renderer
// never frees it (BuiltinImages_Contains).
#include <cstdint>

struct GPUTexture;

constexpr int32_t kBuiltinImageCount = 17;
constexpr int32_t kBuiltinGlyphSheet = 15;

// One glyph of the default font's sheet: its rectangle on the sheet, its
// advance (shift) and the distance from the pen to the image's left edge.
// Every image starts at the line's top; the tallest is 21 pixels.
struct BuiltinGlyph {
    uint16_t character;
    int16_t x, y, w, h, shift, offset;
};
constexpr int32_t kDefaultFontFirst = 32;
constexpr int32_t kDefaultFontGlyphCount = 96;  // characters 32..127
// The generated rectangles, in character order.
extern const BuiltinGlyph kDefaultFontGlyphs[kDefaultFontGlyphCount];

// The generated block and its size.
const uint8_t* BuiltinImages_Block();
uint32_t BuiltinImages_BlockSize();

// Remembers a table (the generated block at start-up) and the sum of its image sizes.
void BuiltinImages_Init(const uint8_t* table);
// The bytes of image index of the remembered table; null (size 0) past the end.
const uint8_t* BuiltinImages_Image(int32_t index, uint32_t* size);
// Whether an address lies inside the remembered table's images.
bool BuiltinImages_Contains(const void* address);
// The renderer's texture of image index (scaling allowed); an empty texture
// for an index past the end.
GPUTexture* CreateBuiltinImageTexture(int32_t index);
