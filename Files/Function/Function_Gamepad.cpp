// The gamepad built-ins: thin front ends over the slot table. A slot outside
// the table leaves the default result; button and axis codes are translated
// per slot before the query.
#include "Files/Function/Function_Gamepad.h"

#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/GamepadMapping.h"

namespace {

#define GFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

constexpr const char* kOutOfRange = "device index out of range";

int32_t Slot(RValue* a) { return ArgAsInt32(a, 0); }

// The record of the first argument's slot, or null for a slot outside the table.
GamepadDevice* Pad(RValue* a)
{
    const int32_t slot = Slot(a);
    return slot >= 0 && slot < GamepadTable_Count() ? GamepadTable_Get(slot) : nullptr;
}

void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// The name argument of the option built-ins: only a string names an option.
const char* OptionName(RValue* a)
{
    return RValue_Kind(&a[1]) == VALUE_STRING ? RValue_StringTextOrEmpty(&a[1]) : nullptr;
}

// Threshold and dead zone share their check.
bool InUnitRange(double v) { return v >= 0.0 && v <= 1.0; }

GFN(IsSupported) { Real(result, XInput_IsLoaded() ? 1.0 : 0.0); }
GFN(GetDeviceCount) { Real(result, GamepadTable_Count()); }
GFN(IsConnected)
{
    GamepadDevice* pad = Pad(a);
    Real(result, pad != nullptr && pad->connected ? 1.0 : 0.0);
}
GFN(GetDescription)
{
    GamepadDevice* pad = Pad(a);
    SetResultText(&result, pad != nullptr ? pad->description : "");
}
GFN(GetButtonThreshold)
{
    GamepadDevice* pad = Pad(a);
    Real(result, pad != nullptr ? pad->buttonThreshold : 0.0);
}
GFN(SetButtonThreshold)
{
    Real(result, 0.0);
    GamepadDevice* pad = Pad(a);
    if (pad == nullptr) return;
    const double v = ArgAsReal(a, 1);
    if (!InUnitRange(v)) {
        RuntimeError("Button threshold is outside the accepted range");
        return;
    }
    pad->buttonThreshold = float(v);
}
GFN(GetAxisDeadzone)
{
    GamepadDevice* pad = Pad(a);
    Real(result, pad != nullptr ? pad->axisDeadzone : 0.0);
}
GFN(SetAxisDeadzone)
{
    Real(result, 0.0);
    GamepadDevice* pad = Pad(a);
    if (pad == nullptr) return;
    const double v = ArgAsReal(a, 1);
    if (!InUnitRange(v)) {
        RuntimeError("Axis dead zone is outside the accepted range");
        return;
    }
    pad->axisDeadzone = float(v);
}
GFN(ButtonCount) { Real(result, Gamepad_ButtonCount(Pad(a))); }
GFN(AxisCount) { Real(result, Gamepad_AxisCount(Pad(a))); }
GFN(HatCount) { Real(result, Gamepad_HatCount(Pad(a))); }

// The button built-ins: warn, find the pad, translate the code.
template <typename Query>
void ButtonQuery(RValue& result, RValue* a, Query query)
{
    XInput_WarnMissing();
    GamepadDevice* pad = Pad(a);
    if (pad == nullptr) {
        Real(result, 0.0);
        return;
    }
    Real(result, double(query(pad, Gamepad_TranslateButtonCode(Slot(a), ArgAsInt32(a, 1)))));
}
GFN(ButtonCheck) { ButtonQuery(result, a, [](GamepadDevice* p, int32_t c) { return Gamepad_ButtonDown(p, c) ? 1 : 0; }); }
GFN(ButtonCheckPressed)
{
    ButtonQuery(result, a, [](GamepadDevice* p, int32_t c) { return Gamepad_ButtonPressed(p, c) ? 1 : 0; });
}
GFN(ButtonCheckReleased)
{
    ButtonQuery(result, a, [](GamepadDevice* p, int32_t c) { return Gamepad_ButtonReleased(p, c) ? 1 : 0; });
}
GFN(ButtonValue) { ButtonQuery(result, a, [](GamepadDevice* p, int32_t c) { return Gamepad_ButtonValue(p, c); }); }
GFN(AxisValue)
{
    XInput_WarnMissing();
    GamepadDevice* pad = Pad(a);
    Real(result, pad != nullptr ? Gamepad_AxisValue(pad, Gamepad_TranslateAxisCode(Slot(a), ArgAsInt32(a, 1))) : 0.0);
}
GFN(HatValue)
{
    XInput_WarnMissing();
    GamepadDevice* pad = Pad(a);
    Real(result, pad != nullptr ? Gamepad_HatValue(pad, ArgAsInt32(a, 1)) : 0.0);
}
GFN(RemoveMapping) { Gamepad_RemoveMapping(Pad(a)); }
GFN(TestMapping)
{
    if (GamepadDevice* pad = Pad(a)) Gamepad_SetMappingFromString(pad, ArgAsString(a, 1));
}
GFN(GetMapping)
{
    std::string text;
    if (Slot(a) < 0 || Slot(a) >= GamepadTable_Count())
        SetResultText(&result, kOutOfRange);
    else if (Gamepad_MappingText(Pad(a), &text))
        SetResultText(&result, text.data(), text.size());
    else
        SetResultText(&result, "no mapping");
}
GFN(GetGuid)
{
    GamepadDevice* pad = Pad(a);
    if (Slot(a) < 0 || Slot(a) >= GamepadTable_Count())
        SetResultText(&result, kOutOfRange);
    else
        SetResultText(&result, pad != nullptr && !pad->guidText.empty() ? pad->guidText.c_str() : "none");
}
GFN(SetVibration)
{
    XInput_WarnMissing();
    Real(result, 0.0);
    if (GamepadDevice* pad = Pad(a)) Gamepad_SetVibration(pad, float(ArgAsReal(a, 1)), float(ArgAsReal(a, 2)));
}
GFN(Enumerate) {}
GFN(AddMappingFromString)
{
    const char* text = ArgAsString(a, 0);
    GamepadMapping* mapping = GamepadMapping_Parse(text);
    if (mapping == nullptr) {
        g_RunnerConsole.Output("Unable to parse mapping string - %s\n", text != nullptr ? text : "");
        return;
    }
    GamepadMapping_AddShared(mapping);
}
GFN(AddMappingFromFile) { Real(result, GamepadMapping_LoadFile(ArgAsString(a, 0))); }
GFN(GetHardwareMappings)
{
    StringBuilder out;
    for (const GamepadMapping* m = GamepadMapping_ListHead(); m != nullptr; m = m->next) {
        const std::string text = GamepadMapping_ToText(m);
        out.Append(text.data(), text.size());
        out.Append("\n", 1);
    }
    if (out.Length() == 0)
        SetResultText(&result, "");
    else
        out.MoveInto(&result);
}
GFN(SetColour)
{
    XInput_WarnMissing();
    Real(result, 0.0);
}
GFN(SetOption)
{
    XInput_WarnMissing();
    const char* name = OptionName(a);
    GamepadDevice* pad = Pad(a);
    const bool set = pad != nullptr && name != nullptr && Gamepad_SetOption(pad, name, &a[2]);
    if (!set) g_RunnerConsole.Output("Failed to set option '%s' for gamepad %d.\n", name != nullptr ? name : "", Slot(a));
    RValue_SetBool(&result, set);
}
GFN(GetOption)
{
    XInput_WarnMissing();
    const char* name = OptionName(a);
    GamepadDevice* pad = Pad(a);
    GamepadOption* option = pad != nullptr && name != nullptr ? Gamepad_FindOption(pad, name) : nullptr;
    if (option == nullptr) {
        g_RunnerConsole.Output("Could not get option '%s' for gamepad %d.\n", name != nullptr ? name : "", Slot(a));
        return;
    }
    RValue_ReleaseAndCopy(&result, &option->value);
}

#undef GFN

}  // namespace

