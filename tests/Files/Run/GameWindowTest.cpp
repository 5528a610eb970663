#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Files/Option/Options.h"
#include "Files/Run/CommandLine.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "support/SdlEvents.h"

namespace {

using namespace wnd;

// Every call the window hands to the input layer, as text.
std::vector<std::string> g_calls;

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_calls.emplace_back(text);
}

const WindowInputCalls kRecorder = {
    [](int32_t k, int32_t m, bool r) { Note("down %d %d %d", k, m, int(r)); },
    [](int32_t k, int32_t m) { Note("up %d %d", k, m); },
    [](uint32_t c) { Note("char %u", c); },
    [](int32_t b, int32_t x, int32_t y) { Note("press %d %d %d", b, x, y); },
    [](int32_t b, int32_t x, int32_t y) { Note("release %d %d %d", b, x, y); },
    [](int32_t x, int32_t y) { Note("mouse %d %d", x, y); },
    [](float n) { Note("wheel %.2f", double(n)); },
    [](int32_t x, int32_t y) { Note("wheelup %d %d", x, y); },
    [](int32_t x, int32_t y) { Note("wheeldown %d %d", x, y); },
    [](int32_t d, int32_t x, int32_t y, bool down) { Note("device %d %d %d %d", d, x, y, int(down)); },
    [] { Note("forget keys"); },
    [] { Note("clear input"); },
    [](bool di) { Note("enumerate %d", int(di)); },
};

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThread_Register();
        RunConsoles_SetCapture(&log);
        CommandLine_ResetForTests();
        Options_Reset();
        GameHeader_Reset();
        SharedRunnerBlock_Init();
        std::memcpy(savedBlock, SharedRunnerBlock_Get(), sizeof savedBlock);
        GameWindow_SetInputCalls(&kRecorder);
        g_calls.clear();
        ASSERT_TRUE(Window_Create(320, 240, HEADER_FLAG_RESIZABLE));
        ASSERT_NE(GameWindow_Get(), nullptr);
        id = GetSDLWindowID(GameWindow_Get());
        ProcessWindowMessages();
        g_calls.clear();
        g_GameRunning = true;
    }
    void TearDown() override
    {
        Window_Destroy();
        std::memcpy(SharedRunnerBlock_Get(), savedBlock, sizeof savedBlock);
        GameWindow_SetInputCalls(nullptr);
        g_GameRunning = false;
        g_QuitMessagePosted = false;
        Window_ClearQuitRequested();
        CommandLine_ResetForTests();
        Options_Reset();
        GameHeader_Reset();
        RunConsoles_SetCapture(nullptr);
    }
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    void PushWindowEvent(uint8_t event, int32_t data1 = 0, int32_t data2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        Push(e);
    }
    void PushKey(bool down, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.keysym.mod = mod;
        Push(e);
    }
    void PushButton(bool down, uint8_t button, int32_t x, int32_t y)
    {
        Push(sdl_events::MouseButton(id, down, button, x, y));
    }
    void PushFinger(uint32_t type, int64_t finger, float x, float y)
    {
        Push(sdl_events::Finger(id, type, finger, x, y));
    }
    std::vector<std::string> Pump()
    {
        g_calls.clear();
        ProcessWindowMessages();
        return g_calls;
    }
    std::string log;
    uint32_t id = 0;
    uint8_t savedBlock[SHARED_RUNNER_BLOCK_SIZE] = {};
};

using Calls = std::vector<std::string>;

