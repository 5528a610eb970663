#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Code/ScriptError.h"
#include "Files/Object/BoundingBox.h"
#include "tests/Files/Object/CollisionTestSupport.h"

namespace {

class BoundingBoxTest : public CollisionRoomTest {
protected:
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        ObjectImageEntry a;
        a.name = "oBox";
        LoadObjects({a});
    }
    CInstance* MakeWith(int32_t sprite, float x, float y)
    {
        CInstance* instance = Make(0, x, y);
        instance->i_spriteindex = sprite;
        instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
        return instance;
    }
    static void ExpectBox(const CInstance* instance, float left, float top, float right, float bottom)
    {
        EXPECT_NEAR(instance->i_bbox[0], left, 1e-3f);
        EXPECT_NEAR(instance->i_bbox[1], top, 1e-3f);
        EXPECT_NEAR(instance->i_bbox[2], right, 1e-3f);
        EXPECT_NEAR(instance->i_bbox[3], bottom, 1e-3f);
    }
};

TEST_F(BoundingBoxTest, BoxesUnderBothSettingsOfThePixelInclusiveOption)
{
    const int32_t square = AddSprite(0, 0, 15, 15, 8, 8);
    const int32_t wide = AddSprite(0, 0, 31, 15, 0, 0);
    const int32_t corner = AddSprite(0, 0, 15, 15, 0, 0);
    struct Case {
        const char* what;
        int32_t sprite;
        float x, y, xscale, yscale, angle;
        float plain[4];
        float inclusive[4];
    };
    const Case cases[] = {
        {"origin in the middle", square, 100, 100, 1, 1, 0, {92, 92, 108, 108}, {92, 92, 107, 107}},
        {"mirrored keeps left <= right", corner, 100, 100, -1, 1, 0, {84, 100, 100, 116}, {84, 100, 99, 115}},
        {"scaled and fractional", corner, 10.3f, 20.6f, 2, 0.5f, 0, {10.3f, 20.6f, 42.3f, 28.6f}, {10, 21, 41, 28}},
        // Angle 90 swaps width and height: 32 x 16 becomes 16 x 32.
        {"angle 90", wide, 100, 100, 1, 1, 90, {100, 68, 116, 100}, {100, 68, 115, 99}},
    };
    for (bool option : {false, true}) {
        g_GameOptions.collisionRules = option;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (option ? " (inclusive)" : ""));
            CInstance* instance = MakeWith(c.sprite, c.x, c.y);
            instance->i_imagescalex = c.xscale;
            instance->i_imagescaley = c.yscale;
            instance->i_imageangle = c.angle;
            instance->ComputeBoundingBox(false);
            const float* e = option ? c.inclusive : c.plain;
            ExpectBox(instance, e[0], e[1], e[2], e[3]);
            EXPECT_EQ(instance->m_Instflags & (INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX), 0u);
        }
    }
}

TEST_F(BoundingBoxTest, BoxOnlyCollisionsUnderBothSettings)
{
    const int32_t square = AddSprite(0, 0, 15, 15, 8, 8);
    CInstance* a = MakeWith(square, 100, 100);
    CInstance* b = MakeWith(square, 100, 100);
    struct Case {
        float bx, by;
        bool plain, inclusive;
    };
    // a spans 92..108 (92..107 inclusive).
    const Case cases[] = {
        {110, 100, true, true},       // plain overlap
        {116, 100, false, false},     // edge to edge on real boxes
        {115, 100, true, true},       // inclusive boxes share column 107
        {115.6f, 100, false, false},  // overlap of 0.4: no pixel centre covered; inclusive rounds it apart
        {115.4f, 100, true, true},    // 0.6 covers a centre
        {100, 115.6f, false, false},  // the same on the other axis
    };
    for (bool option : {false, true}) {
        g_GameOptions.collisionRules = option;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.bx << "," << c.by << (option ? " (inclusive)" : ""));
            a->m_Instflags |= INSTANCE_BBOX_DIRTY;
            b->SetPosition(c.bx, c.by);
            b->m_Instflags |= INSTANCE_BBOX_DIRTY;
            EXPECT_EQ(CInstance::Collides(a, b, true), option ? c.inclusive : c.plain);
            EXPECT_EQ(CInstance::Collides(b, a, true), option ? c.inclusive : c.plain);
        }
    }
    // Never with itself; deleted and deferred-destroyed partners are out, a
    // deactivated one is still tested (callers exclude it).
    b->SetPosition(110, 100);
    EXPECT_FALSE(CInstance::Collides(a, a, true));
    b->m_Instflags |= INSTANCE_DEACTIVATED;
    EXPECT_TRUE(CInstance::Collides(a, b, true));
    b->m_Instflags |= INSTANCE_DESTROY_DEFERRED;
    EXPECT_FALSE(CInstance::Collides(a, b, true));
    b->m_Instflags &= ~INSTANCE_DESTROY_DEFERRED;
    b->m_Instflags |= INSTANCE_DELETED;
    EXPECT_FALSE(CInstance::Collides(a, b, true));
}

