#include "Files/Graphics/Graphics_Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/IO/IO_Input.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameWindow.h"
#include "Platform/MemoryManager.h"
#include "compat/window/window.h"

GraphicsWindowState g_GraphicsWindow;
WindowToGUIMatrix g_WindowToGUI;

namespace {

using wnd::SystemCursor;

// The shape of each cursor-table slot; -1 for the slots without one.
constexpr int32_t kSlotShapes[WINDOW_CURSOR_SLOTS] = {
    int32_t(SystemCursor::Arrow),    -1,
    int32_t(SystemCursor::Cross),    int32_t(SystemCursor::IBeam),
    int32_t(SystemCursor::SizeNESW), int32_t(SystemCursor::SizeNS),
    int32_t(SystemCursor::SizeNWSE), int32_t(SystemCursor::SizeWE),
    int32_t(SystemCursor::UpArrow),  int32_t(SystemCursor::Wait),
    int32_t(SystemCursor::Hand),     int32_t(SystemCursor::No),
    int32_t(SystemCursor::AppStarting), int32_t(SystemCursor::Help),
    int32_t(SystemCursor::SizeAll),  -1,
};

void ShowSlot(int32_t slot)
{
    if (!g_GameOptions.showCursor || slot < 0) return;
    wnd::SetCursor(g_GraphicsWindow.cursorTable[slot]);
}

wnd::Window* TheWindow() { return GameWindow_Get(); }

// The letterbox offsets: the top-left of the application surface's rectangle.
void LetterboxOffsets(float* ox, float* oy)
{
    int32_t l, t, r, b;
    Window_GetAppSurfaceRect(&l, &t, &r, &b);
    *ox = float(l);
    *oy = float(t);
}

// A float into int32 by truncation; a value that is not finite or does not
// fit gives nothing (false).
bool TruncInt(float v, int32_t* out)
{
    if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) return false;
    *out = int32_t(v);
    return true;
}

// The window position less the letterbox, scaled to application-surface
// pixels and then to the views' bounding box (step 3 of the conversion).
// False when a size involved is 0: the caller keeps the unconverted position.
bool WindowToPort(int32_t x, int32_t y, int32_t* px, int32_t* py)
{
    float ox, oy;
    LetterboxOffsets(&ox, &oy);
    const float a = float(Surface_GetWidth(g_ApplicationSurface.id));
    const float b = float(Surface_GetHeight(g_ApplicationSurface.id));
    const float cw = float(g_WindowInfo.width) - 2.0f * ox, ch = float(g_WindowInfo.height) - 2.0f * oy;
    const float sx = g_GraphicsWindow.viewScaleX, sy = g_GraphicsWindow.viewScaleY;
    if (cw <= 0.0f || ch <= 0.0f || a <= 0.0f || b <= 0.0f || sx == 0.0f || sy == 0.0f) return false;
    return TruncInt((float(x) - ox) * (a / cw / sx), px) && TruncInt((float(y) - oy) * (b / ch / sy), py);
}

bool Qualifies(const CRoom* room, int32_t view)
{
    if (view > 7 || !g_GraphicsWindow.ports[view].defined || room == nullptr) return false;
    const CView* v = room->View(view);
    return v != nullptr && v->visible && v->surface_id == -1;
}

}  // namespace

// ---------------------------------------------------------------- set-up and cursor

void GraphicsWindow_Init()
{
    g_ApplicationSurface.enabled = true;
    g_ApplicationSurface.inUse = true;
    for (ViewPortEntry& e : g_GraphicsWindow.ports) e = ViewPortEntry{};
    g_GraphicsWindow.portCount = 0;
}

void Window_LoadCursorTable()
{
    for (int32_t i = 0; i < WINDOW_CURSOR_SLOTS; ++i)
        if (g_GraphicsWindow.cursorTable[i] == nullptr && kSlotShapes[i] >= 0)
            g_GraphicsWindow.cursorTable[i] = wnd::LoadSystemCursor(SystemCursor(kSlotShapes[i]));
}

void Window_FreeCursorTable()
{
    wnd::SetCursor(nullptr);
    for (wnd::Cursor*& c : g_GraphicsWindow.cursorTable) {
        wnd::DestroyCursor(c);
        c = nullptr;
    }
}

