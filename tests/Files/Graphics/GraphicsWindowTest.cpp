// The window and display built-ins and the window-to-room conversions, on
// the game window under the offscreen driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Code/ScriptError.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Runner/GameHeader.h"

namespace {

using drawtest::CallReal;

class GraphicsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThread_Register();
        Options_Reset();
        GameHeader_Reset();
        SharedRunnerBlock_Init();
        std::memcpy(m_block, SharedRunnerBlock_Get(), sizeof m_block);
        ASSERT_TRUE(Window_Create(320, 240, 0));
        ProcessWindowMessages();
        g_GraphicsWindow = GraphicsWindowState{};
        GraphicsWindow_Init();
        Surface_ResetForTests();
        g_WindowResizeCountdown = 0;
        g_PendingWindowSize = PendingWindowSize{};
        m_sleepMargin = SleepMargin.load();
        m_timing = Display_GetTimingMethod();
        m_display = g_Display;
        m_info = g_WindowInfo;
        ScriptError_ResetForTests();
        if (Function_Count() == 0) Graphics_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_FreeTable();
        Window_Destroy();
        std::memcpy(SharedRunnerBlock_Get(), m_block, sizeof m_block);
        g_WindowResizeCountdown = 0;
        g_PendingWindowSize = PendingWindowSize{};
        SleepMargin.store(m_sleepMargin);
        Display_SetTimingMethod(m_timing);
        g_Display = m_display;
        g_WindowInfo = m_info;
        g_GraphicsWindow = GraphicsWindowState{};
        Surface_ResetForTests();
        ScriptError_ResetForTests();
    }

    // A 1280 x 720 application surface letterboxed into a 1280 x 1024 window.
    void Letterbox()
    {
        g_ApplicationSurface.id = 3;
        g_ApplicationSurface.width = 1280;
        g_ApplicationSurface.height = 720;
        g_Display.swapWidth = 1280;
        g_Display.swapHeight = 1024;
        g_Display.keepAspect = 1;
        g_WindowInfo.width = 1280;
        g_WindowInfo.height = 1024;
    }

    uint8_t m_block[136];
    int32_t m_sleepMargin = 0, m_timing = 0;
    DisplayState m_display;
    WindowInfo m_info;
};

TEST_F(GraphicsWindowTest, SizesZeroAndCurrentAndTheCountdownAfterDisplayReset)
{
    EXPECT_EQ(CallReal("window_get_width", {}), 320.0);
    EXPECT_EQ(CallReal("window_get_height", {}), 240.0);
    CallReal("window_set_size", {0, 100});
    EXPECT_EQ(g_PendingWindowSize.width, -1);
    EXPECT_EQ(g_WindowResizeCountdown, 0);
    CallReal("window_set_size", {320, 240});
    EXPECT_EQ(g_PendingWindowSize.width, 320);
    EXPECT_EQ(g_WindowResizeCountdown, 0);
    CallReal("window_set_size", {400, 300});
    EXPECT_EQ(g_WindowResizeCountdown, 10);
    g_WindowResizeCountdown = 0;
    CallReal("display_reset", {0, 1});
    EXPECT_EQ(g_WindowResizeCountdown, 1);
    CallReal("window_set_size", {500, 300});
    EXPECT_EQ(g_WindowResizeCountdown, 1);
    EXPECT_EQ(g_PendingWindowSize.width, 500);
}

