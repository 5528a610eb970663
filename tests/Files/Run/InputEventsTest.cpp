// Input from the platform to object events, without a display: SDL events
// pushed under the off-screen driver go through the game window and the input
// snapshot into the keyboard and mouse passes; and the input built-ins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Platform.h"
#include "Files/IO/IO_Input.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/InputEvents.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "tests/Files/Function/BuiltinTestCall.h"
#include "tests/Files/Run/WindowRoomTestSupport.h"
#include "support/SdlEvents.h"

namespace {

std::function<void(CInstance*)> g_onEvent;

void RecordAndAct(CInstance* self, CInstance* other)
{
    RecordEvent(self, other);
    if (g_onEvent) g_onEvent(self);
}
const CompiledCodeEntry kRecordAndAct{"pkx_InputEvents_test", reinterpret_cast<CompiledFunction>(&RecordAndAct),
                                      nullptr};

std::vector<ObjectImageEvent> InputEvents()
{
    std::vector<ObjectImageEvent> events;
    for (int32_t type : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
        for (int32_t number : {0, 1, 65}) events.push_back({type, number, 1});
    for (int32_t number : {0, 3, 4, 7, 10, 11, 60, 61}) events.push_back({EVENT_MOUSE, number, 1});
    return events;
}

class InputEventsTest : public WindowRoomTest {
protected:
    void SetUp() override
    {
        WindowRoomTest::SetUp();
        g_onEvent = nullptr;
        int32_t found = -1;
        if (!Function_Lookup("keyboard_check", &found)) {
            Interaction_RegisterInputBuiltins();
            PlatformServices_RegisterMisc();
            PlatformQueries_Register();
            Clipboard_RegisterBuiltins();
        }
    }
    void TearDown() override
    {
        g_onEvent = nullptr;
        WindowRoomTest::TearDown();
    }

    // An object with the input events, and one instance of it covering the room.
    CInstance* MakeListener()
    {
        const int32_t sprite = AddSprite(0, 0, 2000, 2000, 1000, 1000);
        LoadObjects({CollisionObject("oInput", sprite, false, InputEvents())});
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr)
                    entry.value->code->m_functionEntry = &kRecordAndAct;
            }
        });
        return Make(0, 100, 100);
    }

    // One frame's input: the messages, the snapshot, the two passes.
    static void Frame()
    {
        ProcessWindowMessages();
        PointerTable_Copy();
        IO_Update();
        Input_DispatchKeyboardEvents();
        Input_DispatchMouseEvents();
    }

    // "type:number" of each event recorded (of the instance, when given), in order; cleared.
    static std::string Take(int32_t self = -1)
    {
        std::string s;
        for (const SeenEvent& e : SeenEvents())
            if (self < 0 || e.self == self) s += std::to_string(e.type) + ":" + std::to_string(e.number) + " ";
        SeenEvents().clear();
        return s;
    }

    void PushKey(bool down, SDL_Scancode scancode)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_id;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        Push(e);
    }
    void PushText(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = m_id;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        Push(e);
    }
    void PushButton(bool down, int32_t x, int32_t y)
    {
        Push(sdl_events::MouseButton(m_id, down, SDL_BUTTON_LEFT, x, y));
    }
    void PushMotion(int32_t x, int32_t y)
    {
        Push(sdl_events::MouseMotion(m_id, x, y));
    }
    void PushWheel(int32_t y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = m_id;
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Push(e);
    }

};

TEST_F(InputEventsTest, KeysReachTheKeyboardEventsInOrder)
{
    MakeListener();
    Frame();
    // The first look at the pointer counts as entering.
    EXPECT_EQ(Take(), "5:0 9:0 10:0 6:3 6:10 ");

    PushKey(true, SDL_SCANCODE_A);
    Frame();
    EXPECT_EQ(Take(), "5:65 9:65 5:1 9:1 10:0 6:3 ");
    Frame();
    EXPECT_EQ(Take(), "5:65 5:1 9:0 10:0 6:3 ");
    PushKey(false, SDL_SCANCODE_A);
    Frame();
    EXPECT_EQ(Take(), "10:65 5:0 9:0 10:1 6:3 ");
    EXPECT_EQ(IO_GetLastKey(), 65);
}

