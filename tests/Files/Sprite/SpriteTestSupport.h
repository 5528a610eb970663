#pragma once
// Sprites for the sprite tests: "SPRT" chunks written with the data-file
// writer and read straight into the sprite table, and bitmap sprites made in
// memory with their masks built from their pixels.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace spritetest {

// Enabled nine-slice settings with the same border on every side.
inline CNineSliceData* EnabledNineSlice(int32_t border)
{
    auto* data = new CNineSliceData();
    data->left = data->top = data->right = data->bottom = border;
    data->enabled = true;
    return data;
}

// A data file of a TPAG chunk with `entries` 16 x 16 entries and the sprites.
inline std::vector<uint8_t> BuildFile(DataFileWriter& writer, const SpriteChunk& sprites, int32_t entries = 4)
{
    TextureChunks textures;
    for (int32_t i = 0; i < entries; ++i) {
        TextureEntryDescription e;
        e.width = e.height = e.croppedWidth = e.croppedHeight = e.frameWidth = e.frameHeight = 16;
        textures.entries.push_back(e);
    }
    textures.AddTo(writer);
    sprites.AddTo(writer);
    return writer.Build();
}

// Reads the file's SPRT chunk into the sprite table; the image must outlive
// the sprites.
inline bool LoadSprites(std::vector<uint8_t>& image)
{
    GameData_ClearLoadError();
    // Find the chunk by walking the container.
    uint32_t at = 8;
    while (at + 8 <= image.size()) {
        const uint32_t tag = ReadLE32(image.data() + at), length = ReadLE32(image.data() + at + 4);
        if (tag == ChunkTag("SPRT")) {
            ChunkReader reader(tag, image.data(), uint32_t(image.size()), at + 8, length);
            return Sprite_LoadChunk(reader);
        }
        at += 8 + length;
    }
    return false;
}

// A bitmap sprite made in memory from a pixel predicate (opaque where it
// holds), its box computed automatically and its precise masks built.
inline int32_t MakeBitmapSprite(int32_t w, int32_t h, int32_t xorigin, int32_t yorigin,
                                const std::vector<std::function<bool(int32_t, int32_t)>>& frames)
{
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->width = w;
    s->height = h;
    s->xorigin = xorigin;
    s->yorigin = yorigin;
    for (const auto& opaque : frames) {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0u);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (opaque(x, y)) pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF808080u;
        s->bitmaps.push_back(new CBitmap32(pixels.data(), w, h, false, false));
    }
    s->frameCount = int32_t(frames.size());
    s->ComputeBoundingBox();
    s->BuildPreciseMasks();
    return index;
}

}  // namespace spritetest
