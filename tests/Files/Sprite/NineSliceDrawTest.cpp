// Nine-slice drawing on the recording backing (the grid at several sizes,
// mirroring, the tile modes, trimmed frames, the tile cache, colours and
// chunking) and a stretched and a tiled panel read back under the offscreen
// driver.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Object/Instance.h"
#include "Files/Run/RunnerState.h"
#include "support/PinGLDriver.h"
#include "tests/Files/Sprite/SpriteFrameFixture.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

using drawtest::DrawFixture;
using drawtest::Drawn;
using rendertest::V24;

constexpr float kPage = 256.0f;

// A quad as the draw wrote it in the unmirrored order: TL, TR, BL, BL, TR, BR.
struct Quad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
};

std::vector<Quad> Quads(const std::vector<V24>& v)
{
    std::vector<Quad> out;
    for (size_t i = 0; i + 6 <= v.size(); i += 6)
        out.push_back({v[i].x, v[i].y, v[i + 5].x, v[i + 5].y, v[i].u * kPage, v[i].v * kPage, v[i + 5].u * kPage,
                       v[i + 5].v * kPage});
    return out;
}

class NineSliceDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        const std::vector<uint32_t> pixels(256 * 256, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(256, 256, pixels.data(), 256 * 256 * 4, 6);
        ASSERT_GE(m_page, 0);
        m_index = Sprite_AddEmpty();
        g_SpriteCullOff = 1;
        Shape(64, 64, 16);
    }
    void TearDown() override
    {
        g_SpriteCullOff = 0;
        S()->pageEntries.clear();
        Sprite_FreeAll();
        Texture_Unload(m_page);
        PendingRoom = -1;
        g_QuitMessagePosted = false;
        DrawFixture::TearDown();
    }

    // A size x size frame at the page's corner with the same border all round.
    void Shape(int16_t w, int16_t h, int32_t border)
    {
        m_entry = TPE{0, 0, w, h, 0, 0, w, h, w, h, int16_t(m_page)};
        CSprite* s = S();
        s->width = w;
        s->height = h;
        s->frameCount = 1;
        s->pageEntries = {&m_entry};
        s->SetNineSlice(spritetest::EnabledNineSlice(border));
    }
    CSprite* S() { return Sprite_Get(m_index); }
    CNineSliceData* N() { return S()->nineSlice; }
    std::vector<V24> Vertices()
    {
        std::vector<V24> all;
        for (const Drawn& d : Take()) all.insert(all.end(), d.v24.begin(), d.v24.end());
        return all;
    }

    int32_t m_page = -1;
    int32_t m_index = -1;
    TPE m_entry{};
};

TEST_F(NineSliceDrawTest, StretchGridKeepsBordersAndCropsThemInSmallTargets)
{
    S()->Draw(0, 0, 0, 2, 1, 0, 0xFFFFFF, 1);
    std::vector<V24> v = Vertices();
    ASSERT_EQ(v.size(), 54u);
    const std::vector<Quad> q = Quads(v);
    // Columns 0..16..112..128 (the middle scaled by 3), rows 0..16..48..64.
    const float xs[4] = {0, 16, 112, 128}, ys[4] = {0, 16, 48, 64}, src[4] = {0, 16, 48, 64};
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            const Quad& k = q[size_t(r * 3 + c)];
            EXPECT_EQ(k.x0, xs[c]) << r << c;
            EXPECT_EQ(k.x1, xs[c + 1]) << r << c;
            EXPECT_EQ(k.y0, ys[r]) << r << c;
            EXPECT_EQ(k.y1, ys[r + 1]) << r << c;
            EXPECT_FLOAT_EQ(k.u0, src[c]);
            EXPECT_FLOAT_EQ(k.u1, src[c + 1]);
        }
    }

    struct Case {
        float width;
        float columns[4];
        float rightU;  // where the right column's source ends
    };
    // 20 wide: whole left border, the first 4 pixels of the right one, no
    // middle. 10 wide: the left border cropped, the right column empty.
    for (const Case& c : {Case{20, {0, 16, 16, 20}, 52}, Case{10, {0, 10, 10, 10}, 42}}) {
        S()->xorigin = 32;  // ignored by the stretched draw
        S()->DrawStretched(0, 0, 0, c.width, 64, 0xFFFFFF, 1);
        const std::vector<Quad> k = Quads(Vertices());
        ASSERT_EQ(k.size(), 9u);
        for (int32_t col = 0; col < 3; ++col) {
            EXPECT_EQ(k[size_t(col)].x0, c.columns[col]) << c.width;
            EXPECT_EQ(k[size_t(col)].x1, c.columns[col + 1]) << c.width;
        }
        EXPECT_FLOAT_EQ(k[2].u1, c.rightU) << c.width;
    }
}

