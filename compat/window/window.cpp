#include "compat/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace wnd {

struct Window {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    WindowProc proc = nullptr;
    void* user = nullptr;
    std::string title;
    uint32_t style = 0;
    // The client size last reported with WM_SIZE: size changes that don't
    // change it are not reported again.
    int32_t reportedWidth = -1;
    int32_t reportedHeight = -1;
};

struct Cursor {
    SDL_Cursor* sdl = nullptr;
};

namespace {

int g_initCount = 0;
bool g_videoStarted = false;
bool g_eventsOnly = false;
std::string g_lastError;
std::vector<Window*> g_windows;
// A queued message, with the key state its key event leaves behind: applied
// when the message is taken, so that GetKeyState answers for the message
// being handled.
struct Queued {
    Message m;
    bool keyEvent = false;
    uint16_t mod = 0;
    uint32_t vk = 0;
    bool down = false;
};
std::deque<Queued> g_queue;
bool g_quitPosted = false;
int32_t g_quitCode = 0;
Window* g_focus = nullptr;
Window* g_capture = nullptr;
Cursor* g_cursor = nullptr;
uint8_t g_keyDown[256] = {};
// Keys held down by SendKeyInput.
uint8_t g_injectedDown[256] = {};

Window* MainWindow() { return g_windows.empty() ? nullptr : g_windows.front(); }

// The window an event is for: its id, or the main window for events that name
// none (pushed events, devices). Events of windows that aren't ours (the
// renderer's hidden window) give null.
Window* EventWindow(uint32_t id)
{
    if (id == 0) return MainWindow();
    return FindWindowBySDLID(id);
}

void Queue(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    g_queue.push_back(Queued{Message{window, message, wParam, lParam}});
}

uintptr_t MouseKeyFlags(uint32_t buttons)
{
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= 0x0001;
    if (buttons & SDL_BUTTON_RMASK) flags |= 0x0002;
    if (g_keyDown[VK_SHIFT]) flags |= 0x0004;
    if (g_keyDown[VK_CONTROL]) flags |= 0x0008;
    if (buttons & SDL_BUTTON_MMASK) flags |= 0x0010;
    if (buttons & SDL_BUTTON_X1MASK) flags |= 0x0020;
    if (buttons & SDL_BUTTON_X2MASK) flags |= 0x0040;
    return flags;
}

void SetModifierState(uint16_t mod)
{
    g_keyDown[VK_LSHIFT] = (mod & KMOD_LSHIFT) != 0;
    g_keyDown[VK_RSHIFT] = (mod & KMOD_RSHIFT) != 0;
    g_keyDown[VK_SHIFT] = (mod & KMOD_SHIFT) != 0;
    g_keyDown[VK_LCONTROL] = (mod & KMOD_LCTRL) != 0;
    g_keyDown[VK_RCONTROL] = (mod & KMOD_RCTRL) != 0;
    g_keyDown[VK_CONTROL] = (mod & KMOD_CTRL) != 0;
    g_keyDown[VK_LMENU] = (mod & KMOD_LALT) != 0;
    g_keyDown[VK_RMENU] = (mod & KMOD_RALT) != 0;
    g_keyDown[VK_MENU] = (mod & KMOD_ALT) != 0;
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    Window* window = EventWindow(key.windowID);
    if (window == nullptr) return;
    const bool down = key.type == SDL_KEYDOWN;
    bool extended = false;
    const uint32_t vk = VirtualKeyFromSDL(key.keysym.scancode, key.keysym.sym, &extended);
    if (vk == 0) return;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // System keys: with Alt held (Ctrl+Alt is AltGr, an ordinary key), Alt
    // itself, and F10.
    const bool system = ((alt || vk == VK_MENU) && !ctrl) || vk == VK_F10;
    uint32_t bits = 1u | (uint32_t(key.keysym.scancode & 0xFF) << 16);
    if (extended) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    // The key was down before: an auto-repeat, or any release.
    if (!down || key.repeat != 0) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Queue(window, message, vk, intptr_t(int32_t(bits)));
    // The modifier state the event carries is the state at the time of the key.
    Queued& q = g_queue.back();
    q.keyEvent = true;
    q.mod = key.keysym.mod;
    q.vk = vk;
    q.down = down;
}

void ApplyKeyState(const Queued& q)
{
    if (!q.keyEvent) return;
    SetModifierState(q.mod);
    if (q.vk != VK_SHIFT && q.vk != VK_CONTROL && q.vk != VK_MENU) g_keyDown[q.vk] = q.down;
}

void TranslateText(const SDL_TextInputEvent& text)
{
    Window* window = EventWindow(text.windowID);
    if (window == nullptr) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text.text);
    const auto* end = p + std::strlen(text.text);
    while (p < end) {
        uint32_t c = *p;
        int more = 0;
        if (c < 0x80) {
        } else if ((c & 0xE0) == 0xC0) {
            c &= 0x1F;
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if ((c & 0xF8) == 0xF0) {
            c &= 0x07;
            more = 3;
        } else {
            ++p;  // a stray continuation byte: skipped
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < more; ++i) {
            if (p >= end || (*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (valid) Queue(window, WM_CHAR, c, 1);
    }
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    Window* window = FindWindowBySDLID(e.windowID);
    if (window == nullptr) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Queue(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: {
        if (e.data1 == window->reportedWidth && e.data2 == window->reportedHeight) break;
        window->reportedWidth = e.data1;
        window->reportedHeight = e.data2;
        const uint32_t flags = SDL_GetWindowFlags(window->sdl);
        const uintptr_t kind = (flags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // A size the user gave (dragging the frame) arrives as RESIZED; the
        // platform doesn't say when a drag ends, so each one is a whole
        // size/move of its own.
        const bool byUser = e.event == SDL_WINDOWEVENT_RESIZED;
        if (byUser) Queue(window, WM_SIZING, 0, 0);
        Queue(window, WM_SIZE, kind, MakeLParam(e.data1, e.data2));
        if (byUser) Queue(window, WM_EXITSIZEMOVE, 0, 0);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        Queue(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        int w = 0, h = 0;
        SDL_GetWindowSize(window->sdl, &w, &h);
        window->reportedWidth = w;
        window->reportedHeight = h;
        Queue(window, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
              MakeLParam(w, h));
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (g_focus == window) break;
        g_focus = window;
        Queue(window, WM_ACTIVATEAPP, 1, 0);
        Queue(window, WM_NCACTIVATE, 1, 0);
        Queue(window, WM_ACTIVATE, WA_ACTIVE, 0);
        Queue(window, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (g_focus != window) break;
        g_focus = nullptr;
        Queue(window, WM_NCACTIVATE, 0, 0);
        Queue(window, WM_ACTIVATE, WA_INACTIVE, 0);
        Queue(window, WM_ACTIVATEAPP, 0, 0);
        Queue(window, WM_KILLFOCUS, 0, 0);
        // Leaving the application ends a capture.
        if (g_capture == window) {
            g_capture = nullptr;
            SDL_CaptureMouse(SDL_FALSE);
            Queue(window, WM_CAPTURECHANGED, 0, 0);
        }
        break;
    default:
        break;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& b)
{
    Window* window = EventWindow(b.windowID);
    if (window == nullptr) return;
    const bool down = b.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message = 0;
    uintptr_t xbutton = 0;
    switch (b.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case SDL_BUTTON_X1:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        xbutton = XBUTTON1;
        break;
    case SDL_BUTTON_X2:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        xbutton = XBUTTON2;
        break;
    default:
        return;
    }
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    Queue(window, message, (xbutton << 16) | MouseKeyFlags(buttons), MakeLParam(b.x, b.y));
}

void TranslateFinger(const SDL_TouchFingerEvent& f)
{
    Window* window = EventWindow(f.windowID);
    if (window == nullptr) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    const Point origin = GetWindowPosition(window);
    const int32_t x = origin.x + int32_t(std::lround(double(f.x) * w));
    const int32_t y = origin.y + int32_t(std::lround(double(f.y) * h));
    const uint32_t message =
        f.type == SDL_FINGERDOWN ? WM_POINTERDOWN : (f.type == SDL_FINGERUP ? WM_POINTERUP : WM_POINTERUPDATE);
    Queue(window, message, uintptr_t(uint64_t(f.fingerId) & 0xFFFF), MakeLParam(x, y));
}

EventFilter g_eventFilter = nullptr;

void Translate(const SDL_Event& e)
{
    if (g_eventFilter != nullptr && g_eventFilter(e)) return;
    switch (e.type) {
    case SDL_QUIT:
        PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(e.text);
        break;
    case SDL_MOUSEMOTION:
        if (Window* window = EventWindow(e.motion.windowID))
            Queue(window, WM_MOUSEMOVE, MouseKeyFlags(e.motion.state), MakeLParam(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(e.button);
        break;
    case SDL_MOUSEWHEEL:
        if (Window* window = EventWindow(e.wheel.windowID)) {
            double amount = e.wheel.preciseY != 0.0f ? double(e.wheel.preciseY) : double(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
            long delta = std::lround(amount * 120.0);
            delta = std::clamp(delta, -32768L, 32767L);
            const uintptr_t wParam =
                (uintptr_t(uint16_t(int16_t(delta))) << 16) | MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr));
            // The position is the pointer's in the client area.
            Queue(window, WM_MOUSEWHEEL, wParam, MakeLParam(e.wheel.mouseX, e.wheel.mouseY));
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        TranslateFinger(e.tfinger);
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        Queue(MainWindow(), WM_DEVICECHANGE, 0x0007, 0);
        break;
    default:
        break;
    }
}

bool EventsRunning() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

SDL_SystemCursor ToSDL(SystemCursor kind)
{
    switch (kind) {
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::Arrow:
    case SystemCursor::UpArrow:
    case SystemCursor::Help:
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

}  // namespace

bool Init()
{
    if (g_initCount > 0 || g_videoStarted) {
        ++g_initCount;
        return g_videoStarted;
    }
    // The game decides what closing and focus loss do.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    g_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!g_videoStarted && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        // No display: the off-screen driver still makes windows (and GL surfaces).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        g_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (g_videoStarted) {
        // The GL library stays loaded while the process runs: unloading it
        // with the last GL window makes Mesa's drivers drop memory they still
        // own, and loading it again for every window is slow.
        SDL_GL_LoadLibrary(nullptr);
    } else {
        g_lastError = SDL_GetError();
        // The message queue works without video.
        if (!g_eventsOnly) g_eventsOnly = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    }
    ++g_initCount;
    return g_videoStarted;
}

void Shutdown()
{
    if (g_initCount == 0) return;
    if (--g_initCount > 0) return;
    while (!g_windows.empty()) DestroyWindow(g_windows.back());
    if (g_cursor != nullptr) SetCursor(nullptr);
    ClearMessageQueue();
    if (EventsRunning()) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::memset(g_keyDown, 0, sizeof g_keyDown);
    std::memset(g_injectedDown, 0, sizeof g_injectedDown);
    // Video stays started (see Init); the operating system ends it with the process.
}

const char* VideoDriverName() { return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr; }

bool DisplayExists()
{
    const char* driver = VideoDriverName();
    if (driver == nullptr) return false;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

const char* LastError() { return g_lastError.c_str(); }

Window* CreateWindow(const CreateParams& p)
{
    if (!g_videoStarted) {
        g_lastError = "video is not started";
        return nullptr;
    }
    if (p.width <= 0 || p.height <= 0) {
        g_lastError = "window size must be positive";
        return nullptr;
    }
    uint32_t flags = p.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if ((p.style & WS_POPUP) && (p.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (p.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    const int x = p.centred ? int(SDL_WINDOWPOS_CENTERED) : p.x;
    const int y = p.centred ? int(SDL_WINDOWPOS_CENTERED) : p.y;
    const char* title = p.title != nullptr ? p.title : "";
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, p.width, p.height, flags | SDL_WINDOW_OPENGL);
    // A driver without OpenGL still gets a window (nothing can be drawn into it).
    if (sdl == nullptr) sdl = SDL_CreateWindow(title, x, y, p.width, p.height, flags);
    if (sdl == nullptr) {
        g_lastError = SDL_GetError();
        return nullptr;
    }
    auto* window = new Window;
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    window->proc = p.proc;
    window->user = p.user;
    window->title = title;
    window->style = p.style;
    g_windows.push_back(window);
    // Like the desktop platform, a new window reports its size once.
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    window->reportedWidth = w;
    window->reportedHeight = h;
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(w, h));
    return window;
}

void DestroyWindow(Window* window)
{
    if (!IsWindow(window)) return;
    SendMessage(window, WM_DESTROY, 0, 0);
    g_queue.erase(
        std::remove_if(g_queue.begin(), g_queue.end(), [&](const Queued& q) { return q.m.window == window; }),
        g_queue.end());
    if (g_focus == window) g_focus = nullptr;
    if (g_capture == window) {
        g_capture = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
    g_windows.erase(std::find(g_windows.begin(), g_windows.end(), window));
    SDL_DestroyWindow(window->sdl);
    delete window;
    // Events the window left in SDL's queue are dropped when they are read
    // (their window id names no window any more).
}

bool IsWindow(const Window* window)
{
    return window != nullptr && std::find(g_windows.begin(), g_windows.end(), window) != g_windows.end();
}

SDL_Window* GetSDLWindow(const Window* window) { return IsWindow(window) ? window->sdl : nullptr; }
uint32_t GetSDLWindowID(const Window* window) { return IsWindow(window) ? window->id : 0; }

Window* FindWindowBySDLID(uint32_t id)
{
    for (Window* w : g_windows)
        if (w->id == id) return w;
    return nullptr;
}

void* GetUserData(const Window* window) { return IsWindow(window) ? window->user : nullptr; }

void SetWindowText(Window* window, const char* utf8)
{
    if (!IsWindow(window)) return;
    window->title = utf8 != nullptr ? utf8 : "";
    SDL_SetWindowTitle(window->sdl, window->title.c_str());
}

const char* GetWindowText(const Window* window) { return IsWindow(window) ? window->title.c_str() : ""; }

void GetClientSize(const Window* window, int32_t* width, int32_t* height)
{
    int w = 0, h = 0;
    if (IsWindow(window)) SDL_GetWindowSize(window->sdl, &w, &h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void SetClientSize(Window* window, int32_t width, int32_t height)
{
    if (!IsWindow(window) || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(window->sdl, width, height);
}

Point GetWindowPosition(const Window* window)
{
    int x = 0, y = 0;
    if (IsWindow(window)) SDL_GetWindowPosition(window->sdl, &x, &y);
    return Point{x, y};
}

void SetWindowPosition(Window* window, int32_t x, int32_t y)
{
    if (IsWindow(window)) SDL_SetWindowPosition(window->sdl, x, y);
}

Point ScreenToClient(const Window* window, Point screen)
{
    const Point origin = GetWindowPosition(window);
    return Point{screen.x - origin.x, screen.y - origin.y};
}

uint32_t GetWindowStyle(const Window* window) { return IsWindow(window) ? window->style : 0; }

void SetWindowStyle(Window* window, uint32_t style)
{
    if (!IsWindow(window)) return;
    window->style = style;
    const bool borderless = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
    SDL_SetWindowBordered(window->sdl, borderless ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(window->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

Rect AdjustWindowRect(Rect client, uint32_t) { return client; }

void SetWindowTopMost(Window* window, bool topMost)
{
    if (IsWindow(window)) SDL_SetWindowAlwaysOnTop(window->sdl, topMost ? SDL_TRUE : SDL_FALSE);
}

void ShowWindow(Window* window, int32_t command)
{
    if (!IsWindow(window)) return;
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(window->sdl);
        break;
    case SW_MINIMIZE:
        SDL_MinimizeWindow(window->sdl);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        SDL_ShowWindow(window->sdl);
        SDL_RestoreWindow(window->sdl);
        break;
    default:
        SDL_ShowWindow(window->sdl);
        break;
    }
}

bool IsWindowVisible(const Window* window)
{
    return IsWindow(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
}

bool IsMinimised(const Window* window)
{
    return IsWindow(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

bool SetWindowFullscreen(Window* window, bool fullscreen)
{
    if (!IsWindow(window)) return false;
    return SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool IsWindowFullscreen(const Window* window)
{
    return IsWindow(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GetScreenSize(int32_t* width, int32_t* height)
{
    SDL_DisplayMode mode{};
    int32_t w = 640, h = 480;
    if (g_videoStarted && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        w = mode.w;
        h = mode.h;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

int32_t GetDisplayCount()
{
    if (!g_videoStarted) return 0;
    const int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 0;
}

bool GetDisplayBounds(int32_t index, Rect* bounds)
{
    SDL_Rect r;
    if (!g_videoStarted || bounds == nullptr || SDL_GetDisplayBounds(index, &r) != 0) return false;
    *bounds = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

void RaiseWindow(Window* window)
{
    if (IsWindow(window)) SDL_RaiseWindow(window->sdl);
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!IsWindow(window)) return 0;
    if (window->proc == nullptr) return DefWindowProc(window, message, wParam, lParam);
    return window->proc(window, message, wParam, lParam);
}

void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window != nullptr && !IsWindow(window)) return;
    Queue(window, message, wParam, lParam);
}

void PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) { Queue(nullptr, message, wParam, lParam); }

void PostQuitMessage(int32_t exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
}

void SetEventFilter(EventFilter filter) { g_eventFilter = filter; }

bool PeekMessage(Message* out, bool remove)
{
    if (g_queue.empty() && EventsRunning()) {
        // Everything the platform has is read at once, in order (reading
        // with SDL_PollEvent would stop at the mark of an earlier pump).
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Translate(e);
    }
    if (!g_queue.empty()) {
        if (out != nullptr) *out = g_queue.front().m;
        if (remove) {
            ApplyKeyState(g_queue.front());
            g_queue.pop_front();
        }
        return true;
    }
    if (g_quitPosted) {
        if (out != nullptr) *out = Message{nullptr, WM_QUIT, uintptr_t(intptr_t(g_quitCode)), 0};
        if (remove) g_quitPosted = false;
        return true;
    }
    return false;
}

bool TranslateMessage(const Message& m)
{
    if (m.message == WM_SYSKEYDOWN && m.wParam == VK_RETURN) {
        g_queue.push_front(Queued{Message{m.window, WM_SYSCHAR, 0x0D, m.lParam}});
        return true;
    }
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    // Keys that type a control character; printable characters come from the
    // platform's text input.
    const bool ctrlOrAlt = g_keyDown[VK_CONTROL] || g_keyDown[VK_MENU];
    uintptr_t c = 0;
    switch (m.wParam) {
    case VK_BACK:
        c = 0x08;
        break;
    case VK_TAB:
        c = 0x09;
        break;
    case VK_RETURN:
        c = 0x0D;
        break;
    case VK_ESCAPE:
        c = 0x1B;
        break;
    default:
        return false;
    }
    if (ctrlOrAlt) return false;
    g_queue.push_front(Queued{Message{m.window, WM_CHAR, c, m.lParam}});
    return true;
}

intptr_t DispatchMessage(const Message& m)
{
    if (m.window == nullptr) return 0;
    return SendMessage(m.window, m.message, m.wParam, m.lParam);
}

intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSCHAR:
        return SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, intptr_t(wParam));
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

void ClearMessageQueue()
{
    g_queue.clear();
    g_quitPosted = false;
    g_quitCode = 0;
}

Window* GetFocus() { return g_focus; }

Window* SetFocus(Window* window)
{
    Window* old = g_focus;
    if (window != nullptr && !IsWindow(window)) return old;
    if (old == window) return old;
    g_focus = window;
    if (old != nullptr) SendMessage(old, WM_KILLFOCUS, 0, 0);
    if (window != nullptr) SendMessage(window, WM_SETFOCUS, 0, 0);
    return old;
}

Window* GetCapture() { return g_capture; }

Window* SetCapture(Window* window)
{
    Window* old = g_capture;
    if (!IsWindow(window) || old == window) return old;
    g_capture = window;
    // Drivers without a desktop pointer can't capture; the window still counts as capturing.
    SDL_CaptureMouse(SDL_TRUE);
    if (old != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<intptr_t>(window));
    return old;
}

bool ReleaseCapture()
{
    Window* old = g_capture;
    if (old == nullptr) return true;
    g_capture = nullptr;
    SDL_CaptureMouse(SDL_FALSE);
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

int16_t GetKeyState(uint32_t virtualKey)
{
    if (virtualKey >= 256) return 0;
    return g_keyDown[virtualKey] ? int16_t(-32768) : int16_t(0);
}

Cursor* LoadSystemCursor(SystemCursor kind)
{
    if (!g_videoStarted) return nullptr;
    SDL_Cursor* sdl = SDL_CreateSystemCursor(ToSDL(kind));
    if (sdl == nullptr) return nullptr;
    return new Cursor{sdl};
}

void DestroyCursor(Cursor* cursor)
{
    if (cursor == nullptr) return;
    if (g_cursor == cursor) SetCursor(nullptr);
    SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

Cursor* SetCursor(Cursor* cursor)
{
    Cursor* old = g_cursor;
    g_cursor = cursor;
    if (!g_videoStarted) return old;
    if (cursor != nullptr) {
        SDL_SetCursor(cursor->sdl);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
    return old;
}

int32_t MessageBox(const char* text, const char* caption)
{
    if (!DisplayExists()) return -1;
    const int rc = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption != nullptr ? caption : "",
                                            text != nullptr ? text : "", nullptr);
    return rc == 0 ? 1 : -1;
}

int16_t GetAsyncKeyState(uint32_t virtualKey)
{
    if (virtualKey > 255) return 0;
    bool down = g_injectedDown[virtualKey] != 0;
    if (!down && EventsRunning()) {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (int sc = 0; sc < count && !down; ++sc) {
            if (state[sc] == 0) continue;
            const auto scancode = static_cast<SDL_Scancode>(sc);
            uint32_t vk = VirtualKeyFromSDL(sc, SDL_GetKeyFromScancode(scancode), nullptr);
            if (vk == virtualKey) down = true;
            // The generic modifier codes also come as their left and right ones.
            switch (scancode) {
            case SDL_SCANCODE_LSHIFT: vk = VK_LSHIFT; break;
            case SDL_SCANCODE_RSHIFT: vk = VK_RSHIFT; break;
            case SDL_SCANCODE_LCTRL: vk = VK_LCONTROL; break;
            case SDL_SCANCODE_RCTRL: vk = VK_RCONTROL; break;
            case SDL_SCANCODE_LALT: vk = VK_LMENU; break;
            case SDL_SCANCODE_RALT: vk = VK_RMENU; break;
            default: break;
            }
            if (vk == virtualKey) down = true;
        }
    }
    return down ? int16_t(0x8000) : int16_t(0);
}

void SendKeyInput(uint32_t virtualKey, bool down)
{
    if (virtualKey == 0 || virtualKey > 255) return;
    g_injectedDown[virtualKey] = down ? 1 : 0;
    Window* window = MainWindow();
    if (window == nullptr) return;
    uint32_t bits = 1u;
    if (!down) bits |= (1u << 30) | (1u << 31);
    Queue(window, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, intptr_t(int32_t(bits)));
    Queued& q = g_queue.back();
    q.keyEvent = true;
    q.mod = uint16_t(EventsRunning() ? SDL_GetModState() : 0);
    q.vk = virtualKey;
    q.down = down;
}

Point GetCursorPos()
{
    Point p;
    if (g_videoStarted) SDL_GetGlobalMouseState(&p.x, &p.y);
    return p;
}

bool GetNumLockToggled() { return EventsRunning() && (SDL_GetModState() & KMOD_NUM) != 0; }

void SetNumLockToggled(bool on)
{
    if (!EventsRunning()) return;
    const SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(on ? SDL_Keymod(mod | KMOD_NUM) : SDL_Keymod(mod & ~KMOD_NUM));
}

uint32_t VirtualKeyFromSDL(int32_t scancode, int32_t keycode, bool* extended)
{
    bool ext = false;
    uint32_t vk = 0;
    const auto sc = static_cast<SDL_Scancode>(scancode);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        vk = VK_A + uint32_t(sc - SDL_SCANCODE_A);
    } else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        vk = VK_0 + 1 + uint32_t(sc - SDL_SCANCODE_1);
    } else if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        vk = VK_F1 + uint32_t(sc - SDL_SCANCODE_F1);
    } else if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) {
        vk = VK_F13 + uint32_t(sc - SDL_SCANCODE_F13);
    } else if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        vk = VK_NUMPAD0 + 1 + uint32_t(sc - SDL_SCANCODE_KP_1);
    } else {
        switch (sc) {
        case SDL_SCANCODE_0: vk = VK_0; break;
        case SDL_SCANCODE_KP_0: vk = VK_NUMPAD0; break;
        case SDL_SCANCODE_RETURN: vk = VK_RETURN; break;
        case SDL_SCANCODE_KP_ENTER: vk = VK_RETURN; ext = true; break;
        case SDL_SCANCODE_ESCAPE: vk = VK_ESCAPE; break;
        case SDL_SCANCODE_BACKSPACE: vk = VK_BACK; break;
        case SDL_SCANCODE_TAB: vk = VK_TAB; break;
        case SDL_SCANCODE_SPACE: vk = VK_SPACE; break;
        case SDL_SCANCODE_MINUS: vk = VK_OEM_MINUS; break;
        case SDL_SCANCODE_EQUALS: vk = VK_OEM_PLUS; break;
        case SDL_SCANCODE_LEFTBRACKET: vk = VK_OEM_4; break;
        case SDL_SCANCODE_RIGHTBRACKET: vk = VK_OEM_6; break;
        case SDL_SCANCODE_BACKSLASH: vk = VK_OEM_5; break;
        case SDL_SCANCODE_NONUSHASH: vk = VK_OEM_5; break;
        case SDL_SCANCODE_SEMICOLON: vk = VK_OEM_1; break;
        case SDL_SCANCODE_APOSTROPHE: vk = VK_OEM_7; break;
        case SDL_SCANCODE_GRAVE: vk = VK_OEM_3; break;
        case SDL_SCANCODE_COMMA: vk = VK_OEM_COMMA; break;
        case SDL_SCANCODE_PERIOD: vk = VK_OEM_PERIOD; break;
        case SDL_SCANCODE_SLASH: vk = VK_OEM_2; break;
        case SDL_SCANCODE_NONUSBACKSLASH: vk = VK_OEM_102; break;
        case SDL_SCANCODE_CAPSLOCK: vk = VK_CAPITAL; break;
        case SDL_SCANCODE_PRINTSCREEN: vk = VK_SNAPSHOT; ext = true; break;
        case SDL_SCANCODE_SCROLLLOCK: vk = VK_SCROLL; break;
        case SDL_SCANCODE_PAUSE: vk = VK_PAUSE; break;
        case SDL_SCANCODE_INSERT: vk = VK_INSERT; ext = true; break;
        case SDL_SCANCODE_HOME: vk = VK_HOME; ext = true; break;
        case SDL_SCANCODE_PAGEUP: vk = VK_PRIOR; ext = true; break;
        case SDL_SCANCODE_DELETE: vk = VK_DELETE; ext = true; break;
        case SDL_SCANCODE_END: vk = VK_END; ext = true; break;
        case SDL_SCANCODE_PAGEDOWN: vk = VK_NEXT; ext = true; break;
        case SDL_SCANCODE_RIGHT: vk = VK_RIGHT; ext = true; break;
        case SDL_SCANCODE_LEFT: vk = VK_LEFT; ext = true; break;
        case SDL_SCANCODE_DOWN: vk = VK_DOWN; ext = true; break;
        case SDL_SCANCODE_UP: vk = VK_UP; ext = true; break;
        case SDL_SCANCODE_NUMLOCKCLEAR: vk = VK_NUMLOCK; ext = true; break;
        case SDL_SCANCODE_KP_DIVIDE: vk = VK_DIVIDE; ext = true; break;
        case SDL_SCANCODE_KP_MULTIPLY: vk = VK_MULTIPLY; break;
        case SDL_SCANCODE_KP_MINUS: vk = VK_SUBTRACT; break;
        case SDL_SCANCODE_KP_PLUS: vk = VK_ADD; break;
        case SDL_SCANCODE_KP_PERIOD: vk = VK_DECIMAL; break;
        case SDL_SCANCODE_APPLICATION: vk = VK_APPS; ext = true; break;
        case SDL_SCANCODE_HELP: vk = VK_HELP; break;
        case SDL_SCANCODE_CLEAR: vk = VK_CLEAR; break;
        case SDL_SCANCODE_LCTRL: vk = VK_CONTROL; break;
        case SDL_SCANCODE_RCTRL: vk = VK_CONTROL; ext = true; break;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: vk = VK_SHIFT; break;
        case SDL_SCANCODE_LALT: vk = VK_MENU; break;
        case SDL_SCANCODE_RALT: vk = VK_MENU; ext = true; break;
        case SDL_SCANCODE_LGUI: vk = VK_LWIN; ext = true; break;
        case SDL_SCANCODE_RGUI: vk = VK_RWIN; ext = true; break;
        default: break;
        }
    }
    // A key the scancode doesn't place: its symbol may still be a letter or digit.
    if (vk == 0) {
        if (keycode >= 'a' && keycode <= 'z') vk = VK_A + uint32_t(keycode - 'a');
        else if (keycode >= '0' && keycode <= '9') vk = VK_0 + uint32_t(keycode - '0');
    }
    if (extended != nullptr) *extended = ext;
    return vk;
}

}  // namespace wnd
