#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/window/window.h"

namespace {

using namespace wnd;

struct Seen {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

std::vector<Seen> g_seen;

intptr_t RecordingProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    g_seen.push_back(Seen{message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

class WindowLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        ASSERT_TRUE(Init()) << LastError();
        CreateParams p;
        p.title = "layer test";
        p.width = 320;
        p.height = 240;
        p.centred = true;
        p.proc = &RecordingProc;
        window = CreateWindow(p);
        ASSERT_NE(window, nullptr) << LastError();
        Drain();
        g_seen.clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        Shutdown();
    }
    // Reads every queued message; dispatches those with a window and returns them all.
    std::vector<Message> Drain()
    {
        std::vector<Message> all;
        Message m;
        while (PeekMessage(&m, true)) {
            all.push_back(m);
            if (m.message == WM_QUIT) break;
            TranslateMessage(m);
            DispatchMessage(m);
        }
        return all;
    }
    std::vector<uint32_t> Messages(const std::vector<Message>& all)
    {
        std::vector<uint32_t> out;
        for (const Message& m : all) out.push_back(m.message);
        return out;
    }
    void PushWindowEvent(uint8_t event, int32_t data1 = 0, int32_t data2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = GetSDLWindowID(window);
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void PushKey(bool down, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = GetSDLWindowID(window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    Window* window = nullptr;
};

TEST_F(WindowLayerTest, WindowIsMadeForOpenGLAndReportsItsSizeOnce)
{
    SDL_Window* sdl = GetSDLWindow(window);
    ASSERT_NE(sdl, nullptr);
    if (std::strcmp(VideoDriverName(), "offscreen") == 0) {
        EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u);
    }
    int32_t w = 0, h = 0;
    GetClientSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_STREQ(GetWindowText(window), "layer test");
    SetWindowText(window, "caption");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "caption");

    // The size reported at creation went through the procedure, synchronously.
    g_seen.clear();
    CreateParams p;
    p.width = 64;
    p.height = 32;
    p.proc = &RecordingProc;
    Window* second = CreateWindow(p);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, uint32_t(WM_SIZE));
    EXPECT_EQ(g_seen[0].lParam, MakeLParam(64, 32));
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(g_seen.back().message, uint32_t(WM_DESTROY));
}

TEST_F(WindowLayerTest, ResizesBecomeSizeMessages)
{
    SetClientSize(window, 400, 300);
    std::vector<Message> all = Drain();
    ASSERT_EQ(Messages(all), std::vector<uint32_t>{WM_SIZE});
    EXPECT_EQ(all[0].wParam, uintptr_t(SIZE_RESTORED));
    EXPECT_EQ(LoWord(uintptr_t(all[0].lParam)), 400u);
    EXPECT_EQ(HiWord(uintptr_t(all[0].lParam)), 300u);

    // The same size again is not a change.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    EXPECT_TRUE(Drain().empty());

    // A size the user gave is a whole size/move.
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 500, 320);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 320);
    all = Drain();
    EXPECT_EQ(Messages(all), (std::vector<uint32_t>{WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE}));

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    all = Drain();
    ASSERT_EQ(Messages(all), std::vector<uint32_t>{WM_SIZE});
    EXPECT_EQ(all[0].wParam, uintptr_t(SIZE_MINIMIZED));
}

