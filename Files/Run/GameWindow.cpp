#include "Files/Run/GameWindow.h"

#include <algorithm>
#include <cstring>

#include "Files/Function/PlatformServices.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/IO_Main.h"
#include "Files/Option/Options.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Runner/GameHeader.h"

PendingWindowSize g_PendingWindowSize;
int32_t g_WindowResizeCountdown = 0;
bool g_DisplayFullscreenApplied = false;

namespace {

using namespace wnd;

constexpr int32_t kMirroredTouchRecords = 10;

wnd::Window* g_window = nullptr;
bool g_layerStarted = false;
int32_t g_captureCount = 0;
bool g_inSizeMove = false;
bool g_ignoreNextSize = false;
bool g_quitRequested = false;
bool g_mouseHook = false;
// The pointer table is the input layer's.
PointerSlot (&g_touch)[POINTER_SLOT_COUNT] = g_PointerTable;

const WindowInputCalls kInputLayer = {
    &IO_OnKeyDown,
    &IO_OnKeyUp,
    &IO_OnChar,
    &IO_OnMouseButtonDown,
    &IO_OnMouseButtonUp,
    &IO_SetPendingMousePosition,
    &IO_SetPendingWheel,
    [](int32_t, int32_t) { IO_OnWheelUp(); },
    [](int32_t, int32_t) { IO_OnWheelDown(); },
    &IO_OnPointerContact,
    &IO_ClearKeys,
    [] {
        IO_ClearKeys();
        IO_ClearMouseDevice(0);
    },
    &Gamepads_OnDeviceChange,
};
const WindowInputCalls* g_input = &kInputLayer;

int32_t Modifiers()
{
    int32_t m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= 1;
    if (GetKeyState(VK_MENU) < 0) m |= 2;
    if (GetKeyState(VK_CONTROL) < 0) m |= 4;
    return m;
}

void KeyDown(int32_t key, bool repeat) { g_input->keyDown(key, Modifiers(), repeat); }
void KeyUp(int32_t key) { g_input->keyUp(key, Modifiers()); }

// Alt and Ctrl come as the generic key and then the left or right one (the
// extended-key bit says right); other keys once.
void HandleKey(uintptr_t wParam, intptr_t lParam, bool down)
{
    const auto key = int32_t(wParam & 0xFF);
    if (key == int32_t(VK_PROCESSKEY) || key == 0xF2) return;
    const bool right = (lParam & KF_EXTENDED_BIT) != 0;
    const bool repeat = (lParam & KF_REPEAT_BIT) != 0;
    auto send = [&](int32_t k) { down ? KeyDown(k, repeat) : KeyUp(k); };
    send(key);
    if (key == int32_t(VK_MENU)) send(int32_t(right ? VK_RMENU : VK_LMENU));
    if (key == int32_t(VK_CONTROL)) send(int32_t(right ? VK_RCONTROL : VK_LCONTROL));
}

int32_t ButtonOf(uint32_t message, uintptr_t wParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
        return 3;
    default:
        return HiWord(wParam) == XBUTTON2 ? 5 : 4;
    }
}

void MirrorTouch(int32_t index, bool down)
{
    if (index < kMirroredTouchRecords) g_input->deviceMouse(index, g_touch[index].x, g_touch[index].y, down);
}

int32_t FindTouch(int32_t pointerId)
{
    for (int32_t i = 0; i < kTouchRecordCount; ++i)
        if (g_touch[i].state < 0 && g_touch[i].pointerId == pointerId) return i;
    return -1;
}

Point TouchPosition(wnd::Window* window, intptr_t lParam)
{
    return ScreenToClient(window, Point{SignedLoWord(uintptr_t(lParam)), SignedHiWord(uintptr_t(lParam))});
}

void FreeTouchRecord(TouchRecord& r)
{
    r.state = 0;
    r.pointerId = -1;
}

// The resize countdown starts; the main loop applies the size and resets the display.
void SetPendingSize(int32_t width, int32_t height)
{
    g_PendingWindowSize.width = width;
    g_PendingWindowSize.height = height;
    g_PendingWindowSize.changed = true;
    g_WindowResizeCountdown = 10;
}

void SetFocusByte(bool focus)
{
    WindowBlock b = WindowBlock_Load();
    b.hasFocus = focus ? 1 : 0;
    WindowBlock_Store(b);
}

}  // namespace

