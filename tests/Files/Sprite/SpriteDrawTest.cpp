// Sprite drawing on the recording backing (frame selection, culling, alpha,
// the failure messages, sprite_get_texture) and one frame under the offscreen
// driver read back after draw_sprite_ext.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Code/FunctionTypes.h"
#include "Files/Function/Function_Sprite.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Object/Instance.h"
#include "Files/Run/RunnerState.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sprite/SpritePlainDraw.h"
#include "support/ConsoleCapture.h"
#include "support/PinGLDriver.h"
#include "tests/Files/Sprite/SpriteFrameFixture.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

using drawtest::DrawFixture;
using drawtest::Drawn;

class SpriteDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        const std::vector<uint32_t> pixels(128 * 32, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(128, 32, pixels.data(), 128 * 32 * 4, 6);
        ASSERT_GE(m_page, 0);
        // Four 32 x 32 frames side by side on the page.
        for (int16_t i = 0; i < 4; ++i) m_entries[i] = TPE{int16_t(i * 32), 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(m_page)};
        m_index = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(m_index);
        s->width = s->height = 32;
        s->xorigin = s->yorigin = 16;
        s->frameCount = 4;
        for (TPE& e : m_entries) s->pageEntries.push_back(&e);
        s->ComputeCullRadius();
        Graphics::SetView2D(0, 0, 640, 480, 0);
        g_SpriteCullOff = 0;
        Sprite_RegisterBuiltins();
    }
    void TearDown() override
    {
        g_SpriteCullOff = 0;
        Sprite_Get(m_index)->pageEntries.clear();
        Sprite_FreeAll();
        Texture_Unload(m_page);
        // The errors raised here, with no game running, asked it to end.
        PendingRoom = -1;
        g_QuitMessagePosted = false;
        DrawFixture::TearDown();
    }

    CSprite* S() { return Sprite_Get(m_index); }
    // The frame the last draw showed (from its left texture coordinate), -1
    // when nothing was drawn.
    int32_t DrawnFrame()
    {
        const std::vector<Drawn> d = Take();
        if (d.empty() || d.back().v24.empty()) return -1;
        return int32_t(std::lround(d.back().v24[0].u * 128.0f / 32.0f));
    }

    int32_t m_page = -1;
    int32_t m_index = -1;
    TPE m_entries[4]{};
};

TEST_F(SpriteDrawTest, ImageIndicesPickFramesAndSequencesRefuseNegativeOnes)
{
    const std::pair<float, int32_t> cases[] = {{2.7f, 2}, {-0.5f, 3}, {9.0f, 1}, {-4.0f, 0}};
    for (const auto& [index, frame] : cases) {
        S()->Draw(index, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(DrawnFrame(), frame) << index;
        S()->DrawPlain(index, 100, 100);
        EXPECT_EQ(DrawnFrame(), frame) << index;
    }
    // The untransformed instance draw truncates: -0.5 is frame 0.
    auto* instance = new CInstance(100, 100, 100001, 0, false);
    instance->i_spriteindex = m_index;
    instance->i_imageindex = -0.5f;
    PlainDrawRun run;
    S()->DrawInstancePlain(instance, run);
    EXPECT_EQ(DrawnFrame(), 0);
    // One run through frames inside and outside the count: each draw shows
    // its own frame, whatever entry the run drew last.
    const std::pair<float, int32_t> plain[] = {{1.0f, 1}, {3.9f, 3}, {1.5f, 1}, {5.0f, 1}, {-1.0f, 3}, {NAN, 0}};
    for (const auto& [index, frame] : plain) {
        instance->i_imageindex = index;
        S()->DrawInstancePlain(instance, run);
        EXPECT_EQ(DrawnFrame(), frame) << index;
    }
    instance->i_imageindex = 2.5f;
    S()->DrawInstance(instance);
    EXPECT_EQ(DrawnFrame(), 2);
    AsObject(instance)->FreeObject(false);

    S()->frameSequence = new CSequence();
    S()->Draw(-1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    S()->DrawPlain(-1, 100, 100);
    S()->DrawStretched(-1, 100, 100, 32, 32, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), -1);
    delete S()->frameSequence;
    S()->frameSequence = nullptr;
}

TEST_F(SpriteDrawTest, CullingUsesTheScaledRadiusAndCanBeSwitchedOff)
{
    ASSERT_EQ(S()->cullRadius, 23);
    // 60 pixels left of the view is within 23 x 3; 80 is not.
    S()->Draw(0, -60, 100, 3, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 0);
    S()->Draw(0, -80, 100, 3, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), -1);
    S()->DrawPlain(0, -30, 100);
    EXPECT_EQ(DrawnFrame(), -1);
    g_SpriteCullOff = 1;
    S()->Draw(0, -80, 100, 3, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 0);
}

