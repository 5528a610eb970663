// The surface table and the render-target stack on the recording backing.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/RendererTestSupport.h"

namespace {

class SurfaceStackTest : public rendertest::RendererFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        Surface_ResetForTests();
        CameraManager_Reset();
        g_DefaultCameraId = -1;
        g_FrameDraw.inGuiPass = false;
        ScriptError_ResetForTests();
    }
    void TearDown() override
    {
        Surface_ResetForTests();
        Texture_ClearTable();
        CameraManager_Free();
        g_DefaultCameraId = -1;
        g_FrameDraw.inGuiPass = false;
        ScriptError_ResetForTests();
        RendererFixture::TearDown();
    }

    // The message a call raised (it throws while the game runs).
    template <typename F>
    std::string Raised(F call)
    {
        RuntimeError_ClearLast();
        try {
            call();
        } catch (const VQPKXException&) {
        }
        return RuntimeError_LastMessage();
    }
};

TEST_F(SurfaceStackTest, IdsAreNeverReusedAndTheTableCountsEntries)
{
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Surface_Create(8, 8, -1, 6), i);
    Surface_Free(2, false);
    EXPECT_FALSE(Surface_Exists(2));
    EXPECT_EQ(Surface_Create(8, 8, -1, 6), 5);
    EXPECT_EQ(Surface_Count(), 5);
    Surface_FreeAll();
    EXPECT_EQ(Surface_Count(), 0);
    EXPECT_EQ(Surface_Create(8, 8, -1, 6), 6);
    // Ids 128 apart share a bucket and stay apart.
    for (int32_t i = 7; i <= 134; ++i) Surface_Create(2, 2, -1, 6);
    EXPECT_EQ(Surface_GetWidth(6), 8);
    EXPECT_EQ(Surface_GetWidth(134), 2);
    Surface_Free(6, false);
    EXPECT_TRUE(Surface_Exists(134));
    EXPECT_EQ(Surface_GetWidth(9999), -1);
    EXPECT_EQ(Surface_GetTexture(9999), -1);
    EXPECT_EQ(Surface_GetFormat(9999), 0u);
}

TEST_F(SurfaceStackTest, FormatsDepthSettingAndNames)
{
    EXPECT_STREQ(SurfaceFormat_GetName(7), "surface_unknown");
    EXPECT_STREQ(SurfaceFormat_GetName(15), "surface_rgba32float");
    EXPECT_FALSE(SurfaceFormat_IsValid(7));
    EXPECT_FALSE(SurfaceFormat_IsValid(8));
    EXPECT_TRUE(SurfaceFormat_IsValid(11));
    const int32_t a = Surface_Create(16, 8, -1, 15);
    EXPECT_EQ(Surface_GetFormat(a), 15u);
    EXPECT_TRUE(Surface_HasDepth(a));
    Surface_SetDepthEnabled(false);
    const int32_t b = Surface_Create(16, 8, -1, 6);
    EXPECT_FALSE(Surface_HasDepth(b));
    EXPECT_EQ(Surface_GetDepthTexture(b), -1);
    // A resize keeps the id and the format; the depth buffer follows the setting.
    Surface_SetDepthEnabled(true);
    EXPECT_TRUE(Surface_Resize(a, 4, 2));
    EXPECT_EQ(Surface_GetWidth(a), 4);
    EXPECT_EQ(Surface_GetFormat(a), 15u);
    EXPECT_TRUE(Surface_Resize(b, 4, 2));
    EXPECT_TRUE(Surface_HasDepth(b));
}

