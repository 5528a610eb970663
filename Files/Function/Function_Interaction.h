#pragma once
// The keyboard and mouse built-ins (checks, key map, clearing, wheel, num
// lock, synthetic keys, the on-screen keyboard status).
void Interaction_RegisterInputBuiltins();
// virtual_key_* and device_mouse_raw_*.
void Input_RegisterDeviceBuiltins();
// clipboard_get_text, clipboard_has_text, clipboard_set_text.
void Clipboard_RegisterBuiltins();
