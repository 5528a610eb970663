// The sprite information built-ins: a frame's place on its page, the info
// struct of a sprite, and the convex hull of its first frame.
#include <gtest/gtest.h>

#include "Files/Code/Array.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_Sprite.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Run/RunnerState.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

using drawtest::DrawFixture;

std::vector<double> Reals(const RValue& v)
{
    std::vector<double> out;
    if (RValue_Kind(&v) != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < ArrayRef_Length(v.arr); ++i) out.push_back(ArrayRef_ItemAt(v.arr, i)->real);
    return out;
}

const RValue* Member(const RValue& s, const char* name)
{
    return RValue_Kind(&s) == VALUE_OBJECT ? s.obj->FindProperty(name) : nullptr;
}

class SpriteInfoTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        const std::vector<uint32_t> pixels(256 * 256, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(256, 256, pixels.data(), 256 * 256 * 4, 6);
        ASSERT_GE(m_page, 0);
        m_entries[0] = TPE{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(m_page)};
        m_entries[1] = TPE{64, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(m_page)};
        m_index = Sprite_AddEmpty();
        CSprite* s = S();
        s->width = s->height = 32;
        s->frameCount = 2;
        s->name = "sPanel";
        s->pageEntries = {&m_entries[0], &m_entries[1]};
        Sprite_RegisterBuiltins();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < Sprite_SlotCount(); ++i)
            if (CSprite* s = Sprite_Get(i); s != nullptr && s->pageEntries.size() == 2) s->pageEntries.clear();
        Sprite_FreeAll();
        Texture_Unload(m_page);
        PendingRoom = -1;
        g_QuitMessagePosted = false;
        ErrorDialog_SetFunction(nullptr);
        DrawFixture::TearDown();
    }
    CSprite* S() { return Sprite_Get(m_index); }

    int32_t m_page = -1;
    int32_t m_index = -1;
    TPE m_entries[2]{};
};

TEST_F(SpriteInfoTest, UvsGiveTheFramesPlaceOnItsPage)
{
    LocalValue r;
    Call(r.v, "sprite_get_uvs", {double(m_index), 3});  // frame 1
    EXPECT_EQ(Reals(r.v), (std::vector<double>{0.25, 0, 0.375, 0.125, 0, 0, 1, 1}));
    // A trimmed frame reports its offsets and its share of the frame.
    m_entries[0] = TPE{0, 0, 16, 8, 4, 2, 16, 8, 32, 32, int16_t(m_page)};
    Call(r.v, "sprite_get_uvs", {double(m_index), 0});
    EXPECT_EQ(Reals(r.v), (std::vector<double>{0, 0, 0.0625, 0.03125, 4, 2, 0.5, 0.25}));
    // No entry: the whole page.
    S()->pageEntries[0] = nullptr;
    Call(r.v, "sprite_get_uvs", {double(m_index), 0});
    EXPECT_EQ(Reals(r.v), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    S()->pageEntries[0] = &m_entries[0];

    for (int32_t kind : {SPRITE_KIND_SVG, SPRITE_KIND_SKELETON}) {
        S()->kind = kind;
        LocalValue refused;
        Call(refused.v, "sprite_get_uvs", {double(m_index), 0});
        EXPECT_EQ(RValue_Kind(&refused.v), VALUE_UNDEFINED);
        EXPECT_STREQ(RuntimeError_LastMessage(), "sprite_get_uvs: not supported for vector sprites");
    }
    S()->kind = SPRITE_KIND_BITMAP;
}

TEST_F(SpriteInfoTest, InfoDescribesTheSpriteAndItsFrames)
{
    LocalValue r;
    Call(r.v, "sprite_get_info", {double(m_index)});
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_OBJECT);
    EXPECT_EQ(Member(r.v, "width")->real, 32.0);
    EXPECT_EQ(Member(r.v, "num_subimages")->real, 2.0);
    EXPECT_EQ(RValue_Kind(Member(r.v, "use_mask")), VALUE_BOOL);
    const RValue* frames = Member(r.v, "frames");
    ASSERT_EQ(RValue_Kind(frames), VALUE_ARRAY);
    ASSERT_EQ(ArrayRef_Length(frames->arr), 2);
    EXPECT_EQ(Member(*ArrayRef_ItemAt(frames->arr, 1), "x")->real, 64.0);
    EXPECT_EQ(Member(*ArrayRef_ItemAt(frames->arr, 1), "texture")->real, double(m_page));
    for (const char* key : {"nineslice", "frame_info", "messages"}) {
        ASSERT_NE(Member(r.v, key), nullptr) << key;
        EXPECT_EQ(RValue_Kind(Member(r.v, key)), VALUE_UNDEFINED) << key;
    }

    // Frames not loaded yet: no subimages, and the empty list is the real 0.
    S()->pageEntries[0] = nullptr;
    S()->SetNineSlice(spritetest::EnabledNineSlice(4));
    LocalValue pending;
    Call(pending.v, "sprite_get_info", {double(m_index)});
    EXPECT_EQ(Member(pending.v, "num_subimages")->real, 0.0);
    EXPECT_EQ(RValue_Kind(Member(pending.v, "frames")), VALUE_REAL);
    EXPECT_EQ(Member(pending.v, "frames")->real, 0.0);
    const RValue* nine = Member(pending.v, "nineslice");
    ASSERT_EQ(RValue_Kind(nine), VALUE_OBJECT);
    EXPECT_EQ(nine->obj, S()->nineSlice);
    S()->SetNineSlice(nullptr);
    S()->pageEntries[0] = &m_entries[0];

    LocalValue missing;
    Call(missing.v, "sprite_get_info", {99});
    EXPECT_EQ(RValue_Kind(&missing.v), VALUE_UNDEFINED);
}