TEST_F(SurfaceStackTest, ApplicationSurfaceSizeIsRecordedAndOnlyAForcedFreeRemovesIt)
{
    const int32_t id = Surface_Create(32, 16, -1, 6);
    g_ApplicationSurface.id = id;
    ASSERT_EQ(Surface_Create(40, 20, id, 6), id);
    EXPECT_EQ(Surface_GetWidth(id), 40);
    EXPECT_EQ(Surface_GetHeight(id), 20);
    // While re-created the record is 0 x 0; the queries answer the recorded size.
    Surface_Get(id)->width = 0;
    EXPECT_EQ(Surface_GetWidth(id), 40);
    Surface_Free(id, false);
    EXPECT_TRUE(Surface_Exists(id));
    Surface_Free(id, true);
    EXPECT_FALSE(Surface_Exists(id));
    // Re-creating an id that is gone fails.
    EXPECT_EQ(Surface_Create(8, 8, id, 6), -1);
    Surface_FreeAll();
    EXPECT_EQ(uint32_t(g_ApplicationSurface.id), 0xFEEEDEADu);
}

TEST_F(SurfaceStackTest, PushingTheBoundTargetOnlyPushesAnEntry)
{
    const int32_t s = Surface_Create(16, 16, -1, 6);
    Graphics::SetViewport(1, 2, 30, 40);
    ASSERT_TRUE(Surface_PushTarget(0, s, -1));
    EXPECT_EQ(Surface_GetTarget(), s);
    EXPECT_EQ(Surface_GetDepthTarget(), s);
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 1);
    int32_t vp[4];
    Graphics::GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
    EXPECT_EQ(vp[2], 16);
    Recording()->Clear();
    g_SpriteCullEnabled = false;
    ASSERT_TRUE(SurfaceSetTarget(s, -1));
    EXPECT_EQ(Surface_StackCount(), 2);
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 1);
    EXPECT_EQ(CountCalls("OMSetRenderTargets"), 0);
    g_SpriteCullEnabled = true;
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_FALSE(g_SpriteCullEnabled);
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 1);
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 0);
    Graphics::GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
    EXPECT_EQ(vp[0], 1);
    EXPECT_EQ(vp[3], 40);
    EXPECT_EQ(Raised([] { Surface_PopTarget(); }),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfaceStackTest, TheEighteenthUnchangedPushAndTheEighthChangingPushFail)
{
    const int32_t s = Surface_Create(8, 8, -1, 6);
    for (int32_t i = 0; i < 17; ++i) ASSERT_TRUE(Surface_PushTarget(0, s, -1)) << i;
    EXPECT_EQ(Raised([&] { Surface_PushTarget(0, s, -1); }),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(Surface_StackCount(), 17);
    while (Surface_StackCount() > 0) Surface_PopTarget();

    int32_t ids[8];
    for (int32_t& id : ids) id = Surface_Create(8, 8, -1, 6);
    for (int32_t i = 0; i < 7; ++i) ASSERT_TRUE(Surface_PushTarget(0, ids[i], -1)) << i;
    EXPECT_EQ(Raised([&] { Surface_PushTarget(0, ids[7], -1); }),
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    // The entry stays on the surface stack; the renderer's stack is untouched.
    EXPECT_EQ(Surface_StackCount(), 8);
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 7);
    EXPECT_EQ(Surface_GetTarget(), ids[6]);
    while (Surface_StackCount() > 0) ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 0);
}

TEST_F(SurfaceStackTest, OtherStagesChangeOnlyTheirIdAndThePopRestoresTheSavedOne)
{
    const int32_t a = Surface_Create(8, 8, -1, 6), b = Surface_Create(8, 8, -1, 6);
    ASSERT_TRUE(Surface_PushTarget(0, a, -1));
    ASSERT_TRUE(Surface_PushTarget(2, b, -1));
    EXPECT_EQ(Surface_StackCount(), 1);
    EXPECT_EQ(Surface_GetTargetExt(2), b);
    EXPECT_EQ(Surface_GetTarget(), a);
    EXPECT_EQ(Graphics::GetRenderTargetSlot(Graphics::GetRenderTargetLevel(), 2),
              Texture_GetGPUTexture(Surface_GetTexture(b)));
    EXPECT_TRUE(Surface_IsInUse(b));
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(Surface_GetTargetExt(2), -1);
    EXPECT_EQ(Surface_GetTargetExt(7), -1);
    EXPECT_FALSE(Surface_PushTarget(4, a, -1));
    EXPECT_FALSE(Surface_PushTarget(-1, a, -1));
    EXPECT_NE(m_console.text().find("surface_set_target failing as stage not valid -1 0\n"), std::string::npos);
    EXPECT_EQ(Raised([] { Surface_PushTarget(0, 77, -1); }), "Trying to set a surface target that does not exist.");
    EXPECT_EQ(Raised([&] { Surface_PushTarget(0, a, 77); }),
              "Trying to use a depth buffer of a surface target that does not exist.");
}