int32_t Window_CursorSlot(int32_t value)
{
    switch (value) {
    case 0: case -2: return 0;
    case -1: case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12: case -21: return 10;
    case -19: return 12;
    case -22: return 14;
    default: return value <= -13 && value >= -18 ? 11 : -1;
    }
}

void Window_ApplyCursor()
{
    if (!g_GameOptions.showCursor) return;
    const int32_t slot = g_GraphicsWindow.mouseLocked ? 1 : Window_CursorSlot(g_GraphicsWindow.cursor);
    ShowSlot(slot);
}

void Window_SetCursor(int32_t value)
{
    g_GraphicsWindow.cursor = value;
    ShowSlot(g_GraphicsWindow.mouseLocked ? 1 : Window_CursorSlot(value));
}

int32_t Window_GetCursor() { return g_GraphicsWindow.cursor; }

void Window_SetMouseLocked(bool lock)
{
    if (lock == g_GraphicsWindow.mouseLocked) return;
    g_GraphicsWindow.lockSettle = 10;
    g_GraphicsWindow.mouseLocked = lock;
    ShowSlot(lock ? 1 : Window_CursorSlot(g_GraphicsWindow.cursor));
}

void Window_SetMousePos(int32_t x, int32_t y)
{
    wnd::Window* w = TheWindow();
    if (w == nullptr || WindowBlock_Load().hasFocus == 0) return;
    if (SDL_Window* sdl = wnd::GetSDLWindow(w)) SDL_WarpMouseInWindow(sdl, x, y);
}

// ---------------------------------------------------------------- window

bool Window_GetFullscreen() { return WindowBlock_Load().fullScreen != 0; }

int32_t Window_GetClientWidth()
{
    wnd::Window* w = TheWindow();
    if (w == nullptr) {
        DebugConsole().Output("GetClientRect failed (%d)\n", 1400);
        return 0;
    }
    int32_t width = 0, height = 0;
    wnd::GetClientSize(w, &width, &height);
    return width;
}

int32_t Window_GetClientHeight()
{
    wnd::Window* w = TheWindow();
    if (w == nullptr) return 0;
    int32_t width = 0, height = 0;
    wnd::GetClientSize(w, &width, &height);
    return height;
}

int32_t Window_GetX()
{
    wnd::Window* w = TheWindow();
    return w == nullptr ? 0 : wnd::GetWindowPosition(w).x;
}

int32_t Window_GetY()
{
    wnd::Window* w = TheWindow();
    return w == nullptr ? 0 : wnd::GetWindowPosition(w).y;
}

bool Window_GetShowBorder()
{
    const WindowBlock b = WindowBlock_Load();
    return b.currentStyle == b.windowedStyle;
}

namespace {

// Makes the bordered or the borderless style the current windowed style and,
// with apply, the window's style.
void SetWindowedStyle(bool bordered, bool apply)
{
    WindowBlock b = WindowBlock_Load();
    b.currentStyle = bordered ? b.windowedStyle : b.borderlessStyle;
    WindowBlock_Store(b);
    if (!apply) return;
    // The client area keeps its place: the window layer's rectangles are
    // client rectangles.
    g_WindowResizeCountdown = 10;
    if (wnd::Window* w = TheWindow()) wnd::SetWindowStyle(w, b.currentStyle | wnd::WS_VISIBLE);
}

}  // namespace

void Window_SetShowBorder(bool show)
{
    if (show == Window_GetShowBorder()) return;
    SetWindowedStyle(show, !Window_GetFullscreen());
}

void Window_SetFullscreen(bool full)
{
    WindowBlock b = WindowBlock_Load();
    if ((b.fullScreen != 0) == full) return;
    if (b.fullScreen == 0) {
        b.savedWidth = g_Display.swapWidth > 0 ? g_Display.swapWidth : Window_GetWidth();
        b.savedHeight = g_Display.swapHeight > 0 ? g_Display.swapHeight : Window_GetHeight();
    }
    b.fullScreen = full ? 1 : 0;
    WindowBlock_Store(b);
    g_WindowResizeCountdown = 10;
    if (b.borderlessFullscreen == 0) g_Display.keepRect = 1;
    if (wnd::Window* w = TheWindow()) wnd::SetWindowFullscreen(w, full);
    // Leaving borderless full screen gives the bordered style back, whatever
    // the windowed style was.
    if (b.borderlessFullscreen != 0 && !full) SetWindowedStyle(true, true);
    g_DisplayFullscreenApplied = full;
}