WindowBlock WindowBlock_Load()
{
    WindowBlock b;
    std::memcpy(&b, SharedRunnerBlock_Get(), sizeof b);
    return b;
}

void WindowBlock_Store(const WindowBlock& b) { std::memcpy(SharedRunnerBlock_Get(), &b, sizeof b); }

WindowSize Window_FitToScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                              int32_t frameHeight, bool keepAspect, bool wallpaper)
{
    int64_t w = width, h = height;
    if (!wallpaper && w > screenWidth && w > 0) {
        if (keepAspect) h = h * screenWidth / w;
        w = screenWidth;
    }
    const int64_t limit = int64_t(screenHeight) - frameHeight;
    if (h > limit && h > 0) {
        if (keepAspect) w = w * limit / h;
        h = limit;
    }
    return WindowSize{int32_t(w), int32_t(h)};
}

bool Window_Create(int32_t width, int32_t height, uint32_t flags)
{
    TConsole& log = RunConsole_Release();
    DirectInputPads_Create();
    SharedRunnerBlock_Init();
    if (g_window != nullptr) Window_Destroy();
    if (!g_layerStarted) {
        g_layerStarted = true;
        if (!wnd::Init()) RunConsole_Error().Output("Unable to start video: %s\n", wnd::LastError());
    }
    // Frames are paced by the main loop; the precise sleep pumps messages while it spins.
    Runner_SetWindowMessagePump(&ProcessWindowMessages);

    WindowBlock b = WindowBlock_Load();
    const bool wallpaper = g_RunOptions.wallpaper;
    const bool inherited = b.window != 0;
    const bool borderless = (flags & HEADER_FLAG_BORDERLESS) != 0 || wallpaper;
    int32_t originX = 0, originY = 0;

    if (wallpaper) {
        // The wallpaper covers the chosen monitor, or all of them.
        const int32_t displays = GetDisplayCount();
        Rect area{0, 0, width, height};
        if (displays > 0) {
            GetDisplayBounds(0, &area);
            if (g_RunOptions.monitorMode == 2) {
                for (int32_t i = 1; i < displays; ++i) {
                    Rect r;
                    if (!GetDisplayBounds(i, &r)) continue;
                    area.left = std::min(area.left, r.left);
                    area.top = std::min(area.top, r.top);
                    area.right = std::max(area.right, r.right);
                    area.bottom = std::max(area.bottom, r.bottom);
                }
            } else if (g_RunOptions.monitorMode == 1 && g_RunOptions.monitorIndex >= 0 &&
                       g_RunOptions.monitorIndex < displays) {
                GetDisplayBounds(g_RunOptions.monitorIndex, &area);
            }
        }
        originX = area.left;
        originY = area.top;
        width = area.right - area.left;
        height = area.bottom - area.top;
        g_GameHeader.windowWidth = uint32_t(width);
        g_GameHeader.windowHeight = uint32_t(height);
    }

    if (!inherited) {
        int32_t screenWidth = 0, screenHeight = 0;
        GetScreenSize(&screenWidth, &screenHeight);
        // The window manager draws the frame outside the client area: no frame to allow for.
        const int32_t frame = 0;
        const WindowSize fit = Window_FitToScreen(width, height, screenWidth, screenHeight, borderless ? 0 : frame,
                                                  (flags & HEADER_FLAG_KEEP_ASPECT) != 0, wallpaper);
        width = std::max(fit.width, 1);
        height = std::max(fit.height, 1);
        b.clientWidth = b.windowWidth = width;
        b.clientHeight = b.windowHeight = height;
        b.windowedStyle = (flags & HEADER_FLAG_RESIZABLE) ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        b.borderlessStyle = WS_POPUP | WS_SYSMENU;
        b.style = borderless ? b.borderlessStyle : b.windowedStyle;
        if ((flags & HEADER_FLAG_FULLSCREEN) != 0 || wallpaper) {
            b.savedWidth = int32_t(g_GameHeader.windowWidth);
            b.savedHeight = int32_t(g_GameHeader.windowHeight);
            b.style = WS_POPUP;
        }
        b.currentStyle = b.style;
        b.fullScreen = (flags & HEADER_FLAG_FULLSCREEN) != 0 && !wallpaper ? 1 : 0;
    } else {
        width = std::max(b.clientWidth, 1);
        height = std::max(b.clientHeight, 1);
        b.windowWidth = width;
        b.windowHeight = height;
        g_GameHeader.windowWidth = uint32_t(width);
        g_GameHeader.windowHeight = uint32_t(height);
    }

    wnd::CreateParams p;
    p.title = "";
    p.style = inherited ? b.currentStyle : b.style;
    p.width = width;
    p.height = height;
    p.proc = &::WindowProc;
    if (inherited) {
        p.x = b.x;
        p.y = b.y;
    } else if (wallpaper) {
        p.x = originX;
        p.y = originY;
    } else {
        p.centred = true;
    }
    // The WM_SIZE of the window's creation starts no display reset.
    g_ignoreNextSize = true;
    g_captureCount = 0;
    g_inSizeMove = false;
    g_window = wnd::CreateWindow(p);
    if (g_window == nullptr) {
        g_ignoreNextSize = false;
        log.Output("Failed to create mainwindow\n");
        WindowBlock_Store(b);
        return false;
    }
    const Point pos = GetWindowPosition(g_window);
    b.x = pos.x;
    b.y = pos.y;
    b.window = GetSDLWindowID(g_window);
    b.threadId = 0;
    WindowBlock_Store(b);

    Window_SetCaption(g_GameHeader.displayName.c_str());
    if (b.fullScreen) wnd::SetWindowFullscreen(g_window, true);
    g_DisplayFullscreenApplied = b.fullScreen != 0;

    Window_LoadCursorTable();
    Window_SetCursor(((flags & HEADER_FLAG_SHOW_CURSOR) != 0 && g_GameOptions.showCursor) ? 0 : -1);
    return true;
}

