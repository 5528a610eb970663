#pragma once
// Our own small window layer, shaped like the classic desktop window API that
// the game's window code is written against: windows with a window procedure,
// a per-thread message queue read with PeekMessage and handed on with
// TranslateMessage and DispatchMessage, posted and sent messages, a quit
// message, mouse capture, focus, key state and system cursors.
//
// It is backed by SDL2 video: an SDL event becomes one or more messages in the
// queue (a focus change, for instance, becomes the activation, focus and
// application-activation messages in the order the game expects). Windows are
// made with SDL_WINDOW_OPENGL so that the renderer can draw into them; on a
// video driver without OpenGL (SDL's "dummy") they are made without it. Every
// call belongs to the one thread that runs the windows (the main thread).
//
// Sizes are client sizes: the window manager draws decorations outside the
// client area, so a window's outer rectangle is its client rectangle here.
// A new window reports its size once with WM_SIZE (sent during CreateWindow);
// later sizes are reported when they change. The platform doesn't say when the
// user's drag of the frame ends, so each size the user gives comes as a whole
// size/move: WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE.
#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace wnd {

// Message numbers. The values are those the game's window code uses.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024,
    WM_NCACTIVATE = 0x0086,
    WM_NCLBUTTONUP = 0x00A2,
    WM_NCRBUTTONUP = 0x00A5,
    WM_NCMBUTTONUP = 0x00A8,
    WM_NCXBUTTONUP = 0x00AC,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSCOMMAND = 0x0112,
    WM_MENUCHAR = 0x0120,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_XBUTTONDOWN = 0x020B,
    WM_XBUTTONUP = 0x020C,
    WM_SIZING = 0x0214,
    WM_CAPTURECHANGED = 0x0215,
    WM_DEVICECHANGE = 0x0219,
    WM_EXITSIZEMOVE = 0x0232,
    WM_POINTERUPDATE = 0x0245,
    WM_POINTERDOWN = 0x0246,
    WM_POINTERUP = 0x0247,
    WM_IME_NOTIFY = 0x0282,
    WM_USER = 0x0400,
};

// WM_SIZE kinds (wParam).
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// WM_ACTIVATE states (low word of wParam).
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
// WM_SYSCOMMAND commands (wParam, low four bits masked off).
enum : uint32_t { SC_KEYMENU = 0xF100, SC_CLOSE = 0xF060 };
// WM_SETCURSOR hit test (low word of lParam).
enum : uint32_t { HTCLIENT = 1 };
// High word of wParam of the X-button messages.
enum : uint32_t { XBUTTON1 = 1, XBUTTON2 = 2 };
// Bit of lParam in key messages: the key is an extended key (right Alt, right
// Ctrl, the navigation block, ...).
constexpr intptr_t KF_EXTENDED_BIT = intptr_t(1) << 24;
// The key was already down (auto-repeat).
constexpr intptr_t KF_REPEAT_BIT = intptr_t(1) << 30;

// Window styles.
enum : uint32_t {
    WS_OVERLAPPED = 0x00000000,
    WS_MAXIMIZEBOX = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_THICKFRAME = 0x00040000,
    WS_SYSMENU = 0x00080000,
    WS_CAPTION = 0x00C00000,
    WS_VISIBLE = 0x10000000,
    WS_POPUP = 0x80000000,
    WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
};

// ShowWindow commands.
enum : int32_t { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_MINIMIZE = 6, SW_SHOW = 5, SW_RESTORE = 9, SW_SHOWDEFAULT = 10 };

// Virtual-key codes.
enum : uint32_t {
    VK_LBUTTON = 0x01,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    VK_0 = 0x30,
    VK_A = 0x41,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F4 = 0x73,
    VK_F10 = 0x79,
    VK_F13 = 0x7C,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,       // ;
    VK_OEM_PLUS = 0xBB,    // =
    VK_OEM_COMMA = 0xBC,   // ,
    VK_OEM_MINUS = 0xBD,   // -
    VK_OEM_PERIOD = 0xBE,  // .
    VK_OEM_2 = 0xBF,       // /
    VK_OEM_3 = 0xC0,       // `
    VK_OEM_4 = 0xDB,       // [
    VK_OEM_5 = 0xDC,       // backslash
    VK_OEM_6 = 0xDD,       // ]
    VK_OEM_7 = 0xDE,       // '
    VK_OEM_102 = 0xE2,     // the extra key of ISO keyboards
    VK_PROCESSKEY = 0xE5,
};