TEST_F(NineSliceDrawTest, NegativeSizesMirrorAboutThePositionAndKeepTheWinding)
{
    S()->xorigin = 8;
    // Width -64 at x 100: frame column X lands on 100 - X + 8.
    S()->Draw(0, 100, 0, -1, 1, 0, 0xFFFFFF, 1);
    std::vector<V24> v = Vertices();
    ASSERT_EQ(v.size(), 54u);
    // One axis mirrored: bottom-left, top-right, top-left, ...
    EXPECT_EQ(v[0].x, 108.0f);
    EXPECT_EQ(v[0].y, 16.0f);
    EXPECT_EQ(v[1].x, 92.0f);
    EXPECT_EQ(v[1].y, 0.0f);
    EXPECT_EQ(v[2].x, 108.0f);
    EXPECT_EQ(v[2].y, 0.0f);
    EXPECT_EQ(v[v.size() - 2].x, 44.0f);  // the last quad's top-right corner
    // Both mirrored: back to the first order, top-left first.
    S()->Draw(0, 100, 100, -1, -1, 0, 0xFFFFFF, 1);
    v = Vertices();
    ASSERT_EQ(v.size(), 54u);
    EXPECT_EQ(v[0].x, 108.0f);
    EXPECT_EQ(v[0].y, 100.0f);
    EXPECT_EQ(v[2].y, 84.0f);
}

TEST_F(NineSliceDrawTest, AngleTurnsTheGridAboutTheOrigin)
{
    S()->Draw(0, 100, 100, 1, 1, 90, 0xFFFFFF, 1);
    const std::vector<Quad> q = Quads(Vertices());
    ASSERT_EQ(q.size(), 9u);
    // A quarter turn counter-clockwise: frame point (px, py) lands on
    // (100 + py, 100 - px).
    EXPECT_NEAR(q[2].x0, 100.0f, 1e-4);  // (48, 0)
    EXPECT_NEAR(q[2].y0, 52.0f, 1e-4);
    EXPECT_NEAR(q[8].x1, 164.0f, 1e-4);  // (64, 64)
    EXPECT_NEAR(q[8].y1, 36.0f, 1e-4);
}

TEST_F(NineSliceDrawTest, TileModesFillTheCentre)
{
    Shape(50, 50, 10);  // a 30 x 30 centre
    struct Case {
        int32_t mode;
        float width;
        std::vector<Quad> centre;  // the quads inside [10, width - 10] x [10, 40]
    };
    const Case cases[] = {
        // Four columns, the last cut to 10 units with its source cut alike.
        {NINESLICE_REPEAT, 120, {{10, 10, 40, 40, 10, 10, 40, 40}, {40, 10, 70, 40, 10, 10, 40, 40},
                                 {70, 10, 100, 40, 10, 10, 40, 40}, {100, 10, 110, 40, 10, 10, 20, 40}}},
        // Three columns, the middle one flipped.
        {NINESLICE_MIRROR, 110, {{10, 10, 40, 40, 10, 10, 40, 40}, {40, 10, 70, 40, 40, 10, 10, 40},
                                 {70, 10, 100, 40, 10, 10, 40, 40}}},
        {NINESLICE_ONCE, 120, {{10, 10, 40, 40, 10, 10, 40, 40}}},
        {7, 120, {{10, 10, 40, 40, 10, 10, 40, 40}}},  // unknown modes draw as Once
        {NINESLICE_HIDE, 120, {}},
    };
    for (const Case& c : cases) {
        N()->tileMode[4] = c.mode;
        N()->cacheDirty = true;
        S()->DrawStretched(0, 0, 0, c.width, 50, 0xFFFFFF, 1);
        const std::vector<Quad> q = Quads(Vertices());
        std::vector<Quad> centre;
        for (const Quad& k : q)
            if (k.x0 >= 10 && k.x1 <= c.width - 10 && k.y0 == 10 && k.y1 == 40) centre.push_back(k);
        EXPECT_EQ(q.size(), 8 + c.centre.size()) << c.mode;
        ASSERT_EQ(centre.size(), c.centre.size()) << c.mode;
        for (size_t i = 0; i < centre.size(); ++i) {
            const Quad &a = centre[i], &b = c.centre[i];
            EXPECT_EQ(a.x0, b.x0) << c.mode << " tile " << i;
            EXPECT_EQ(a.x1, b.x1) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(a.u0, b.u0) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(a.u1, b.u1) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(a.v1, b.v1) << c.mode << " tile " << i;
        }
    }
    // An edge mode alone sends every draw through the cache, the other
    // regions stretched as before.
    N()->tileMode[4] = NINESLICE_STRETCH;
    N()->tileMode[1] = NINESLICE_REPEAT;
    S()->DrawStretched(0, 0, 0, 50, 50, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices().size(), 54u);
    EXPECT_EQ(N()->cacheCount, 54);
}