TEST_F(GameWindowTest, CreatedForTheRendererAtTheHeaderSize)
{
    auto* sdl = static_cast<SDL_Window*>(GameWindow_Handle());
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(sdl, GetSDLWindow(GameWindow_Get()));
    if (std::strcmp(VideoDriverName(), "offscreen") == 0) {
        EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u);
    }
    EXPECT_EQ(Window_GetWidth(), 320);
    EXPECT_EQ(Window_GetHeight(), 240);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), g_GameHeader.displayName.c_str());
    const WindowBlock b = WindowBlock_Load();
    EXPECT_EQ(b.clientWidth, 320);
    EXPECT_EQ(b.clientHeight, 240);
    EXPECT_EQ(b.window, id);
    EXPECT_EQ(b.style, uint32_t(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE, uint32_t(SDL_WINDOW_RESIZABLE));
    // The size message of the window's creation starts no display reset.
    EXPECT_EQ(g_WindowResizeCountdown, 0);
    EXPECT_FALSE(g_PendingWindowSize.changed);

    Window_Destroy();
    EXPECT_EQ(GameWindow_Handle(), nullptr);
    EXPECT_EQ(WindowBlock_Load().window, 0u);
    EXPECT_EQ(Window_GetWidth(), int32_t(g_GameHeader.windowWidth));
}

TEST(GameWindowFit, HeaderSizeFitsTheScreen)
{
    struct Case {
        int32_t width, height, frame;
        bool keepAspect, wallpaper;
        int32_t wantWidth, wantHeight;
    };
    const Case cases[] = {
        // 4000 x 3000 on 1920 x 1080 keeping the aspect: 1920 x 1440, then both
        // scaled again to fit the height less the frame.
        {4000, 3000, 31, true, false, 1920 * 1049 / 1440, 1049},
        {4000, 3000, 31, false, false, 1920, 1049},
        {4000, 3000, 0, true, false, 1440, 1080},
        {800, 480, 31, true, false, 800, 480},
        {1920, 1049, 31, false, false, 1920, 1049},
        {2560, 1080, 0, false, true, 2560, 1080},  // a wallpaper may span several monitors
    };
    for (const Case& c : cases) {
        const WindowSize s = Window_FitToScreen(c.width, c.height, 1920, 1080, c.frame, c.keepAspect, c.wallpaper);
        EXPECT_EQ(s.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(s.height, c.wantHeight) << c.width << "x" << c.height;
    }
}

TEST_F(GameWindowTest, QuitEndsTheMainLoop)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // Other threads never pump.
    std::thread([] { ProcessWindowMessages(); }).join();
    EXPECT_TRUE(g_GameRunning);
    ProcessWindowMessages();
    EXPECT_FALSE(g_GameRunning);
    EXPECT_TRUE(Window_QuitRequested());

    // A quit posted by the runner (the error reporter) ends it the same way, once.
    g_GameRunning = true;
    Window_ClearQuitRequested();
    PostQuitToMainWindow();
    ProcessWindowMessages();
    EXPECT_FALSE(g_GameRunning);
    EXPECT_TRUE(Window_QuitRequested());
    EXPECT_FALSE(g_QuitMessagePosted);
    g_GameRunning = true;
    ProcessWindowMessages();
    EXPECT_TRUE(g_GameRunning);
}

TEST_F(GameWindowTest, CloseLogsTheGameEndAndQuits)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    ProcessWindowMessages();
    EXPECT_NE(log.find("###game_end###254\n"), std::string::npos);
    EXPECT_FALSE(g_GameRunning);
    // The game ends the loop itself: the window stays until shutdown.
    EXPECT_NE(GameWindow_Get(), nullptr);

    // Alt+F4 asks to close the same way.
    log.clear();
    g_GameRunning = true;
    PushKey(true, SDL_SCANCODE_F4, KMOD_LALT);
    ProcessWindowMessages();
    EXPECT_NE(log.find("###game_end###254\n"), std::string::npos);
    EXPECT_FALSE(g_GameRunning);
}