TEST_F(WindowLayerTest, CloseQuitAndQueueOrder)
{
    // The close box asks; the default handling destroys the window.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Message m;
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(m.message, uint32_t(WM_CLOSE));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, uint32_t(WM_CLOSE));
    DispatchMessage(m);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(g_seen.back().message, uint32_t(WM_DESTROY));
    window = nullptr;

    // WM_QUIT comes after everything else, whatever the order of posting.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    PostThreadMessage(WM_USER + 4, 7, 9);
    PostQuitMessage(3);
    PostThreadMessage(WM_USER + 5, 0, 0);
    std::vector<Message> all = Drain();
    ASSERT_EQ(Messages(all), (std::vector<uint32_t>{WM_USER + 4, WM_USER + 5, WM_QUIT}));
    EXPECT_EQ(all[0].window, nullptr);
    EXPECT_EQ(all[0].wParam, 7u);
    EXPECT_EQ(all[2].wParam, 0u);  // SDL's quit, read last, asks with code 0
    EXPECT_FALSE(PeekMessage(&m, true));

    PostThreadMessage(WM_USER, 0, 0);
    PostQuitMessage(0);
    ClearMessageQueue();
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(WindowLayerTest, FocusChangesComeInTheDesktopOrder)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // no change
    std::vector<Message> all = Drain();
    EXPECT_EQ(Messages(all), (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(all[2].wParam, uintptr_t(WA_ACTIVE));
    EXPECT_EQ(GetFocus(), window);

    SetCapture(window);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    all = Drain();
    EXPECT_EQ(Messages(all),
              (std::vector<uint32_t>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_CAPTURECHANGED}));
    EXPECT_EQ(all[1].wParam, uintptr_t(WA_INACTIVE));
    EXPECT_EQ(all[1].lParam, 0);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowLayerTest, KeysBecomeKeyMessages)
{
    struct Case {
        SDL_Scancode scancode;
        uint16_t mod;
        bool down;
        bool repeat;
        uint32_t message;
        uintptr_t vk;
        bool extended;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, KMOD_NONE, true, false, WM_KEYDOWN, VK_A, false},
        {SDL_SCANCODE_A, KMOD_NONE, true, true, WM_KEYDOWN, VK_A, false},
        {SDL_SCANCODE_A, KMOD_NONE, false, false, WM_KEYUP, VK_A, false},
        {SDL_SCANCODE_RALT, KMOD_RALT, true, false, WM_SYSKEYDOWN, VK_MENU, true},
        {SDL_SCANCODE_4, KMOD_RALT, true, false, WM_SYSKEYDOWN, VK_0 + 4, false},
        {SDL_SCANCODE_RALT, KMOD_NONE, false, false, WM_SYSKEYUP, VK_MENU, true},
        {SDL_SCANCODE_E, KMOD_LCTRL | KMOD_RALT, true, false, WM_KEYDOWN, VK_A + 4, false},  // AltGr
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, true, false, WM_KEYDOWN, VK_CONTROL, false},
        {SDL_SCANCODE_RCTRL, KMOD_RCTRL, true, false, WM_KEYDOWN, VK_CONTROL, true},
        {SDL_SCANCODE_F10, KMOD_NONE, true, false, WM_SYSKEYDOWN, VK_F10, false},
        {SDL_SCANCODE_UP, KMOD_NONE, true, false, WM_KEYDOWN, VK_UP, true},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, true, false, WM_KEYDOWN, VK_RETURN, true},
        {SDL_SCANCODE_SEMICOLON, KMOD_NONE, true, false, WM_KEYDOWN, VK_OEM_1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        PushKey(c.down, c.scancode, c.mod, c.repeat);
        std::vector<Message> all;
        Message m;
        while (PeekMessage(&m, true)) all.push_back(m);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].message, c.message);
        EXPECT_EQ(all[0].wParam, c.vk);
        EXPECT_EQ((all[0].lParam & KF_EXTENDED_BIT) != 0, c.extended);
        EXPECT_EQ((all[0].lParam & KF_REPEAT_BIT) != 0, c.repeat || !c.down);
        EXPECT_EQ((uint32_t(all[0].lParam) >> 31) != 0, !c.down);
    }
    // Key state follows the modifiers each event carries.
    PushKey(true, SDL_SCANCODE_B, KMOD_LSHIFT);
    Drain();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
    EXPECT_LT(GetKeyState(VK_A + 1), 0);
    PushKey(false, SDL_SCANCODE_B, KMOD_NONE);
    Drain();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_A + 1), 0);
}

TEST_F(WindowLayerTest, TextAndTranslatedCharacters)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = GetSDLWindowID(window);
    std::strcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80z");  // a é € 😀, a stray byte, z
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<uintptr_t> chars;
    for (const Message& m : Drain())
        if (m.message == WM_CHAR) chars.push_back(m.wParam);
    EXPECT_EQ(chars, (std::vector<uintptr_t>{'a', 0xE9, 0x20AC, 0x1F600, 'z'}));

    // Backspace types a control character right after its key message;
    // Alt+Enter becomes the key-menu command with the character.
    PushKey(true, SDL_SCANCODE_BACKSPACE);
    PushKey(true, SDL_SCANCODE_RETURN, KMOD_LALT);
    Drain();
    std::vector<uint32_t> seen;
    for (const Seen& s : g_seen) seen.push_back(s.message);
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_CHAR, WM_CHAR, WM_CHAR, WM_CHAR, WM_CHAR, WM_KEYDOWN, WM_CHAR,
                                           WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSCOMMAND}));
    EXPECT_EQ(g_seen[6].wParam, 8u);
    EXPECT_EQ(g_seen[9].wParam, uintptr_t(SC_KEYMENU));
    EXPECT_EQ(g_seen[9].lParam, 13);

    // Alt+F4 asks to close.
    PushKey(true, SDL_SCANCODE_F4, KMOD_LALT);
    Drain();
    EXPECT_FALSE(IsWindow(window));
    window = nullptr;
}