TEST_F(GraphicsWindowTest, CursorValuesAndTheLock)
{
    const std::pair<int32_t, int32_t> slots[] = {{0, 0}, {-2, 0}, {-1, 1}, {-5, 1}, {-3, 2}, {-4, 3}, {-6, 4},
                                                 {-9, 7}, {-12, 10}, {-21, 10}, {-13, 11}, {-18, 11}, {-19, 12},
                                                 {-22, 14}, {-20, -1}, {1, -1}, {-23, -1}};
    for (const auto& [value, slot] : slots) EXPECT_EQ(Window_CursorSlot(value), slot) << value;
    CallReal("window_set_cursor", {-20});
    EXPECT_EQ(CallReal("window_get_cursor", {}), -20.0);
    CallReal("window_mouse_set_locked", {1});
    EXPECT_TRUE(g_GraphicsWindow.mouseLocked);
    EXPECT_EQ(g_GraphicsWindow.lockSettle, 10);
    g_GraphicsWindow.lockSettle = 0;
    CallReal("window_mouse_set_locked", {1});
    EXPECT_EQ(g_GraphicsWindow.lockSettle, 0);
    CallReal("window_mouse_set_locked", {0});
    EXPECT_EQ(g_GraphicsWindow.lockSettle, 10);
}

TEST_F(GraphicsWindowTest, TimingSleepMarginAndAntiAliasing)
{
    CallReal("display_set_timing_method", {1});
    CallReal("display_set_timing_method", {3});
    EXPECT_EQ(CallReal("display_get_timing_method", {}), 1.0);
    CallReal("display_set_sleep_margin", {-1});
    EXPECT_EQ(CallReal("display_get_sleep_margin", {}), 4294967295.0);
    g_Display.aaSupport = 2 | 4;
    CallReal("display_reset", {4, 0});
    EXPECT_EQ(g_Display.aaLevel, 4);
    CallReal("display_reset", {8, 0});
    EXPECT_EQ(g_Display.aaLevel, 0);
    CallReal("display_reset", {0, 0});
    EXPECT_EQ(g_Display.aaLevel, 0);
    EXPECT_GE(CallReal("display_get_frequency", {}), 0.0);
    EXPECT_EQ(CallReal("window_get_colour", {}), 0.0);
    CallReal("window_set_colour", {255});
    EXPECT_EQ(Window_GetColour(), 0xFF0000FFu);
    EXPECT_EQ(CallReal("window_get_color", {}), 255.0);
}

TEST_F(GraphicsWindowTest, LetterboxAndWindowToRoomWithoutARoom)
{
    Letterbox();
    int32_t l, t, r, b;
    Window_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 152);
    EXPECT_EQ(r, 1280);
    EXPECT_EQ(b, 872);
    int32_t x = 0, y = 0;
    IO_WindowToRoom(100, 200, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 48);
    EXPECT_EQ(IO_GetDeviceMouseRoomX(10), 0);
    EXPECT_EQ(IO_GetDeviceMouseRoomY(-1), 0);
    EXPECT_EQ(View_FindAtWindowPos(10, 10), -1);
}

