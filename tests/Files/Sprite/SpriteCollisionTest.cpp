// The precise collision tests of both families: touching boxes, mirrored
// sprites, the angle thresholds, lines, ellipses, tiles, and a randomized
// check of the standard sprite test against a per-pixel oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Files/Code/Operators.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

using spritetest::MakeBitmapSprite;

class SpriteCollisionTest : public ::testing::Test {
protected:
    void TearDown() override { Sprite_FreeAll(); }

    // A solid sprite of w x h pixels without a mask.
    static CSprite* Solid(int32_t w, int32_t h)
    {
        CSprite* s = Sprite_Get(Sprite_AddEmpty());
        s->width = w;
        s->height = h;
        s->bboxRight = float(w - 1);
        s->bboxBottom = float(h - 1);
        s->frameCount = 1;
        return s;
    }
};

TEST_F(SpriteCollisionTest, TouchingBoxesMeetOnlyInTheCompatibilityFamily)
{
    CSprite* a = Solid(1, 1);
    CSprite* b = Solid(1, 1);
    const float boxA[4] = {0, 0, 1, 1}, boxB[4] = {1, 0, 2, 1};
    EXPECT_FALSE(CSprite::PreciseCollision(a, 0, boxA, 0, 0, 1, 1, 0, b, 0, boxB, 1, 0, 1, 1, 0));
    EXPECT_TRUE(CSprite::PreciseCollisionCompat(a, 0, boxA, 0, 0, 1, 1, 0, b, 0, boxB, 1, 0, 1, 1, 0));
    // A zero scale makes both false.
    EXPECT_FALSE(CSprite::PreciseCollision(a, 0, boxA, 0, 0, 0, 1, 0, b, 0, boxA, 0, 0, 1, 1, 0));
    EXPECT_FALSE(CSprite::PreciseCollisionCompat(a, 0, boxA, 0, 0, 1, 1, 0, b, 0, boxA, 0, 0, 1, 0, 0));
    // Positions and boxes far outside the integer range meet nothing.
    const float far[4] = {-3e30f, -3e30f, 3e30f, 3e30f};
    EXPECT_FALSE(CSprite::PreciseCollision(a, 0, far, 0, 0, 1, 1, 0, b, 0, far, 0, 0, 1, 1, 0));
    EXPECT_FALSE(CSprite::PreciseCollisionCompat(a, 0, boxA, 1e20f, 0, 1, 1, 0, b, 0, boxA, 0, 0, 1, 1, 0));
    const CSprite* masked = Sprite_Get(MakeBitmapSprite(1, 1, 0, 0, {[](int32_t, int32_t) { return true; }}));
    EXPECT_FALSE(CSprite::RectCollision(masked, 0, boxA, 0, 0, 1, 1, 0, far));
    EXPECT_FALSE(CSprite::EllipseCollision(masked, 0, boxA, INT32_MIN, 0, 1, 1, 0, boxA));
}