TEST_F(GameWindowTest, ResizeStartsTheCountdown)
{
    SetClientSize(GameWindow_Get(), 400, 300);
    ProcessWindowMessages();
    EXPECT_EQ(g_WindowResizeCountdown, 10);
    EXPECT_TRUE(g_PendingWindowSize.changed);
    EXPECT_EQ(g_PendingWindowSize.width, 400);
    EXPECT_EQ(g_PendingWindowSize.height, 300);

    // While the countdown runs, further size messages change nothing.
    SetClientSize(GameWindow_Get(), 500, 350);
    ProcessWindowMessages();
    EXPECT_EQ(g_PendingWindowSize.width, 400);

    // A size the user drags to is taken whatever the countdown.
    g_WindowResizeCountdown = 4;
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 640, 360);
    SetClientSize(GameWindow_Get(), 640, 360);  // the drag's size (no new size message)
    ProcessWindowMessages();
    EXPECT_EQ(g_WindowResizeCountdown, 10);
    EXPECT_EQ(g_PendingWindowSize.width, 640);
    EXPECT_EQ(g_PendingWindowSize.height, 360);

    // Once the countdown is over: minimising changes nothing, a zero size
    // pends as none.
    g_WindowResizeCountdown = 0;
    g_PendingWindowSize = PendingWindowSize{};
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ProcessWindowMessages();
    EXPECT_FALSE(g_PendingWindowSize.changed);
    PostThreadMessage(WM_GAME_WINDOW_RESIZED, SIZE_RESTORED, MakeLParam(0, 200));
    ProcessWindowMessages();
    EXPECT_TRUE(g_PendingWindowSize.changed);
    EXPECT_EQ(g_PendingWindowSize.width, -1);
    EXPECT_EQ(g_PendingWindowSize.height, -1);

    // The main loop applies a pending size to the window.
    g_PendingWindowSize = PendingWindowSize{300, 200, true};
    Window_ApplyPendingSize();
    EXPECT_EQ(Window_GetWidth(), 300);
    EXPECT_EQ(Window_GetHeight(), 200);
}

TEST_F(GameWindowTest, FocusLossForgetsInputAndTouches)
{
    PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Pump(), (Calls{"device 0 160 120 1", "clear input"}));
    EXPECT_EQ(WindowBlock_Load().hasFocus, 1);
    EXPECT_EQ(Window_TouchRecords()[0].state, TOUCH_STATE_PRESSED);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Pump(), (Calls{"forget keys", "clear input"}));
    EXPECT_EQ(WindowBlock_Load().hasFocus, 0);
    EXPECT_EQ(Window_TouchRecords()[0].state, 0);
    EXPECT_EQ(Window_TouchRecords()[0].pointerId, -1);
}

TEST_F(GameWindowTest, KeysGoToTheInputLayer)
{
    PushKey(true, SDL_SCANCODE_RALT, KMOD_RALT);
    PushKey(true, SDL_SCANCODE_A, KMOD_RALT | KMOD_LSHIFT);
    PushKey(true, SDL_SCANCODE_A, KMOD_RALT | KMOD_LSHIFT, true);
    PushKey(false, SDL_SCANCODE_A, KMOD_NONE);
    PushKey(false, SDL_SCANCODE_RALT, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    PushKey(false, SDL_SCANCODE_LCTRL, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_BACKSPACE);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "\xC3\xA9");
    Push(text);
    EXPECT_EQ(Pump(), (Calls{"down 18 2 0", "down 165 2 0", "down 65 3 0", "down 65 3 1", "up 65 0", "up 18 0",
                             "up 165 0", "down 17 4 0", "down 162 4 0", "up 17 0", "up 162 0", "down 8 0 0", "char 8",
                             "char 233"}));
}