TEST_F(SpriteDrawTest, BuiltinsFollowTheDrawAlphaAndReportMissingFrames)
{
    DrawSetAlpha(0.5f);
    LocalValue r;
    Call(r.v, "draw_sprite", {double(m_index), 0, 100, 100});
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].v24[0].colour >> 24, 0x7Fu);
    Call(r.v, "draw_sprite_ext", {double(m_index), 1, 100, 100, 2, 2, 45, double(0x00FF00), 1});
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].v24[0].colour, 0xFF00FF00u);
    // draw_sprite_stretched puts the frame's corner at (x, y) whatever the origin.
    Call(r.v, "draw_sprite_stretched", {double(m_index), 0, 10, 20, 64, 16});
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].v24[0].x, 10.0f);
    EXPECT_EQ(d[0].v24[2].y, 36.0f);
    Call(r.v, "draw_sprite_stretched", {double(m_index), 0, 10, 20, 0, 16});
    EXPECT_TRUE(Take().empty());

    // A missing sprite is a script error; a frame without its entry is
    // reported on the debug console every time it is drawn.
    Call(r.v, "draw_sprite", {99, 0, 0, 0});
    EXPECT_STREQ(RuntimeError_LastMessage(), "Unable to render sprite 99\n");
    S()->pageEntries[1] = nullptr;
    S()->name = "sFrames";
    ConsoleCapture console;
    S()->Draw(1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    S()->DrawPlain(1, 100, 100);
    EXPECT_EQ(console.text(),
              "Error: Texture page for sFrames is not loaded\nError: Texture page for sFrames is not loaded\n");
    S()->name = nullptr;

    // Nine-slice sprites refuse the part, general, position and tiled draws.
    S()->SetNineSlice(spritetest::EnabledNineSlice(4));
    RuntimeError_ClearLast();
    S()->DrawPart(0, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFF, 1);
    EXPECT_STREQ(RuntimeError_LastMessage(),
                 "This function can't be used to draw sprites that have nine-slice drawing enabled");
    S()->SetNineSlice(nullptr);
}

TEST_F(SpriteDrawTest, SpriteGetTextureWrapsTheFrame)
{
    LocalValue r;
    Call(r.v, "sprite_get_texture", {double(m_index), 5});
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_PTR);
    EXPECT_EQ(r.v.ptr, &m_entries[1]);
    Call(r.v, "sprite_get_texture", {double(m_index), -1});
    EXPECT_EQ(r.v.ptr, &m_entries[3]);
    LocalValue direct;
    SpriteGetTexture(&direct.v, m_index, 6);
    EXPECT_EQ(direct.v.ptr, &m_entries[2]);
    S()->kind = SPRITE_KIND_SVG;
    Call(r.v, "sprite_get_texture", {double(m_index), 0});
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
    EXPECT_STREQ(RuntimeError_LastMessage(), "sprite_get_texture: not supported for vector sprites");
    S()->kind = SPRITE_KIND_BITMAP;
}

class SpriteFrameTest : public spritetest::SpriteFrameFixture {};