TEST_F(SurfaceStackTest, InUseSurfacesRefuseResizeAndFreeUnbindsThem)
{
    const int32_t a = Surface_Create(8, 8, -1, 6);
    ASSERT_TRUE(Surface_PushTarget(0, a, -1));
    EXPECT_EQ(Raised([&] { Surface_Resize(a, 4, 4); }),
              "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
              "surface stack.");
    // A runner-internal free pops the surface first.
    Surface_Free(a, false);
    EXPECT_EQ(Surface_StackCount(), 0);
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_FALSE(Surface_Exists(a));
}

TEST_F(SurfaceStackTest, PopRestoresTheCameraOrTheSavedRectangleWhenItWasDestroyed)
{
    Camera_CreateDefault();
    CCamera* game = g_CameraManager.Create();
    const int32_t gameId = game->GetId();
    Camera_SetViewRect(10, 20, 320, 240, 0, game);
    g_CameraManager.SetActiveCamera(gameId);
    const Matrix44 view = game->GetViewMat();
    const int32_t s = Surface_Create(16, 16, -1, 6);

    ASSERT_TRUE(Surface_PushTarget(0, s, -1));
    EXPECT_EQ(g_CameraManager.GetActiveCamera()->GetId(), g_DefaultCameraId);
    EXPECT_EQ(g_CameraManager.GetActiveCamera()->GetViewWidth(), 16.0f);
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), game);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(game->GetViewMat().m[i], view.m[i]);

    // The camera goes while the surface is bound: the pop sets the saved
    // rectangle on the camera that is active then.
    ASSERT_TRUE(Surface_PushTarget(0, s, -1));
    g_CameraManager.Destroy(gameId);
    ASSERT_TRUE(Surface_PopTarget());
    CCamera* active = g_CameraManager.GetActiveCamera();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetId(), g_DefaultCameraId);
    EXPECT_EQ(active->GetViewX(), 10.0f);
    EXPECT_EQ(active->GetViewWidth(), 320.0f);
}

TEST_F(SurfaceStackTest, WithoutAnActiveCameraThePopSetsTheLastViewRectangle)
{
    Graphics::SetView2D(5, 6, 64, 48, 0);
    g_CameraManager.activeCamera = nullptr;
    const int32_t s = Surface_Create(16, 16, -1, 6);
    ASSERT_TRUE(Surface_PushTarget(0, s, -1));
    ASSERT_TRUE(Surface_PopTarget());
    const CCamera* active = g_CameraManager.GetActiveCamera();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetViewX(), 5.0f);
    EXPECT_EQ(active->GetViewY(), 6.0f);
    EXPECT_EQ(active->GetViewWidth(), 64.0f);
    EXPECT_EQ(Graphics::GetViewRect().height, 48.0f);
}

TEST_F(SurfaceStackTest, TheGUIPassPopThatEmptiesTheStackAppliesTheGUIView)
{
    const int32_t s = Surface_Create(16, 16, -1, 6);
    Graphics::SetViewport(5, 5, 10, 10);
    g_FrameDraw.inGuiPass = true;
    ASSERT_TRUE(Surface_PushTarget(0, s, -1));
    ASSERT_TRUE(Surface_PopTarget());
    int32_t vp[4];
    Graphics::GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[2], g_Display.swapWidth);
    EXPECT_EQ(vp[3], g_Display.swapHeight);
}

}  // namespace