// Helpers for the packed parameters.
inline uint32_t LoWord(uintptr_t v) { return uint32_t(v & 0xFFFF); }
inline uint32_t HiWord(uintptr_t v) { return uint32_t((v >> 16) & 0xFFFF); }
// The signed low and high words (mouse positions, wheel deltas).
inline int32_t SignedLoWord(uintptr_t v) { return int32_t(int16_t(uint16_t(v & 0xFFFF))); }
inline int32_t SignedHiWord(uintptr_t v) { return int32_t(int16_t(uint16_t((v >> 16) & 0xFFFF))); }
// Two 16-bit values packed low word first (coordinates keep their sign in each word).
inline intptr_t MakeLParam(int32_t lo, int32_t hi)
{
    return intptr_t(uint32_t(uint16_t(uint32_t(lo))) | (uint32_t(uint16_t(uint32_t(hi))) << 16));
}

struct Window;
struct Cursor;

// The window procedure: every message for a window goes through it.
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Message {
    Window* window = nullptr;  // null for a thread message
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// WM_GETMINMAXINFO's record (lParam points at it); 0 means no limit.
struct MinMaxInfo {
    Point minTrackSize;
    Point maxTrackSize;
};

// Starts the platform's video and events; the last Shutdown destroys the
// windows left and empties the queue. Once started, video stays up for the
// life of the process (the GL driver is never unloaded under the renderer's
// feet). Init fails when no video driver can be started; windows can't be
// made then, but the message queue still works.
bool Init();
void Shutdown();
// The name of the video driver in use ("x11", "wayland", "offscreen", "dummy"), or null.
const char* VideoDriverName();
// Whether windows can be seen by a user (a video driver that shows them).
bool DisplayExists();

struct CreateParams {
    const char* title = "";
    uint32_t style = WS_OVERLAPPEDWINDOW;
    int32_t x = 0;  // position of the client area on the desktop
    int32_t y = 0;
    int32_t width = 640;  // client size
    int32_t height = 480;
    bool centred = false;  // centre on the primary display instead of x, y
    bool visible = true;
    WindowProc proc = nullptr;
    void* user = nullptr;
};

// Makes a window; null with the reason in LastError when the platform refuses.
Window* CreateWindow(const CreateParams& params);
// Sends WM_DESTROY, then destroys the window. Its queued messages are dropped.
void DestroyWindow(Window* window);
bool IsWindow(const Window* window);
SDL_Window* GetSDLWindow(const Window* window);
uint32_t GetSDLWindowID(const Window* window);
Window* FindWindowBySDLID(uint32_t id);
void* GetUserData(const Window* window);
// The last error text of the layer (window creation).
const char* LastError();

void SetWindowText(Window* window, const char* utf8);
// The title as set (empty when none).
const char* GetWindowText(const Window* window);
// Client size and the client area's position on the desktop.
void GetClientSize(const Window* window, int32_t* width, int32_t* height);
void SetClientSize(Window* window, int32_t width, int32_t height);
Point GetWindowPosition(const Window* window);
void SetWindowPosition(Window* window, int32_t x, int32_t y);
Point ScreenToClient(const Window* window, Point screen);
uint32_t GetWindowStyle(const Window* window);
// Applies a style: WS_POPUP without a caption is borderless, WS_THICKFRAME resizable.
void SetWindowStyle(Window* window, uint32_t style);
// The window rectangle for a client rectangle: the same rectangle (see the top).
Rect AdjustWindowRect(Rect client, uint32_t style);
void SetWindowTopMost(Window* window, bool topMost);
void ShowWindow(Window* window, int32_t command);
bool IsWindowVisible(const Window* window);
bool IsMinimised(const Window* window);
// Full screen on the desktop's mode (borderless), or back to the window.
bool SetWindowFullscreen(Window* window, bool fullscreen);
bool IsWindowFullscreen(const Window* window);

// Size of the primary display's desktop (640 x 480 without video).
void GetScreenSize(int32_t* width, int32_t* height);
// The displays (monitors) and their rectangles on the desktop.
int32_t GetDisplayCount();
bool GetDisplayBounds(int32_t index, Rect* bounds);
// Brings the window to the top of the others.
void RaiseWindow(Window* window);

// Sends a message: calls the window procedure at once and returns its result.
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message for a window (null: a thread message).
void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Asks for WM_QUIT: it is retrieved once every other queued message is gone.
void PostQuitMessage(int32_t exitCode);
// Takes the next message: posted messages and platform events in order, WM_QUIT
// last. False when there is none.
bool PeekMessage(Message* out, bool remove);
// Printable characters arrive as WM_CHAR from the platform's text input;
// translation adds the WM_CHAR of the keys that type control characters
// (Backspace, Tab, Enter, Escape without Ctrl or Alt) and the WM_SYSCHAR of
// Alt+Enter, queued next. True when it queued one.
bool TranslateMessage(const Message& message);
intptr_t DispatchMessage(const Message& message);
// What the platform does with a message the window procedure doesn't handle:
// WM_CLOSE destroys the window, Alt+F4 (WM_SYSKEYDOWN of F4) asks to close it,
// WM_SYSCOMMAND SC_CLOSE as well, WM_SYSCHAR becomes WM_SYSCOMMAND SC_KEYMENU
// with the character (there are no menus to open); everything else returns 0.
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Drops every queued message and the quit request (tests, a fresh start).
void ClearMessageQueue();
// Other window layers (the dialogs) get each platform event first while a
// filter is installed; an event the filter takes is not translated here.
using EventFilter = bool (*)(const SDL_Event& event);
void SetEventFilter(EventFilter filter);

// Focus: the window that gets the keys. SetFocus sends WM_KILLFOCUS and
// WM_SETFOCUS when it changes; returns the window that had it.
Window* GetFocus();
Window* SetFocus(Window* window);
// Mouse capture: the window keeps receiving mouse messages while buttons are
// held outside it. A change sends WM_CAPTURECHANGED to the window that had it,
// with the new capturing window (null on release) in lParam.
Window* GetCapture();
Window* SetCapture(Window* window);
bool ReleaseCapture();

// Key state as the messages retrieved so far leave it: bit 15 set when the key
// is down (a negative value). Shift, Ctrl and Alt and their left and right
// codes follow the modifier state carried by each key event.
int16_t GetKeyState(uint32_t virtualKey);

// The key state right now (not as the messages leave it): bit 15 set while the
// key is down. It is the platform's keyboard state through the layer's key
// codes (Shift, Ctrl and Alt also as their left and right codes), plus the
// keys SendKeyInput holds down.
int16_t GetAsyncKeyState(uint32_t virtualKey);
// A synthetic key press or release: the key message is posted to the first
// window (nothing without one) as if the key had been typed, and the key
// counts as down for GetAsyncKeyState until its release.
void SendKeyInput(uint32_t virtualKey, bool down);
// The system cursor on the desktop.
Point GetCursorPos();
// Num lock's toggle state, and setting it (the layer's record of it).
bool GetNumLockToggled();
void SetNumLockToggled(bool on);

// System cursors: kind 0 arrow, 1 I-beam, 2 wait, 3 cross, 4 up arrow,
// 5 size north-west/south-east, 6 size north-east/south-west, 7 size west/east,
// 8 size north/south, 9 size all, 10 no, 11 hand, 12 application starting,
// 13 help. Null when the driver has no cursors.
enum class SystemCursor : int32_t {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,
    Help,
};
Cursor* LoadSystemCursor(SystemCursor kind);
void DestroyCursor(Cursor* cursor);
// Shows the cursor (null hides it). Returns the previous one.
Cursor* SetCursor(Cursor* cursor);

// A message box without owner with an OK button: 1 when it was shown and
// closed, -1 when it could not be shown (no display).
int32_t MessageBox(const char* text, const char* caption);

// Makes the layer's key codes from the platform's: the virtual key for an SDL
// scancode and key symbol, and whether the key counts as extended. 0 when the
// key has no code.
uint32_t VirtualKeyFromSDL(int32_t scancode, int32_t keycode, bool* extended);

}  // namespace wnd
