// The input dialogs driven by SDL events on the off-screen driver: the
// asynchronous forms one at a time with their event maps, the modal forms,
// the headless answers and the text fitting rule.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Debug/InputQuery.h"
#include "Platform/MemoryManager.h"
#include "compat/dialog/dialog.h"
#include "tests/Files/IO/AsyncTestSupport.h"
#include "tests/support/ConsoleCapture.h"

namespace {

class InputQueryTest : public AsyncEventTest {
protected:
    void SetUp() override
    {
        AsyncEventTest::SetUp();
        ASSERT_TRUE(wnd::Init());
        Dialogs_AllowWithoutDisplay(true);
        Dialogs_SetHeadless(false);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        Dialogs_CloseAll();
        Dialogs_AllowWithoutDisplay(false);
        Dialogs_SetHeadless(false);
        wnd::ClearMessageQueue();
        wnd::Shutdown();
        AsyncEventTest::TearDown();
    }

    // The one open dialog's window (0 when none or several).
    static uint32_t OpenWindow()
    {
        const std::vector<dlg::Dialog*> open = dlg::OpenDialogs();
        return open.size() == 1 ? dlg::GetWindowID(open[0]) : 0;
    }
    static void Key(uint32_t window, SDL_Keycode key, uint16_t mod = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void Type(uint32_t window, const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }
    // The game's message pump, then one asynchronous pass.
    static std::vector<SeenAsyncEvent> Frame()
    {
        wnd::Message message;
        while (wnd::PeekMessage(&message, true)) {
        }
        HandleAsyncEvents();
        return TakeEvents();
    }
};

TEST_F(InputQueryTest, MessagesOpenOneAtATimeInIdOrder)
{
    const int32_t first = Message_Async("Game", "one");
    const int32_t second = Message_Async("Game", "two\nlines");
    const int32_t third = Message_Async("Game", "three");
    EXPECT_EQ(dlg::OpenCount(), 1);
    // Escape does not close the message dialog.
    Key(OpenWindow(), SDLK_ESCAPE);
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(dlg::OpenCount(), 1);
    for (int32_t id : {first, second, third}) {
        SCOPED_TRACE(id);
        Key(OpenWindow(), SDLK_RETURN);
        const std::vector<SeenAsyncEvent> events = Frame();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].subType, 63);
        EXPECT_EQ(events[0].values,
                  (std::map<std::string, std::string>{{"id", std::to_string(id)}, {"status", "1"}}));
        EXPECT_EQ(dlg::OpenCount(), id == third ? 0 : 1);
    }
    EXPECT_EQ(HTTP_ContextCount(), 0);
}

TEST_F(InputQueryTest, TextEntryAndQuestionAnswers)
{
    struct Case {
        std::vector<const char*> typed;
        SDL_Keycode close;
        const char* result;
        const char* value;
        const char* status;
    };
    const Case cases[] = {
        {{"12", "abc"}, SDLK_RETURN, "12abc", "12", "1"},
        {{"abc"}, SDLK_RETURN, "abc", "0", "1"},
        {{"typed"}, SDLK_ESCAPE, "", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        const int32_t id = InputQuery_Async("Game", "Number?", "");
        for (const char* text : c.typed) Type(OpenWindow(), text);
        Key(OpenWindow(), c.close);
        const std::vector<SeenAsyncEvent> events = Frame();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Get("id"), std::to_string(id));
        EXPECT_EQ(events[0].Get("result"), c.result);
        EXPECT_EQ(events[0].Get("value"), c.value);
        EXPECT_EQ(events[0].Get("status"), c.status);
    }

    // A default text past the buffer is cut before the character that does
    // not fit whole.
    const std::string longDefault = std::string(DIALOG_TEXT_MAX - 1, 'a') + "\xC3\xA9";
    InputQuery_Async("Game", "Long", longDefault.c_str());
    Key(OpenWindow(), SDLK_RETURN);
    std::vector<SeenAsyncEvent> cut = Frame();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].Get("result"), std::string(DIALOG_TEXT_MAX - 1, 'a'));

    // A question: Yes is the default button, Tab reaches No.
    ConsoleCapture console;
    Question_Async("Game", "Sure?");
    Key(OpenWindow(), SDLK_RETURN);
    std::vector<SeenAsyncEvent> events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Get("result"), "1");
    EXPECT_EQ(events[0].Get("value"), "1");
    EXPECT_EQ(events[0].Get("status"), "1");
    Question_Async("Game", "Sure?");
    Key(OpenWindow(), SDLK_TAB);
    Key(OpenWindow(), SDLK_RETURN);
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Get("result"), "");
    EXPECT_EQ(events[0].Get("status"), "0");
    EXPECT_EQ(console.text(), "Finished dialog - IDOK\nFinished dialog - IDCANCEL\n");
}