TEST_F(SpriteFrameTest, DrawSpriteExtScalesTurnsAndBlendsTheSecondFrame)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    g_DrawState = DrawStateRecord{};
    DrawState_StartUp();
    SetDrawDepth(0.0f);
    Graphics::SetTextureInterpolation(false);
    // A 4 x 1 page: frame 0 red (2 x 1), frame 1 blue (2 x 1).
    const uint32_t pixels[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u};
    const int32_t id = Texture_CreateFromPixels(4, 1, pixels, 16, 6);
    ASSERT_GE(id, 0);
    TPE frames[2] = {{0, 0, 2, 1, 0, 0, 2, 1, 2, 1, int16_t(id)}, {2, 0, 2, 1, 0, 0, 2, 1, 2, 1, int16_t(id)}};
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->width = 2;
    s->height = 1;
    s->frameCount = 2;
    s->pageEntries = {&frames[0], &frames[1]};
    g_SpriteCullOff = 1;

    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFFFFFFFFu, 1.0f, 0, 7);
    // 8 x 4 turned a quarter counter-clockwise about (32, 32): x 32..36, y 24..32.
    DrawSpriteExt(nullptr, index, 1, 32, 32, 4, 4, 90, 0xFFFFFF, 0.5f);
    Graphics::EndScene();
    Graphics::BlitFrameTarget();
    const std::vector<uint32_t> frame = Read(Graphics::GetFrameTarget()->resources->texture);
    ASSERT_EQ(frame.size(), 64u * 64u);
    auto at = [&frame](int32_t x, int32_t y) { return frame[size_t(y) * 64 + size_t(x)]; };
    auto near = [](uint32_t c, int32_t r, int32_t g, int32_t b) {
        return std::abs(int32_t(c & 0xFF) - r) <= 1 && std::abs(int32_t((c >> 8) & 0xFF) - g) <= 1 &&
               std::abs(int32_t((c >> 16) & 0xFF) - b) <= 1;
    };
    EXPECT_TRUE(near(at(34, 28), 128, 128, 255)) << std::hex << at(34, 28);
    EXPECT_TRUE(near(at(33, 25), 128, 128, 255)) << std::hex << at(33, 25);
    EXPECT_TRUE(near(at(30, 28), 255, 255, 255)) << std::hex << at(30, 28);
    EXPECT_TRUE(near(at(34, 34), 255, 255, 255)) << std::hex << at(34, 34);
    EXPECT_TRUE(near(at(38, 28), 255, 255, 255)) << std::hex << at(38, 28);
    s->pageEntries.clear();
    Texture_Unload(id);
}

TEST_F(SpriteFrameTest, FramesReadBackFromTheirPagesWithTheirTrimming)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    // A 10 x 10 image trimmed out of a 16 x 16 frame at (4, 2).
    const std::vector<uint32_t> red(100, 0xFF0000FFu);
    const int32_t id = Texture_CreateFromPixels(10, 10, red.data(), 400, 6);
    ASSERT_GE(id, 0);
    TPE entry{0, 0, 10, 10, 4, 2, 10, 10, 16, 16, int16_t(id)};
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->width = s->height = 16;
    s->frameCount = 1;
    s->pageEntries = {&entry};
    CBitmap32* bitmap = s->GenerateBitmapDataForFrame(0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 16);
    EXPECT_EQ(bitmap->GetHeight(), 16);
    auto alpha = [bitmap](int32_t x, int32_t y) { return bitmap->Pixels()[size_t(y) * 16 + size_t(x)] >> 24; };
    EXPECT_EQ(alpha(4, 2), 0xFFu);
    EXPECT_EQ(alpha(13, 11), 0xFFu);
    EXPECT_EQ(alpha(3, 2), 0u);
    EXPECT_EQ(alpha(14, 11), 0u);
    EXPECT_EQ(alpha(4, 12), 0u);
    delete bitmap;
    // The automatic box comes from the read-back frame.
    s->ComputeBoundingBox();
    EXPECT_EQ(s->bboxLeft, 4.0f);
    EXPECT_EQ(s->bboxBottom, 11.0f);
    EXPECT_TRUE(s->bitmaps.empty());
    s->pageEntries.clear();
    Texture_Unload(id);
}

}  // namespace