void Window_SetSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return;
    g_PendingWindowSize.width = width;
    g_PendingWindowSize.height = height;
    wnd::Window* w = TheWindow();
    if (w != nullptr) {
        int32_t cw = 0, ch = 0;
        wnd::GetClientSize(w, &cw, &ch);
        if (cw == width && ch == height) return;
    } else {
        DebugConsole().Output("GetClientRect failed (%d)\n", 1400);
    }
    g_PendingWindowSize.changed = true;
    if (Window_GetFullscreen()) return;
    if (g_WindowResizeCountdown <= 10 && g_WindowResizeCountdown != 1) g_WindowResizeCountdown = 10;
    g_Display.keepRect = 1;
    Window_ApplyPendingSize();
}

void Window_SetPosition(int32_t x, int32_t y)
{
    if (Window_GetFullscreen()) return;
    if (wnd::Window* w = TheWindow()) wnd::SetWindowPosition(w, x, y);
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g_Display.keepRect = 1;
}

void Window_Center()
{
    wnd::Window* w = TheWindow();
    if (w == nullptr || Window_GetFullscreen()) return;
    int32_t cw = 0, ch = 0, dw = 0, dh = 0;
    wnd::GetClientSize(w, &cw, &ch);
    wnd::GetScreenSize(&dw, &dh);
    wnd::SetWindowPosition(w, (dw - cw) / 2, (dh - ch) / 2);
}

void Window_SetCaption(const char* text)
{
    g_GraphicsWindow.caption = text != nullptr ? text : "";
    if (wnd::Window* w = TheWindow()) wnd::SetWindowText(w, g_GraphicsWindow.caption.c_str());
}

uint32_t Window_GetColour() { return g_GraphicsWindow.colour; }
int32_t Window_GetWindowedWidth() { return g_Display.windowWidth; }
int32_t Window_GetWindowedHeight() { return g_Display.windowHeight; }

void Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = *top = 0;
    const float W = float(g_Display.swapWidth), H = float(g_Display.swapHeight);
    const int32_t id = g_ApplicationSurface.id;
    const float A = float(Surface_GetWidth(id)), B = float(Surface_GetHeight(id));
    // Without an application surface of some size there is nothing to keep the
    // aspect ratio of.
    if (!g_Display.keepAspect || !g_ApplicationSurface.inUse || A <= 0.0f || B <= 0.0f || W <= 0.0f || H <= 0.0f) {
        *right = g_Display.swapWidth;
        *bottom = g_Display.swapHeight;
        return;
    }
    if (H > W / (A / B)) {
        const float h = (B / A) * W;
        *top = int32_t(std::nearbyint((H - h) * 0.5f));
        *right = g_Display.swapWidth;
        *bottom = int32_t(std::nearbyint(h + float(*top)));
    } else {
        const float w = (A / B) * H;
        *left = int32_t(std::nearbyint((W - w) * 0.5f));
        *right = int32_t(std::nearbyint(w + float(*left)));
        *bottom = g_Display.swapHeight;
    }
}

// ---------------------------------------------------------------- view ports

void View_SetPortEntry(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                       float viewY, float viewWidth, float viewHeight, float valueA, float valueB, int32_t cameraId)
{
    if (uint32_t(index) >= uint32_t(VIEW_PORT_COUNT)) return;
    ViewPortEntry& e = g_GraphicsWindow.ports[index];
    if (!e.defined) ++g_GraphicsWindow.portCount;
    e = ViewPortEntry{true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, valueA, valueB,
                      cameraId};
}

void View_ClearPortEntry(int32_t index)
{
    if (uint32_t(index) >= uint32_t(VIEW_PORT_COUNT)) return;
    ViewPortEntry& e = g_GraphicsWindow.ports[index];
    if (e.defined) --g_GraphicsWindow.portCount;
    e.defined = false;
}

