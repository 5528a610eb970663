#pragma once
// The game's sprite art, drawn with cairo from each sprite's style, colour
// and variant at exactly its size and frame count, packed into PNG texture
// pages per texture group, with the bounding boxes and masks the drawn
// pixels give. Everything is reproducible: the same description gives the
// same bytes.
#include <cstdint>
#include <vector>

#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"
#include "tools/gamedata/GameDescription.h"

namespace gamedata {

// The side of a texture page; a frame larger than that gets a page of its own.
constexpr int32_t kTexturePageSize = 2048;

// The colour a sprite is drawn in (0xRRGGBB): its own, else one derived from its index.
uint32_t SpriteColour(const SpriteDesc& sprite);

// Draws one frame into a premultiplied 32-bit ARGB buffer (native word
// order, cairo's image format) of the sprite's size; `stride` is in bytes.
// The buffer is cleared first.
void DrawSpriteFrame(const SpriteDesc& sprite, int32_t frame, uint8_t* pixels, int32_t stride);

// What the sprite chunk needs of one sprite's art.
struct SpriteArt {
    std::vector<int32_t> frames;  // a TPAG entry per frame
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool precise = false;
    std::vector<std::vector<uint8_t>> masks;  // precise: one per frame, over the box
};

struct GeneratedArt {
    // Page 0 and entry 0 are the 1x1 white "fallbacktexture"; the groups
    // follow the description's texture groups (none when it lists none).
    TextureChunks textures;
    std::vector<SpriteArt> sprites;  // in the order of the description's sprites
};

GeneratedArt GenerateArt(const Description& description);

// The contact sheet: a PNG with one cell per sprite slot (its first frame
// scaled to fit, its index under it), empty slots crossed out.
constexpr int32_t kContactColumns = 32;
constexpr int32_t kContactCellWidth = 72, kContactCellHeight = 84;
constexpr int32_t kContactImageSize = 64;  // the picture's square at (4, 4) of the cell
std::vector<uint8_t> MakeContactSheet(const Description& description);

}  // namespace gamedata