TEST_F(NineSliceDrawTest, TrimmedFramesStartWhereTheImageDoes)
{
    // 59 columns of a 64-wide frame are on the page, from column 5.
    m_entry = TPE{0, 0, 59, 64, 5, 0, 59, 64, 64, 64, int16_t(m_page)};
    std::vector<Quad> q;
    S()->DrawStretched(0, 0, 0, 64, 64, 0xFFFFFF, 1);
    q = Quads(Vertices());
    ASSERT_EQ(q.size(), 9u);
    EXPECT_EQ(q[0].x0, 5.0f);
    EXPECT_FLOAT_EQ(q[0].u0, 0.0f);
    EXPECT_FLOAT_EQ(q[0].u1, 11.0f);

    // Tiled left edge over 96 units of a 32-unit source: three tiles, each
    // leaving its first 5 units empty, as the top-left corner does.
    N()->tileMode[0] = NINESLICE_REPEAT;
    S()->DrawStretched(0, 0, 0, 64, 128, 0xFFFFFF, 1);
    q = Quads(Vertices());
    std::vector<Quad> leftColumn;
    for (const Quad& k : q)
        if (k.x1 <= 16.0f) leftColumn.push_back(k);
    ASSERT_EQ(leftColumn.size(), 5u);  // corner, three tiles, corner
    const float tops[5] = {0, 16, 48, 80, 112};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(leftColumn[i].x0, 5.0f) << i;
        EXPECT_EQ(leftColumn[i].y0, tops[i]) << i;
        EXPECT_FLOAT_EQ(leftColumn[i].u0, 0.0f) << i;
    }
}

