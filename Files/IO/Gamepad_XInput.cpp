// The fixed pads of slots 0..3, read through our pad layer as a button word,
// two triggers and two sticks, and the start-up and shutdown of every slot.
#include <cstdint>

#include "Files/Debug/DebugConsole.h"
#include "Files/IO/Gamepad.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameWindow.h"
#include "Files/Runner/GameHeader.h"
#include "compat/gamepad/gamepad.h"

namespace {

bool g_loaded = false;
bool g_warned = false;
int32_t g_activeOverride = -1;  // tests: 1 active, 0 inactive

// Gamepad input is a feature the game asks for (bit 2 of its run-time options).
bool FeatureOn() { return (g_GameHeader.runtimeOptions & 4) != 0; }

bool WindowActive()
{
    if (g_activeOverride >= 0) return g_activeOverride != 0;
    return WindowBlock_Load().hasFocus != 0;
}

const char* SubtypeText(uint8_t subtype)
{
    switch (subtype) {
    case 1: return "XInput STANDARD GAMEPAD";
    case 2: return "XInput WHEEL";
    case 3: return "XInput ARCADE STICK";
    case 4: return "XInput FLIGHT STICK";
    case 5: return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11: return "XInput GUITAR";
    case 8: return "XInput DRUM KIT";
    case 19: return "XInput ARCADE PAD";
    default: return "XInput device";
    }
}

void Probe()
{
    if (!g_loaded || !FeatureOn()) return;
    for (int32_t user = 0; user < GAMEPAD_XINPUT_SLOTS; ++user) {
        GamepadDevice* pad = GamepadTable_Get(user);
        if (pad == nullptr) continue;
        pad::PadState state;
        if (pad::GetPadState(uint32_t(user), &state) != pad::PAD_OK) {
            if (pad->connected) {
                Gamepad_SetDescription(pad, "");
                Gamepad_SetConnected(pad, false);
            }
            continue;
        }
        if (pad->connected) continue;
        Gamepad_SetConnected(pad, true);
        uint8_t subtype = 0;
        if (pad::GetPadSubtype(uint32_t(user), &subtype) == pad::PAD_OK) Gamepad_SetDescription(pad, SubtypeText(subtype));
    }
}

// A stick component as -1..1 (so that rest reads just above 0).
float Stick(int16_t s) { return float(((double(s) + 32768.0) / 65535.0 - 0.5) * 2.0); }

}  // namespace

void XInput_Init()
{
    g_loaded = pad::InitControllers();
    DirectInput_Init();
}

bool XInput_IsLoaded() { return g_loaded; }

void XInput_WarnMissing()
{
    if (g_loaded || g_warned) return;
    g_warned = true;
    g_RunnerConsole.Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

void GamepadTable_Build(int32_t extraSlots)
{
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS; ++slot) {
        Gamepad_Destroy(GamepadTable_Get(slot));
        GamepadTable_Set(slot, nullptr);
    }
    GamepadTable_Resize(extraSlots + GAMEPAD_XINPUT_SLOTS);
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS; ++slot) GamepadTable_Set(slot, Gamepad_Create(16, 4));
    if (DirectInput_Enabled()) DirectInput_AssignPads();
    Probe();
}

void XInput_OnDeviceChange() { Probe(); }

void Gamepads_OnDeviceChange(bool directInput)
{
    XInput_OnDeviceChange();
    if (directInput) DirectInput_OnDeviceChange();
}

void XInput_Poll()
{
    pad::Update();
    if (DirectInput_Enabled()) DirectInput_Poll();
    if (!g_loaded || !FeatureOn() || !WindowActive()) return;
    for (int32_t user = 0; user < GAMEPAD_XINPUT_SLOTS; ++user) {
        GamepadDevice* pad = GamepadTable_Get(user);
        if (pad == nullptr || !pad->connected) continue;
        pad::PadState state;
        if (pad::GetPadState(uint32_t(user), &state) != pad::PAD_OK) {
            Gamepad_SetDescription(pad, "");
            Gamepad_SetConnected(pad, false);
            continue;
        }
        float buttons[16];
        for (int32_t b = 0; b < 16; ++b) buttons[b] = (state.buttons & (1u << b)) != 0 ? 1.0f : 0.0f;
        buttons[10] = float(state.leftTrigger) / 255.0f;
        buttons[11] = float(state.rightTrigger) / 255.0f;
        const float axes[4] = {Stick(state.leftX), Stick(state.leftY), Stick(state.rightX), Stick(state.rightY)};
        Gamepad_SetValues(pad, buttons, axes);
        pad::SetPadVibration(uint32_t(user), uint16_t(pad->vibrationLeft * 65535.0f),
                             uint16_t(pad->vibrationRight * 65535.0f));
    }
}

void Gamepads_Shutdown()
{
    for (int32_t slot = 0; slot < GAMEPAD_XINPUT_SLOTS; ++slot) {
        Gamepad_Destroy(GamepadTable_Get(slot));
        GamepadTable_Set(slot, nullptr);
    }
    // The joystick records were made with the window whether or not the
    // joysticks were switched on; they go with their devices.
    DirectInput_Shutdown();
    GamepadTable_Resize(0);
    pad::Quit();
    g_loaded = false;
}

void Gamepad_SetWindowActiveForTests(bool active) { g_activeOverride = active ? 1 : 0; }
