#pragma once
// The keyboard and mouse event passes of the update step: the input snapshot
// (Files/IO/IO_Main.h) turned into keyboard (type 5), key press (9), key
// release (10) and mouse (6) events. Each dispatch of one event takes its own
// pass value, so an instance made by an event misses that event in its pass;
// deactivated and destroyed instances take part in none.
#include <cstdint>

// Keys 8..255 held, pressed and released, then the summary events (number 1
// when some key was, 0 otherwise). Skipped while the debug overlay wants the keyboard.
void Input_DispatchKeyboardEvents();
// Buttons 1..3 of device 0 as instance and global mouse events, mouse enter
// and leave, and the wheel. Skipped while the debug overlay wants the mouse.
void Input_DispatchMouseEvents();
// One event (type 5, 9 or 10) on every instance of every object having it.
void Input_DispatchKeyEvent(int32_t type, int32_t number);
// A global mouse event on every instance of every object having it.
void Input_DispatchGlobalMouseEvent(int32_t number);
// A mouse event on the instances whose collision mask holds the pointer (in
// the instance's own collision space: room, window or GUI).
void Input_DispatchInstanceMouseEvent(int32_t number);
// The gesture records queued by this frame's recognition, in queue order:
// with the record's map as event_data, the local gesture event (13, n) on
// each listed instance still there, then the global one (13, 64 + n) on every
// instance having it; event_data is -1 afterwards.
void Input_DispatchGestureEvents();