void Gamepad_RegisterBuiltins()
{
    Function_Register("gamepad_is_supported", IsSupported, 0);
    Function_Register("gamepad_get_device_count", GetDeviceCount, 0);
    Function_Register("gamepad_is_connected", IsConnected, 1);
    Function_Register("gamepad_get_description", GetDescription, 1);
    Function_Register("gamepad_get_button_threshold", GetButtonThreshold, 1);
    Function_Register("gamepad_set_button_threshold", SetButtonThreshold, 2);
    Function_Register("gamepad_get_axis_deadzone", GetAxisDeadzone, 1);
    Function_Register("gamepad_set_axis_deadzone", SetAxisDeadzone, 2);
    Function_Register("gamepad_button_count", ButtonCount, 1);
    Function_Register("gamepad_button_check", ButtonCheck, 2);
    Function_Register("gamepad_button_check_pressed", ButtonCheckPressed, 2);
    Function_Register("gamepad_button_check_released", ButtonCheckReleased, 2);
    Function_Register("gamepad_button_value", ButtonValue, 2);
    Function_Register("gamepad_axis_count", AxisCount, 1);
    Function_Register("gamepad_axis_value", AxisValue, 2);
    Function_Register("gamepad_hat_value", HatValue, 2);
    Function_Register("gamepad_hat_count", HatCount, 1);
    Function_Register("gamepad_remove_mapping", RemoveMapping, 1);
    Function_Register("gamepad_test_mapping", TestMapping, 2);
    Function_Register("gamepad_get_mapping", GetMapping, 1);
    Function_Register("gamepad_get_guid", GetGuid, 1);
    Function_Register("gamepad_set_vibration", SetVibration, 3);
    Function_Register("gamepad_enumerate", Enumerate, 0);
    Function_Register("gamepad_add_hardware_mapping_from_string", AddMappingFromString, 1);
    Function_Register("gamepad_add_hardware_mapping_from_file", AddMappingFromFile, 1);
    Function_Register("gamepad_get_hardware_mappings", GetHardwareMappings, 0);
    Function_Register("gamepad_set_color", SetColour, 2);
    Function_Register("gamepad_set_colour", SetColour, 2);
    Function_Register("gamepad_set_option", SetOption, 3);
    Function_Register("gamepad_get_option", GetOption, 2);
    GamepadMapping_LoadDatabase();
}
