// The built-in image table generated at build time (its layout, the default
// font's glyph sheet and rectangles, textures made from it) and textures made
// from alpha masks.
#include <cstring>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics_API/ImageDecode.h"

namespace {

using drawtest::DrawFixture;

int32_t I32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Width and height of a "RAW " image, or (-1, -1).
std::pair<int32_t, int32_t> RawSize(const uint8_t* image, uint32_t size)
{
    if (size < 16 || std::memcmp(image, "RAW ", 4) != 0 || I32(image + 12) != 0) return {-1, -1};
    const int32_t w = I32(image + 4), h = I32(image + 8);
    if (uint64_t(size) != 16 + uint64_t(w) * uint64_t(h) * 4) return {-1, -1};
    return {w, h};
}

class BuiltinImagesTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        BuiltinImages_Init(BuiltinImages_Block());
    }
};

TEST_F(BuiltinImagesTest, TheTableHoldsSeventeenImagesOfTheirKinds)
{
    const uint8_t* block = BuiltinImages_Block();
    ASSERT_EQ(I32(block), kBuiltinImageCount);
    for (int32_t i = 0; i < kBuiltinImageCount; ++i) {
        uint32_t size = 0;
        const uint8_t* image = BuiltinImages_Image(i, &size);
        ASSERT_NE(image, nullptr) << i;
        EXPECT_EQ(image, block + I32(block + 8 + i * 8)) << i;
        EXPECT_LE(uint64_t(image - block) + size, BuiltinImages_BlockSize()) << i;
        if (i < kBuiltinGlyphSheet) {
            EXPECT_EQ(RawSize(image, size), std::make_pair(64, 64)) << i;
        } else if (i == kBuiltinGlyphSheet) {
            EXPECT_EQ(RawSize(image, size), std::make_pair(256, 128));
        } else {
            int32_t w = 0, h = 0;
            ASSERT_TRUE(GetPNGSize(image, size, &w, &h));
            EXPECT_EQ(w, 64);
            EXPECT_EQ(h, 64);
        }
    }
    uint32_t size = 7;
    EXPECT_EQ(BuiltinImages_Image(kBuiltinImageCount, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(BuiltinImages_Image(-1, &size), nullptr);

    // Every image lies inside the table; addresses around it do not.
    const uint8_t* last = BuiltinImages_Image(kBuiltinImageCount - 1, &size);
    EXPECT_TRUE(BuiltinImages_Contains(block));
    EXPECT_TRUE(BuiltinImages_Contains(last + size - 1));
    EXPECT_FALSE(BuiltinImages_Contains(last + size));
    EXPECT_FALSE(BuiltinImages_Contains(block - 1));
    EXPECT_FALSE(BuiltinImages_Contains(&size));
}

TEST_F(BuiltinImagesTest, TheGlyphSheetHoldsTheDefaultFontsGlyphs)
{
    // The rows the default font's description fixes.
    const BuiltinGlyph fixed[] = {{32, 2, 2, 9, 20, 9, 0},
                                  {33, 117, 65, 3, 17, 9, 3},
                                  {34, 132, 65, 5, 10, 9, 2},
                                  {126, 152, 43, 9, 15, 9, 0},
                                  {127, 11, 65, 9, 13, 9, 0}};
    for (const BuiltinGlyph& f : fixed) {
        const BuiltinGlyph& g = kDefaultFontGlyphs[f.character - kDefaultFontFirst];
        EXPECT_EQ(std::memcmp(&g, &f, sizeof g), 0) << f.character;
    }
    uint32_t size = 0;
    const uint8_t* sheet = BuiltinImages_Image(kBuiltinGlyphSheet, &size) + 16;
    auto alpha = [sheet](int32_t x, int32_t y) { return sheet[(size_t(y) * 256 + size_t(x)) * 4 + 3]; };
    std::vector<uint8_t> owner(256 * 128, 0);
    int32_t tallest = 0;
    for (int32_t i = 0; i < kDefaultFontGlyphCount; ++i) {
        const BuiltinGlyph& g = kDefaultFontGlyphs[i];
        EXPECT_EQ(g.character, kDefaultFontFirst + i);
        EXPECT_EQ(g.shift, 9);
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        EXPECT_LE(g.x + g.w, 256) << i;
        EXPECT_LE(g.y + g.h, 128) << i;
        tallest = std::max<int32_t>(tallest, g.h);
        bool ink = false;
        for (int32_t y = g.y; y < g.y + g.h; ++y) {
            for (int32_t x = g.x; x < g.x + g.w; ++x) {
                EXPECT_EQ(owner[size_t(y) * 256 + size_t(x)], 0) << "glyphs " << i << " overlap at " << x << "," << y;
                owner[size_t(y) * 256 + size_t(x)] = 1;
                ink = ink || alpha(x, y) != 0;
            }
        }
        // Every printable character but the space leaves a mark.
        EXPECT_EQ(ink, g.character != 32) << g.character;
    }
    EXPECT_EQ(tallest, 21);
    // No ink lies outside the rectangles.
    for (int32_t y = 0; y < 128; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            if (owner[size_t(y) * 256 + size_t(x)] == 0) {
                ASSERT_EQ(alpha(x, y), 0) << x << "," << y;
            }
        }
    }
}

TEST_F(BuiltinImagesTest, TexturesOfTheTableKeepPointingIntoIt)
{
    GPUTexture* shape = CreateBuiltinImageTexture(3);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width, 64);
    EXPECT_TRUE(BuiltinImages_Contains(shape->sourceData));
    GPUTexture* glow = CreateBuiltinImageTexture(16);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->height, 64);
    // Past the end: an empty texture, not a failure.
    GPUTexture* empty = CreateBuiltinImageTexture(17);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->sourceData, nullptr);
    // Freeing them leaves the table's bytes alone (the sanitizer would see a bad free).
    for (GPUTexture* t : {shape, glow, empty}) Graphics::FreeTexture(t);
    // The glyph sheet makes a texture id like any encoded image, without a copy.
    uint32_t size = 0;
    const uint8_t* sheet = BuiltinImages_Image(kBuiltinGlyphSheet, &size);
    const int32_t id = Texture_CreateFromImage(sheet, size);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Texture_Get(id)->width, 256);
    EXPECT_EQ(Texture_Get(id)->texture->sourceData, sheet);
    Texture_Unload(id);
}