TEST_F(GraphicsWindowTest, ConversionsWithNothingToScaleByLeaveThePositionAlone)
{
    Letterbox();
    View_SetPortEntry(0, 0, 0, 1280, 720, 0, 0, 1280, 720, 0, 0, -1);
    int32_t x = -7, y = -7;
    ASSERT_TRUE(View_WindowToRoom(0, 100, 200, &x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 48);
    // Minimised (client 0 x 0), offsets filling the client area, a 0-sized
    // port or application surface: nothing is converted.
    const auto cases = std::vector<std::function<void()>>{
        [] { g_WindowInfo.width = g_WindowInfo.height = 0; },
        [] { g_WindowInfo.height = 304; },
        [] { View_SetPortEntry(0, 0, 0, 0, 720, 0, 0, 1280, 720, 0, 0, -1); },
        [] { g_ApplicationSurface.width = 0; },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Letterbox();
        View_SetPortEntry(0, 0, 0, 1280, 720, 0, 0, 1280, 720, 0, 0, -1);
        cases[i]();
        x = y = -7;
        EXPECT_FALSE(View_WindowToRoom(0, 100, 200, &x, &y)) << i;
        EXPECT_EQ(x, -7) << i;
        // The built-in gives the unconverted position.
        g_InputSide.deviceMouseX[0] = 100;
        EXPECT_EQ(CallReal("window_view_mouse_get_x", {0}), 100.0) << i;
    }
    View_RoomToWindow(0, 10.5f, 11.5f, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(g_GraphicsWindow.portCount, 1);
    View_ClearPortEntry(0);
    View_ClearPortEntry(0);
    View_ClearPortEntry(40);
    EXPECT_EQ(g_GraphicsWindow.portCount, 0);
}

TEST_F(GraphicsWindowTest, FullScreenTwiceAndLeavingBorderlessRestoresTheBorder)
{
    CallReal("window_set_fullscreen", {1});
    EXPECT_EQ(CallReal("window_get_fullscreen", {}), 1.0);
    EXPECT_EQ(g_WindowResizeCountdown, 10);
    g_WindowResizeCountdown = 0;
    CallReal("window_set_fullscreen", {1});
    EXPECT_EQ(g_WindowResizeCountdown, 0);
    CallReal("window_set_fullscreen", {0});

    CallReal("window_enable_borderless_fullscreen", {1});
    EXPECT_EQ(CallReal("window_get_borderless_fullscreen", {}), 1.0);
    CallReal("window_set_showborder", {0});
    EXPECT_EQ(CallReal("window_get_showborder", {}), 0.0);
    CallReal("window_set_fullscreen", {1});
    CallReal("window_set_fullscreen", {0});
    EXPECT_EQ(CallReal("window_get_showborder", {}), 1.0);
    EXPECT_EQ(CallReal("window_get_fullscreen", {}), 0.0);
}

TEST_F(GraphicsWindowTest, CaptionAndMonitors)
{
    RValue arg;
    RValue_InitString(&arg, "Caption \xC3\xA9");
    LocalValue r;
    drawtest::CallBuiltin(r.v, "window_set_caption", &arg, 1);
    RValue_ReleaseIfRef(&arg);
    EXPECT_STREQ(wnd::GetWindowText(GameWindow_Get()), "Caption \xC3\xA9");
    drawtest::CallBuiltin(r.v, "window_get_caption", nullptr, 0);
    EXPECT_STREQ(RValue_StringTextOrEmpty(&r.v), "Caption \xC3\xA9");

    wnd::Rect bounds;
    ASSERT_TRUE(wnd::GetDisplayBounds(0, &bounds));
    double* list = nullptr;
    // A rectangle whose right edge is the monitor's left edge: no visible part,
    // but the best-monitor search counts the touch.
    const int32_t n = Window_GetMonitorRects(bounds.left - 10, bounds.top, bounds.left, bounds.top + 10, &list);
    ASSERT_GE(n, 1);
    EXPECT_EQ(list[0], 0.0);
    EXPECT_EQ(list[2], 0.0);
    EXPECT_EQ(list[6], double(bounds.right));
    EXPECT_EQ(Window_FindBestMonitor(bounds.left - 10, bounds.top, 10, 10, list, n, false), 0);
    EXPECT_EQ(Window_FindBestMonitor(bounds.left - 30, bounds.top, 10, 10, list, n, false), -1);
    EXPECT_EQ(Window_FindBestMonitor(bounds.left - 30, bounds.top, 10, 10, list, n, true), 0);
    MemoryManager_Free(list);
    LocalValue rects;
    RValue args[4];
    const double corners[4] = {double(bounds.left), double(bounds.top), double(bounds.left + 5), double(bounds.top + 5)};
    for (int32_t i = 0; i < 4; ++i) RValue_InitReal(&args[i], corners[i]);
    drawtest::CallBuiltin(rects.v, "window_get_visible_rects", args, 4);
    ASSERT_EQ(RValue_Kind(&rects.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(rects.v.arr), n * 8);
    EXPECT_EQ(ArrayRef_ItemAt(rects.v.arr, 2)->real, double(bounds.left + 5));
}

}  // namespace