TEST_F(SpriteInfoTest, ConvexHulls)
{
    auto hull = [this](int32_t sprite, std::vector<double> extra = {}) {
        LocalValue r;
        std::vector<double> args{double(sprite)};
        args.insert(args.end(), extra.begin(), extra.end());
        Call(r.v, "sprite_get_convex_hull", args);
        return Reals(r.v);
    };
    using spritetest::MakeBitmapSprite;
    // One opaque pixel is a one-point hull at its coordinates.
    const int32_t pixel = MakeBitmapSprite(8, 8, 0, 0, {[](int32_t x, int32_t y) { return x == 3 && y == 5; }});
    EXPECT_EQ(hull(pixel), (std::vector<double>{3, 5}));
    // One row spanning columns 2..7 gives its two ends, right first.
    const int32_t row = MakeBitmapSprite(10, 4, 0, 0, {[](int32_t x, int32_t y) { return y == 1 && x >= 2 && x <= 7; }});
    EXPECT_EQ(hull(row), (std::vector<double>{7, 1, 2, 1}));
    // A 10 x 4 block: four corners; with at most 3 the shortest edge (the
    // right side) becomes its midpoint.
    const int32_t block = MakeBitmapSprite(10, 4, 0, 0, {[](int32_t, int32_t) { return true; }});
    EXPECT_EQ(hull(block), (std::vector<double>{9, 3, 9, 0, 0, 0, 0, 3}));
    EXPECT_EQ(hull(block, {3}), (std::vector<double>{9, 1.5, 0, 0, 0, 3}));
    EXPECT_EQ(hull(block, {2}), (std::vector<double>{9, 1.5, 0, 1.5}));
    // Three arguments: the message, and still the hull of the first.
    RuntimeError_ClearLast();
    EXPECT_EQ(hull(pixel, {1, 2}), (std::vector<double>{3, 5}));
    EXPECT_STREQ(RuntimeError_LastMessage(), "sprite_get_convex_hull takes 1 or 2 parameters, called with 3\n");
    // Nothing opaque, or no sprite: an empty array.
    const int32_t clear = MakeBitmapSprite(4, 4, 0, 0, {[](int32_t, int32_t) { return false; }});
    EXPECT_TRUE(hull(clear).empty());
    EXPECT_TRUE(hull(999).empty());
}

}  // namespace
