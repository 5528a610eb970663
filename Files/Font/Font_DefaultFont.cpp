// The built-in default font and its glyph page.
#include "Files/Font/Font_DefaultFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_DefaultGlyphs.h"
#include "Files/Graphics/TexturePage.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr int32_t kPageWidth = 256, kPageHeight = 128;
}

std::vector<uint32_t> DefaultFont_RenderPage()
{
    int32_t bytes = 0;
    uint8_t* file = SystemFont_Load("DejaVuSansMono.ttf", &bytes);
    if (file == nullptr) return {};
    std::vector<uint32_t> pixels(size_t(kPageWidth) * kPageHeight, 0x00FFFFFFu);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Memory_Face(library, file, bytes, 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, 15) == 0) {
        const int32_t ascender = int32_t((face->size->metrics.ascender + 63) >> 6);
        auto put = [&pixels](int32_t x, int32_t y, uint32_t coverage) {
            if (x >= 0 && y >= 0 && x < kPageWidth && y < kPageHeight)
                pixels[size_t(y) * kPageWidth + size_t(x)] = (coverage << 24) | 0x00FFFFFFu;
        };
        for (const DefaultGlyphRecord& r : kDefaultFontGlyphRecords) {
            if (r.ch == 127) {
                // No glyph in the face: an outlined box.
                for (int32_t i = 0; i < r.w; ++i) put(r.x + i, r.y + 2, 255), put(r.x + i, r.y + r.h - 1, 255);
                for (int32_t j = 2; j < r.h; ++j) put(r.x, r.y + j, 255), put(r.x + r.w - 1, r.y + j, 255);
                continue;
            }
            if (r.ch == 32 || FT_Load_Char(face, r.ch, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const int32_t top = std::max(0, ascender - g->bitmap_top);
            const int32_t left = g->bitmap_left - r.offset;
            for (int32_t row = 0; row < int32_t(g->bitmap.rows); ++row)
                for (int32_t col = 0; col < int32_t(g->bitmap.width); ++col) {
                    const int32_t px = left + col, py = top + row;
                    if (px < 0 || py < 0 || px >= r.w || py >= r.h) continue;
                    put(r.x + px, r.y + py, g->bitmap.buffer[row * g->bitmap.pitch + col]);
                }
        }
    }
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
    MemoryManager_Free(file);
    return pixels;
}

CFontBX* DefaultFont_Create()
{
    auto* font = new CFontBX();
    const std::vector<uint32_t> page = DefaultFont_RenderPage();
    if (!page.empty()) {
        const int32_t id = Texture_CreateFromPixels(kPageWidth, kPageHeight, page.data(),
                                                    uint32_t(page.size() * 4), 6);
        const TexturePage* record = Texture_Get(id);
        if (record != nullptr) {
            font->ownedEntry = std::make_unique<TPE>();
            TPE& e = *font->ownedEntry;
            e.x = e.y = e.xOffset = e.yOffset = 0;
            e.width = e.croppedWidth = e.frameWidth = record->width;
            e.height = e.croppedHeight = e.frameHeight = record->height;
            e.texturePage = int16_t(id);
            font->pageEntry = &e;
            TPE_AddLive(&e);
        }
    }
    font->size = 11.0f;
    font->bold = 1;
    font->italic = 0;
    font->SetFirstWord(32u | (3u << 24));
    font->last = 127;
    Font_AllocGlyphBlock(font, 96);
    for (int32_t i = 0; i < 96; ++i) {
        const DefaultGlyphRecord& r = kDefaultFontGlyphRecords[i];
        Glyph* g = font->glyphs[size_t(i)];
        *g = Glyph{r.ch, r.x, r.y, r.w, r.h, r.shift, r.offset, 0, 0};
        font->lineHeight = std::max<int32_t>(font->lineHeight, r.h);
    }
    font->faceName = "Roboto Mono";
    return font;
}
