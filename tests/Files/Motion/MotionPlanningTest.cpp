// The straight and potential-field planners in a room with a solid wall:
// steps, paths, the turn limit, the on-the-spot turn, the stall and length
// limits, and the instance put back after planning.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Motion/MotionPlanning.h"
#include "Files/Path/Path.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"

namespace {

class MotionPlanningTest : public InstanceCommandsTest {
protected:
    void TearDown() override
    {
        MotionPlanning_PotentialSettings(30, 10, 3, true);
        InstanceCommandsTest::TearDown();
    }
    static void ExpectAt(const CInstance* i, float x, float y)
    {
        EXPECT_FLOAT_EQ(i->i_x, x);
        EXPECT_FLOAT_EQ(i->i_y, y);
    }
    static void ExpectPathX(const CPath& path, std::vector<float> xs)
    {
        ASSERT_EQ(path.GetCount(), int32_t(xs.size()));
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(path.GetPoint(int32_t(i)).x, xs[i]) << i;
    }
};

TEST_F(MotionPlanningTest, PointDirection)
{
    struct Case {
        float x, y, degrees;
    } cases[] = {{0, 10, 270}, {0, -10, 90}, {10, 0, 0}, {-10, 0, 180}, {0, 0, 0}, {10, -10, 45}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(MotionPlanning_PointDirection(0, 0, c.x, c.y), c.degrees);
}

TEST_F(MotionPlanningTest, StraightStepsAndPaths)
{
    CInstance* self = At(kBall, 0, 0);
    EXPECT_TRUE(MotionPlanning_LinearStep(self, 3, 0, 4, MP_ALL, false));
    ExpectAt(self, 3, 0);
    EXPECT_TRUE(MotionPlanning_LinearStep(self, 3, 0, 4, MP_ALL, false));  // on the goal
    EXPECT_FALSE(MotionPlanning_LinearStep(self, 13, 0, 4, MP_ALL, false));
    ExpectAt(self, 7, 0);
    EXPECT_FLOAT_EQ(self->i_direction, 0.0f);

    self->SetPosition(0, 0);
    self->SetDirection(123);
    CPath path;
    path.AddPoint(99, 99, 1);  // earlier points are discarded
    EXPECT_TRUE(MotionPlanning_LinearPath(self, &path, 10, 0, 4, MP_ALL, false));
    ExpectPathX(path, {0, 4, 8, 10});
    EXPECT_FALSE(path.IsClosed());
    ExpectAt(self, 0, 0);
    EXPECT_FLOAT_EQ(self->i_direction, 123.0f);

    // A wall at 35: the third step of 10 is blocked.
    At(kWall, 35, 0);
    EXPECT_FALSE(MotionPlanning_LinearPath(self, &path, 60, 0, 10, MP_ALL, false));
    ExpectPathX(path, {0, 10, 20});
    ExpectAt(self, 0, 0);
    EXPECT_FLOAT_EQ(self->i_direction, 123.0f);
    // Only the wall's object counts for the object form; another object does not block.
    EXPECT_FALSE(MotionPlanning_LinearPath(self, &path, 60, 0, 10, kWall, true));
    EXPECT_TRUE(MotionPlanning_LinearPath(self, &path, 60, 0, 10, kSpawner, true));
    EXPECT_FALSE(MotionPlanning_LinearPath(self, nullptr, 60, 0, 10, MP_ALL, false));
    EXPECT_FALSE(MotionPlanning_LinearPath(self, &path, 60, 0, 0, MP_ALL, false));
}

TEST_F(MotionPlanningTest, PotentialStepsTurnAtMostTheMaximum)
{
    MotionPlanning_PotentialSettings(0, 0, 0, true);
    const PotentialSettings raised = MotionPlanning_GetPotentialSettings();
    EXPECT_EQ(raised.maxRotation, 1.0f);
    EXPECT_EQ(raised.rotationStep, 1.0f);
    EXPECT_EQ(raised.lookAhead, 1.0f);
    MotionPlanning_PotentialSettings(30, 10, 3, true);

    // Facing 0 with the goal straight up: 90 - 60 is the first candidate
    // within 30 degrees.
    CInstance* self = At(kBall, 0, 0);
    self->SetDirection(0);
    EXPECT_FALSE(MotionPlanning_PotentialStep(self, 0, -100, 4, MP_ALL, false));
    EXPECT_FLOAT_EQ(self->i_direction, 30.0f);
    EXPECT_NEAR(self->i_x, 4 * std::cos(30 * 3.1415927f / 180), 1e-4);
    EXPECT_NEAR(self->i_y, -2.0f, 1e-4);

    // Blocked ahead within every allowed turn: turns on the spot.
    self->SetPosition(0, 0);
    self->SetDirection(0);
    At(kWall, 15, 0);
    EXPECT_FALSE(MotionPlanning_PotentialStep(self, 100, 0, 4, MP_ALL, false));
    ExpectAt(self, 0, 0);
    EXPECT_FLOAT_EQ(self->i_direction, 30.0f);
    // Without the on-the-spot turn it stays as it is.
    MotionPlanning_PotentialSettings(30, 10, 3, false);
    self->SetDirection(0);
    EXPECT_FALSE(MotionPlanning_PotentialStep(self, 100, 0, 4, MP_ALL, false));
    EXPECT_FLOAT_EQ(self->i_direction, 0.0f);

    // Within one step of a free goal: onto it.
    self->SetPosition(50, 50);
    EXPECT_TRUE(MotionPlanning_PotentialStep(self, 52, 50, 4, MP_ALL, false));
    ExpectAt(self, 52, 50);
}

TEST_F(MotionPlanningTest, PotentialPaths)
{
    CInstance* self = At(kBall, 0, 0);
    self->SetDirection(0);
    CPath path;
    EXPECT_TRUE(MotionPlanning_PotentialPath(self, &path, 10, 0, 4, 2, MP_ALL, false));
    ExpectPathX(path, {0, 4, 8, 10});
    EXPECT_FALSE(MotionPlanning_PotentialPath(self, &path, 10, 0, 4, 0.5f, MP_ALL, false));  // factor below 1

    // Stuck without turning: 101 stalled rounds.
    At(kWall, 15, 0);
    MotionPlanning_PotentialSettings(30, 10, 3, false);
    self->SetDirection(0);
    EXPECT_FALSE(MotionPlanning_PotentialPath(self, &path, 100, 0, 4, 2, MP_ALL, false));
    EXPECT_EQ(path.GetCount(), 1 + 101);  // the start, then every round's position
    EXPECT_EQ(path.GetLength(), 0.0f);
    ExpectAt(self, 0, 0);
    EXPECT_FLOAT_EQ(self->i_direction, 0.0f);

    // Turning, it wanders round the wall: longer than the straight road.
    MotionPlanning_PotentialSettings(30, 10, 3, true);
    EXPECT_FALSE(MotionPlanning_PotentialPath(self, &path, 100, 0, 4, 1, MP_ALL, false));
    EXPECT_GT(path.GetLength(), 100.0f);
    ExpectAt(self, 0, 0);
    EXPECT_FLOAT_EQ(self->i_direction, 0.0f);
}

}  // namespace
