// The frame draw on the recording backing: the application surface's life,
// the copy into the window, views without a visible port, view surfaces, the
// unbalanced surface stack, the GUI transform and the camera cache.
#include <cmath>
#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameControl.h"

namespace {

using drawtest::DrawFixture;
using drawtest::Drawn;

class RoomDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        Surface_ResetForTests();
        ApplicationSurface_Reset();
        FrameDraw_Reset();
        g_FrameDraw.appSurfaceWidth = 32;
        g_FrameDraw.appSurfaceHeight = 16;
        CameraManager_Reset();
        Camera_CreateDefault();
        LayerPools_Shutdown();
        LayerPools_Init();
        m_room = new CRoom();
        m_room->width = 200;
        m_room->height = 100;
        RoomTable_SetCurrent(m_room);
        CLayer* layer = CRoom_CreateLayer(m_room, 0, "Back", LAYER_TYPE_ROOM);
        auto* fill = LayerElementPool_NewOf<CLayerBackgroundElement>();
        fill->settings = new LayerBackgroundSettings();
        fill->settings->visible = 1;
        fill->settings->sprite_index = -1;
        fill->settings->blendColour = 0x123456;
        fill->settings->blendAlpha = 1.0f;
        CRoom_AddLayerElement(m_room, layer, fill, false);
    }
    void TearDown() override
    {
        while (Surface_StackCount() > 0) Surface_PopTarget();
        RoomTable_SetCurrent(nullptr);
        CRoom_ReleaseLayers(m_room);
        delete m_room;
        LayerPools_Shutdown();
        Surface_ResetForTests();
        ApplicationSurface_Reset();
        FrameDraw_Reset();
        CameraManager_Free();
        DrawFixture::TearDown();
    }

    // Whether a draw holds the layer's colour fill.
    static int32_t Fills(const std::vector<Drawn>& draws)
    {
        int32_t n = 0;
        for (const Drawn& d : draws)
            if (d.v16.size() == 4 && d.v16[0].colour == 0xFF123456u) ++n;
        return n;
    }

    CRoom* m_room = nullptr;
};

TEST_F(RoomDrawTest, TheApplicationSurfaceIsMadeLazilyCopiedAndFreedWhenDisabled)
{
    Room_Draw();
    std::vector<Drawn> d = Take();
    const int32_t id = g_ApplicationSurface.id;
    ASSERT_TRUE(Surface_Exists(id));
    EXPECT_EQ(Surface_GetWidth(id), 32);
    EXPECT_EQ(g_FrameDraw.appSurfaceCreatedWidth, 32);
    EXPECT_EQ(Fills(d), 1);
    // The last draw copies the surface over the whole 64 x 64 window.
    ASSERT_FALSE(d.empty());
    ASSERT_EQ(d.back().v24.size(), 6u);
    EXPECT_FLOAT_EQ(d.back().v24[0].x, 0);
    EXPECT_FLOAT_EQ(d.back().v24[2].x, 64);
    EXPECT_FLOAT_EQ(d.back().v24[2].y, 64);

    // Kept aspect: a 32 x 16 surface in a 64 x 64 window is centred vertically.
    g_Display.keepAspect = 1;
    Room_Draw();
    d = Take();
    EXPECT_FLOAT_EQ(d.back().v24[0].y, 16);
    EXPECT_FLOAT_EQ(d.back().v24[2].y, 48);
    g_Display.keepAspect = 0;

    // Disabled: freed at the next draw, the room drawn straight to the window.
    g_ApplicationSurface.enabled = false;
    Room_Draw();
    d = Take();
    EXPECT_FALSE(Surface_Exists(id));
    EXPECT_EQ(g_ApplicationSurface.id, APPLICATION_SURFACE_NONE_ID);
    EXPECT_FALSE(g_ApplicationSurface.inUse);
    EXPECT_EQ(Fills(d), 1);
    EXPECT_NE(d.back().v24.size(), 6u);
}

