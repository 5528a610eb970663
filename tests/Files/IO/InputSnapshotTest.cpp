// The intake and the per-frame update of the input snapshot, the getters and
// the check rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_Main.h"

namespace {

class InputSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Back to the start, past the first update (which drops what came before it).
    static void Reset()
    {
        IO_ResetInputForTests();
        g_GraphicsWindow.mouseLocked = false;
        g_GraphicsWindow.lockSettle = 0;
        IO_Update();
    }
    // One frame as the main loop runs it: the pointer table copied, then the update.
    static void Frame()
    {
        PointerTable_Copy();
        IO_Update();
    }
    static std::string Typed()
    {
        std::string s;
        for (int32_t i = 0; g_InputSnapshot.keyboardString[i] != 0; ++i) s += char(g_InputSnapshot.keyboardString[i]);
        return s;
    }
    static bool Pressed(int32_t b, int32_t d) { return IO_MouseButtonPressed(b, d); }
    static bool Down(int32_t b, int32_t d) { return IO_MouseButtonDown(b, d); }
    static bool Released(int32_t b, int32_t d) { return IO_MouseButtonReleased(b, d); }
};

struct Case {
    const char* name;
    std::function<void()> run;
};

TEST_F(InputSnapshotTest, IntakeAndUpdate)
{
    using T = InputSnapshotTest;
    const Case cases[] = {
        {"a key held across frames is pressed in its first frame only",
         [] {
             IO_OnKeyDown(65, 0, false);
             T::Frame();
             EXPECT_TRUE(IO_KeyPressed(65));
             EXPECT_TRUE(IO_KeyDown(65));
             EXPECT_EQ(g_InputSnapshot.lastKey, 65);
             IO_OnKeyDown(65, 0, true);  // auto-repeat
             T::Frame();
             EXPECT_FALSE(IO_KeyPressed(65));
             EXPECT_TRUE(IO_KeyDown(65));
             IO_OnKeyUp(65, 0);
             T::Frame();
             EXPECT_TRUE(IO_KeyReleased(65));
             EXPECT_FALSE(IO_KeyDown(65));
         }},
        {"an auto-repeat of a key not held sets no press",
         [] {
             IO_OnKeyDown(66, 0, true);
             T::Frame();
             EXPECT_FALSE(IO_KeyPressed(66));
             EXPECT_TRUE(IO_KeyDown(66));
         }},
        {"releasing the later key falls back to the earlier one",
         [] {
             IO_OnKeyDown(65, 0, false);
             IO_OnKeyDown(66, 0, false);
             IO_OnKeyUp(66, 0);
             T::Frame();
             EXPECT_EQ(IO_GetKeyboardKey(), 65);
             IO_OnKeyUp(65, 0);
             T::Frame();
             EXPECT_EQ(IO_GetKeyboardKey(), 0);
         }},
        {"releasing the earlier key leaves the later one, then none",
         [] {
             IO_OnKeyDown(65, 0, false);
             IO_OnKeyDown(66, 0, false);
             IO_OnKeyUp(65, 0);
             T::Frame();
             EXPECT_EQ(IO_GetKeyboardKey(), 66);
             IO_OnKeyUp(66, 0);
             T::Frame();
             EXPECT_EQ(IO_GetKeyboardKey(), 0);
             EXPECT_EQ(IO_GetLastKey(), 66);
         }},
        {"a key pressed and released between frames is pressed and released, not held",
         [] {
             IO_OnKeyDown(70, 0, false);
             IO_OnKeyUp(70, 0);
             T::Frame();
             EXPECT_TRUE(IO_KeyPressed(70));  // the key did go down this frame
             EXPECT_TRUE(IO_KeyReleased(70));
             EXPECT_FALSE(IO_KeyDown(70));
         }},
        {"a button pressed and released between frames shows only the release",
         [] {
             IO_OnMouseButtonDown(2, 5, 5);
             IO_OnMouseButtonUp(2, 5, 5);
             T::Frame();
             EXPECT_FALSE(T::Pressed(2, 0));
             EXPECT_FALSE(T::Down(2, 0));
             EXPECT_TRUE(T::Released(2, 0));
             T::Frame();
             EXPECT_FALSE(T::Released(2, 0));
         }},
        {"the key map turns one key into another; a mapping above 255 drops the key",
         [] {
             IO_SetKeyMap(65, 66);
             IO_SetKeyMap(67, 300);
             IO_OnKeyDown(65, 0, false);
             IO_OnKeyDown(67, 0, false);
             T::Frame();
             EXPECT_TRUE(IO_KeyDown(66));
             EXPECT_FALSE(IO_KeyDown(65));
             EXPECT_FALSE(IO_KeyDown(67));
             EXPECT_EQ(IO_GetKeyMap(300), 300);
         }},
        {"typing 1024 characters keeps the 1023rd and the 1024th",
         [] {
             for (int32_t i = 0; i < 1024; ++i) IO_OnChar(uint32_t('a' + i % 26));
             T::Frame();
             // Characters 1023 and 1024 are indices 1022 and 1023.
             const std::string last2{char('a' + 1022 % 26), char('a' + 1023 % 26)};
             EXPECT_EQ(T::Typed(), last2);
             EXPECT_EQ(g_InputSide.keyboardStringLength, 2);
         }},
        {"a character after the setter filled all 1024 places stays inside the string",
         [] {
             IO_SetKeyboardString(std::string(1024, 'x').c_str());
             IO_OnChar('y');
             T::Frame();
             EXPECT_EQ(T::Typed(), "xy");
         }},
        {"backspace on an empty string changes nothing; control characters are not stored",
         [] {
             IO_OnChar(8);
             IO_OnChar(9);
             T::Frame();
             EXPECT_EQ(T::Typed(), "");
             EXPECT_EQ(IO_GetLastChar(), 9u);
             IO_OnChar('h');
             IO_OnChar('i');
             IO_OnChar(8);
             T::Frame();
             EXPECT_EQ(T::Typed(), "h");
             EXPECT_STREQ(IO_GetKeyboardString(), "h");
         }},
        {"with the left button held the mouse's device is the slot it took",
         [] {
             // A touch contact holds slot 0: the mouse takes slot 1.
             g_PointerTable[0] = PointerSlot{POINTER_WENT_DOWN, 1, 1, 0, 77};
             IO_SetPendingMousePosition(40, 50);
             IO_OnMouseButtonDown(1, 40, 50);
             T::Frame();
             EXPECT_EQ(g_PointerTable[1].pointerId, 0);
             EXPECT_EQ(g_PointerTable[1].state, POINTER_MOVED);
             EXPECT_EQ(DeviceMouseRawX(1), 40);
             EXPECT_EQ(DeviceMouseRawY(1), 50);
             EXPECT_TRUE(T::Pressed(1, 1));
             EXPECT_TRUE(T::Down(1, 1));
             EXPECT_FALSE(T::Pressed(1, 0));
             IO_OnMouseButtonUp(1, 41, 51);
             IO_SetPendingMousePosition(41, 51);
             T::Frame();
             EXPECT_EQ(g_PointerTable[1].state, 0);
             EXPECT_TRUE(T::Released(1, 1));
             EXPECT_FALSE(T::Down(1, 1));
             // Slot 0 is still a contact's: the mouse has no device at all.
             EXPECT_EQ(DeviceMouseRawX(0), 0);
             EXPECT_EQ(DeviceMouseRawX(1), 40);
         }},
        {"without a held button the mouse is device 0",
         [] {
             IO_SetPendingMousePosition(12, 34);
             IO_OnMouseButtonDown(3, 12, 34);
             T::Frame();
             EXPECT_EQ(DeviceMouseRawX(0), 12);
             EXPECT_EQ(DeviceMouseRawY(0), 34);
             EXPECT_TRUE(T::Pressed(3, 0));
             EXPECT_EQ(IO_GetMouseButton(0), 3);
             EXPECT_EQ(IO_GetMouseLastButton(0), 3);
         }},
        {"a contact drives button 1 of its device",
         [] {
             IO_OnPointerContact(4, 7, 8, true);
             T::Frame();
             EXPECT_TRUE(T::Pressed(1, 4));
             EXPECT_TRUE(T::Down(1, 4));
             EXPECT_EQ(DeviceMouseRawX(4), 7);
             T::Frame();
             EXPECT_FALSE(T::Pressed(1, 4));
             EXPECT_TRUE(T::Down(1, 4));
             IO_OnPointerContact(4, 7, 8, false);
             T::Frame();
             EXPECT_TRUE(T::Released(1, 4));
             EXPECT_FALSE(T::Down(1, 4));
         }},
        {"the wheel lasts one frame",
         [] {
             IO_SetPendingWheel(2.0f);
             IO_OnWheelUp();
             T::Frame();
             EXPECT_TRUE(IO_WheelUp(0));
             EXPECT_FALSE(IO_WheelDown(0));
             EXPECT_EQ(IO_GetWheelAmountV(0), 2.0f);
             EXPECT_EQ(IO_GetWheelAmountH(0), 0.0f);
             T::Frame();
             EXPECT_FALSE(IO_WheelUp(0));
             EXPECT_EQ(IO_GetWheelAmountV(0), 0.0f);
         }},
        {"for ten frames after the lock both deltas are 0",
         [] {
             Window_SetMouseLocked(true);
             for (int32_t i = 0; i < 10; ++i) {
                 IO_SetPendingMousePosition(500 + i, 400 - i);
                 T::Frame();
                 EXPECT_EQ(IO_GetMouseDeltaX(), 0) << i;
                 EXPECT_EQ(IO_GetMouseDeltaY(), 0) << i;
             }
             IO_SetPendingMousePosition(Window_GetClientWidth() / 2 + 5, Window_GetClientHeight() / 2 - 3);
             T::Frame();
             EXPECT_EQ(IO_GetMouseDeltaX(), 5);
             EXPECT_EQ(IO_GetMouseDeltaY(), -3);
             Window_SetMouseLocked(false);
             IO_SetPendingMousePosition(Window_GetClientWidth() / 2 + 8, Window_GetClientHeight() / 2);
             T::Frame();
             EXPECT_EQ(IO_GetMouseDeltaX(), 3);
             EXPECT_EQ(IO_GetMouseDeltaY(), 3);
         }},
        {"IO_Clear empties keys, text and device 0 but spares devices 1..9",
         [] {
             IO_OnPointerContact(3, 1, 1, true);
             IO_OnMouseButtonDown(2, 0, 0);
             IO_OnKeyDown(65, 0, false);
             IO_OnChar('q');
             T::Frame();
             IO_Clear();
             EXPECT_TRUE(T::Down(1, 3));
             EXPECT_TRUE(T::Pressed(1, 3));
             EXPECT_FALSE(T::Down(2, 0));
             EXPECT_FALSE(IO_KeyDown(65));
             EXPECT_EQ(IO_GetLastKey(), 0);
             EXPECT_EQ(T::Typed(), "");
             T::Frame();  // nothing comes back from the pending record
             EXPECT_FALSE(T::Down(2, 0));
             EXPECT_FALSE(IO_KeyDown(65));
             EXPECT_EQ(T::Typed(), "");
             EXPECT_TRUE(T::Down(1, 3));
         }},
        {"clearing one key, one button, one device",
         [] {
             IO_OnKeyDown(65, 0, false);
             IO_OnKeyDown(66, 0, false);
             IO_OnMouseButtonDown(1, 0, 0);
             IO_OnMouseButtonDown(2, 0, 0);
             IO_OnPointerContact(5, 1, 1, true);
             T::Frame();
             IO_ClearKey(65);
             IO_ClearMouseButton(2, 0);
             IO_ClearMouseDevice(5);
             T::Frame();
             EXPECT_FALSE(IO_KeyDown(65));
             EXPECT_TRUE(IO_KeyDown(66));
             EXPECT_FALSE(T::Down(2, 0));
             EXPECT_TRUE(T::Down(1, 0));
             EXPECT_FALSE(T::Down(1, 5));
             IO_ClearKeys();
             EXPECT_FALSE(IO_KeyDown(66));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.run();
    }
}

TEST_F(InputSnapshotTest, TheFirstUpdateStartsFromTheSnapshot)
{
    IO_ResetInputForTests();
    IO_OnKeyDown(65, 0, false);
    IO_OnChar('a');
    Frame();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(Typed(), "");
    IO_OnKeyDown(65, 0, false);
    Frame();
    EXPECT_TRUE(IO_KeyPressed(65));
}

TEST_F(InputSnapshotTest, OutOfRangeArgumentsAreAbsent)
{
    IO_OnKeyDown(255, 0, false);
    IO_OnMouseButtonDown(5, 0, 0);
    IO_OnKeyDown(-4, 0, false);
    IO_OnMouseButtonDown(6, 0, 0);
    Frame();
    EXPECT_TRUE(IO_KeyDown(255));
    EXPECT_TRUE(Down(5, 0));
    EXPECT_FALSE(IO_KeyDown(256));
    EXPECT_FALSE(IO_KeyDown(-1));
    EXPECT_FALSE(Down(0, 0));
    EXPECT_FALSE(Down(6, 0));
    EXPECT_FALSE(Down(5, 10));
    EXPECT_FALSE(IO_WheelUp(-1));
    EXPECT_EQ(DeviceMouseRawX(10), 0);
    EXPECT_EQ(IO_GetMouseButton(10), 0);
}

TEST_F(InputSnapshotTest, CheckRules)
{
    Frame();
    EXPECT_TRUE(KeyboardCheck(0));
    EXPECT_FALSE(KeyboardCheck(1));
    EXPECT_TRUE(MouseButtonCheck(0, 0));
    EXPECT_FALSE(MouseButtonCheck(-1, 0));
    IO_OnKeyDown(40, 0, false);
    IO_OnMouseButtonDown(4, 0, 0);
    Frame();
    struct Rule {
        int32_t code;
        bool key, keyPressed, button, buttonPressed;
    };
    const Rule rules[] = {
        {0, false, false, false, false}, {1, true, true, false, false},  {-1, false, false, true, true},
        {4, false, false, true, true},   {40, true, true, false, false}, {256, false, false, false, false},
        {6, false, false, false, false},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(KeyboardCheck(r.code), r.key);
        EXPECT_EQ(KeyboardCheckPressed(r.code), r.keyPressed);
        EXPECT_EQ(MouseButtonCheck(r.code, 0), r.button);
        EXPECT_EQ(MouseButtonCheckPressed(r.code, 0), r.buttonPressed);
    }
    Frame();
    EXPECT_FALSE(KeyboardCheckPressed(1));
    EXPECT_TRUE(KeyboardCheckReleased(0));
    EXPECT_TRUE(MouseButtonCheckReleased(0, 0));
}

TEST_F(InputSnapshotTest, VariableBodies)
{
    IO_SetKeyboardKey(300);
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    IO_SetKeyboardKey(90);
    EXPECT_EQ(IO_GetKeyboardKey(), 90);
    IO_OnKeyDown(65, 0, false);
    IO_SetLastKey(13);
    Frame();
    // The pending current key was cleared: the snapshot takes 0 from it.
    EXPECT_EQ(IO_GetLastKey(), 13);
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    IO_SetLastChar(uint8_t(0xC3));
    EXPECT_EQ(IO_GetLastChar(), 0xFFFFFFC3u);
    IO_SetKeyboardString("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(g_InputSide.keyboardStringLength, 3);
    EXPECT_EQ(g_InputSnapshot.keyboardString[0], 0xE9u);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9t\xC3\xA9");
    IO_OnChar(0x1F600);
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