TEST_F(NineSliceDrawTest, TheCacheIsRebuiltOnlyWhenItsKeyOrSettingsChange)
{
    N()->tileMode[4] = NINESLICE_REPEAT;
    S()->Draw(0, 0, 0, 2, 1, 0, 0xFFFFFF, 1);
    ASSERT_FALSE(N()->cacheDirty);
    ASSERT_GT(N()->cacheCount, 0);
    N()->cachePositions[0] = 999.0f;  // a mark a rebuild would erase
    auto first = [this] { return Vertices().at(0).x; };
    first();
    S()->Draw(0, 0, 0, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(first(), 999.0f);
    N()->enabled = true;  // the switch leaves the cache alone
    S()->Draw(0, 0, 0, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(first(), 999.0f);
    N()->cacheDirty = true;  // as a border write leaves it
    S()->Draw(0, 0, 0, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(first(), 0.0f);
    N()->cachePositions[0] = 999.0f;
    S()->Draw(0, 0, 0, 3, 1, 0, 0xFFFFFF, 1);  // another width
    EXPECT_EQ(first(), 0.0f);
    EXPECT_EQ(N()->cacheWidth, 192.0f);
}

TEST_F(NineSliceDrawTest, ColoursClampTheAlphaAndIgnoreTheTopByte)
{
    const std::pair<float, uint32_t> cases[] = {{1.5f, 0xFF123456u}, {-0.1f, 0x00123456u}, {0.5f, 0x7F123456u}};
    for (int32_t tiled = 0; tiled < 2; ++tiled) {
        N()->tileMode[4] = tiled != 0 ? NINESLICE_REPEAT : NINESLICE_STRETCH;
        for (const auto& [alpha, word] : cases) {
            S()->Draw(0, 0, 0, 1, 1, 0, 0xAB123456u, alpha);
            for (const V24& v : Vertices()) ASSERT_EQ(v.colour, word) << alpha << " tiled " << tiled;
        }
    }
    // draw_sprite draws a nine-slice sprite white and opaque whatever the draw alpha.
    DrawSetAlpha(0.5f);
    S()->DrawPlain(0, 0, 0);
    EXPECT_EQ(Vertices().at(0).colour, 0xFFFFFFFFu);
}

TEST_F(NineSliceDrawTest, LargeTilingsReachTheBatchWhole)
{
    Shape(3, 3, 1);  // a one-pixel centre
    N()->tileMode[4] = NINESLICE_REPEAT;
    S()->DrawStretched(0, 0, 0, 80, 80, 0xFFFFFF, 1);
    size_t total = 0;
    for (const Drawn& d : Take()) total += d.v24.size();
    EXPECT_EQ(total, size_t(N()->cacheCount));
    EXPECT_EQ(total, (78u * 78u + 8u) * 6u);
}

TEST_F(NineSliceDrawTest, NothingIsDrawnWithoutAFrameOrForOtherKinds)
{
    S()->kind = SPRITE_KIND_SVG;
    N()->Draw(0, 0, 64, 64, 0, 0xFFFFFF, 1, 0, S(), false);
    S()->kind = SPRITE_KIND_BITMAP;
    S()->pageEntries[0] = nullptr;
    S()->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    N()->tileMode[4] = NINESLICE_REPEAT;
    S()->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(N()->cacheCount, 0);
    // The frame arriving later shows at once.
    S()->pageEntries[0] = &m_entry;
    S()->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices().size(), 54u);
}

class NineSliceFrameTest : public spritetest::SpriteFrameFixture {
protected:
    // Draws the sprite through `draw` onto a white 64 x 64 frame and reads it back.
    template <typename F>
    std::vector<uint32_t> Render(F draw)
    {
        EXPECT_TRUE(Graphics::BeginFrame());
        Graphics::SetViewport(0, 0, 64, 64);
        Graphics::Clear(0xFFFFFFFFu, 1.0f, 0, 7);
        draw();
        Graphics::EndScene();
        Graphics::BlitFrameTarget();
        return Read(Graphics::GetFrameTarget()->resources->texture);
    }
};

TEST_F(NineSliceFrameTest, StretchedAndTiledPanelsReadBack)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    g_DrawState = DrawStateRecord{};
    DrawState_StartUp();
    SetDrawDepth(0.0f);
    Graphics::SetTextureInterpolation(false);
    // A 4 x 4 frame: a red one-pixel border round a centre whose left column
    // is green and right column blue.
    constexpr uint32_t R = 0xFF0000FFu, G = 0xFF00FF00u, B = 0xFFFF0000u;
    const uint32_t pixels[16] = {R, R, R, R, R, G, B, R, R, G, B, R, R, R, R, R};
    const int32_t id = Texture_CreateFromPixels(4, 4, pixels, 64, 6);
    ASSERT_GE(id, 0);
    TPE entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->width = s->height = 4;
    s->frameCount = 1;
    s->pageEntries = {&entry};
    s->SetNineSlice(spritetest::EnabledNineSlice(1));
    g_SpriteCullOff = 1;
    auto colour = [](const std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[size_t(y) * 64 + size_t(x)] | 0xFF000000u; };

    // Stretched to 10 x 10 at (20, 20): the border stays one pixel wide and
    // the centre's two columns become four each.
    std::vector<uint32_t> f = Render([&] { s->DrawStretched(0, 20, 20, 10, 10, 0xFFFFFF, 1); });
    ASSERT_EQ(f.size(), 64u * 64u);
    const std::pair<int32_t, uint32_t> stretched[] = {{19, 0xFFFFFFFFu}, {20, R}, {21, G}, {24, G},
                                                      {25, B},           {28, B}, {29, R}, {30, 0xFFFFFFFFu}};
    for (const auto& [x, c] : stretched) EXPECT_EQ(colour(f, x, 25), c) << "x " << x;
    EXPECT_EQ(colour(f, 25, 20), R);
    EXPECT_EQ(colour(f, 25, 29), R);

    // Tiled: the centre mirrored across eight units: G B B G G B B G.
    s->nineSlice->tileMode[4] = NINESLICE_MIRROR;
    f = Render([&] { s->DrawStretched(0, 20, 20, 10, 10, 0xFFFFFF, 1); });
    const uint32_t mirrored[8] = {G, B, B, G, G, B, B, G};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(colour(f, 21 + i, 25), mirrored[i]) << "x " << 21 + i;
    EXPECT_EQ(colour(f, 20, 25), R);
    EXPECT_EQ(colour(f, 29, 25), R);
    s->pageEntries.clear();
    Texture_Unload(id);
}

}  // namespace
