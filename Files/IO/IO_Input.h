#pragma once
// Everything that reads or edits the input snapshot (IO_Main.h) for the rest
// of the runner: the getters behind the keyboard and mouse built-ins and the
// event passes, the bodies of the input built-in variables, the window-to-GUI
// transform, the on-screen virtual keys and the queries that go to the system
// directly instead of the snapshot. Bad keys, buttons and devices count as
// absent (false, 0 or ignored); none is an error.
#include <cstdint>

#include "Files/IO/IO_Main.h"

class IBuffer;

// ---- Getters: key 0..255, button 1..5, device 0..9.
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
float IO_GetWheelAmountH(int32_t device);
float IO_GetWheelAmountV(int32_t device);
// A device's window position in pixels (0 for a device outside 0..9).
int32_t DeviceMouseRawX(int32_t device);
int32_t DeviceMouseRawY(int32_t device);
// The mouse movement of this frame (window_mouse_get_delta_*).
int32_t IO_GetMouseDeltaX();
int32_t IO_GetMouseDeltaY();
// The mouse position in room coordinates (the window module's, Graphics_Window.h).
int32_t IO_GetDeviceMouseRoomX(int32_t device = 0);
int32_t IO_GetDeviceMouseRoomY(int32_t device = 0);

// Window pixels to GUI coordinates through the window layer's matrix.
void WindowToGUI(float x, float y, float* outX, float* outY);
float WindowToGUIX(float x, float y);
float WindowToGUIY(float x, float y);

// ---- The built-in variables' bodies.
int32_t IO_GetMouseButton(int32_t device = 0);
int32_t IO_GetMouseLastButton(int32_t device = 0);
// Rounded values 1..5 are stored for device 0; others are ignored.
void IO_SetMouseButton(int32_t button);
void IO_SetMouseLastButton(int32_t button);
int32_t IO_GetKeyboardKey();
// 0..255 replace the snapshot's current key; others are ignored.
void IO_SetKeyboardKey(int32_t code);
int32_t IO_GetLastKey();
// Both records' last key; the pending current key is cleared.
void IO_SetLastKey(int32_t code);
// The last character, as stored.
uint32_t IO_GetLastChar();
// The first byte of a text, sign-extended, into both records.
void IO_SetLastChar(uint8_t firstByte);
// The typed text as UTF-8, in one buffer the next call overwrites.
const char* IO_GetKeyboardString();
// From UTF-8 (null: empty); at most 1024 characters are kept, in both records.
void IO_SetKeyboardString(const char* text);

// keyboard_get_map / keyboard_set_map: keys 0..255; a larger key maps to itself.
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();

// ---- Key and button rules of the check built-ins.
// Key 0: no key held; 1: any key; 2..255: that key; anything else false. The
// pressed and released twins apply the rule to those states.
bool KeyboardCheck(int32_t key);
bool KeyboardCheckPressed(int32_t key);
bool KeyboardCheckReleased(int32_t key);
// Button 0: none of 1..5 in the state; -1: any; 1..5: that button; else false.
bool MouseButtonCheck(int32_t button, int32_t device);
bool MouseButtonCheckPressed(int32_t button, int32_t device);
bool MouseButtonCheckReleased(int32_t button, int32_t device);

// ---- Virtual keys: 128 entries; a script handle is the index plus 1.
constexpr int32_t VIRTUAL_KEY_COUNT = 128;
constexpr int32_t VIRTUAL_KEY_SAVE_MARKER = 854;
constexpr int16_t VIRTUAL_KEY_ACTIVE = 1;
constexpr int16_t VIRTUAL_KEY_SHOWN = 2;
struct VirtualKey {
    int16_t flags;
    int16_t id;
    int32_t x, y;
    int32_t x2, y2;
    int32_t width, height;
    int32_t reserved[2];
    int32_t keyCode;  // 0: a mouse button of device 0
    int32_t mouseButton;
};
// The table (null before IO_Init and after IO_Shutdown) and its entry count.
VirtualKey* VirtualKey_Table();
int32_t VirtualKey_Count();
// One bit per entry 0..31 while a pointer lies inside it; kept between frames.
uint32_t VirtualKey_TouchMask();
// The first inactive entry's index, or -1.
int32_t VirtualKey_FindFree();
// Fills a free entry (active, not shown); -1 when the table is full, else the index.
int32_t VirtualKey_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t keyCode);
void VirtualKey_Delete(int32_t index);
void VirtualKey_DeleteAll();
// Sets or clears the shown bit of an index 0..count-1.
void VirtualKey_SetShown(int32_t index, bool shown);
// The per-frame hit test (IO_Update calls it).
void IO_UpdateVirtualKeys();
// Draws the shown keys as white rectangles (the main loop, after the frame).
void IO_DrawVirtualKeys();
// The table's block in a game save: marker 854, the count, then the entries.
void VirtualKey_Write(IBuffer* buffer);
// False, with the table unchanged, for a wrong marker, a count outside
// 0..128 or a block that ends early.
bool VirtualKey_Read(IBuffer* buffer);
void VirtualKey_CreateTable();
void VirtualKey_FreeTable();

// ---- Straight to the system.
// keyboard_check_direct: the key down right now; key 1: any of 8..254.
bool IO_KeyDownDirect(int32_t key);
// keyboard_key_press / _release: a synthetic key message for keys 1..254.
void IO_InjectKeyPress(int32_t key);
void IO_InjectKeyRelease(int32_t key);
// Releases every key still held by IO_InjectKeyPress.
void IO_ReleaseInjectedKeys();
bool IO_KeyInjected(int32_t key);
// Num lock on and the key not held; setting sends a num-lock press when it differs.
bool IO_GetNumLock();
void IO_SetNumLock(bool on);
// The on-screen keyboard: only a status here (stopping the platform's text
// input would stop typed characters too).
bool IO_VirtualKeyboardStatus();
void IO_SetVirtualKeyboardStatus(bool shown);

// Tests: every value back to its start.
void IO_ResetInputForTests();
