// CBitmap32: construction, the background pass, bounds, alpha and resizing.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"

namespace {

uint32_t At(const CBitmap32& b, int32_t x, int32_t y) { return b.Pixels()[y * b.GetWidth() + x]; }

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

}  // namespace