bool View_WindowToRoom(int32_t view, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    if (uint32_t(view) >= uint32_t(VIEW_PORT_COUNT)) return false;
    const ViewPortEntry& e = g_GraphicsWindow.ports[view];
    if (!e.defined || e.portWidth == 0.0f || e.portHeight == 0.0f) return false;
    int32_t px, py;
    if (!WindowToPort(x, y, &px, &py)) return false;
    px -= int32_t(std::trunc(e.portX));
    py -= int32_t(std::trunc(e.portY));
    *roomX = px;
    *roomY = py;
    CCamera* camera = g_CameraManager.GetCamera(e.cameraId);
    if (camera == nullptr) return true;
    if (camera->IsViewDriven()) camera->Rebuild();
    const float nx = float(px) / e.portWidth * 2.0f - 1.0f, ny = float(py) / e.portHeight * 2.0f - 1.0f;
    const Matrix44 m = camera->GetInverseViewProjMat();
    int32_t rx, ry;
    if (TruncInt(m.m[0] * nx + m.m[4] * ny + m.m[12] + 0.5f, &rx) &&
        TruncInt(m.m[1] * nx + m.m[5] * ny + m.m[13] + 0.5f, &ry)) {
        *roomX = rx;
        *roomY = ry;
    }
    return true;
}

namespace {

// Converts through the qualifying views from the highest down; the index of
// the one whose port holds the point, else -1 (the outputs then hold the
// last view tried).
int32_t ConvertThroughViews(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY, bool* any)
{
    const CRoom* room = Room_Current();
    *any = false;
    for (int32_t v = VIEW_PORT_COUNT - 1; v >= 0; --v) {
        if (!Qualifies(room, v)) continue;
        *any = true;
        View_WindowToRoom(v, x, y, roomX, roomY);
        int32_t px, py;
        if (!WindowToPort(x, y, &px, &py)) continue;
        const ViewPortEntry& e = g_GraphicsWindow.ports[v];
        if (float(px) >= e.portX && float(px) < e.portX + e.portWidth && float(py) >= e.portY &&
            float(py) < e.portY + e.portHeight)
            return v;
    }
    return -1;
}

}  // namespace

void IO_WindowToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    const CRoom* room = Room_Current();
    bool any = false;
    if (room != nullptr) {
        *roomX = x;
        *roomY = y;
        ConvertThroughViews(x, y, roomX, roomY, &any);
        if (any) return;
    }
    float ox, oy;
    LetterboxOffsets(&ox, &oy);
    float sx = 1.0f, sy = 1.0f;
    if (room != nullptr) {
        const float cw = float(g_WindowInfo.width) - 2.0f * ox, ch = float(g_WindowInfo.height) - 2.0f * oy;
        if (cw <= 0.0f || ch <= 0.0f) {
            // A minimised window has no client area to scale from.
            *roomX = x;
            *roomY = y;
            return;
        }
        sx = float(room->width) / cw;
        sy = float(room->height) / ch;
    }
    if (!TruncInt((float(x) - ox) * sx, roomX) || !TruncInt((float(y) - oy) * sy, roomY)) {
        *roomX = x;
        *roomY = y;
    }
}

int32_t View_FindAtWindowPos(int32_t x, int32_t y)
{
    if (Room_Current() == nullptr) return -1;
    int32_t rx = 0, ry = 0;
    bool any = false;
    return ConvertThroughViews(x, y, &rx, &ry, &any);
}

void View_RoomToWindow(int32_t view, float x, float y, int32_t* windowX, int32_t* windowY)
{
    *windowX = int32_t(std::nearbyint(x));
    *windowY = int32_t(std::nearbyint(y));
    if (uint32_t(view) >= uint32_t(VIEW_PORT_COUNT)) return;
    const ViewPortEntry& e = g_GraphicsWindow.ports[view];
    if (!e.defined || e.viewWidth == 0.0f || e.viewHeight == 0.0f) return;
    CCamera* camera = g_CameraManager.GetCamera(e.cameraId);
    if (camera == nullptr) return;
    const Matrix44 v = camera->GetViewProjMat();
    const float w = v.m[3] * x + v.m[7] * y + v.m[15];
    if (w == 0.0f) return;
    int32_t wx, wy;
    if (TruncInt(((v.m[0] * x + v.m[4] * y + v.m[12]) / w * 0.5f + 0.5f) * e.portWidth + e.portX, &wx) &&
        TruncInt(((v.m[1] * x + v.m[5] * y + v.m[13]) / w * 0.5f + 0.5f) * e.portHeight + e.portY, &wy)) {
        *windowX = wx;
        *windowY = wy;
    }
}