TEST_F(WindowLayerTest, MouseMessages)
{
    const uint32_t id = GetSDLWindowID(window);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = -5;
    e.motion.y = 70;
    e.motion.state = SDL_BUTTON_LMASK;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_X2;
    e.button.x = 10;
    e.button.y = -20;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = -1;
    e.wheel.mouseX = 3;
    e.wheel.mouseY = 4;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.preciseY = -0.5f;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Another window's events are not ours.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id + 1000;
    e.button.button = SDL_BUTTON_LEFT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);

    std::vector<Message> all = Drain();
    ASSERT_EQ(Messages(all), (std::vector<uint32_t>{WM_MOUSEMOVE, WM_XBUTTONDOWN, WM_MOUSEWHEEL, WM_MOUSEWHEEL}));
    EXPECT_EQ(SignedLoWord(uintptr_t(all[0].lParam)), -5);
    EXPECT_EQ(SignedHiWord(uintptr_t(all[0].lParam)), 70);
    EXPECT_EQ(all[0].wParam & 1, 1u);
    EXPECT_EQ(HiWord(all[1].wParam), uint32_t(XBUTTON2));
    EXPECT_EQ(SignedHiWord(uintptr_t(all[1].lParam)), -20);
    EXPECT_EQ(SignedHiWord(all[2].wParam), -120);
    EXPECT_EQ(all[2].lParam, MakeLParam(3, 4));
    EXPECT_EQ(SignedHiWord(all[3].wParam), 60);
}

TEST_F(WindowLayerTest, CaptureAndTouch)
{
    EXPECT_EQ(SetCapture(window), nullptr);
    EXPECT_EQ(GetCapture(), window);
    g_seen.clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, uint32_t(WM_CAPTURECHANGED));
    EXPECT_EQ(g_seen[0].lParam, 0);

    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = GetSDLWindowID(window);
    e.tfinger.fingerId = 0x10005;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<Message> all = Drain();
    ASSERT_EQ(Messages(all), std::vector<uint32_t>{WM_POINTERDOWN});
    EXPECT_EQ(LoWord(all[0].wParam), 5u);
    const Point p = ScreenToClient(window, Point{SignedLoWord(uintptr_t(all[0].lParam)),
                                                 SignedHiWord(uintptr_t(all[0].lParam))});
    EXPECT_EQ(p.x, 160);
    EXPECT_EQ(p.y, 60);
}

TEST(WindowLayerKeys, VirtualKeysOfTheKeyboard)
{
    bool ext = true;
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_Z, SDLK_z, &ext), uint32_t(VK_A + 25));
    EXPECT_FALSE(ext);
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_0, SDLK_0, nullptr), uint32_t(VK_0));
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_F12, SDLK_F12, nullptr), uint32_t(VK_F1 + 11));
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_KP_9, SDLK_KP_9, nullptr), uint32_t(VK_NUMPAD0 + 9));
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_DELETE, SDLK_DELETE, &ext), uint32_t(VK_DELETE));
    EXPECT_TRUE(ext);
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_UNKNOWN, 'q', nullptr), uint32_t(VK_A + 16));
    EXPECT_EQ(VirtualKeyFromSDL(SDL_SCANCODE_UNKNOWN, 0, nullptr), 0u);
}

TEST(WindowLayerQueue, WorksWithoutWindows)
{
    // Thread messages need no video at all.
    Message m;
    PostThreadMessage(WM_USER + 1, 1, 2);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, uint32_t(WM_USER + 1));
    EXPECT_EQ(m.window, nullptr);
    EXPECT_FALSE(PeekMessage(&m, true));
    // Posting to something that is not a window drops the message.
    PostMessage(reinterpret_cast<Window*>(&m), WM_USER, 0, 0);
    EXPECT_FALSE(PeekMessage(&m, true));
}

}  // namespace
