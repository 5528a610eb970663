// Collision masks and boxes: automatic, full and manual boxes, precise masks
// with a tolerance, ellipses and diamonds, run-length masks, mask selection by
// image index, scaled boxes, and boxes that reach past the frame.
#include <gtest/gtest.h>

#include "Files/Option/Options.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

using spritetest::MakeBitmapSprite;

class SpriteMaskTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Sprite_FreeAll();
        g_GameOptions.collisionRules = false;
    }

    // The mask's bits as rows of '#' and '.', over the sprite's whole frame.
    static std::vector<std::string> Rows(const CSprite* s, int32_t frame)
    {
        const SpriteMask m = s->GetMask(frame);
        std::vector<std::string> rows;
        for (int32_t y = 0; y < s->height; ++y) {
            std::string row;
            for (int32_t x = 0; x < s->width; ++x) row += m.Bit(x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(SpriteMaskTest, AutomaticBoxesAndPreciseMasksFollowTheOpaquePixels)
{
    // Frame 0: a 2 x 2 block at (1, 1); frame 1: fully transparent.
    const int32_t index = MakeBitmapSprite(5, 4, 0, 0,
                                           {[](int32_t x, int32_t y) { return x >= 1 && x <= 2 && y >= 1 && y <= 2; },
                                            [](int32_t, int32_t) { return false; }});
    CSprite* s = Sprite_Get(index);
    // The transparent frame pulls left and top to 0.
    EXPECT_EQ(s->bboxLeft, 0.0f);
    EXPECT_EQ(s->bboxTop, 0.0f);
    EXPECT_EQ(s->bboxRight, 2.0f);
    EXPECT_EQ(s->bboxBottom, 2.0f);
    EXPECT_EQ(Rows(s, 0), (std::vector<std::string>{".....", ".##..", ".##..", "....."}));
    EXPECT_EQ(Rows(s, 1)[1], ".....");
    // Four masks, index -1 selects the last; with masks per frame off every
    // index gives mask 0.
    s->masksPerFrame = 1;
    EXPECT_EQ(s->GetMask(-1).bytes, s->runtimeMasks[1].bytes.data());
    s->masksPerFrame = 0;
    EXPECT_EQ(s->GetMask(1).bytes, s->runtimeMasks[0].bytes.data());

    // Through SetCollisionMask, a fully transparent sprite gets the box
    // (0, 0, 0, 0) and masks of one byte.
    const int32_t empty = MakeBitmapSprite(4, 4, 0, 0, {[](int32_t, int32_t) { return false; }});
    CSprite* e = Sprite_Get(empty);
    const float unused[4] = {0, 0, 0, 0};
    e->SetCollisionMask(true, 0, unused, MASK_SHAPE_PRECISE, 0);
    EXPECT_EQ(e->bboxLeft + e->bboxTop + e->bboxRight + e->bboxBottom, 0.0f);
    ASSERT_EQ(e->runtimeMasks.size(), 1u);
    EXPECT_EQ(e->runtimeMasks[0].bytes.size(), 1u);
}

TEST_F(SpriteMaskTest, ShapedMasksToleranceAndAccumulation)
{
    // A 3 x 3 sprite: alpha 0x40 in the centre, 0xFF elsewhere in frame 0;
    // frame 1 only its top-left pixel.
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->width = s->height = 3;
    std::vector<uint32_t> p0(9, 0xFF000000u), p1(9, 0u);
    p0[4] = 0x40000000u;
    p1[0] = 0xFF000000u;
    s->bitmaps = {new CBitmap32(p0.data(), 3, 3, false, false), new CBitmap32(p1.data(), 3, 3, false, false)};
    s->frameCount = 2;
    const float none[4] = {0, 0, 0, 0};

    // Tolerance 0x40: the centre's alpha does not exceed it.
    s->SetCollisionMask(true, 0, none, MASK_SHAPE_PRECISE, 0x40u << 24);
    EXPECT_EQ(Rows(s, 0), (std::vector<std::string>{"###", "#.#", "###"}));
    // Without separate masks, mask 1 holds frame 1 and frame 0 together.
    s->SetCollisionMask(false, 0, none, MASK_SHAPE_PRECISE, 0);
    s->masksPerFrame = 1;
    EXPECT_EQ(Rows(s, 0), (std::vector<std::string>{"###", "###", "###"}));
    EXPECT_EQ(Rows(s, 1), Rows(s, 0));

    // A diamond on a 3 x 3 box is the plus; an ellipse on a 1 x 1 box its pixel.
    s->SetCollisionMask(true, 1, none, MASK_SHAPE_DIAMOND, 0);
    EXPECT_EQ(Rows(s, 0), (std::vector<std::string>{".#.", "###", ".#."}));
    const float dot[4] = {1, 1, 1, 1};
    s->SetCollisionMask(true, 2, dot, MASK_SHAPE_ELLIPSE, 0);
    EXPECT_EQ(Rows(s, 1), (std::vector<std::string>{"...", ".#.", "..."}));
    // A rectangle needs no mask.
    s->SetCollisionMask(true, 1, none, MASK_SHAPE_RECTANGLE, 0);
    EXPECT_FALSE(s->GetMask(0).present);
}

TEST_F(SpriteMaskTest, RunLengthsFillRowsAcrossTheirEnds)
{
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->bboxRight = 7;  // 8 x 1
    const uint8_t stream[] = {0x82, 0x04};
    const uint8_t* streams[] = {stream};
    const uint32_t sizes[] = {2};
    s->LoadRunLengthMasks(streams, sizes, 1);
    ASSERT_EQ(s->runtimeMasks.size(), 1u);
    EXPECT_EQ(s->runtimeMasks[0].bytes, (std::vector<uint8_t>{0xE0}));
    // A 3-wide box of 2 rows: a 16-bit run covers both rows, padding included;
    // a stream longer than the mask stops at its end.
    s->bboxRight = 2;
    s->bboxBottom = 1;
    const uint8_t both[] = {0x8F, 0xFF, 0xFF};
    const uint8_t* bothStreams[] = {both};
    const uint32_t bothSizes[] = {3};
    s->LoadRunLengthMasks(bothStreams, bothSizes, 1);
    EXPECT_EQ(s->runtimeMasks[0].bytes, (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST_F(SpriteMaskTest, ModesAndManualBoxes)
{
    const int32_t index = MakeBitmapSprite(8, 8, 0, 0, {[](int32_t x, int32_t y) { return x == 3 && y == 3; }});
    CSprite* s = Sprite_Get(index);
    s->SetBBoxMode(3);
    EXPECT_EQ(s->bboxMode, 0);
    const float manual[4] = {1, 1, 5, 5};
    s->SetManualBBox(manual);  // not in manual mode
    EXPECT_EQ(s->bboxLeft, 3.0f);
    s->SetBBoxMode(1);
    EXPECT_EQ(s->bboxRight, 7.0f);
    s->SetBBoxMode(2);
    // A manual box past the frame is kept as given; pixels beyond the frame
    // are transparent and no mask byte lies outside the frame.
    const float wide[4] = {-4, 2, 20, 1000};
    s->SetManualBBox(wide);
    EXPECT_EQ(s->bboxLeft, -4.0f);
    EXPECT_EQ(s->bboxBottom, 1000.0f);
    const SpriteMask m = s->GetMask(0);
    ASSERT_TRUE(m.present);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(m.height, 6);
    EXPECT_TRUE(CSprite::Sample(s, &m, 3, 3));
    EXPECT_FALSE(CSprite::Sample(s, &m, -3, 3));
    EXPECT_FALSE(CSprite::Sample(s, &m, 3, 999));
    // A box changed alone keeps the masks made for the old box, read with it.
    s->SetBBoxMode(0);
    EXPECT_TRUE(CSprite::Sample(s, &m, 3, 3));
}

TEST_F(SpriteMaskTest, ScaledBoxesMirrorAboutTheOriginAndKeepNineSliceBorders)
{
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->width = 10;
    s->height = 10;
    s->xorigin = 2;
    s->bboxLeft = 1;
    s->bboxRight = 5;
    s->bboxBottom = 9;
    float box[4];
    s->GetScaledBBox(box, -2.0f, 1.0f);
    EXPECT_EQ(box[0], -8.0f);
    EXPECT_EQ(box[2], 2.0f);
    EXPECT_EQ(box[3], 10.0f);
    g_GameOptions.collisionRules = true;
    s->GetScaledBBox(box, 1.0f, 1.0f);
    EXPECT_EQ(box[2], 3.0f);  // right stays inclusive
    g_GameOptions.collisionRules = false;

    // A full-frame nine-slice box scales whole; borders of 2 keep their size.
    s->xorigin = 0;
    s->bboxLeft = 0;
    s->bboxRight = 9;
    s->SetNineSlice(spritetest::EnabledNineSlice(2));
    s->GetScaledBBox(box, 3.0f, 1.0f);
    EXPECT_EQ(box[2], 30.0f);
    s->bboxLeft = 1;
    s->bboxRight = 8;  // edges at 1 and 9: 1 inside the left border, 9 in the right one
    s->GetScaledBBox(box, 3.0f, 1.0f);
    EXPECT_EQ(box[0], 1.0f);
    EXPECT_EQ(box[2], 29.0f);
}

TEST_F(SpriteMaskTest, FrameBoundsComeFromEntriesOrBitmaps)
{
    const int32_t index = MakeBitmapSprite(6, 6, 0, 0, {[](int32_t x, int32_t y) { return x >= 2 && y == 4; }});
    CSprite* s = Sprite_Get(index);
    float out[4];
    s->GetFrameBounds(out, 0);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], 5.0f);
    s->GetFrameBounds(out, 1);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0.0f);
    TPE entry{0, 0, 3, 2, 1, 2, 3, 2, 6, 6, 0};
    s->pageEntries.push_back(&entry);
    s->GetFrameBounds(out, 0);
    EXPECT_EQ(out[2], 4.0f);
    EXPECT_EQ(out[3], 4.0f);
    s->pageEntries.clear();
}

}  // namespace