TEST_F(InputEventsTest, TypedTextWithBackspaceIsTheKeyboardString)
{
    PushText("h\xC3\xA9y");
    PushKey(true, SDL_SCANCODE_BACKSPACE);
    PushKey(false, SDL_SCANCODE_BACKSPACE);
    PushText("!");
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9!");
    EXPECT_EQ(IO_GetLastChar(), uint32_t('!'));
}

TEST_F(InputEventsTest, AClickHeldThreeFramesAndTheWheel)
{
    const CInstance* listener = MakeListener();
    PushMotion(50, 60);
    PushButton(true, 50, 60);
    std::string frames;
    for (int32_t i = 0; i < 3; ++i) {
        Frame();
        frames += "| ";
        for (const SeenEvent& e : SeenEvents())
            if (e.type == EVENT_MOUSE && e.number != 10 && e.number != 11) frames += std::to_string(e.number) + " ";
        SeenEvents().clear();
    }
    PushButton(false, 50, 60);
    Frame();
    EXPECT_EQ(frames, "| 4 0 | 0 | 0 ");
    const std::string release = Take(listener->id);
    EXPECT_NE(release.find("6:7 "), std::string::npos) << release;
    EXPECT_EQ(release.find("6:0 "), std::string::npos) << release;

    PushWheel(1);
    Frame();
    EXPECT_NE(Take().find("6:60 "), std::string::npos);
    PushWheel(-1);
    Frame();
    const std::string down = Take();
    EXPECT_NE(down.find("6:61 "), std::string::npos);
    EXPECT_EQ(down.find("6:60 "), std::string::npos);
}

TEST_F(InputEventsTest, EnterAndLeaveFireOnceOnChange)
{
    const int32_t sprite = AddSprite(0, 0, 9, 9, 0, 0);
    LoadObjects({CollisionObject("oHover", sprite, false, {{EVENT_MOUSE, 10, 1}, {EVENT_MOUSE, 11, 1}})});
    CInstance* hover = Make(0, 0, 0);
    hover->m_Instflags |= INSTANCE_COLLISION_SPACE1;  // window space: the raw pointer
    PushMotion(5, 5);
    Frame();
    EXPECT_EQ(Take(), "6:10 ");
    Frame();
    EXPECT_EQ(Take(), "");
    PushMotion(50, 50);
    Frame();
    EXPECT_EQ(Take(), "6:11 ");
    Frame();
    EXPECT_EQ(Take(), "");
}

TEST_F(InputEventsTest, AnInstanceMadeByAKeyboardEventMissesItInThatPass)
{
    const CInstance* first = MakeListener();
    int32_t made = -1;
    g_onEvent = [&](CInstance* self) {
        if (self == first && g_EventType == EVENT_KEYBOARD && g_EventNumber == 65 && made < 0)
            made = Make(0, 10, 10)->id;
    };
    PushKey(true, SDL_SCANCODE_A);
    Frame();
    ASSERT_GT(made, 0);
    const std::string seen = Take(made);
    EXPECT_EQ(seen.find("5:65 "), std::string::npos) << seen;
    EXPECT_NE(seen.find("5:1 "), std::string::npos) << seen;
}

