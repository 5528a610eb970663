#include <gtest/gtest.h>

#include "Files/Code/Method.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Object/Instance.h"
#include "tests/Files/Code/CollectorTestSupport.h"

namespace {

void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

class CameraCollectorTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        // Cameras left by earlier tests of this process; their objects are gone.
        g_CameraManager.scriptInstance = nullptr;
        CameraManager_Free();
    }
    void TearDown() override
    {
        CameraManager_Free();
        CollectorTest::TearDown();
    }
};

TEST_F(CameraCollectorTest, ScriptMethodsAndTheScriptInstanceLiveAsLongAsTheCameraNeedsThem)
{
    CCamera* camera = g_CameraManager.Create();
    CWeakRef* methodWatch = nullptr;
    {
        TestValue method;
        Method_CreateNative(&method.v, &Nothing, 0);
        camera->SetUpdateScript(&method.v, "camera_set_update_script");
        methodWatch = Watch(method.v.obj);
    }
    g_CameraManager.RoomStart();
    CWeakRef* instanceWatch = Watch(AsObject(g_CameraManager.scriptInstance));

    GC_CollectFull();
    EXPECT_FALSE(Freed(methodWatch));
    EXPECT_FALSE(Freed(instanceWatch));

    g_CameraManager.RoomEnd();
    g_CameraManager.Destroy(camera->id);
    GC_CollectFull();
    EXPECT_TRUE(Freed(methodWatch));
    EXPECT_TRUE(Freed(instanceWatch));
}

}  // namespace