int32_t IO_GetDeviceMouseRoomX(int32_t device)
{
    if (uint32_t(device) > 9u) return 0;
    int32_t rx = DeviceMouseRawX(device), ry = DeviceMouseRawY(device);
    if (Room_Current() != nullptr) IO_WindowToRoom(rx, ry, &rx, &ry);
    return rx;
}

int32_t IO_GetDeviceMouseRoomY(int32_t device)
{
    if (uint32_t(device) > 9u) return 0;
    int32_t rx = DeviceMouseRawX(device), ry = DeviceMouseRawY(device);
    if (Room_Current() != nullptr) IO_WindowToRoom(rx, ry, &rx, &ry);
    return ry;
}

// ---------------------------------------------------------------- monitors

int32_t Window_GetMonitorRects(double x1, double y1, double x2, double y2, double** list)
{
    const int32_t count = std::max(0, wnd::GetDisplayCount());
    *list = nullptr;
    if (count == 0) return 0;
    auto* out = static_cast<double*>(MemoryManager_Allocate(uint64_t(count) * 8u * sizeof(double), __FILE__,
                                                            __LINE__, true));
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        wnd::Rect r;
        if (!wnd::GetDisplayBounds(i, &r)) continue;
        double* g = out + size_t(n++) * 8u;
        g[4] = r.left, g[5] = r.top, g[6] = r.right, g[7] = r.bottom;
        if (x2 > r.left && x1 < r.right && y2 > r.top && y1 < r.bottom) {
            g[0] = std::max<double>(x1, r.left), g[1] = std::max<double>(y1, r.top);
            g[2] = std::min<double>(x2, r.right), g[3] = std::min<double>(y2, r.bottom);
        }
    }
    *list = out;
    return n;
}

int32_t Window_FindBestMonitor(double x, double y, double width, double height, const double* list, int32_t count,
                               bool nearestAllowed)
{
    const double right = x + width, bottom = y + height;
    int32_t best = -1, nearest = -1;
    double bestArea = -1.0, nearestDistance = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double* m = list + size_t(i) * 8u + 4u;
        if (m[0] > right || x > m[2] || m[1] > bottom || y > m[3]) {
            const double dx = m[0] > right ? m[0] - right : (x > m[2] ? x - m[2] : 0.0);
            const double dy = m[1] > bottom ? m[1] - bottom : (y > m[3] ? y - m[3] : 0.0);
            const double d = std::sqrt(dx * dx + dy * dy);
            if (nearest < 0 || d < nearestDistance) nearest = i, nearestDistance = d;
        } else {
            const double area = (std::min(bottom, m[3]) - std::max(y, m[1])) * (std::min(right, m[2]) - std::max(x, m[0]));
            if (area > bestArea) best = i, bestArea = area;
        }
    }
    if (best >= 0) return best;
    return nearestAllowed ? nearest : -1;
}

void Window_KeepOnScreen()
{
    const double x = Window_GetX(), y = Window_GetY();
    const double w = g_WindowInfo.width, h = g_WindowInfo.height;
    double* list = nullptr;
    const int32_t count = Window_GetMonitorRects(x, y, x + w, y + h, &list);
    if (count == 0) return;
    if (Window_FindBestMonitor(x, y, w, h, list, count, false) < 0) {
        const int32_t n = Window_FindBestMonitor(x, y, w, h, list, count, true);
        if (n >= 0) {
            const double* m = list + size_t(n) * 8u + 4u;
            const double nx = m[0] > x + w ? m[0] : (x > m[2] ? m[2] - w : x);
            const double ny = m[1] > y + h ? m[1] : (y > m[3] ? m[3] - h : y);
            Window_SetPosition(int32_t(nx), int32_t(ny));
            Window_SetSize(int32_t(w), int32_t(h));
            g_Display.keepRect = 1;
        }
    }
    MemoryManager_Free(list);
}
