#pragma once
// The game window: made once per process start (or again from the shared
// runner block after a game change), sized from the header, centred on the
// screen; its window procedure turns keyboard, mouse and touch messages into
// calls of the input layer and starts the display reset when the window is
// resized; the message pump feeds the main loop (a quit message ends it).
//
// The window lives in our own window layer (compat/window), backed by SDL: the
// renderer gets it as an SDL_Window* made for OpenGL. Everything here runs on
// the main thread.
#include <cstdint>

#include "Files/IO/IO_Main.h"
#include "compat/window/window.h"

// Pseudo-messages of the window code: the window was resized (wParam the size
// kind, lParam the client size), and a size/move by the user ended.
constexpr uint32_t WM_GAME_WINDOW_RESIZED = wnd::WM_USER + 4;  // 0x404
constexpr uint32_t WM_GAME_SIZE_MOVE_ENDED = wnd::WM_USER + 5;  // 0x405

// Makes the window at the header's window size with the header's flags.
// False when no window could be made ("Failed to create mainwindow"); start-up
// goes on without one.
bool Window_Create(int32_t width, int32_t height, uint32_t flags);
// Destroys the window and forgets it; the window fields of the shared block
// keep their last values, less the window's handle.
void Window_Destroy();
// The native handle the renderer draws into (an SDL_Window*); null while there is no window.
void* GameWindow_Handle();
wnd::Window* GameWindow_Get();
// Client size (the header's window size while there is no window).
int32_t Window_GetWidth();
int32_t Window_GetHeight();

intptr_t WindowProc(wnd::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The game-side part of message handling; also gets every thread message.
void Window_HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// The message pump: main thread only. Ends the main loop (GameRunning false)
// on a quit message, also on one posted with Runner_PostQuit.
void ProcessWindowMessages();
// Whether a pump has seen a quit message since the last clear.
bool Window_QuitRequested();
void Window_ClearQuitRequested();
// Posts the quit message; the pump ends the main loop when it reads it.
void PostQuitToMainWindow();

// A message box with the game's display name as caption: 1 when it was shown;
// without a display the text goes to the error console and the result is -1.
int32_t ShowMessageBox(const char* text);
// Shows the window, brings it to the top and toggles it top-most and back.
void Window_BringToFront();
// The caption, full screen and the cursor are the window module's
// (Files/Graphics/Graphics_Window.h).

// The pending client size and the display-reset countdown. A resize sets the
// pending size and the countdown to 10; the main loop applies the pending size
// while the countdown is above 1 and resets the display when it reaches 1.
struct PendingWindowSize {
    int32_t width = -1;  // -1: none
    int32_t height = -1;
    bool changed = false;
};
extern PendingWindowSize g_PendingWindowSize;
extern int32_t g_WindowResizeCountdown;
// The full-screen state the display code last applied.
extern bool g_DisplayFullscreenApplied;
// Sets the window to the pending client size (not in full screen, nothing pending: nothing).
void Window_ApplyPendingSize();

// The window fields of the shared runner block.
struct WindowBlock {
    int32_t clientWidth, clientHeight;
    int32_t windowWidth, windowHeight;
    int32_t x, y;
    int32_t savedWidth, savedHeight;  // the windowed size kept while full screen
    uint32_t style, currentStyle, borderlessStyle, windowedStyle;
    int32_t minWidth, maxWidth, minHeight, maxHeight;  // 0 or below: no limit
    uint8_t hasFocus, fullScreen, displayChange, borderlessFullscreen;
    uint32_t reserved;
    uint64_t window;  // the window's id; 0 when there is none
    uint32_t threadId;
    uint8_t placement[44];
    uint64_t trailing;
};
static_assert(sizeof(WindowBlock) == 136, "the shared runner block is 136 bytes");
WindowBlock WindowBlock_Load();
void WindowBlock_Store(const WindowBlock& block);

// Touch points: the input layer's pointer table (128 slots); the first ten
// are mirrored into the per-device records of the input layer.
constexpr int32_t kTouchRecordCount = POINTER_SLOT_COUNT;
constexpr int32_t TOUCH_STATE_PRESSED = POINTER_WENT_DOWN;
constexpr int32_t TOUCH_STATE_MOVED = POINTER_MOVED;
using TouchRecord = PointerSlot;
const TouchRecord* Window_TouchRecords();

// The window size for the header's size on a screen: wider than the screen
// becomes the screen width, higher than the screen less the frame becomes that
// height; with keepAspect the other side is scaled by the same ratio.
struct WindowSize {
    int32_t width;
    int32_t height;
};
WindowSize Window_FitToScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                              int32_t frameHeight, bool keepAspect, bool wallpaper);

// Live-wallpaper link. The desktop has no global mouse hook and no timer that
// drives frames here: the state is kept and frames stay driven by the main loop.
void Wallpaper_SetMouseHook(bool enable);
bool Wallpaper_MouseHookInstalled();
void Wallpaper_ArmFrameTimer();

// Where the window procedure hands input; the input layer unless a test
// installs its own (null: the input layer again).
struct WindowInputCalls {
    void (*keyDown)(int32_t key, int32_t modifiers, bool repeat);
    void (*keyUp)(int32_t key, int32_t modifiers);
    void (*character)(uint32_t character);
    void (*buttonDown)(int32_t button, int32_t x, int32_t y);
    void (*buttonUp)(int32_t button, int32_t x, int32_t y);
    void (*mousePosition)(int32_t x, int32_t y);
    void (*wheel)(float notches);
    void (*wheelUp)(int32_t x, int32_t y);
    void (*wheelDown)(int32_t x, int32_t y);
    void (*deviceMouse)(int32_t device, int32_t x, int32_t y, bool down);
    void (*forgetPressedKeys)();
    void (*clearKeyboardAndMouse)();
    void (*enumerateDevices)(bool directInput);
};
void GameWindow_SetInputCalls(const WindowInputCalls* calls);
