// CBitmap32: construction, the background pass, bounds, alpha and resizing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Platform/MemoryManager.h"

namespace {

uint32_t At(const CBitmap32& b, int32_t x, int32_t y) { return b.Pixels()[y * b.GetWidth() + x]; }

// A w x h TBitmap of the format whose rows hold `bytes` (stride bytes each).
std::unique_ptr<TBitmap> MadeBitmap(int32_t format, int32_t w, int32_t h, const std::vector<uint8_t>& bytes)
{
    auto b = std::make_unique<TBitmap>();
    b->SetFormat(format);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* pixels = b->Lock(0, nullptr, nullptr);
    std::memcpy(pixels, bytes.data(), bytes.size());
    return b;
}

TEST(Bitmap32Test, ConstructorsCopyAndRefuseRectanglesOutsideTheSource)
{
    const CBitmap32 filled(0, -5, 0x0000FF);  // red as a runner colour
    EXPECT_EQ(filled.GetWidth(), 1);
    EXPECT_EQ(At(filled, 0, 0), 0xFFFF0000u);  // red in bits 16-23
    std::vector<uint32_t> pixels(16);
    for (uint32_t i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | i;
    const CBitmap32 source(pixels.data(), 4, 4, false, false);
    const CBitmap32 copy(source);
    EXPECT_NE(copy.Pixels(), source.Pixels());
    EXPECT_EQ(At(copy, 3, 3), 0xFF00000Fu);
    const CBitmap32 part(source, 1, 2, 3, 2);
    ASSERT_TRUE(part.IsValid());
    EXPECT_EQ(At(part, 0, 0), 0xFF000009u);
    struct Bad {
        int32_t x, y, w, h;
    };
    for (const Bad& b : {Bad{-1, 0, 2, 2}, Bad{0, -1, 2, 2}, Bad{0, 0, 0, 2}, Bad{3, 0, 2, 1}, Bad{0, 0, 2, -3}}) {
        const CBitmap32 none(source, b.x, b.y, b.w, b.h);
        EXPECT_FALSE(none.IsValid());
        EXPECT_EQ(none.Pixels(), nullptr);
    }
    const CBitmap32 empty(source, -1, 0, 1, 1);
    const CBitmap32 emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.IsValid());
    EXPECT_EQ(emptyCopy.GetByteSize(), 0);
}

TEST(Bitmap32Test, BackgroundPassKeysOnTheBottomLeftPixelAndBleedsColour)
{
    const uint32_t one = 0xFF123456u;
    const CBitmap32 single(&one, 1, 1, true, false);
    EXPECT_EQ(At(single, 0, 0) >> 24, 0u);

    // White background with a red pixel in the middle.
    std::vector<uint32_t> pixels(9, 0xFFFFFFFFu);
    pixels[4] = 0xFFFF0000u;
    const CBitmap32 b(pixels.data(), 3, 3, true, false);
    EXPECT_EQ(At(b, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(At(b, 0, 1), 0x00FF0000u);  // took its right neighbour's colour
    EXPECT_EQ(At(b, 1, 0), 0x00FF0000u);  // below
    EXPECT_EQ(At(b, 0, 0), 0x00FFFFFFu);  // no opaque neighbour when its turn came
    const CBitmap32 smooth(pixels.data(), 3, 3, true, true);
    EXPECT_EQ(At(smooth, 1, 1) >> 24, 31u);  // 32 less per transparent neighbour while 32 remain
}

TEST(Bitmap32Test, OpaqueBoundsAlphaAndResize)
{
    std::vector<uint32_t> pixels(100, 0);
    CBitmap32 clear(pixels.data(), 10, 10, false, false);
    float l = 1, t = 1, r = 1, b = 1;
    clear.GetOpaqueBounds(&l, &t, &r, &b);
    EXPECT_EQ(l + t + r + b, 0.0f);
    pixels[7 * 10 + 5] = 0x01000000u;
    const CBitmap32 one(pixels.data(), 10, 10, false, false);
    one.GetOpaqueBounds(&l, &t, &r, &b);
    EXPECT_EQ(l, 5.0f);
    EXPECT_EQ(t, 7.0f);
    EXPECT_EQ(r, 5.0f);
    EXPECT_EQ(b, 7.0f);

    CBitmap32 opaque(4, 4, 0xFFFFFF);
    const CBitmap32 black(2, 2, 0);
    opaque.TakeAlphaFrom(&black);
    EXPECT_EQ(At(opaque, 1, 1) >> 24, 0u);
    EXPECT_EQ(At(opaque, 2, 2) >> 24, 255u);

    std::vector<uint32_t> grid(16);
    for (uint32_t i = 0; i < 16; ++i) grid[i] = i;
    CBitmap32 big(grid.data(), 4, 4, false, false);
    big.Resize(2, 2);
    ASSERT_EQ(big.GetWidth(), 2);
    EXPECT_EQ(At(big, 0, 0), 0u);
    EXPECT_EQ(At(big, 1, 0), 2u);
    EXPECT_EQ(At(big, 0, 1), 8u);
    EXPECT_EQ(At(big, 1, 1), 10u);
    big.Resize(0, 3);  // no size: unchanged
    EXPECT_EQ(big.GetWidth(), 2);
    EXPECT_EQ(big.GetByteSize(), 16);
}

TEST(Bitmap32Test, PlatformBitmapsAreReadByFormat)
{
    // Two pixels per row, two rows: blue, green, red (and alpha in format 7).
    const auto rgb = MadeBitmap(6, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const auto rgba = MadeBitmap(7, 2, 2, {1, 2, 3, 0x40, 4, 5, 6, 0x80, 7, 8, 9, 0, 10, 11, 12, 0xC0});
    const auto grey = MadeBitmap(3, 2, 2, {1, 2, 3, 4});
    struct Case {
        const char* what;
        TBitmap* source;
        bool keepAlpha;
        uint32_t first, last;  // 0 for an invalid result
    };
    for (const Case& c : {Case{"24-bit", rgb.get(), false, 0xFF030201u, 0xFF0C0B0Au},
                          Case{"32-bit, alpha dropped", rgba.get(), false, 0xFF030201u, 0xFF0C0B0Au},
                          Case{"32-bit rows kept", rgba.get(), true, 0x40030201u, 0xC00C0B0Au},
                          Case{"24-bit refused when rows are kept", rgb.get(), true, 0, 0},
                          Case{"8-bit refused", grey.get(), false, 0, 0}, Case{"no bitmap", nullptr, false, 0, 0}}) {
        const CBitmap32 b(c.source, false, false, c.keepAlpha);
        if (c.first == 0) {
            EXPECT_FALSE(b.IsValid()) << c.what;
            EXPECT_EQ(b.Pixels(), nullptr) << c.what;
            continue;
        }
        ASSERT_TRUE(b.IsValid()) << c.what;
        EXPECT_EQ(b.GetWidth(), 2);
        EXPECT_EQ(At(b, 0, 0), c.first) << c.what;
        EXPECT_EQ(At(b, 1, 1), c.last) << c.what;
    }

    // A BMP file's block tagged with another format is converted through a copy
    // that reads its header (24 bits, pixels two bytes before the offset).
    TBitmap file;
    const int32_t size = 52 + 2 * 2 * 4 + 2;
    auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(size, __FILE__, __LINE__, true));
    const uint32_t offset = 54;
    const int32_t two = 2;
    const uint16_t bits = 24;
    std::memcpy(block + 8, &offset, 4);
    std::memcpy(block + 16, &two, 4);
    std::memcpy(block + 20, &two, 4);
    for (int32_t i = 52; i < size; ++i) block[i] = uint8_t(i - 51);
    ASSERT_GT(file.SetData(block, size), 0);
    file.SetFormat(5);
    std::memcpy(const_cast<uint8_t*>(file.GetBlock()) + 26, &bits, 2);
    const CBitmap32 converted(&file, false, false);
    ASSERT_TRUE(converted.IsValid());
    EXPECT_EQ(At(converted, 0, 0), 0xFF030201u);
    EXPECT_EQ(At(converted, 1, 1), 0xFF0C0B0Au);
}

TEST(Bitmap32Test, PlatformBitmapsRunTheBackgroundPassWhenAsked)
{
    // White everywhere but one red pixel; the bottom-left white is the key.
    std::vector<uint8_t> bytes(3 * 3 * 4, 0xFF);
    bytes[4 * 4 + 0] = 0, bytes[4 * 4 + 1] = 0;  // centre: blue 0, green 0, red 255
    const auto source = MadeBitmap(7, 3, 3, bytes);
    for (const bool keepAlpha : {false, true}) {
        const CBitmap32 b(source.get(), true, false, keepAlpha);
        EXPECT_EQ(At(b, 1, 1), 0xFFFF0000u);
        EXPECT_EQ(At(b, 0, 1), 0x00FF0000u);
        const CBitmap32 kept(source.get(), false, false, keepAlpha);
        EXPECT_EQ(At(kept, 0, 1), 0xFFFFFFFFu);
        const CBitmap32 smooth(source.get(), true, true, keepAlpha);
        EXPECT_EQ(At(smooth, 1, 1) >> 24, 31u);
    }
}

TEST(Bitmap32Test, ToTBitmapRoundTrips)
{
    const std::vector<uint32_t> pixels = {0x00112233u, 0x80445566u, 0xFF778899u, 0x01AABBCCu, 0x7FDDEEFFu, 0xFF000000u};
    const CBitmap32 source(pixels.data(), 3, 2, false, false);
    const std::unique_ptr<TBitmap> t(source.ToTBitmap());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), 7);
    EXPECT_EQ(t->GetWidth(), 3);
    EXPECT_EQ(t->GetHeight(), 2);
    uint8_t* row = nullptr;
    t->Lock(1, &row, nullptr);
    const uint8_t expected[4] = {0xCC, 0xBB, 0xAA, 0x01};  // blue, green, red, alpha
    EXPECT_EQ(std::memcmp(row, expected, 4), 0);
    const CBitmap32 back(t.get(), false, false, true);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(std::memcmp(back.Pixels(), pixels.data(), pixels.size() * 4), 0);

    const CBitmap32 invalid(source, 5, 5, 1, 1);
    EXPECT_EQ(invalid.ToTBitmap(), nullptr);
}

}  // namespace
