#include "tools/datafile/FontChunkWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

void FontChunk::AddTo(DataFileWriter& writer) const
{
    DataFileWriter::Chunk c;
    c.U32(uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i]) c.OffsetOf("f" + std::to_string(i));
        else c.U32(0);
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!fonts[i]) continue;
        const FontDescription& f = *fonts[i];
        const std::string label = "f" + std::to_string(i);
        c.Label(label).Text(f.name).Text(f.face);
        if (versioned) c.F32(f.size);
        else c.I32(int32_t(f.size));
        c.U32(f.bold).U32(f.italic).U32(f.firstWord).U32(f.last);
        if (f.page >= 0) c.OffsetOf("TPAG:e" + std::to_string(f.page));
        else c.U32(0);
        c.F32(f.scaleX).F32(f.scaleY);
        if (versioned) c.I32(f.ascenderOffset).I32(f.ascender).I32(f.spread).I32(f.lineHeight);
        c.U32(uint32_t(f.glyphs.size()));
        for (size_t g = 0; g < f.glyphs.size(); ++g) c.OffsetOf(label + "g" + std::to_string(g));
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphDescription& d = f.glyphs[g];
            c.Label(label + "g" + std::to_string(g));
            c.U16(d.ch).U16(uint16_t(d.x)).U16(uint16_t(d.y)).U16(uint16_t(d.w)).U16(uint16_t(d.h));
            c.U16(uint16_t(d.shift)).U16(uint16_t(d.offset)).U16(uint16_t(d.yoffset));
            c.U16(uint16_t(d.kerning.size()));
            for (const auto& [other, amount] : d.kerning) c.U16(uint16_t(other)).U16(uint16_t(amount));
        }
        while (c.Position() % 4 != 0) c.U8(0);
    }
    writer.AddChunk("FONT", c);
}

bool RenderFontPage(const std::string& fontFile, int32_t pixelSize, uint32_t first, uint32_t last, int32_t width,
                    int32_t height, RenderedFontPage& out)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    bool ok = FT_New_Face(library, fontFile.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0;
    out = RenderedFontPage{};
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height), 0x00FFFFFFu);
    if (ok) {
        const int32_t ascender = int32_t((face->size->metrics.ascender + 63) >> 6);
        out.lineHeight = int32_t((face->size->metrics.height + 63) >> 6);
        int32_t x = 2, y = 2, rowHeight = 0;
        for (uint32_t ch = first; ch <= last && ok; ++ch) {
            if (FT_Get_Char_Index(face, ch) == 0 || FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const int32_t top = std::max(0, ascender - g->bitmap_top);
            const int32_t w = int32_t(g->bitmap.width), h = top + int32_t(g->bitmap.rows);
            if (x + w + 2 > width) {
                x = 2;
                y += rowHeight + 2;
                rowHeight = 0;
            }
            if (y + h + 2 > height) {
                ok = false;
                break;
            }
            for (int32_t r = 0; r < int32_t(g->bitmap.rows); ++r)
                for (int32_t col = 0; col < w; ++col)
                    out.pixels[size_t(y + top + r) * size_t(width) + size_t(x + col)] =
                        (uint32_t(g->bitmap.buffer[r * g->bitmap.pitch + col]) << 24) | 0x00FFFFFFu;
            FontGlyphDescription d;
            d.ch = uint16_t(ch);
            d.x = int16_t(x);
            d.y = int16_t(y);
            d.w = int16_t(w);
            d.h = int16_t(h);
            d.shift = int16_t((g->advance.x + 63) >> 6);
            d.offset = int16_t(g->bitmap_left);
            out.glyphs.push_back(d);
            x += w + 2;
            rowHeight = std::max(rowHeight, h);
        }
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
