#include <gtest/gtest.h>

#include <cmath>

#include "Files/Room/Room_Class.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Object/RoomLink.h"
#include "tests/Files/Code/ObjectTestSupport.h"

namespace {

class InstanceMotionTest : public ObjectRuntimeTest {
protected:
    void TearDown() override
    {
        g_RoomLink = RoomLink{};
        Instance_SetSpriteFrameCount(nullptr);
        ScriptError_ResetForTests();
        ObjectRuntimeTest::TearDown();
    }
    // No objects are loaded: the instance stays without one.
    CInstance* Make() { return new CInstance(10.0f, 20.0f, 100001, 0, false); }
};

TEST_F(InstanceMotionTest, ComponentsAndDirectionStayConsistent)
{
    CInstance* a = Make();
    EXPECT_EQ(a->i_gravitydir, 270.0f);
    EXPECT_EQ(a->GetAlarm(-1), -1);
    EXPECT_EQ(a->GetAlarm(12), -1);
    a->SetAlarm(12, 5);
    a->SetAlarm(3, 5);
    EXPECT_EQ(a->GetAlarm(3), 5);

    a->SetHSpeed(3.0f);
    a->SetVSpeed(-4.0f);
    EXPECT_EQ(a->i_speed, 5.0f);
    EXPECT_EQ(a->i_direction, 53.130100f);

    struct Case {
        float set, direction;
    };
    for (Case c : {Case{-90.0f, 270.0f}, Case{720.0f, 0.0f}, Case{360.0f, 0.0f}, Case{450.0f, 90.0f}}) {
        a->SetDirection(c.set);
        EXPECT_EQ(a->i_direction, c.direction) << c.set;
    }
    a->SetSpeed(2.0f);
    a->SetDirection(90.0f);
    EXPECT_EQ(a->i_hspeed, 0.0f);
    EXPECT_EQ(a->i_vspeed, -2.0f);
    a->SetDirection(180.0f);
    EXPECT_EQ(a->i_hspeed, -2.0f);
    EXPECT_EQ(a->i_vspeed, 0.0f);

    // Both components zero: speed 0, direction kept.
    a->SetHSpeed(0.0f);
    EXPECT_EQ(a->i_direction, 180.0f);
    EXPECT_EQ(a->i_speed, 0.0f);

    // An unchanged value changes nothing, not even the dirty flag.
    a->m_Instflags &= ~INSTANCE_BBOX_DIRTY;
    a->SetHSpeed(0.0f);
    EXPECT_EQ(a->m_Instflags & INSTANCE_BBOX_DIRTY, 0u);
}

TEST_F(InstanceMotionTest, FrictionNeverReversesAndGravityAccumulates)
{
    CInstance* a = Make();
    a->i_friction = 0.5f;
    struct Case {
        float speed, after;
    };
    for (Case c : {Case{0.3f, 0.0f}, Case{-0.3f, 0.0f}, Case{2.0f, 1.5f}, Case{0.0f, 0.0f}, Case{-2.0f, -1.5f}}) {
        a->i_speed = c.speed;
        a->ApplyFrictionGravity();
        EXPECT_EQ(a->i_speed, c.after) << c.speed;
    }

    CInstance* b = new CInstance(0.0f, 0.0f, 100002, 0, false);
    b->i_gravity = 1.0f;
    g_RoomLink = RoomLink{true, false, b, nullptr};
    const float y[] = {1.0f, 3.0f, 6.0f};
    for (int step = 0; step < 3; ++step) {
        Instances_MotionPass();
        EXPECT_EQ(b->i_direction, 270.0f);
        EXPECT_EQ(b->i_speed, float(step + 1));
        EXPECT_EQ(b->i_vspeed, float(step + 1));
        EXPECT_EQ(b->i_y, y[step]);
        // cos of the float 270 degrees is not 0; only direction and speed snap.
        EXPECT_LT(std::fabs(b->i_hspeed), 1e-7f);
    }
}

TEST_F(InstanceMotionTest, ImagePropertiesKeepThePlainDrawFlag)
{
    CInstance* a = Make();
    a->UpdateSimpleDrawFlag();
    EXPECT_NE(a->m_Instflags & INSTANCE_PLAIN_DRAW, 0u);
    a->SetImageXScale(2.0f);
    EXPECT_EQ(a->m_Instflags & INSTANCE_PLAIN_DRAW, 0u);
    a->SetImageXScale(1.0f);
    EXPECT_NE(a->m_Instflags & INSTANCE_PLAIN_DRAW, 0u);
    g_ErrorReportsSuppressed = true;
    a->SetImageAngle(NAN);
    EXPECT_TRUE(g_ErrorPending);
}

int32_t Frames(int32_t sprite) { return sprite == 0 ? 4 : sprite == 1 ? 2 : -1; }

TEST_F(InstanceMotionTest, SpriteChangeResetsAFrameTheNewSpriteLacks)
{
    Instance_SetSpriteFrameCount(&Frames);
    CInstance* a = Make();
    a->SetSpriteIndex(0);
    a->i_imageindex = 3.5f;
    a->imageWrap = 2.0f;
    a->i_lastImageNumber = 4.0f;
    a->m_Instflags &= ~INSTANCE_BBOX_DIRTY;
    a->SetSpriteIndex(0);  // unchanged: nothing happens
    EXPECT_EQ(a->i_imageindex, 3.5f);
    EXPECT_EQ(a->imageWrap, 2.0f);
    EXPECT_EQ(a->m_Instflags & INSTANCE_BBOX_DIRTY, 0u);

    a->SetSpriteIndex(1);  // frame 3 is past its 2 frames
    EXPECT_EQ(a->i_spriteindex, 1);
    EXPECT_EQ(a->i_imageindex, 0.0f);
    EXPECT_EQ(a->imageWrap, 0.0f);
    EXPECT_EQ(a->i_lastImageNumber, -1.0f);
    EXPECT_NE(a->m_Instflags & INSTANCE_BBOX_DIRTY, 0u);

    a->i_imageindex = 1.9f;
    a->SetSpriteIndex(0);
    EXPECT_EQ(a->i_imageindex, 1.9f);
    a->SetSpriteIndex(7);  // no such sprite: no frames
    EXPECT_EQ(a->i_imageindex, 0.0f);
}

TEST_F(InstanceMotionTest, DrawDepthIsTheInstancesOrTheDrawingDepth)
{
    CInstance* a = Make();
    a->i_depth = -12.0f;
    SetDrawDepth(16000.0f);
    EXPECT_EQ(CInstance_DrawDepthOf(a), -12.0f);
    EXPECT_EQ(CInstance_DrawDepthOf(AsInstance(NewStruct())), 16000.0f);
    EXPECT_EQ(CInstance_DrawDepthOf(nullptr), 16000.0f);
}

}  // namespace