TEST_F(SpriteCollisionTest, MissingMasksAreSolidOverTheBox)
{
    CSprite* a = Solid(4, 4);
    const float box[4] = {10, 10, 14, 14};
    const float rect[4] = {12, 12, 13, 13};
    EXPECT_TRUE(CSprite::RectCollision(a, 0, box, 10, 10, 1, 1, 0, rect));
    EXPECT_TRUE(CSprite::RectCollisionCompat(a, 0, box, 10, 10, 1, 1, 0, rect));
    // The second sprite without a mask accepts any sample in its box range.
    const int32_t dot = MakeBitmapSprite(4, 4, 0, 0, {[](int32_t x, int32_t y) { return x == 2 && y == 2; }});
    const CSprite* d = Sprite_Get(dot);
    const float boxD[4] = {12, 12, 13, 13};
    EXPECT_TRUE(CSprite::PreciseCollision(d, 0, boxD, 10, 10, 1, 1, 0, a, 0, box, 10, 10, 1, 1, 0));
    const float miss[4] = {14, 14, 15, 15};
    EXPECT_FALSE(CSprite::PreciseCollision(d, 0, boxD, 11, 11, 1, 1, 0, a, 0, miss, 14, 14, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, TheCompatibilityFamilyMirrorsFromOnePixelLeft)
{
    // Pixel 0 of two is solid; mirrored at x = 5 it lands on column 4.
    const int32_t left = MakeBitmapSprite(2, 1, 0, 0, {[](int32_t x, int32_t) { return x == 0; }});
    const CSprite* m = Sprite_Get(left);
    m->GetMask(0);
    CSprite* dot = Solid(1, 1);
    const float boxM[4] = {3, 0, 5, 0};
    const float at4[4] = {4, 0, 4, 0}, at5[4] = {5, 0, 5, 0};
    EXPECT_TRUE(CSprite::PreciseCollisionCompat(m, 0, boxM, 5, 0, -1, 1, 0, dot, 0, at4, 4, 0, 1, 1, 0));
    EXPECT_FALSE(CSprite::PreciseCollisionCompat(m, 0, boxM, 5, 0, -1, 1, 0, dot, 0, at5, 5, 0, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, AngleThresholds)
{
    ASSERT_EQ(g_MathEpsilon, 1e-5);
    CSprite* a = Solid(1, 1);
    CSprite* b = Solid(1, 1);
    const float box[4] = {0, 0, 0, 0};
    // Near-unit and unrotated: whole-number sampling from rint(0.4) = 0 hits;
    // counted as rotated, the sample maps to -0.4 and is rejected.
    EXPECT_TRUE(CSprite::PreciseCollisionCompat(a, 0, box, 0.4f, 0, 1, 1, 0.000005f, b, 0, box, 0, 0, 1, 1, 0));
    EXPECT_FALSE(CSprite::PreciseCollisionCompat(a, 0, box, 0.4f, 0, 1, 1, 0.00005f, b, 0, box, 0, 0, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, PointsLinesAndEllipsesSampleTheMask)
{
    // A 5 x 5 ring with a clear centre at the origin (2, 2).
    const int32_t ring = MakeBitmapSprite(5, 5, 2, 2, [] {
        return std::vector<std::function<bool(int32_t, int32_t)>>{
            [](int32_t x, int32_t y) { return x == 0 || y == 0 || x == 4 || y == 4; }};
    }());
    const CSprite* s = Sprite_Get(ring);
    const float box[4] = {98, 98, 102, 102};  // placed at (100, 100)
    EXPECT_FALSE(CSprite::PointCollision(s, 0, box, 100, 100, 1, 1, 0, 100.5f, 100.5f));
    EXPECT_TRUE(CSprite::PointCollision(s, 0, box, 100, 100, 1, 1, 0, 98.5f, 100.5f));
    EXPECT_FALSE(CSprite::PointCollisionCompat(s, 0, box, 100, 100, 1, 1, 0, 100, 100));
    EXPECT_TRUE(CSprite::PointCollisionCompat(s, 0, box, 100, 100, 1, 1, 0, 102, 101));
    // Turned a quarter, the ring is still a ring.
    EXPECT_TRUE(CSprite::PointCollision(s, 0, box, 100, 100, 1, 1, 90, 98.5f, 100.5f));
    EXPECT_FALSE(CSprite::PointCollision(s, 0, box, 100, 100, 1, 1, 90, 100.5f, 98.5f));

    // A horizontal compatibility line is a rectangle one pixel high.
    for (int32_t y = 98; y <= 102; ++y) {
        const float rect[4] = {99, float(y), 101, float(y)};
        EXPECT_EQ(CSprite::LineCollisionCompat(s, 0, box, 100, 100, 1, 1, 0, 99, y, 101, y),
                  CSprite::RectCollisionCompat(s, 0, box, 100, 100, 1, 1, 0, rect));
    }
    EXPECT_FALSE(CSprite::LineCollisionCompat(s, 0, box, 100, 100, 1, 1, 0, 100, 100, 100, 100));
    // Through the hole only: no hit; across the ring: hit.
    EXPECT_FALSE(CSprite::LineCollision(s, 0, box, 100, 100, 1, 1, 0, 99.2f, 99.2f, 100.8f, 100.8f));
    EXPECT_TRUE(CSprite::LineCollision(s, 0, box, 100, 100, 1, 1, 0, 96, 100.5f, 104, 100.5f));
    EXPECT_TRUE(CSprite::LineCollision(s, 0, box, 100, 100, 1, 1, 0, 98.5f, 98.5f, 98.5f, 98.5f));
    EXPECT_TRUE(CSprite::LineCollisionCompat(s, 0, box, 100, 100, 1, 1, 0, 96, 99, 104, 103));

    const float inner[4] = {99, 99, 101, 101};
    EXPECT_FALSE(CSprite::EllipseCollision(s, 0, box, 100, 100, 1, 1, 0, inner));
    const float outer[4] = {97, 97, 103, 103};
    EXPECT_TRUE(CSprite::EllipseCollision(s, 0, box, 100, 100, 1, 1, 0, outer));
    EXPECT_TRUE(CSprite::RectCollision(s, 0, box, 100, 100, 1, 1, 0, outer));
    EXPECT_FALSE(CSprite::RectCollision(s, 0, box, 100, 100, 1, 1, 0, inner));
}

TEST_F(SpriteCollisionTest, TilesMapRoomPointsOntoTheTilesetMask)
{
    // A 4 x 4 tileset sprite whose last column is solid, one tile at (8, 8).
    const int32_t tiles = MakeBitmapSprite(4, 4, 0, 0, {[](int32_t x, int32_t) { return x == 3; }});
    const CSprite* ts = Sprite_Get(tiles);
    const SpriteMask tm = ts->GetMask(0);
    const TileQuad q{8, 8, 12, 8, 12, 12, 8, 12};
    const TileQuad t{0, 0, 4, 0, 4, 4, 0, 4};
    // A point at the tile's far edge samples the last column.
    EXPECT_TRUE(CSprite::TileMaskLineCollision(ts, &tm, q, t, 12, 9, 12, 9));
    EXPECT_FALSE(CSprite::TileMaskLineCollision(ts, &tm, q, t, 9, 9, 9, 9));
    EXPECT_TRUE(CSprite::TileMaskLineCollision(ts, &tm, q, t, 6, 10, 14, 10));
    EXPECT_FALSE(CSprite::TileMaskRectCollision(ts, &tm, q, t, 8, 8, 10.5f, 12));
    EXPECT_TRUE(CSprite::TileMaskRectCollision(ts, &tm, q, t, 8, 8, 12, 12));
    EXPECT_TRUE(CSprite::TileMaskEllipseCollision(ts, &tm, q, t, 10, 8, 14, 12));
    EXPECT_FALSE(CSprite::TileMaskEllipseCollision(ts, &tm, q, t, 6, 9, 10, 11));
    EXPECT_TRUE(Tile_EllipseCollision(q, 6, 9, 10, 11));
    EXPECT_TRUE(Tile_LineCollision(q, 0, 0, 20, 20));
    EXPECT_FALSE(Tile_LineCollision(q, 0, 0, 20, 0));
    EXPECT_TRUE(Tile_LineCollision(q, 9, 9, 9, 9));
    // An instance over the tile: a solid 2 x 2 sprite at (9, 9) misses the
    // solid column, at (11, 9) it meets it.
    CSprite* box = Solid(2, 2);
    const float at9[4] = {9, 9, 11, 11}, at11[4] = {11, 9, 13, 11};
    EXPECT_FALSE(CSprite::TileCollision(box, 0, at9, 9, 9, 1, 1, 0, q, t, &tm, ts));
    EXPECT_TRUE(CSprite::TileCollision(box, 0, at11, 11, 9, 1, 1, 0, q, t, &tm, ts));
    EXPECT_TRUE(CSprite::TileCollision(box, 0, at9, 9, 9, 1, 1, 0, q, t, nullptr, ts));
}

// The standard sprite test of rotated, scaled and mirrored sprites against an
// oracle that tries every room pixel centre: both sprites must be opaque at
// the same centre exactly when the test reports a collision.
TEST_F(SpriteCollisionTest, PreciseCollisionMatchesAPerPixelOracle)
{
    std::mt19937 rng(20261217);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    struct Shape {
        int32_t w, h;
        std::vector<uint8_t> opaque;
        int32_t index;
    };
    std::vector<Shape> shapes;
    for (int32_t k = 0; k < 4; ++k) {
        Shape s{6 + int32_t(rng() % 10), 6 + int32_t(rng() % 10), {}, -1};
        s.opaque.resize(size_t(s.w) * size_t(s.h));
        for (uint8_t& o : s.opaque) o = (rng() % 3) == 0;
        const std::vector<uint8_t> copy = s.opaque;
        const int32_t w = s.w;
        s.index = MakeBitmapSprite(s.w, s.h, int32_t(rng() % uint32_t(s.w)), int32_t(rng() % uint32_t(s.h)),
                                   {[copy, w](int32_t x, int32_t y) { return copy[size_t(y) * size_t(w) + size_t(x)] != 0; }});
        shapes.push_back(std::move(s));
    }
    struct Placed {
        const Shape* shape;
        const CSprite* sprite;
        float x, y, xs, ys, a;
        float box[4];
        bool Opaque(float cx, float cy) const
        {
            const CSprite* s = sprite;
            float xf, yf;
            if (std::fabs(double(a)) > g_MathEpsilon) {
                const float theta = -a * 3.1415927f / 180.0f;
                const float sn = std::sin(theta), cs = std::cos(theta);
                const float dx = cx - x, dy = cy - y;
                xf = (dy * sn + dx * cs) * (1.0f / xs) + float(s->xorigin);
                yf = (dy * cs - dx * sn) * (1.0f / ys) + float(s->yorigin);
            } else {
                xf = (cx - x) * (1.0f / xs) + float(s->xorigin);
                yf = (cy - y) * (1.0f / ys) + float(s->yorigin);
            }
            if (!(xf >= 0.0f && xf < float(shape->w) && yf >= 0.0f && yf < float(shape->h))) return false;
            return shape->opaque[size_t(int32_t(yf)) * size_t(shape->w) + size_t(int32_t(xf))] != 0;
        }
    };
    auto place = [&](const Shape& shape) {
        Placed p{&shape, Sprite_Get(shape.index), uniform(20, 40), uniform(20, 40), 0, 0, 0, {}};
        p.xs = uniform(0.5f, 2.0f) * ((rng() & 1) != 0 ? -1.0f : 1.0f);
        p.ys = uniform(0.5f, 2.0f) * ((rng() & 1) != 0 ? -1.0f : 1.0f);
        p.a = (rng() % 3) == 0 ? 0.0f : uniform(-180.0f, 180.0f);
        // The box of the placed sprite box, one pixel wider on each side.
        const CSprite* s = p.sprite;
        const float us[2] = {s->bboxLeft - float(s->xorigin), s->bboxRight + 1.0f - float(s->xorigin)};
        const float vs[2] = {s->bboxTop - float(s->yorigin), s->bboxBottom + 1.0f - float(s->yorigin)};
        const float r = p.a * 3.1415927f / 180.0f;
        p.box[0] = p.box[1] = 1e9f;
        p.box[2] = p.box[3] = -1e9f;
        for (float u : us)
            for (float v : vs) {
                const float lx = u * p.xs, ly = v * p.ys;
                const float rx = p.x + lx * std::cos(r) + ly * std::sin(r);
                const float ry = p.y - lx * std::sin(r) + ly * std::cos(r);
                p.box[0] = std::min(p.box[0], rx - 1.0f);
                p.box[1] = std::min(p.box[1], ry - 1.0f);
                p.box[2] = std::max(p.box[2], rx + 1.0f);
                p.box[3] = std::max(p.box[3], ry + 1.0f);
            }
        return p;
    };
    int32_t hits = 0;
    for (int32_t trial = 0; trial < 400; ++trial) {
        const Placed p = place(shapes[rng() % shapes.size()]);
        const Placed q = place(shapes[rng() % shapes.size()]);
        bool oracle = false;
        for (int32_t py = -20; py < 90 && !oracle; ++py)
            for (int32_t px = -20; px < 90 && !oracle; ++px) {
                const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
                oracle = p.Opaque(cx, cy) && q.Opaque(cx, cy);
            }
        const bool got = CSprite::PreciseCollision(p.sprite, 0, p.box, p.x, p.y, p.xs, p.ys, p.a, q.sprite, 0, q.box,
                                                   q.x, q.y, q.xs, q.ys, q.a);
        EXPECT_EQ(got, oracle) << "trial " << trial;
        hits += oracle ? 1 : 0;
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(hits, 40);
    EXPECT_LT(hits, 360);
}

}  // namespace