TEST_F(BoundingBoxTest, WithoutSpriteOrFramesNothingCollides)
{
    const int32_t square = AddSprite(0, 0, 15, 15, 8, 8);
    const int32_t empty = AddSprite(0, 0, 15, 15, 8, 8, COLLISION_KIND_BOX, 0);
    CInstance* bare = MakeWith(-1, 100, 100);
    CInstance* other = MakeWith(square, 100, 100);
    CInstance* noFrames = MakeWith(empty, 100, 100);
    bare->ComputeBoundingBox(false);
    ExpectBox(bare, 100, 100, 100, 100);
    EXPECT_FALSE(CInstance::Collides(bare, other, true));
    EXPECT_FALSE(CInstance::Collides(other, noFrames, true));
    EXPECT_FALSE(bare->CollisionPoint(100, 100, false));
    EXPECT_FALSE(noFrames->CollisionRectangle(0, 0, 200, 200, false));
    EXPECT_TRUE(other->CollisionPoint(100, 100, true));
}

TEST_F(BoundingBoxTest, InvalidBoundNamesTheInstanceAndKeepsTheTreeEntry)
{
    Object_Get(0)->flags |= OBJECT_IN_COLLISION_QUERIES;
    const int32_t square = AddSprite(0, 0, 15, 15, 8, 8);
    CInstance* a = MakeWith(square, 100, 100);
    a->ComputeBoundingBox(true);
    ASSERT_NE(a->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    VariableNames_SetTablesExistForTests(true);
    a->i_x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(a->ComputeBoundingBox(true), VQPKXException);
    EXPECT_STREQ(RuntimeError_LastMessage(),
                 "Attempting to set Instance id 100001 with Object Index 0 (oBox) with invalid bound top 92.000000 "
                 "bottom 108.000000 left nan right nan\n");
    // The old entry is still found where it was.
    const float min[2] = {100, 100};
    EXPECT_EQ(Collision_GetTree(0)->Search(min, min, nullptr, nullptr), 1);
}

TEST_F(BoundingBoxTest, PointRectangleLineAndEllipseTests)
{
    const int32_t square = AddSprite(0, 0, 15, 15, 8, 8);
    CInstance* a = MakeWith(square, 100, 100);  // 92..108
    struct Case {
        const char* what;
        int kind;  // 0 point, 1 rectangle, 2 line, 3 ellipse
        float x1, y1, x2, y2;
        bool plain, inclusive;
    };
    const Case cases[] = {
        {"point inside", 0, 100, 100, 0, 0, true, true},
        {"point on the near edge", 0, 92, 92, 0, 0, true, true},
        {"point on the far edge", 0, 108, 100, 0, 0, false, false},
        {"point in the inclusive far column", 0, 107.5f, 100, 0, 0, true, true},
        {"point left of the box", 0, 91.9f, 100, 0, 0, false, false},
        {"rectangle overlapping", 1, 80, 80, 95, 95, true, true},
        {"rectangle given backwards", 1, 95, 95, 80, 80, true, true},
        {"rectangle touching the far edge", 1, 108, 90, 120, 110, false, false},
        {"rectangle off by a sliver", 1, 107.7f, 90, 120, 110, false, true},
        {"rectangle beyond", 1, 109, 90, 120, 110, false, false},
        {"line crossing", 2, 80, 80, 120, 120, true, true},
        {"line given backwards", 2, 120, 120, 80, 80, true, true},
        {"line passing above", 2, 80, 91, 120, 91, false, false},
        {"line through a corner region only", 2, 80, 100, 95, 80, false, false},
        {"steep line clipped to the box", 2, 100, 0, 101, 200, true, true},
        {"vertical line in the last column", 2, 107.5f, 0, 107.5f, 200, true, true},
        {"ellipse over the box", 3, 90, 90, 110, 110, true, true},
        {"ellipse reaching the corner", 3, 104, 104, 124, 124, true, true},
        {"ellipse diagonal off the box", 3, 107, 107, 127, 127, false, false},
        {"flat ellipse is a rectangle", 3, 80, 100, 120, 100.2f, false, true},
    };
    for (bool option : {false, true}) {
        g_GameOptions.collisionRules = option;
        a->m_Instflags |= INSTANCE_BBOX_DIRTY;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (option ? " (inclusive)" : ""));
            bool got = false;
            switch (c.kind) {
            case 0: got = a->CollisionPoint(c.x1, c.y1, true); break;
            case 1: got = a->CollisionRectangle(c.x1, c.y1, c.x2, c.y2, true); break;
            case 2: got = a->CollisionLine(c.x1, c.y1, c.x2, c.y2, true); break;
            default: got = a->CollisionEllipse(c.x1, c.y1, c.x2, c.y2, true); break;
            }
            EXPECT_EQ(got, option ? c.inclusive : c.plain);
        }
    }
}

