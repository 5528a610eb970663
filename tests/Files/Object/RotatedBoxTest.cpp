#include <gtest/gtest.h>

#include "Files/Object/RotatedBox.h"
#include "tests/Files/Object/CollisionTestSupport.h"

namespace {

class RotatedBoxTest : public CollisionRoomTest {};

RotatedBox Square(float x, float y, float size) { return RotatedBox{x, y, x + size, y, x + size, y + size, x, y + size}; }

TEST_F(RotatedBoxTest, InstanceBoxIsTheSpriteBoxExtendedByOnePixelAndMirroredWithTheScale)
{
    LoadObjects({CollisionObject("oA", -1)});
    CInstance* a = Make(0, 100, 50);
    a->i_spriteindex = AddSprite(2, 3, 9, 7, 4, 5);
    RotatedBox box;
    a->GetRotatedBox(box);
    // Left-top, right-top, right-bottom, left-bottom at position minus origin.
    const float expected[8] = {98, 48, 106, 48, 106, 53, 98, 53};
    const float got[8] = {box.x0, box.y0, box.x1, box.y1, box.x2, box.y2, box.x3, box.y3};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], expected[i], 1e-4f) << i;

    // A mask sprite wins over the sprite.
    a->i_maskindex = AddSprite(0, 0, 0, 0, 0, 0);
    a->GetRotatedBox(box);
    EXPECT_NEAR(box.x2, 101.0f, 1e-4f);
    a->i_maskindex = -1;

    // Mirrored: the corner order runs the other way round, the answers stay.
    a->i_imagescalex = -1.0f;
    a->GetRotatedBox(box);
    EXPECT_NEAR(box.x0, 102.0f, 1e-4f);
    EXPECT_NEAR(box.x1, 94.0f, 1e-4f);
    EXPECT_TRUE(box.ContainsPoint(95, 50));
    EXPECT_FALSE(box.ContainsPoint(105, 50));
    EXPECT_TRUE(box.Overlaps(Square(90, 45, 5)));

    // Rotated by 90 degrees (counter-clockwise on screen) about the position.
    a->i_imagescalex = 1.0f;
    a->i_imageangle = 90.0f;
    a->GetRotatedBox(box);
    EXPECT_NEAR(box.x0, 100.0f - 2.0f, 1e-4f);  // local top -2 becomes x - 2
    EXPECT_NEAR(box.y0, 50.0f + 2.0f, 1e-4f);   // local left -2 becomes y + 2
    EXPECT_NEAR(box.y1, 50.0f - 6.0f, 1e-4f);   // local right 6 goes up
}

TEST_F(RotatedBoxTest, SeparatingAxisTests)
{
    const RotatedBox a = Square(0, 0, 10);
    // Touching edges overlap; a gap separates.
    EXPECT_TRUE(a.Overlaps(Square(10, 0, 10)));
    EXPECT_FALSE(a.Overlaps(Square(10.01f, 0, 10)));
    // A diamond whose bounding box overlaps the corner is separated by its own axis.
    const RotatedBox diamond{15, 10, 20, 15, 15, 20, 10, 15};
    EXPECT_FALSE(a.Overlaps(diamond));
    EXPECT_FALSE(diamond.Overlaps(a));
    const RotatedBox nearDiamond{12, 7, 17, 12, 12, 17, 7, 12};
    EXPECT_TRUE(a.Overlaps(nearDiamond));

    // Points on an edge or a corner are contained.
    EXPECT_TRUE(a.ContainsPoint(10, 10));
    EXPECT_TRUE(a.ContainsPoint(0, 5));
    EXPECT_FALSE(a.ContainsPoint(-0.001f, 5));

    // Segments: crossing, passing beside, and one that only the segment's
    // own normal separates.
    EXPECT_TRUE(a.OverlapsSegment(-5, 5, 15, 5));
    EXPECT_FALSE(a.OverlapsSegment(-5, 11, 15, 11));
    EXPECT_FALSE(a.OverlapsSegment(8, 13, 13, 8));
    EXPECT_TRUE(a.OverlapsSegment(8, 11, 11, 8));

    // An ellipse with radius x twice radius y is a circle of radius y after
    // halving x.
    RotatedBox copy = a;
    EXPECT_TRUE(copy.OverlapsEllipse(25, 5, 16, 8));  // reaches x = 9 on the circle
    EXPECT_NEAR(copy.x1, 5.0f, 1e-6f);                 // the box was scaled
    copy = a;
    EXPECT_FALSE(copy.OverlapsEllipse(30, 5, 16, 8));
    copy = a;
    EXPECT_FALSE(copy.OverlapsEllipse(5, 19, 16, 8));

    // Degenerate boxes and segments give deterministic answers without faults.
    const RotatedBox point{5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_TRUE(point.ContainsPoint(5, 5));
    EXPECT_FALSE(point.ContainsPoint(6, 5));
    const RotatedBox flat{0, 0, 10, 10, 10, 10, 0, 0};  // squashed to the diagonal
    EXPECT_TRUE(flat.ContainsPoint(5, 5));
    EXPECT_FALSE(flat.ContainsPoint(5, 6));
    EXPECT_FALSE(flat.ContainsPoint(11, 11));
    EXPECT_TRUE(a.OverlapsSegment(5, 5, 5, 5));
    EXPECT_FALSE(a.OverlapsSegment(50, 5, 50, 5));
    copy = a;
    EXPECT_FALSE(copy.OverlapsEllipse(50, 50, 0, 0));
}

}  // namespace
