#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/MainThread.h"
#include "Files/Script/Code.h"
#include "tests/Files/Run/GameDataTestSupport.h"

namespace {

class CameraLoadTest : public GameDataTest {
protected:
    void SetUp() override
    {
        MainThread_Register();
        GameDataTest::SetUp();
        g_CameraManager.scriptInstance = nullptr;
        CameraManager_Free();
        g_DefaultCameraId = -1;
    }
    void TearDown() override
    {
        CameraManager_Free();
        g_DefaultCameraId = -1;
        Room_FreeAll();
        firstRoomSetUp = false;
        Code_FreeEntries();
        GameDataTest::TearDown();
    }
};

TEST_F(CameraLoadTest, EveryLoadedViewLooksThroughItsOwnOrthographicCamera)
{
    DataFileWriter w;
    DataFileWriter::Room first;
    DataFileWriter::RoomView wide;
    wide.xview = 100;
    wide.yview = -20;
    wide.wview = 800;
    wide.hview = 600;
    wide.hborder = 48;
    wide.vborder = 40;
    wide.hspeed = 6;
    wide.vspeed = -1;
    wide.object = 100007;
    DataFileWriter::RoomView plain;
    first.views = {wide, plain};
    DataFileWriter::Room second;
    second.views = {plain};
    w.rooms = std::vector<std::optional<DataFileWriter::Room>>{first, std::nullopt, second};
    w.header->roomOrder = {0, 2};
    std::vector<uint8_t> bytes = w.Build();
    ASSERT_TRUE(ScanAndLoad(bytes)) << log;

    // The default camera is made before the rooms; then one camera per view
    // in file order, and the asset cameras end at the last one made.
    EXPECT_EQ(g_DefaultCameraId, 0);
    const CView* v0 = Room_Get(0)->View(0);
    const CView* v1 = Room_Get(0)->View(1);
    const CView* v2 = Room_Get(2)->View(0);
    EXPECT_EQ(v0->cameraID, 1);
    EXPECT_EQ(v1->cameraID, 2);
    EXPECT_EQ(Room_Get(0)->View(2)->cameraID, -1);  // not in the record
    EXPECT_EQ(v2->cameraID, 3);
    EXPECT_EQ(g_CameraManager.firstDynamicSlot, 3);
    // A camera made later goes above them.
    EXPECT_EQ(g_CameraManager.Create()->id, 4);

    CCamera* camera = g_CameraManager.GetCamera(v0->cameraID);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->viewX, 100.0f);
    EXPECT_EQ(camera->viewY, -20.0f);
    EXPECT_EQ(camera->borderX, 48.0f);
    EXPECT_EQ(camera->borderY, 40.0f);
    EXPECT_EQ(camera->speedX, 6.0f);
    EXPECT_EQ(camera->speedY, -1.0f);
    EXPECT_EQ(camera->target, 100007);
    const float expectedProjection[16] = {2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0,
                                          0, 0, 1.0f / 32000, 0, 0, 0, 0, 1};
    const float expectedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -500, -280, 16000, 1};
    Matrix44 projection = camera->GetProjMat();
    Matrix44 view = camera->GetViewMat();
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(projection.m[i], expectedProjection[i]) << "projection element " << i;
        EXPECT_EQ(view.m[i], expectedView[i]) << "view element " << i;
    }
    EXPECT_TRUE(camera->Is2D());

    // Loading again (a restart) releases every camera first; the new ones
    // are searched for from where the asset cameras ended before.
    GameData_Free();
    Room_FreeAll();
    Code_FreeEntries();
    ASSERT_TRUE(ScanAndLoad(bytes)) << log;
    int32_t live = 0;
    for (int32_t slot = 0; slot < g_CameraManager.Capacity(); ++slot)
        live += g_CameraManager.CameraInSlot(slot) != nullptr ? 1 : 0;
    EXPECT_EQ(live, 4);
    EXPECT_NE(g_CameraManager.GetCamera(g_DefaultCameraId), nullptr);
    CCamera* again = g_CameraManager.GetCamera(Room_Get(0)->View(0)->cameraID);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->target, 100007);
    EXPECT_EQ(g_CameraManager.firstDynamicSlot, Room_Get(2)->View(0)->cameraID);
}

}  // namespace
