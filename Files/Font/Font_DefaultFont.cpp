// The built-in default font and its glyph page.
#include "Files/Font/Font_DefaultFont.h"

#include <algorithm>
#include <memory>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/TexturePage.h"

namespace {

// The glyph sheet of the built-in images, remembering the generated table
// first when nothing has (tests that start no runner).
const uint8_t* GlyphSheet(uint32_t* size)
{
    const uint8_t* sheet = BuiltinImages_Image(kBuiltinGlyphSheet, size);
    if (sheet != nullptr) return sheet;
    BuiltinImages_Init(BuiltinImages_Block());
    return BuiltinImages_Image(kBuiltinGlyphSheet, size);
}

}  // namespace

CFontBX* DefaultFont_Create()
{
    auto* font = new CFontBX();
    uint32_t size = 0;
    const uint8_t* sheet = GlyphSheet(&size);
    const int32_t id = sheet != nullptr ? Texture_CreateFromImage(sheet, size) : -1;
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
    font->size = 11.0f;
    font->bold = 1;
    font->italic = 0;
    font->SetFirstWord(uint32_t(kDefaultFontFirst) | (3u << 24));
    font->last = kDefaultFontFirst + kDefaultFontGlyphCount - 1;
    Font_AllocGlyphBlock(font, kDefaultFontGlyphCount);
    for (int32_t i = 0; i < kDefaultFontGlyphCount; ++i) {
        const BuiltinGlyph& r = kDefaultFontGlyphs[i];
        Glyph* g = font->glyphs[size_t(i)];
        *g = Glyph{r.character, r.x, r.y, r.w, r.h, r.shift, r.offset, 0, 0};
        font->lineHeight = std::max<int32_t>(font->lineHeight, r.h);
    }
    font->faceName = "Roboto Mono";
    return font;
}