void Window_Destroy()
{
    if (g_mouseHook) Wallpaper_SetMouseHook(false);
    Runner_SetWindowMessagePump(nullptr);
    if (g_window != nullptr) {
        wnd::Window* window = g_window;
        wnd::DestroyWindow(window);
        g_window = nullptr;
        WindowBlock b = WindowBlock_Load();
        b.window = 0;
        WindowBlock_Store(b);
    }
    Window_FreeCursorTable();
    for (auto& r : g_touch) r = TouchRecord{};
    g_captureCount = 0;
    g_inSizeMove = false;
    g_ignoreNextSize = false;
    g_PendingWindowSize = PendingWindowSize{};
    g_WindowResizeCountdown = 0;
    if (g_layerStarted) {
        g_layerStarted = false;
        wnd::Shutdown();
    }
}

void* GameWindow_Handle() { return GetSDLWindow(g_window); }
wnd::Window* GameWindow_Get() { return g_window; }

int32_t Window_GetWidth()
{
    if (g_window == nullptr) return int32_t(g_GameHeader.windowWidth);
    int32_t w = 0;
    GetClientSize(g_window, &w, nullptr);
    return w;
}

int32_t Window_GetHeight()
{
    if (g_window == nullptr) return int32_t(g_GameHeader.windowHeight);
    int32_t h = 0;
    GetClientSize(g_window, nullptr, &h);
    return h;
}

