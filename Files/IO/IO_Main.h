#pragma once
// Input as start-up and the main loop use it.
//
// Least form until the input devices are built: no device, and an input
// snapshot that stays empty.
#include <cstdint>
#include <cstring>

class IBuffer;

struct InputSnapshot {
    uint8_t bytes[2560];
};

// The snapshot the devices fill and the working copy that a frame reads.
inline InputSnapshot g_InputSnapshot{};
inline InputSnapshot g_InputWorking{};

inline bool IO_Init() { return true; }
inline void IO_Clear() {}
// Touch gestures and devices released at shutdown.
inline void IO_Free() {}
inline void InputSnapshot_Clear() { std::memset(&g_InputSnapshot, 0, sizeof g_InputSnapshot); }
inline void InputSnapshot_CopyToWorking() { g_InputWorking = g_InputSnapshot; }
// The last block of a saved game: marker 854 and the virtual key table.
// Not readable until the input devices are built.
inline bool VirtualKeys_ReadState(IBuffer* /*buffer*/) { return false; }

// What the game window hands on (least form: nothing is kept yet).
// Keys: modifiers bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
inline void Input_KeyDown(int32_t /*key*/, int32_t /*modifiers*/, bool /*repeat*/) {}
inline void Input_KeyUp(int32_t /*key*/, int32_t /*modifiers*/) {}
// A typed character (a Unicode code point).
inline void IO_Char(uint32_t /*character*/) {}
// Mouse buttons 1 left, 2 right, 3 middle, 4 and 5 the side buttons, at a
// position in the window.
inline void IO_MouseButtonDown(int32_t /*button*/, int32_t /*x*/, int32_t /*y*/) {}
inline void IO_MouseButtonUp(int32_t /*button*/, int32_t /*x*/, int32_t /*y*/) {}
inline void IO_SetWindowMousePosition(int32_t /*x*/, int32_t /*y*/) {}
// The wheel: the amount in notches, then wheel up or down at a position.
inline void IO_SetMouseWheel(float /*notches*/) {}
inline void IO_MouseWheelUp(int32_t /*x*/, int32_t /*y*/) {}
inline void IO_MouseWheelDown(int32_t /*x*/, int32_t /*y*/) {}
// One of the ten per-device mouse records (touch points).
inline void IO_SetDeviceMouse(int32_t /*device*/, int32_t /*x*/, int32_t /*y*/, bool /*down*/) {}
// Focus loss: the keys held are forgotten.
inline void IO_ForgetPressedKeys() {}
// The application is left or entered: all keyboard state and mouse device 0 cleared.
inline void IO_ClearKeyboardAndMouse() {}
// Devices came or went: joysticks and pads enumerated again.
inline void IO_EnumerateDevices(bool /*directInput*/) {}
// The gamepad slots, made once with the window.
inline void Gamepad_CreateSlots() {}
// The frame's input: takes the snapshot (recording or playing it back when
// asked). Then the keyboard and mouse event passes of the update step, and the
// outlines of the visible on-screen virtual keys after the frame.
inline void IO_StartFrame() {}
inline void HandleKeyboardEvents() {}
inline void MouseEvents_Dispatch() {}
inline void VirtualKeys_DrawOutlines() {}
// Clears the pressed state of every on-screen virtual key.
inline void VirtualKeys_ClearPressed() {}