TEST_F(GameWindowTest, AltEnterTogglesFullScreenWhenTheOptionIsOn)
{
    g_GameOptions.altEnterTogglesFullscreen = false;
    PushKey(true, SDL_SCANCODE_RETURN, KMOD_LALT);
    ProcessWindowMessages();
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_TRUE(g_GameRunning);

    g_GameOptions.altEnterTogglesFullscreen = true;
    PushKey(true, SDL_SCANCODE_RETURN, KMOD_LALT);
    ProcessWindowMessages();
    EXPECT_TRUE(Window_GetFullscreen());
    PushKey(true, SDL_SCANCODE_RETURN, KMOD_LALT, true);
    ProcessWindowMessages();
    EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(GameWindowTest, MouseGoesToTheInputLayerWithCapture)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = 12;
    move.motion.y = 34;
    Push(move);
    PushButton(true, SDL_BUTTON_LEFT, 10, 20);
    EXPECT_EQ(Pump(), (Calls{"mouse 12 34", "press 1 10 20"}));
    EXPECT_EQ(GetCapture(), GameWindow_Get());

    // A second button, then both released outside the window: the capture
    // ends when the count is back at 0.
    PushButton(true, SDL_BUTTON_X2, 11, 21);
    PushButton(false, SDL_BUTTON_LEFT, -30, -40);
    EXPECT_EQ(Pump(), (Calls{"press 5 11 21", "release 1 -30 -40"}));
    EXPECT_EQ(GetCapture(), GameWindow_Get());
    PushButton(false, SDL_BUTTON_X2, -31, 500);
    EXPECT_EQ(Pump(), (Calls{"release 5 -31 500"}));
    EXPECT_EQ(GetCapture(), nullptr);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = 2;
    wheel.wheel.mouseX = 5;
    wheel.wheel.mouseY = 6;
    Push(wheel);
    wheel.wheel.y = -1;
    Push(wheel);
    wheel.wheel.y = 0;
    Push(wheel);
    EXPECT_EQ(Pump(), (Calls{"wheel 2.00", "wheelup 5 6", "wheel -1.00", "wheeldown 5 6"}));

    SDL_Event device{};
    device.type = SDL_JOYDEVICEADDED;
    Push(device);
    g_RunOptions.noDirectInput = true;
    EXPECT_EQ(Pump(), (Calls{"enumerate 0"}));
}

TEST_F(GameWindowTest, FullScreenActivationAndSizeLimits)
{
    WindowBlock b = WindowBlock_Load();
    b.fullScreen = 1;
    b.hasFocus = 0;
    b.minWidth = 100;
    b.maxHeight = 600;
    b.maxWidth = 0;  // no limit
    WindowBlock_Store(b);
    wnd::Window* window = GameWindow_Get();
    SendMessage(window, WM_NCACTIVATE, 1, 0);
    EXPECT_NE(log.find("Trying to reset display as we're not in fullscreen\n"), std::string::npos);
    EXPECT_EQ(g_WindowResizeCountdown, 10);
    EXPECT_EQ(WindowBlock_Load().hasFocus, 1);
    EXPECT_EQ(GetFocus(), window);

    MinMaxInfo info{{1, 2}, {3, 4}};
    SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    EXPECT_EQ(info.minTrackSize.x, 100);
    EXPECT_EQ(info.minTrackSize.y, 2);
    EXPECT_EQ(info.maxTrackSize.x, 3);
    EXPECT_EQ(info.maxTrackSize.y, 600);

    EXPECT_EQ(SendMessage(window, WM_MENUCHAR, 0, 0), 0x10000);
    EXPECT_EQ(SendMessage(window, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(GameWindowTest, TouchRecordsMirrorTheFirstTen)
{
    for (int64_t finger = 0; finger < 11; ++finger) PushFinger(SDL_FINGERDOWN, 100 + finger, 0.25f, 0.5f);
    const Calls calls = Pump();
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[9], "device 9 80 120 1");
    // The eleventh is tracked all the same.
    EXPECT_EQ(Window_TouchRecords()[10].pointerId, 110);
    EXPECT_EQ(Window_TouchRecords()[10].state, TOUCH_STATE_PRESSED);

    PushFinger(SDL_FINGERMOTION, 101, 0.5f, 0.5f);
    PushFinger(SDL_FINGERUP, 101, 0.75f, 0.5f);
    PushFinger(SDL_FINGERUP, 999, 0.5f, 0.5f);  // unknown: nothing
    EXPECT_EQ(Pump(), (Calls{"device 1 160 120 1", "device 1 160 120 0"}));
    EXPECT_EQ(Window_TouchRecords()[1].state, 0);
    EXPECT_EQ(Window_TouchRecords()[1].pointerId, -1);
    EXPECT_EQ(Window_TouchRecords()[1].x, 240);
}

}  // namespace
