#pragma once
// Gamepads as the game sees them: numbered slots of one table of
// GamepadDevice records. Slots 0..3 are the fixed pads (our pad layer's users,
// on SDL's game-controller API), slots 4..11 the plain joysticks, each turned
// into the standard layout through its GamepadMapping. Every record keeps its
// current and previous values, so that "pressed" and "released" can be
// answered. Connection changes go out as asynchronous system events (75).
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Value.h"

struct GamepadMapping;

constexpr int32_t GAMEPAD_XINPUT_SLOTS = 4;
constexpr int32_t GAMEPAD_DIRECTINPUT_SLOTS = 8;
constexpr int32_t GAMEPAD_DESCRIPTION_SIZE = 512;
constexpr int32_t ASYNC_EVENT_SYSTEM = 75;

struct GamepadOption {
    std::string name;
    RValue value;
    bool changed;
};

struct GamepadDevice {
    bool connected = false;
    int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
    int32_t optionCount = 0;
    float* buttonPrev = nullptr;
    float* buttonValues = nullptr;
    float* axisValues = nullptr;
    float* axisPrev = nullptr;
    int32_t* hatValues = nullptr;
    int32_t* hatPrev = nullptr;
    GamepadMapping* mapping = nullptr;  // shared (in the list) or owned
    std::string guidText;               // empty: none
    float buttonThreshold = 0.5f;
    float axisDeadzone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    char description[GAMEPAD_DESCRIPTION_SIZE] = {};
    std::vector<GamepadOption> options;
};

// ---- Records.
GamepadDevice* Gamepad_Create(int32_t buttonCount, int32_t axisCount);
void Gamepad_Destroy(GamepadDevice* pad);
void Gamepad_SetConnected(GamepadDevice* pad, bool connected);
void Gamepad_SetDescription(GamepadDevice* pad, const char* text);
void Gamepad_SetGuid(GamepadDevice* pad, const uint8_t guid[16]);
// The current values become the previous ones; null arrays leave the current values.
void Gamepad_SetValues(GamepadDevice* pad, const float* buttons, const float* axes);
void Gamepad_SetValuesWithHats(GamepadDevice* pad, const float* buttons, const float* axes, const int32_t* hats);
void Gamepad_Resize(GamepadDevice* pad, int32_t buttons, int32_t axes);
void Gamepad_Resize(GamepadDevice* pad, int32_t buttons, int32_t axes, int32_t hats);

float Gamepad_AxisValue(const GamepadDevice* pad, int32_t code);
bool Gamepad_ButtonDown(const GamepadDevice* pad, int32_t code);
bool Gamepad_ButtonPressed(const GamepadDevice* pad, int32_t code);
bool Gamepad_ButtonReleased(const GamepadDevice* pad, int32_t code);
float Gamepad_ButtonValue(const GamepadDevice* pad, int32_t code);
int32_t Gamepad_HatValue(const GamepadDevice* pad, int32_t hat);
int32_t Gamepad_ButtonCount(const GamepadDevice* pad);
int32_t Gamepad_AxisCount(const GamepadDevice* pad);
int32_t Gamepad_HatCount(const GamepadDevice* pad);
void Gamepad_SetVibration(GamepadDevice* pad, float left, float right);
GamepadOption* Gamepad_FindOption(GamepadDevice* pad, const char* name);
bool Gamepad_SetOption(GamepadDevice* pad, const char* name, const RValue* value);
void Gamepad_SetMappingFromString(GamepadDevice* pad, const char* text);
void Gamepad_RemoveMapping(GamepadDevice* pad);
// The mapping's text; false without a mapping.
bool Gamepad_MappingText(const GamepadDevice* pad, std::string* text);

// ---- The table.
int32_t GamepadTable_Count();
// The record in a slot, null outside the table or for an empty slot.
GamepadDevice* GamepadTable_Get(int32_t slot);
void GamepadTable_Set(int32_t slot, GamepadDevice* pad);
// The slot holding the record, or -1.
int32_t GamepadTable_SlotOf(const GamepadDevice* pad);
void GamepadTable_Resize(int32_t count);
// At game restart: the discovered event again for every connected slot.
void GamepadTable_AnnounceConnected();
// Sizes the table to extraSlots + 4, fresh pad records in slots 0..3, the
// joysticks in 4..11 (unless switched off), then probes the pads.
void GamepadTable_Build(int32_t extraSlots);

int32_t Gamepad_TranslateButtonCode(int32_t slot, int32_t code);
int32_t Gamepad_TranslateAxisCode(int32_t slot, int32_t code);

// ---- The fixed pads (slots 0..3).
// Starts the pad layer ("not loaded" when it fails), then the joysticks.
void XInput_Init();
bool XInput_IsLoaded();
void XInput_WarnMissing();
void XInput_OnDeviceChange();
// The joystick poll (when on), then the pads (while the game window is active).
void XInput_Poll();
void Gamepads_Shutdown();
// The window's device-change message: the pads, then the joysticks (when on).
void Gamepads_OnDeviceChange(bool directInput);

// ---- The plain joysticks (slots 4..11).
// The eight records; made once (at window creation).
void DirectInputPads_Create();
// Device count, or -1 when switched off or unavailable.
int32_t DirectInput_Init();
void DirectInput_AssignPads();
void DirectInput_OnDeviceChange();
void DirectInput_Poll();
void DirectInput_Shutdown();
bool DirectInput_Enabled();

// Tests: the window counts as active for the pad poll when set.
void Gamepad_SetWindowActiveForTests(bool active);
