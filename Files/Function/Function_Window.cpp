// The display_* and window_* built-ins over the window module.
#include <SDL2/SDL.h>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/SleepSettings.h"
#include "Platform/MemoryManager.h"
#include "compat/window/window.h"

namespace {

using Args = RValue*;
#define WFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

void Real(RValue& r, double v) { RValue_SetReal(&r, v); }
int32_t I(Args a, int32_t i) { return ArgAsInt32(a, i); }

WFN(DisplayGetWidth) { Real(result, Graphics::GetDisplayWidth()); }
WFN(DisplayGetHeight) { Real(result, Graphics::GetDisplayHeight()); }
WFN(DisplayGetFrequency)
{
    SDL_DisplayMode mode;
    const bool known = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0;
    Real(result, known ? mode.refresh_rate : 0);
}
WFN(DisplayGetOrientation) { Real(result, 0); }
WFN(DisplayGetSleepMargin) { Real(result, double(uint32_t(SleepMargin.load()))); }
WFN(DisplaySetSleepMargin) { SleepMargin.store(I(a, 0)); }
WFN(DisplayGetTimingMethod) { Real(result, Display_GetTimingMethod()); }
WFN(DisplaySetTimingMethod) { Display_SetTimingMethod(I(a, 0)); }
WFN(DisplayMouseGetX)
{
    int32_t x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_GetGlobalMouseState(&x, &y);
    Real(result, x);
}
WFN(DisplayMouseGetY)
{
    int32_t x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_GetGlobalMouseState(&x, &y);
    Real(result, y);
}
WFN(DisplayMouseSet)
{
    if (WindowBlock_Load().hasFocus != 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_WarpMouseGlobal(I(a, 0), I(a, 1));
}
WFN(DisplayReset)
{
    Graphics::SetAntialiasLevel(I(a, 0) & 0xFF);
    Graphics::SetVSync(ArgAsBool(a, 1));
    g_WindowResizeCountdown = 1;
}
WFN(DisplaySetUiVisibility) { Real(result, 0); }
WFN(WindowGetVisibleRects)
{
    double* list = nullptr;
    const int32_t count = Window_GetMonitorRects(ArgAsReal(a, 0), ArgAsReal(a, 1), ArgAsReal(a, 2), ArgAsReal(a, 3),
                                                 &list);
    RValueArray_CreateReals(&result, count * 8, list);
    if (list != nullptr) MemoryManager_Free(list);
}

WFN(WindowCenter) { Window_Center(); }
WFN(WindowNothing) {}
WFN(WindowZero) { Real(result, 0); }
WFN(WindowOne) { Real(result, 1); }
WFN(WindowEnableBorderlessFullscreen)
{
    WindowBlock b = WindowBlock_Load();
    b.borderlessFullscreen = ArgAsBool(a, 0) ? 1 : 0;
    WindowBlock_Store(b);
}
WFN(WindowGetBorderlessFullscreen) { Real(result, WindowBlock_Load().borderlessFullscreen != 0 ? 1 : 0); }
WFN(WindowGetCaption) { RValue_AssignString(&result, g_GraphicsWindow.caption.c_str()); }
WFN(WindowSetCaption) { Window_SetCaption(ArgAsString(a, 0)); }
WFN(WindowGetColour) { Real(result, Window_GetColour() & 0xFFFFFFu); }
WFN(WindowSetColour) { g_GraphicsWindow.colour = uint32_t(I(a, 0)) | 0xFF000000u; }
WFN(WindowGetCursor) { Real(result, Window_GetCursor()); }
WFN(WindowSetCursor) { Window_SetCursor(I(a, 0)); }
WFN(WindowGetFullscreen) { Real(result, Window_GetFullscreen() ? 1 : 0); }
WFN(WindowSetFullscreen) { Window_SetFullscreen(ArgAsBool(a, 0)); }
WFN(WindowGetWidth) { Real(result, Window_GetClientWidth()); }
WFN(WindowGetHeight) { Real(result, Window_GetClientHeight()); }
WFN(WindowGetX) { Real(result, Window_GetX()); }
WFN(WindowGetY) { Real(result, Window_GetY()); }
WFN(WindowSetPosition) { Window_SetPosition(I(a, 0), I(a, 1)); }
WFN(WindowSetSize) { Window_SetSize(I(a, 0), I(a, 1)); }
WFN(WindowSetRectangle) { Window_SetRectangle(I(a, 0), I(a, 1), I(a, 2), I(a, 3)); }
#define LIMIT(name, field)                 \
    WFN(name)                              \
    {                                      \
        WindowBlock b = WindowBlock_Load(); \
        b.field = I(a, 0);                 \
        WindowBlock_Store(b);              \
    }
LIMIT(WindowSetMinWidth, minWidth)
LIMIT(WindowSetMaxWidth, maxWidth)
LIMIT(WindowSetMinHeight, minHeight)
LIMIT(WindowSetMaxHeight, maxHeight)
WFN(WindowGetShowborder) { Real(result, Window_GetShowBorder() ? 1 : 0); }
WFN(WindowSetShowborder) { Window_SetShowBorder(ArgAsBool(a, 0)); }
WFN(WindowMinimise)
{
    if (wnd::Window* w = GameWindow_Get()) wnd::ShowWindow(w, wnd::SW_MINIMIZE);
}
WFN(WindowRestore)
{
    if (wnd::Window* w = GameWindow_Get()) wnd::ShowWindow(w, wnd::SW_RESTORE);
}
WFN(WindowMouseGetX) { Real(result, DeviceMouseRawX(0)); }
WFN(WindowMouseGetY) { Real(result, DeviceMouseRawY(0)); }
WFN(WindowMouseSet) { Window_SetMousePos(I(a, 0), I(a, 1)); }
WFN(WindowMouseGetLocked) { RValue_SetBool(&result, g_GraphicsWindow.mouseLocked); }
WFN(WindowMouseSetLocked) { Window_SetMouseLocked(ArgAsBool(a, 0)); }
WFN(WindowMouseGetDeltaX) { Real(result, IO_GetMouseDeltaX()); }
WFN(WindowMouseGetDeltaY) { Real(result, IO_GetMouseDeltaY()); }
// A view that cannot convert gives the unconverted window position.
void ViewMouse(RValue& result, Args a, bool wantY)
{
    int32_t x = DeviceMouseRawX(0), y = DeviceMouseRawY(0);
    View_WindowToRoom(I(a, 0), x, y, &x, &y);
    Real(result, wantY ? y : x);
}
WFN(WindowViewMouseGetX) { ViewMouse(result, a, false); }
WFN(WindowViewMouseGetY) { ViewMouse(result, a, true); }
WFN(WindowViewsMouseGetX) { Real(result, IO_GetDeviceMouseRoomX(0)); }
WFN(WindowViewsMouseGetY) { Real(result, IO_GetDeviceMouseRoomY(0)); }

}  // namespace

void GraphicsWindow_RegisterBuiltins()
{
    Function_Register("display_get_width", DisplayGetWidth, 0);
    Function_Register("display_get_height", DisplayGetHeight, 0);
    Function_Register("display_get_frequency", DisplayGetFrequency, 0);
    Function_Register("display_get_orientation", DisplayGetOrientation, 0);
    Function_Register("display_get_sleep_margin", DisplayGetSleepMargin, 0);
    Function_Register("display_set_sleep_margin", DisplaySetSleepMargin, 1);
    Function_Register("display_get_timing_method", DisplayGetTimingMethod, 0);
    Function_Register("display_set_timing_method", DisplaySetTimingMethod, 1);
    Function_Register("display_mouse_get_x", DisplayMouseGetX, 0);
    Function_Register("display_mouse_get_y", DisplayMouseGetY, 0);
    Function_Register("display_mouse_set", DisplayMouseSet, 2);
    Function_Register("display_reset", DisplayReset, 2);
    Function_Register("display_set_ui_visibility", DisplaySetUiVisibility, 1);
    Function_Register("window_get_visible_rects", WindowGetVisibleRects, 4);
    Function_Register("window_center", WindowCenter, 0);
    Function_Register("window_default", WindowNothing, 0);
    Function_Register("window_enable_borderless_fullscreen", WindowEnableBorderlessFullscreen, 1);
    Function_Register("window_get_borderless_fullscreen", WindowGetBorderlessFullscreen, 0);
    Function_Register("window_get_caption", WindowGetCaption, 0);
    Function_Register("window_set_caption", WindowSetCaption, 1);
    Function_Register("window_get_colour", WindowGetColour, 0);
    Function_Register("window_get_color", WindowGetColour, 0);
    Function_Register("window_set_colour", WindowSetColour, 1);
    Function_Register("window_set_color", WindowSetColour, 1);
    Function_Register("window_get_cursor", WindowGetCursor, 0);
    Function_Register("window_set_cursor", WindowSetCursor, 1);
    Function_Register("window_get_fullscreen", WindowGetFullscreen, 0);
    Function_Register("window_set_fullscreen", WindowSetFullscreen, 1);
    Function_Register("window_get_width", WindowGetWidth, 0);
    Function_Register("window_get_height", WindowGetHeight, 0);
    Function_Register("window_get_x", WindowGetX, 0);
    Function_Register("window_get_y", WindowGetY, 0);
    Function_Register("window_set_position", WindowSetPosition, 2);
    Function_Register("window_set_size", WindowSetSize, 2);
    Function_Register("window_set_rectangle", WindowSetRectangle, 4);
    Function_Register("window_set_min_width", WindowSetMinWidth, 1);
    Function_Register("window_set_max_width", WindowSetMaxWidth, 1);
    Function_Register("window_set_min_height", WindowSetMinHeight, 1);
    Function_Register("window_set_max_height", WindowSetMaxHeight, 1);
    Function_Register("window_get_showborder", WindowGetShowborder, 0);
    Function_Register("window_set_showborder", WindowSetShowborder, 1);
    Function_Register("window_get_showicons", WindowZero, 0);
    Function_Register("window_get_sizeable", WindowZero, 0);
    Function_Register("window_get_stayontop", WindowZero, 0);
    Function_Register("window_set_showicons", WindowNothing, 1);
    Function_Register("window_set_sizeable", WindowNothing, 1);
    Function_Register("window_set_stayontop", WindowNothing, 1);
    Function_Register("window_set_visible", WindowNothing, 1);
    Function_Register("window_get_visible", WindowOne, 0);
    Function_Register("window_minimise", WindowMinimise, 0);
    Function_Register("window_minimize", WindowMinimise, 0);
    Function_Register("window_restore", WindowRestore, 0);
    Function_Register("window_mouse_get_x", WindowMouseGetX, 0);
    Function_Register("window_mouse_get_y", WindowMouseGetY, 0);
    Function_Register("window_mouse_set", WindowMouseSet, 2);
    Function_Register("window_mouse_get_locked", WindowMouseGetLocked, 0);
    Function_Register("window_mouse_set_locked", WindowMouseSetLocked, 1);
    Function_Register("window_mouse_get_delta_x", WindowMouseGetDeltaX, 0);
    Function_Register("window_mouse_get_delta_y", WindowMouseGetDeltaY, 0);
    Function_Register("window_view_mouse_get_x", WindowViewMouseGetX, 1);
    Function_Register("window_view_mouse_get_y", WindowViewMouseGetY, 1);
    Function_Register("window_views_mouse_get_x", WindowViewsMouseGetX, 0);
    Function_Register("window_views_mouse_get_y", WindowViewsMouseGetY, 0);
    Function_Register("window_view_mouse_set", WindowNothing, 3);
    Function_Register("window_views_mouse_set", WindowNothing, 2);
}
