// Two instances whose sprites come from a data file with stored masks meet in
// the collision event step exactly when their opaque pixels overlap, in both
// collision families.
#include <gtest/gtest.h>

#include "Files/Object/BoundingBox.h"
#include "tests/Files/Object/CollisionTestSupport.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

class PreciseCollisionFrameTest : public CollisionRoomTest {
protected:
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        // 0 sRing: 8 x 8, only the outer pixels solid; 1 sDot: 2 x 2 solid.
        SpriteDescription ring;
        ring.name = "sRing";
        ring.width = ring.height = 8;
        ring.bboxRight = ring.bboxBottom = 7;
        ring.frames = {0};
        ring.masks = {PackMask(8, 8, [](int32_t x, int32_t y) { return x == 0 || y == 0 || x == 7 || y == 7; })};
        SpriteDescription dot;
        dot.name = "sDot";
        dot.width = dot.height = 2;
        dot.bboxRight = dot.bboxBottom = 1;
        dot.frames = {1};
        dot.masks = {PackMask(2, 2, [](int32_t, int32_t) { return true; })};
        SpriteChunk chunk;
        chunk.sprites = {ring, dot};
        DataFileWriter writer;
        m_sprites = spritetest::BuildFile(writer, chunk);
        ASSERT_TRUE(spritetest::LoadSprites(m_sprites));
        LoadObjects({CollisionObject("oRing", 0, false, {{EVENT_COLLISION, 1, 1}}),
                     CollisionObject("oDot", 1, false, {{EVENT_COLLISION, 0, 1}})});
    }

    std::vector<uint8_t> m_sprites;
};

TEST_F(PreciseCollisionFrameTest, InstancesMeetWhereTheirOpaquePixelsOverlap)
{
    CInstance* ring = Make(0, 100, 100);
    CInstance* dot = Make(1, 103, 103);
    Collision_RebuildTrees(true);
    // The dot inside the hole, on the ring's right column, its corner, inside
    // again, on the left column, past the right edge, off the corner, and on
    // the top row.
    const struct {
        float x, y;
        bool meet;
    } steps[] = {{103, 103, false}, {106, 103, true}, {106, 106, true}, {101, 101, false},
                 {99, 103, true},   {108, 103, false}, {98, 98, false},  {105, 99, true}};
    for (bool compatibility : {false, true}) {
        SCOPED_TRACE(compatibility);
        g_GameOptions.collisionRules = compatibility;
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << step.x << ", " << step.y);
            dot->SetPosition(step.x, step.y);
            ring->m_Instflags |= INSTANCE_BBOX_DIRTY;
            ring->MarkCollisionDirty();
            SeenEvents().clear();
            Collision_EventStep();
            EXPECT_EQ(SeenEvents().size(), step.meet ? 2u : 0u);
            EXPECT_EQ(CInstance::Collides(ring, dot, true), step.meet);
        }
    }
}

}  // namespace

