#include <gtest/gtest.h>

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "tests/Files/Code/ObjectTestSupport.h"

namespace {

int32_t g_frames = 4;
int32_t Frames(int32_t sprite) { return sprite == 3 ? g_frames : -1; }

class InstanceImageTest : public ObjectRuntimeTest {
protected:
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        Instance_SetSpriteFrameCount(nullptr);
        Instance_ClearPendingLists();
    }
};

TEST_F(InstanceImageTest, ImageIndexFollowsAChangeOfFrameCount)
{
    Instance_SetSpriteFrameCount(Frames);
    auto* a = new CInstance(0, 0, 100001, -7, false);
    EXPECT_EQ(CInstance_GetImageIndex(nullptr), 0.0f);
    EXPECT_EQ(CInstance_GetImageNumber(a), 0.0f);  // no sprite
    a->i_spriteindex = 3;
    a->i_imageindex = 2.0f;
    g_frames = 4;
    EXPECT_EQ(CInstance_GetImageNumber(a), 4.0f);
    EXPECT_EQ(CInstance_GetImageIndex(a), 2.0f);
    EXPECT_EQ(a->i_lastImageNumber, 4.0f);
    g_frames = 8;
    EXPECT_EQ(CInstance_GetImageIndex(a), 4.0f);
    a->i_spriteindex = 5;  // a sprite that does not exist leaves it alone
    EXPECT_EQ(CInstance_GetImageIndex(a), 4.0f);
    EXPECT_EQ(CInstance_GetImageNumber(a), 0.0f);
}

}  // namespace