TEST_F(BuiltinImagesTest, EncodedImagesFromCallersAreCopied)
{
    std::vector<uint8_t> raw(16 + 2 * 2 * 4, 0xEE);
    std::memcpy(raw.data(), "RAW ", 4);
    const int32_t header[3] = {2, 2, 0};
    std::memcpy(raw.data() + 4, header, sizeof header);
    const int32_t id = Texture_CreateFromPixels(2, 2, raw.data(), uint32_t(raw.size()), 6);
    ASSERT_GE(id, 0);
    const GPUTexture* t = Texture_Get(id)->texture;
    EXPECT_NE(t->sourceData, raw.data());
    raw.assign(raw.size(), 0);  // the caller's block may go; the texture's copy stays
    EXPECT_EQ(std::memcmp(t->sourceData, "RAW ", 4), 0);
    Texture_Unload(id);
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Texture_CreateFromImage(junk, sizeof junk), -1);
}

TEST_F(BuiltinImagesTest, AlphaMasksBecomeWhitePixelsWithThatAlpha)
{
    const uint8_t mask[6] = {0, 64, 128, 192, 255, 7};
    const int32_t id = Texture_CreateFromAlpha8(3, 2, mask);
    ASSERT_GE(id, 0);
    const TexturePage* page = Texture_Get(id);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Ready());
    EXPECT_EQ(page->width, 3);
    EXPECT_EQ(page->height, 2);
    const GPUTexture* t = page->texture;
    ASSERT_NE(t->pixels, nullptr);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            uint32_t word;
            std::memcpy(&word, t->pixels + (size_t(y) * size_t(t->width) + size_t(x)) * 4, 4);
            EXPECT_EQ(word, (uint32_t(mask[y * 3 + x]) << 24) | 0xFFFFFFu) << x << "," << y;
        }
    }
    // Nothing to make: no id, no slot taken.
    const int32_t count = Texture_Count();
    EXPECT_EQ(Texture_CreateFromAlpha8(0, 2, mask), -1);
    EXPECT_EQ(Texture_CreateFromAlpha8(3, 2, nullptr), -1);
    EXPECT_EQ(Texture_Count(), count);
    Texture_Unload(id);
}

}  // namespace