TEST_F(InputQueryTest, LoginAnswers)
{
    ConsoleCapture console;
    struct Case {
        const char* defaultUser;
        const char* user;  // typed, then Tab to the password
        const char* password;
        SDL_Keycode close;
        const char* username;
        const char* expectedPassword;
        const char* status;
    };
    const Case cases[] = {
        {"", "ab", "secret", SDLK_RETURN, "ab", "secret", "3"},
        {"", "", "secret", SDLK_RETURN, "", "secret", "0"},
        {"", "ab", "secret", SDLK_ESCAPE, "", "", "0"},
        {"a#b", "", "pw", SDLK_RETURN, "a#b", "pw", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.username) + "/" + c.status);
        Login_Async(c.defaultUser, "");
        Type(OpenWindow(), c.user);
        Key(OpenWindow(), SDLK_TAB);
        Type(OpenWindow(), c.password);
        Key(OpenWindow(), c.close);
        const std::vector<SeenAsyncEvent> events = Frame();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Get("username"), c.username);
        EXPECT_EQ(events[0].Get("password"), c.expectedPassword);
        EXPECT_EQ(events[0].Get("status"), c.status);
    }
    EXPECT_EQ(console.text().find("secret"), std::string::npos);
}

TEST_F(InputQueryTest, ModalFormsAnswerTheirCaller)
{
    ConsoleCapture console;
    // An asynchronous dialog on screen keeps its request while a modal one runs.
    const int32_t pending = Message_Async("Game", "waiting");
    const uint32_t messageWindow = OpenWindow();

    Type(0, "hello");
    Key(0, SDLK_RETURN);
    char* out = nullptr;
    EXPECT_TRUE(InputQuery_Show("Game", "Name?", "x", &out));
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "xhello");
    Key(0, SDLK_ESCAPE);
    EXPECT_FALSE(InputQuery_Show("Game", "Name?", "", &out));
    EXPECT_STREQ(out, "xhello");
    MemoryManager_Free(out);

    Key(0, SDLK_RETURN);
    EXPECT_TRUE(Question_Show("Game", "Yes?"));
    Key(0, SDLK_TAB);
    Key(0, SDLK_RETURN);
    EXPECT_FALSE(Question_Show("Game", "No?"));
    EXPECT_EQ(console.text(), "Finished dialog - IDOK\nFinished dialog - IDCANCEL\n");
    EXPECT_TRUE(Frame().empty());

    Key(messageWindow, SDLK_RETURN);
    const std::vector<SeenAsyncEvent> events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Get("id"), std::to_string(pending));
}

TEST_F(InputQueryTest, HeadlessDialogsAnswerAtOnce)
{
    Dialogs_SetHeadless(true);
    Message_Async("Game", "m");
    InputQuery_Async("Game", "p", "default");
    Login_Async("user", "pw");
    const std::vector<SeenAsyncEvent> events = Frame();
    EXPECT_EQ(dlg::OpenCount(), 0);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Get("status"), "1");
    EXPECT_EQ(events[1].Get("status"), "0");
    EXPECT_EQ(events[1].Get("result"), "");
    EXPECT_EQ(events[2].Get("status"), "0");
    EXPECT_EQ(events[2].Get("username"), "");
    char* out = nullptr;
    EXPECT_FALSE(InputQuery_Show("Game", "p", "", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(Question_Show("Game", "q"));
}

// A layout whose text is 8 pixels a character, 10 a line.
class FixedLayout : public DialogLayout {
public:
    wnd::Rect dialog{0, 0, 300, 100};
    std::map<int32_t, wnd::Rect> controls{{1055, {10, 20, 110, 36}}, {1, {10, 60, 60, 80}}, {2, {70, 60, 120, 80}}};
    wnd::Rect DialogRect() override { return dialog; }
    void SetDialogRect(const wnd::Rect& r) override { dialog = r; }
    bool ControlRect(int32_t id, wnd::Rect* out) override
    {
        auto it = controls.find(id);
        if (it == controls.end()) return false;
        *out = it->second;
        return true;
    }
    void SetControlRect(int32_t id, const wnd::Rect& r) override { controls[id] = r; }
    int32_t MeasureText(int32_t id, const char*, size_t length, int32_t) override
    {
        const int32_t width = controls[id].right - controls[id].left;
        return int32_t((length * 8 + size_t(width) - 1) / size_t(width)) * 10;
    }
};

TEST(FitDialogToTextTest, GrowsTheDialogToItsLines)
{
    struct Case {
        const char* text;
        int32_t lines;
    };
    const int32_t moved[] = {1, 2, 77};
    for (Case c : {Case{"a", 2}, Case{"a\nb", 3}, Case{"a\n", 1}, Case{"", 0}, Case{"twenty-five characters..", 3}}) {
        SCOPED_TRACE(c.text);
        FixedLayout layout;
        FitDialogToText(layout, c.text, 1055, 1, moved, 3);
        const int32_t d = c.lines * 10 - 16;
        EXPECT_EQ(layout.controls[1055].bottom - layout.controls[1055].top, c.lines * 10);
        EXPECT_EQ(layout.dialog.bottom, 100 + d);
        EXPECT_EQ(layout.controls[1].top, 60 + d);
        EXPECT_EQ(layout.controls[2].bottom, 80 + d);
        // Fitting again changes nothing.
        FitDialogToText(layout, c.text, 1055, 1, moved, 3);
        EXPECT_EQ(layout.dialog.bottom, 100 + d);
    }
    // Without the text control nothing moves.
    FixedLayout layout;
    FitDialogToText(layout, "a", 999, 0, moved, 3);
    EXPECT_EQ(layout.dialog.bottom, 100);
}

}  // namespace
