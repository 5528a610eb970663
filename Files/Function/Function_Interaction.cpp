// The keyboard and mouse built-ins of the interaction family, the virtual-key
// and raw device-position front ends, and the clipboard built-ins of the
// miscellaneous family. The clipboard is the platform's (SDL's), held only for
// the length of one call.
#include "Files/Function/Function_Interaction.h"

#include <SDL2/SDL.h>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/GameWindow.h"

namespace {

#define IFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

void Truth(RValue& r, bool on) { RValue_SetReal(&r, on ? 1.0 : 0.0); }
int32_t I(RValue* a, int32_t i) { return ArgAsInt32(a, i); }

bool g_doubleClickEnabled = false;

IFN(KeyboardCheckFn) { Truth(result, KeyboardCheck(I(a, 0))); }
IFN(KeyboardCheckPressedFn) { Truth(result, KeyboardCheckPressed(I(a, 0))); }
IFN(KeyboardCheckReleasedFn) { Truth(result, KeyboardCheckReleased(I(a, 0))); }
IFN(KeyboardCheckDirect) { Truth(result, IO_KeyDownDirect(I(a, 0))); }
IFN(MouseCheckButton) { Truth(result, MouseButtonCheck(I(a, 0), 0)); }
IFN(MouseCheckButtonPressed) { Truth(result, MouseButtonCheckPressed(I(a, 0), 0)); }
IFN(MouseCheckButtonReleased) { Truth(result, MouseButtonCheckReleased(I(a, 0), 0)); }
IFN(MouseWheelUp) { Truth(result, IO_WheelUp(0)); }
IFN(MouseWheelDown) { Truth(result, IO_WheelDown(0)); }
IFN(KeyboardSetMap) { IO_SetKeyMap(I(a, 0), I(a, 1)); }
IFN(KeyboardGetMap) { RValue_SetReal(&result, IO_GetKeyMap(I(a, 0))); }
IFN(KeyboardUnsetMap) { IO_ResetKeyMap(); }

// Input already queued is taken in first, so that it is not recorded afterwards.
IFN(KeyboardClear)
{
    ProcessWindowMessages();
    IO_ClearKey(I(a, 0));
}
IFN(MouseClear)
{
    ProcessWindowMessages();
    const int32_t button = I(a, 0);
    if (button == -1) {
        for (int32_t b = 1; b <= IO_BUTTON_COUNT; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}
IFN(IoClear)
{
    ProcessWindowMessages();
    IO_Clear();
}
IFN(DeviceMouseDbclickEnable) { g_doubleClickEnabled = ArgAsBool(a, 0); }
IFN(Nothing) {}
IFN(KeyboardGetNumlock) { Truth(result, IO_GetNumLock()); }
IFN(KeyboardSetNumlock) { IO_SetNumLock(ArgAsBool(a, 0)); }
IFN(KeyboardKeyPress) { IO_InjectKeyPress(I(a, 0)); }
IFN(KeyboardKeyRelease) { IO_InjectKeyRelease(I(a, 0)); }
IFN(KeyboardVirtualShow) { IO_SetVirtualKeyboardStatus(true); }
IFN(KeyboardVirtualHide) { IO_SetVirtualKeyboardStatus(false); }
IFN(KeyboardVirtualStatus) { RValue_SetBool(&result, IO_VirtualKeyboardStatus()); }
IFN(KeyboardVirtualHeight) { RValue_SetReal(&result, 0.0); }

// ---- Virtual keys: a handle is the table index plus 1.
int32_t VirtualKeyIndex(RValue* a)
{
    const int32_t handle = I(a, 0);
    if (handle < 1 || handle > VIRTUAL_KEY_COUNT) RuntimeError("Illegal virtual key handle");
    return handle - 1;
}
IFN(VirtualKeyAdd)
{
    const int32_t index = VirtualKey_Add(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4));
    RValue_SetReal(&result, index < 0 ? -1.0 : double(index + 1));
}
IFN(VirtualKeyDelete) { VirtualKey_Delete(VirtualKeyIndex(a)); }
IFN(VirtualKeyShow) { VirtualKey_SetShown(VirtualKeyIndex(a), true); }
IFN(VirtualKeyHide) { VirtualKey_SetShown(VirtualKeyIndex(a), false); }
IFN(DeviceMouseRawXFn) { RValue_SetReal(&result, DeviceMouseRawX(I(a, 0))); }
IFN(DeviceMouseRawYFn) { RValue_SetReal(&result, DeviceMouseRawY(I(a, 0))); }

// ---- Clipboard.
bool ClipboardUsable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

IFN(ClipboardGetText)
{
    char* text = ClipboardUsable() && SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
    RValue_AssignString(&result, text != nullptr ? text : "");
    if (text != nullptr) SDL_free(text);
}
IFN(ClipboardHasText) { Truth(result, ClipboardUsable() && SDL_HasClipboardText()); }
IFN(ClipboardSetText)
{
    if (ClipboardUsable()) SDL_SetClipboardText(ArgAsString(a, 0));
}

#undef IFN

}  // namespace

void Interaction_RegisterInputBuiltins()
{
    Function_Register("keyboard_check", KeyboardCheckFn, 1);
    Function_Register("keyboard_check_pressed", KeyboardCheckPressedFn, 1);
    Function_Register("keyboard_check_released", KeyboardCheckReleasedFn, 1);
    Function_Register("keyboard_check_direct", KeyboardCheckDirect, 1);
    Function_Register("mouse_check_button", MouseCheckButton, 1);
    Function_Register("mouse_check_button_pressed", MouseCheckButtonPressed, 1);
    Function_Register("mouse_check_button_released", MouseCheckButtonReleased, 1);
    Function_Register("mouse_wheel_up", MouseWheelUp, 0);
    Function_Register("mouse_wheel_down", MouseWheelDown, 0);
    Function_Register("keyboard_set_map", KeyboardSetMap, 2);
    Function_Register("keyboard_get_map", KeyboardGetMap, 1);
    Function_Register("keyboard_unset_map", KeyboardUnsetMap, 0);
    Function_Register("keyboard_clear", KeyboardClear, 1);
    Function_Register("mouse_clear", MouseClear, 1);
    Function_Register("io_clear", IoClear, 0);
    Function_Register("device_mouse_dbclick_enable", DeviceMouseDbclickEnable, 0);
    Function_Register("browser_input_capture", Nothing, 1);
    Function_Register("keyboard_get_numlock", KeyboardGetNumlock, 0);
    Function_Register("keyboard_set_numlock", KeyboardSetNumlock, 1);
    Function_Register("keyboard_key_press", KeyboardKeyPress, 1);
    Function_Register("keyboard_key_release", KeyboardKeyRelease, 1);
    Function_Register("keyboard_virtual_show", KeyboardVirtualShow, 4);
    Function_Register("keyboard_virtual_hide", KeyboardVirtualHide, 0);
    Function_Register("keyboard_virtual_status", KeyboardVirtualStatus, 0);
    Function_Register("keyboard_virtual_height", KeyboardVirtualHeight, 0);
}

void Input_RegisterDeviceBuiltins()
{
    Function_Register("virtual_key_add", VirtualKeyAdd, 5);
    Function_Register("virtual_key_delete", VirtualKeyDelete, 1);
    Function_Register("virtual_key_show", VirtualKeyShow, 1);
    Function_Register("virtual_key_hide", VirtualKeyHide, 1);
    Function_Register("device_mouse_raw_x", DeviceMouseRawXFn, 1);
    Function_Register("device_mouse_raw_y", DeviceMouseRawYFn, 1);
}

void Clipboard_RegisterBuiltins()
{
    Function_Register("clipboard_get_text", ClipboardGetText, 0);
    Function_Register("clipboard_has_text", ClipboardHasText, 0);
    Function_Register("clipboard_set_text", ClipboardSetText, 1);
}
