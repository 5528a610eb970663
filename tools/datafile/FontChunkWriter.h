#pragma once
// The font chunk ("FONT") of a data file: one entry per slot (an empty slot
// has offset 0) in the layout of format 17 on or the older one, each with its
// glyph records and kerning pairs. Entry i is labelled "FONT:f<i>". A font's
// page is an entry of the TPAG chunk by index ("TPAG:e<k>").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct FontGlyphDescription {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0, yoffset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning;  // {other character, amount}, sorted
};

struct FontDescription {
    std::string name = "font";
    std::string face = "Face";
    float size = 12.0f;
    bool bold = false, italic = false;
    uint32_t firstWord = 32;  // first character, charset, antialias + 1 in the top byte
    uint32_t last = 127;
    int32_t page = -1;  // TPAG entry index; -1: none
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t ascenderOffset = 0, ascender = 0, spread = 0, lineHeight = 0;
    std::vector<FontGlyphDescription> glyphs;
};

struct FontChunk {
    // Format 17 on (the header's version) writes the longer entry.
    bool versioned = true;
    std::vector<std::optional<FontDescription>> fonts;
    void AddTo(DataFileWriter& writer) const;
};

// A glyph page rendered with FreeType: the characters of [first, last] of the
// font file at a pixel size, packed in rows on a width x height page (white,
// coverage in alpha), and their glyph records (rows as a font entry holds
// them: images relative to the page, yoffset 0, heights from the line top).
struct RenderedFontPage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<FontGlyphDescription> glyphs;
    int32_t lineHeight = 0;
};
bool RenderFontPage(const std::string& fontFile, int32_t pixelSize, uint32_t first, uint32_t last, int32_t width,
                    int32_t height, RenderedFontPage& out);