TEST_F(RoomDrawTest, ViewsOnWithoutAVisibleViewDrawNoLayer)
{
    m_room->enableViews = 1;
    Room_Draw();
    EXPECT_EQ(Fills(Take()), 0);
    EXPECT_FLOAT_EQ(g_GraphicsWindow.viewScaleX, 1.0f);
    EXPECT_FLOAT_EQ(g_GraphicsWindow.viewScaleY, 1.0f);
    EXPECT_EQ(g_RunState.currentView, 0);

    // One visible view: the layers are drawn once, the scales follow its port.
    m_room->views[1]->visible = 1;
    m_room->views[1]->wport = 16;
    m_room->views[1]->hport = 8;
    Room_Draw();
    EXPECT_EQ(Fills(Take()), 1);
    EXPECT_FLOAT_EQ(g_GraphicsWindow.viewScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_GraphicsWindow.viewScaleY, 2.0f);

    // A view with a surface draws into it at the surface's size.
    const int32_t surface = Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    m_room->views[1]->surface_id = surface;
    Room_Draw();
    EXPECT_EQ(Fills(Take()), 1);
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(Surface_StackCount(), 0);
    Graphics::GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 64);  // the window's again after the frame
}

TEST_F(RoomDrawTest, AnUnbalancedSurfaceStackSkipsTheCopyAndTheGuiPass)
{
    Room_Draw();
    Take();
    const int32_t surface = Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(Surface_PushTarget(0, surface, -1));
    RuntimeError_ClearLast();
    try {
        Room_Draw();
    } catch (const VQPKXException&) {
    }
    EXPECT_EQ(std::string(RuntimeError_LastMessage()),
              "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n");
    const std::vector<Drawn> d = Take();
    // No copy of the application surface into the window.
    for (const Drawn& drawn : d) EXPECT_NE(drawn.v24.size(), 6u);
    EXPECT_FALSE(g_FrameDraw.inGuiPass);
}

TEST_F(RoomDrawTest, GuiMaximiseWithoutOffsetsKeepsTheOriginAtTheTopLeft)
{
    g_ApplicationSurface.enabled = false;
    Room_Draw();
    Take();
    g_FrameDraw.guiMaximise = true;
    g_FrameDraw.guiScaleX = 2.0f;
    g_FrameDraw.guiScaleY = 2.0f;
    Matrix44 m, inv;
    float sx = 0, sy = 0, ox = 0, oy = 0;
    Gui_ComputeTransform(&m, &inv, &sx, &sy, &ox, &oy);
    EXPECT_FLOAT_EQ(ox, -32);
    EXPECT_FLOAT_EQ(oy, -32);
    // Window pixel (0, 0) is GUI (0, 0); (64, 64) is GUI (32, 32).
    EXPECT_FLOAT_EQ(inv.m[12], 0);
    EXPECT_FLOAT_EQ(inv.m[13], 0);
    EXPECT_FLOAT_EQ(64 * inv.m[0] + inv.m[12], 32);
    int32_t edges[4];
    Gui_GetVisibleRect(edges);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[2], 32);
    // Without maximise the GUI is the window's size (no application surface).
    g_FrameDraw.guiMaximise = false;
    Gui_GetVisibleRect(edges);
    EXPECT_EQ(edges[2] - edges[0], 64);
}

TEST_F(RoomDrawTest, TheCameraCacheHoldsSixteenRectanglesAndReplacesTheOldest)
{
    CCamera* camera = g_CameraManager.Create();
    for (int32_t i = 0; i < 17; ++i) {
        g_Display.presentCount = uint32_t(i);
        Camera_SetViewRect(float(i), 0, 100, 50, 0, camera);
        EXPECT_FLOAT_EQ(camera->GetViewX(), float(i));
    }
    int32_t used = 0;
    bool firstKept = false;
    for (const CameraRectCacheEntry& e : g_FrameDraw.cameraRectCache) {
        if (e.stamp != -1) ++used;
        if (e.stamp != -1 && e.camera.viewX == 0.0f) firstKept = true;
    }
    EXPECT_EQ(used, 16);
    EXPECT_FALSE(firstKept);
    // A hit stamps its entry and gives the camera the cached set-up.
    g_Display.presentCount = 40;
    Camera_SetViewRect(5, 0, 100, 50, 0, camera);
    EXPECT_FLOAT_EQ(camera->GetViewX(), 5);
    const CullRect c = Graphics::GetCullRect();
    EXPECT_NEAR(c.left, 5 - 0.999f, 1e-3);
    bool stamped = false;
    for (const CameraRectCacheEntry& e : g_FrameDraw.cameraRectCache)
        if (e.camera.viewX == 5.0f && e.stamp == 40) stamped = true;
    EXPECT_TRUE(stamped);
    g_CameraManager.Destroy(camera->GetId());
}

}  // namespace