intptr_t WindowProc(wnd::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        if (g_ignoreNextSize)
            g_ignoreNextSize = false;
        else if (!g_inSizeMove)
            Window_HandleMessage(WM_GAME_WINDOW_RESIZED, wParam, lParam);
        break;
    case WM_ACTIVATE: {
        Window_HandleMessage(message, wParam, lParam);
        const WindowBlock b = WindowBlock_Load();
        if (b.fullScreen && !b.borderlessFullscreen)
            ShowWindow(window, LoWord(wParam) != WA_INACTIVE ? SW_RESTORE : SW_MINIMIZE);
        break;
    }
    case WM_SETFOCUS:
        SetFocusByte(true);
        break;
    case WM_KILLFOCUS:
        SetFocusByte(false);
        for (auto& r : g_touch)
            if (r.state & 2) FreeTouchRecord(r);
        break;
    case WM_CLOSE:
        RunConsole_Release().Output("###game_end###254\n");
        PostQuitMessage(0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATEAPP:
        Window_HandleMessage(message, wParam, lParam);
        SetFocusByte(wParam != 0);
        break;
    case WM_SETCURSOR:
        if (LoWord(uintptr_t(lParam)) == HTCLIENT) {
            Window_ApplyCursor();
            return 1;
        }
        break;
    case WM_GETMINMAXINFO: {
        const WindowBlock b = WindowBlock_Load();
        auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
        if (info != nullptr && b.clientWidth > 0) {
            const int32_t fw = b.windowWidth - b.clientWidth, fh = b.windowHeight - b.clientHeight;
            if (b.minWidth > 0) info->minTrackSize.x = b.minWidth + fw;
            if (b.minHeight > 0) info->minTrackSize.y = b.minHeight + fh;
            if (b.maxWidth > 0) info->maxTrackSize.x = b.maxWidth + fw;
            if (b.maxHeight > 0) info->maxTrackSize.y = b.maxHeight + fh;
        }
        break;
    }
    case WM_NCACTIVATE: {
        WindowBlock b = WindowBlock_Load();
        if (!b.hasFocus && wParam == 1) {
            b.hasFocus = 1;
            WindowBlock_Store(b);
            wnd::SetFocus(window);
            b = WindowBlock_Load();
        }
        if (b.fullScreen && !b.borderlessFullscreen && !b.displayChange) {
            RunConsole_Error().Output("Trying to reset display as we're not in fullscreen\n");
            g_WindowResizeCountdown = 10;
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (message == WM_SYSKEYDOWN && wParam == VK_F4) break;
        HandleKey(wParam, lParam, true);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        HandleKey(wParam, lParam, false);
        return 0;
    case WM_CHAR:
        Window_HandleMessage(message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 13) {
            if (g_GameOptions.altEnterTogglesFullscreen) Window_SetFullscreen(!Window_GetFullscreen());
            return 0;
        }
        break;
    case WM_MENUCHAR:
        return 0x10000;
    case WM_MOUSEMOVE:
    case WM_DEVICECHANGE:
        Window_HandleMessage(message, wParam, lParam);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: {
        if (!g_RunOptions.wallpaper && g_captureCount++ == 0) wnd::SetCapture(window);
        // Both words are signed: a captured pointer can be left of or above the window.
        g_input->buttonDown(ButtonOf(message, wParam), SignedLoWord(uintptr_t(lParam)),
                            SignedHiWord(uintptr_t(lParam)));
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_NCXBUTTONUP:
        if (!g_RunOptions.wallpaper && g_captureCount > 0 && --g_captureCount == 0) wnd::ReleaseCapture();
        g_input->buttonUp(ButtonOf(message, wParam), SignedLoWord(uintptr_t(lParam)), SignedHiWord(uintptr_t(lParam)));
        break;
    case WM_MOUSEWHEEL:
        if (SignedHiWord(wParam) == 0) return 1;
        Window_HandleMessage(message, wParam, lParam);
        return 0;
    case WM_SIZING:
        g_inSizeMove = true;
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<wnd::Window*>(lParam) != window) g_captureCount = 0;
        break;
    case WM_EXITSIZEMOVE:
        if (g_inSizeMove) {
            g_inSizeMove = false;
            Window_HandleMessage(WM_GAME_SIZE_MOVE_ENDED, 0, 0);
        }
        return 0;
    case WM_POINTERDOWN: {
        int32_t slot = -1;
        for (int32_t i = 0; i < kTouchRecordCount && slot < 0; ++i)
            if (g_touch[i].state >= 0) slot = i;
        if (slot < 0) break;
        const Point p = TouchPosition(window, lParam);
        g_touch[slot] = TouchRecord{TOUCH_STATE_PRESSED, p.x, p.y, 0, int32_t(LoWord(wParam))};
        MirrorTouch(slot, true);
        return 0;
    }
    case WM_POINTERUPDATE: {
        const int32_t slot = FindTouch(int32_t(LoWord(wParam)));
        if (slot < 0) break;
        const Point p = TouchPosition(window, lParam);
        g_touch[slot].x = p.x;
        g_touch[slot].y = p.y;
        g_touch[slot].state = TOUCH_STATE_MOVED;
        MirrorTouch(slot, true);
        return 0;
    }
    case WM_POINTERUP: {
        const int32_t slot = FindTouch(int32_t(LoWord(wParam)));
        if (slot < 0) break;
        MirrorTouch(slot, false);
        const Point p = TouchPosition(window, lParam);
        g_touch[slot].x = p.x;
        g_touch[slot].y = p.y;
        FreeTouchRecord(g_touch[slot]);
        return 0;
    }
    case WM_IME_NOTIFY:
        if (wParam == 5) Window_SetFullscreen(false);
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void Window_HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LoWord(wParam) == WA_INACTIVE && lParam == 0) {
            g_input->forgetPressedKeys();
            PauseEvent_Request();
        }
        break;
    case WM_CLOSE:
        RunConsole_Release().Output("###game_end###254\n");
        PostQuitMessage(0);
        break;
    case WM_ACTIVATEAPP:
        g_input->clearKeyboardAndMouse();
        break;
    case WM_CHAR:
        g_input->character(uint32_t(wParam));
        break;
    case WM_MOUSEMOVE:
        g_input->mousePosition(SignedLoWord(uintptr_t(lParam)), SignedHiWord(uintptr_t(lParam)));
        break;
    case WM_MOUSEWHEEL: {
        const int32_t delta = SignedHiWord(wParam);
        g_input->wheel(float(delta) / 120.0f);
        const int32_t x = SignedLoWord(uintptr_t(lParam)), y = SignedHiWord(uintptr_t(lParam));
        if (delta > 0) g_input->wheelUp(x, y);
        if (delta < 0) g_input->wheelDown(x, y);
        break;
    }
    case WM_DEVICECHANGE:
        g_input->enumerateDevices(!g_RunOptions.noDirectInput);
        break;
    case WM_GAME_WINDOW_RESIZED: {
        const bool fullscreen = Window_GetFullscreen();
        if (fullscreen || (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED) || g_WindowResizeCountdown > 0 ||
            fullscreen != g_DisplayFullscreenApplied)
            break;
        int32_t w = int32_t(LoWord(uintptr_t(lParam))), h = int32_t(HiWord(uintptr_t(lParam)));
        if (w == 0 || h == 0) w = h = -1;
        SetPendingSize(w, h);
        break;
    }
    case WM_GAME_SIZE_MOVE_ENDED: {
        int32_t w = 0, h = 0;
        GetClientSize(g_window, &w, &h);
        SetPendingSize(std::max(w, 1), std::max(h, 1));
        break;
    }
    default:
        break;
    }
}

void ProcessWindowMessages()
{
    if (!MainThread_IsCurrent()) return;
    wnd::Message m;
    for (;;) {
        if (!PeekMessage(&m, true)) {
            // A quit posted from elsewhere in the runner (the error reporter)
            // comes last, like the window layer's own.
            if (!g_QuitMessagePosted) return;
            g_QuitMessagePosted = false;
            m = wnd::Message{nullptr, WM_QUIT, 0, 0};
        }
        if (m.message == WM_QUIT) {
            g_GameRunning = false;
            g_quitRequested = true;
            return;
        }
        if (m.window != nullptr) {
            TranslateMessage(m);
            DispatchMessage(m);
        } else {
            Window_HandleMessage(m.message, m.wParam, m.lParam);
        }
    }
}

bool Window_QuitRequested() { return g_quitRequested; }
void Window_ClearQuitRequested() { g_quitRequested = false; }

void PostQuitToMainWindow() { Runner_PostQuit(); }

int32_t ShowMessageBox(const char* text)
{
    const char* shown = text != nullptr ? text : "";
    const int32_t result = wnd::MessageBox(shown, g_GameHeader.displayName.c_str());
    if (result < 0) RunConsole_Error().Output("%s\n", shown);
    return result;
}

void Window_BringToFront()
{
    if (g_window == nullptr) return;
    ShowWindow(g_window, SW_SHOWDEFAULT);
    RaiseWindow(g_window);
    SetWindowTopMost(g_window, false);
    SetWindowTopMost(g_window, true);
    SetWindowTopMost(g_window, false);
    ShowWindow(g_window, SW_SHOW);
}

void Window_ApplyPendingSize()
{
    if (g_window == nullptr || Window_GetFullscreen() || !g_PendingWindowSize.changed) return;
    if (g_PendingWindowSize.width <= 0 || g_PendingWindowSize.height <= 0) return;
    SetClientSize(g_window, g_PendingWindowSize.width, g_PendingWindowSize.height);
    SetWindowTopMost(g_window, false);
}

const TouchRecord* Window_TouchRecords() { return g_touch; }

void Wallpaper_SetMouseHook(bool enable)
{
    if (enable == g_mouseHook) return;
    g_mouseHook = enable;
}

bool Wallpaper_MouseHookInstalled() { return g_mouseHook; }

void Wallpaper_ArmFrameTimer() {}

void GameWindow_SetInputCalls(const WindowInputCalls* calls) { g_input = calls != nullptr ? calls : &kInputLayer; }
