#pragma once
// The mouse and keyboard state that scripts read and write (mouse_x,
// mouse_button, keyboard_key, keyboard_string, ...).
//
// Least form until the input devices are built: the state is one record that
// only scripts change; the mouse stays at the room origin. The setters keep
// the rules scripts rely on (buttons 1 to 5 of devices 0 to 9, key codes 0 to
// 255, at most 1024 characters of typed text).
#include <cstdint>
#include <string>

#include "Files/Support/Utf8.h"

constexpr int32_t IO_MOUSE_DEVICE_COUNT = 10;
constexpr int32_t IO_KEYBOARD_STRING_MAX = 1024;

struct IOInputState {
    int32_t mouseButton[IO_MOUSE_DEVICE_COUNT] = {};
    int32_t mouseLastButton[IO_MOUSE_DEVICE_COUNT] = {};
    int32_t keyboardKey = 0;
    int32_t lastKey = 0;
    int8_t lastChar = 0;
    std::string keyboardString;
};
inline IOInputState g_IOInputState{};

// The mouse position in room coordinates (the window module's, Graphics_Window.h).
int32_t IO_GetDeviceMouseRoomX(int32_t device = 0);
int32_t IO_GetDeviceMouseRoomY(int32_t device = 0);

inline int32_t IO_GetMouseButton(int32_t device = 0)
{
    return uint32_t(device) < uint32_t(IO_MOUSE_DEVICE_COUNT) ? g_IOInputState.mouseButton[device] : 0;
}
inline int32_t IO_GetMouseLastButton(int32_t device = 0)
{
    return uint32_t(device) < uint32_t(IO_MOUSE_DEVICE_COUNT) ? g_IOInputState.mouseLastButton[device] : 0;
}
inline void IO_SetMouseButton(int32_t button, int32_t device = 0)
{
    if (button >= 1 && button <= 5 && uint32_t(device) < uint32_t(IO_MOUSE_DEVICE_COUNT))
        g_IOInputState.mouseButton[device] = button;
}
inline void IO_SetMouseLastButton(int32_t button, int32_t device = 0)
{
    if (button >= 1 && button <= 5 && uint32_t(device) < uint32_t(IO_MOUSE_DEVICE_COUNT))
        g_IOInputState.mouseLastButton[device] = button;
}

inline int32_t IO_GetKeyboardKey() { return g_IOInputState.keyboardKey; }
inline void IO_SetKeyboardKey(int32_t code)
{
    if (uint32_t(code) <= 255u) g_IOInputState.keyboardKey = code;
}
inline int32_t IO_GetLastKey() { return g_IOInputState.lastKey; }
inline void IO_SetLastKey(int32_t code) { g_IOInputState.lastKey = code; }
// The last character as a signed 8-bit code.
inline int32_t IO_GetLastChar() { return g_IOInputState.lastChar; }
inline void IO_SetLastChar(int32_t code) { g_IOInputState.lastChar = int8_t(uint8_t(uint32_t(code))); }

// The typed-text buffer as UTF-8.
inline const char* IO_GetKeyboardString() { return g_IOInputState.keyboardString.c_str(); }
// Keeps at most the first 1024 characters; null empties the buffer.
inline void IO_SetKeyboardString(const char* text)
{
    std::string& kept = g_IOInputState.keyboardString;
    kept.clear();
    if (text == nullptr) return;
    const char* end = text;
    for (int32_t n = 0; n < IO_KEYBOARD_STRING_MAX && *end != '\0'; ++n) end = UTF8_Step(end);
    kept.assign(text, size_t(end - text));
}

// Tests: every value back to its start.
inline void IO_ResetInputForTests() { g_IOInputState = IOInputState{}; }