TEST_F(BoundingBoxTest, PreciseMasksDecidePixelByPixel)
{
    // An 8 x 8 ring: only the outer pixels are solid.
    const int32_t ring = AddSprite(0, 0, 7, 7, 0, 0, COLLISION_KIND_PRECISE);
    CSprite::OwnedMask mask;
    mask.width = mask.height = 8;
    mask.rowBytes = 1;
    mask.bytes = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    Sprite_Get(ring)->runtimeMasks.push_back(mask);
    Sprite_Get(ring)->runtimeMasksOwned = 1;
    const int32_t dot = AddSprite(0, 0, 0, 0, 0, 0);
    CInstance* a = MakeWith(ring, 0, 0);
    CInstance* b = MakeWith(dot, 3, 3);
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        g_GameOptions.collisionRules = option;
        a->m_Instflags |= INSTANCE_BBOX_DIRTY;
        b->SetPosition(3, 3);
        b->m_Instflags |= INSTANCE_BBOX_DIRTY;
        EXPECT_FALSE(CInstance::Collides(a, b, true));  // in the hole
        EXPECT_NE(a->m_Instflags & INSTANCE_PRECISE_BBOX, 0u);
        b->SetPosition(7, 3);
        EXPECT_TRUE(CInstance::Collides(a, b, true));  // on the ring
        EXPECT_FALSE(a->CollisionPoint(3.5f, 3.5f, true));
        EXPECT_TRUE(a->CollisionPoint(3.5f, 3.5f, false));
        EXPECT_TRUE(a->CollisionPoint(0.5f, 3.5f, true));
        EXPECT_FALSE(a->CollisionRectangle(2, 2, 5, 5, true));
        // A rectangle reaching x = 8 covers the centres of column 7.
        EXPECT_TRUE(a->CollisionRectangle(2, 2, 8, 5, true));
        EXPECT_FALSE(a->CollisionLine(2, 3, 5, 4, true));
        EXPECT_TRUE(a->CollisionLine(2, 3, 9, 4, true));
        EXPECT_FALSE(a->CollisionEllipse(2, 2, 6, 6, true));
        EXPECT_TRUE(a->CollisionEllipse(-2, 2, 3, 6, true));
    }
    // Rotated by 45 degrees the ring's corner pixels sit elsewhere; the dot
    // that touched the unrotated edge is now outside the rotated box.
    g_GameOptions.collisionRules = false;
    a->SetImageAngle(45.0f);
    b->SetPosition(7.5f, 0.5f);
    EXPECT_FALSE(CInstance::Collides(a, b, true));
    b->SetPosition(0.5f, 0.5f);
    EXPECT_TRUE(CInstance::Collides(a, b, true));
}

TEST_F(BoundingBoxTest, RotatedKindConfirmsTheBroadPhase)
{
    const int32_t bar = AddSprite(0, 0, 39, 3, 20, 2, COLLISION_KIND_ROTATED);
    const int32_t dot = AddSprite(0, 0, 0, 0, 0, 0);
    CInstance* a = MakeWith(bar, 100, 100);
    a->SetImageAngle(45.0f);
    CInstance* b = MakeWith(dot, 112, 112);  // inside the box, off the diagonal bar
    EXPECT_FALSE(CInstance::Collides(a, b, true));
    EXPECT_FALSE(a->CollisionPoint(112, 112, false));
    b->SetPosition(110, 90);  // on the bar (45 degrees points up-right)
    EXPECT_TRUE(CInstance::Collides(a, b, true));
    EXPECT_TRUE(a->CollisionPoint(110.5f, 90.5f, false));
    EXPECT_TRUE(a->CollisionLine(80, 80, 120, 120, false));
    EXPECT_FALSE(a->CollisionLine(110, 118, 118, 110, false));
    EXPECT_FALSE(a->CollisionRectangle(110, 110, 116, 116, false));
    EXPECT_TRUE(a->CollisionEllipse(105, 85, 115, 95, false));
}

}  // namespace

namespace {

TEST_F(BoundingBoxTest, ChangingASpriteMaskRefreshesTheInstancesShowingIt)
{
    Object_Get(0)->flags |= OBJECT_IN_COLLISION_QUERIES;
    const int32_t first = AddSprite(0, 0, 15, 15, 8, 8);
    const int32_t second = AddSprite(0, 0, 15, 15, 8, 8);
    CInstance* a = MakeWith(first, 100, 100);
    CInstance* masked = MakeWith(second, 200, 100);
    masked->i_maskindex = first;  // collides as the first sprite
    CInstance* b = MakeWith(second, 300, 100);
    Collision_ProcessDirty();
    for (CInstance* instance : {a, masked, b}) instance->ComputeBoundingBox(true);

    Sprite_Get(first)->bboxRight = 31;
    InvalidateInstanceMasksForSprite(first);
    EXPECT_TRUE(Collision_IsQueuedForRefresh(a));
    EXPECT_TRUE(Collision_IsQueuedForRefresh(masked));
    EXPECT_FALSE(Collision_IsQueuedForRefresh(b));
    Collision_ProcessDirty();
    EXPECT_EQ(a->i_bbox[2], 124.0f);
    EXPECT_EQ(b->i_bbox[2], 308.0f);
    const float at[2] = {120, 100};
    EXPECT_EQ(Collision_GetTree(0)->Search(at, at, nullptr, nullptr), 1);
}

}  // namespace