TEST_F(InputEventsTest, SyntheticKeysAndTheDirectState)
{
    Call("keyboard_key_press", {65});
    EXPECT_FALSE(IO_KeyDown(65));  // the key message is still queued
    Frame();
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_EQ(Call("keyboard_check", {65}).Real(), 1.0);
    EXPECT_EQ(Call("keyboard_check_direct", {65}).Real(), 1.0);

    Call("keyboard_key_release", {65});
    Call("keyboard_key_press", {5});
    Call("keyboard_key_press", {255});  // not a code that can be sent
    Frame();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_FALSE(IO_KeyDown(255));
    EXPECT_EQ(Call("keyboard_check_direct", {5}).Real(), 1.0);
    EXPECT_EQ(Call("keyboard_check_direct", {1}).Real(), 0.0);  // 0..7 do not count as any key
    Call("keyboard_key_press", {8});
    EXPECT_EQ(Call("keyboard_check_direct", {1}).Real(), 1.0);

    // Shutdown lets go of every key still held.
    IO_Shutdown();
    EXPECT_FALSE(IO_KeyInjected(5));
    EXPECT_FALSE(IO_KeyInjected(8));
    EXPECT_EQ(Call("keyboard_check_direct", {1}).Real(), 0.0);
    IO_Init();
    IO_Update();
    Frame();
    EXPECT_FALSE(IO_KeyDown(8));
}

TEST_F(InputEventsTest, CheckMapClearAndStatusBuiltins)
{
    PushKey(true, SDL_SCANCODE_A);
    PushButton(true, 3, 3);
    Frame();
    EXPECT_EQ(Call("keyboard_check", {0}).Real(), 0.0);
    EXPECT_EQ(Call("keyboard_check_pressed", {1}).Real(), 1.0);
    EXPECT_EQ(Call("keyboard_check", {256}).Real(), 0.0);
    EXPECT_EQ(Call("keyboard_check", {-1}).Real(), 0.0);
    EXPECT_EQ(Call("mouse_check_button", {-1}).Real(), 1.0);
    EXPECT_EQ(Call("mouse_check_button_pressed", {1}).Real(), 1.0);
    EXPECT_EQ(Call("mouse_check_button", {7}).Real(), 0.0);

    Call("mouse_clear", {7});
    EXPECT_EQ(Call("mouse_check_button", {1}).Real(), 1.0);
    Call("mouse_clear", {-1});
    EXPECT_EQ(Call("mouse_check_button", {0}).Real(), 1.0);
    Call("keyboard_clear", {65});
    EXPECT_EQ(Call("keyboard_check", {65}).Real(), 0.0);
    Frame();
    EXPECT_EQ(Call("keyboard_check", {0}).Real(), 1.0);

    EXPECT_EQ(Call("keyboard_get_map", {300}).Real(), 300.0);
    Call("keyboard_set_map", {65, 66});
    EXPECT_EQ(Call("keyboard_get_map", {65}).Real(), 66.0);
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {65}).Real(), 65.0);

    {
        const BuiltinResult status = Call("keyboard_virtual_status");
        EXPECT_EQ(RValue_Kind(&status.value), VALUE_BOOL);
        EXPECT_NE(status.value.real, 0.0);
    }
    Call("keyboard_virtual_hide");
    EXPECT_FALSE(IO_VirtualKeyboardStatus());
    Call("keyboard_virtual_show", {0, 0, 0, 0});
    EXPECT_TRUE(IO_VirtualKeyboardStatus());
    EXPECT_EQ(Call("keyboard_virtual_height").Real(), 0.0);

    EXPECT_EQ(Call("virtual_key_add", {0, 0, 10, 10, 65}).Real(), 1.0);
    bool thrown = false;
    try {
        Call("virtual_key_show", {129});
    } catch (const VQPKXException&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown || g_ErrorOccurred || g_ErrorPending);
    ScriptError_ResetForTests();
}

TEST_F(InputEventsTest, TheClipboardKeepsText)
{
    Call("clipboard_set_text", {"h\xC3\xA9llo \xE2\x9C\x93"});
    EXPECT_EQ(Call("clipboard_has_text").Real(), 1.0);
    EXPECT_EQ(Call("clipboard_get_text").Text(), "h\xC3\xA9llo \xE2\x9C\x93");
    Call("clipboard_set_text", {""});
    EXPECT_EQ(Call("clipboard_has_text").Real(), 0.0);
    EXPECT_EQ(Call("clipboard_get_text").Text(), "");
}

}  // namespace
