#pragma once
// The player's input bindings: 32 keyboard-and-mouse bindings and 23 gamepad
// bindings, each a global of the name that is also its key in "customKeys" or
// "customGamepad" of the save file. The tables are in the order the bindings
// are assigned, copied and written.
#include "game/Game.h"

namespace game::bindings {

inline constexpr const char* kKeysSection = "customKeys";
inline constexpr const char* kGamepadSection = "customGamepad";

// Gamepad codes.
inline constexpr double kPadStickLeftPressed = 32779;
inline constexpr double kPadStickRightPressed = 32780;
inline constexpr double kAxisLeftH = 32785, kAxisLeftV = 32786, kAxisRightH = 32787, kAxisRightV = 32788;

struct Key {
    Var var;
    double scheme0;
    double scheme1;
    double absent;  // read default of the custom layout
};

inline Key kKeys[] = {
    {Var{"leftKey"}, 37, 65, 37},
    {Var{"rightKey"}, 39, 68, 39},
    {Var{"downKey"}, 40, 83, 40},
    {Var{"upKey"}, 38, 87, 38},
    {Var{"fireKey"}, 83, 32, 83},
    {Var{"fireKey2"}, 2, 2, 2},
    {Var{"thrustKey"}, 65, 87, 65},
    {Var{"thrustKey2"}, 1, 1, 1},
    {Var{"upgradeKey"}, 32, 13, 32},
    {Var{"rerollKey"}, 82, 82, 82},
    {Var{"banishKey"}, 16, 16, 16},
    {Var{"blinkKey"}, 70, 70, 70},
    {Var{"strafeKey"}, 16, 16, 16},
    {Var{"strafeLeftKey"}, -1, 81, -4},
    {Var{"strafeRightKey"}, -1, 69, -4},
    {Var{"strafeBackKey"}, -1, -1, -4},
    {Var{"strafeForwardKey"}, -1, -1, -4},
    {Var{"construct1Key"}, 81, 49, 81},
    {Var{"construct2Key"}, 87, 50, 87},
    {Var{"construct3Key"}, 69, 51, 69},
    {Var{"construct4Key"}, 82, 52, 82},
    {Var{"construct5Key"}, 84, 53, 84},
    {Var{"formationKey"}, 9, 9, 9},
    {Var{"menuUpKey"}, 38, 87, 38},
    {Var{"menuDownKey"}, 40, 83, 40},
    {Var{"menuLeftKey"}, 37, 65, 37},
    {Var{"menuRightKey"}, 39, 68, 39},
    {Var{"menuKey"}, 27, 27, 27},
    {Var{"confirmKey"}, 13, 13, 13},
    {Var{"confirmKey2"}, 32, 32, 32},
    {Var{"backKey"}, 8, 8, 8},
    {Var{"toggleCombatLogKey"}, -1, -1, -4},
};

struct Pad {
    Var var;
    double preset;
    double absent;
    bool stabilize;  // preset and default follow the steering stick
    bool menuDirection;  // not written by the reset
};

inline Pad kPads[] = {
    {Var{"gamepadFire"}, 32776, 32776, false, false},
    {Var{"gamepadThrust"}, 32775, 32775, false, false},
    {Var{"gamepadUpgrade"}, 32772, 32772, false, false},
    {Var{"gamepadReroll"}, 32770, 32770, false, false},
    {Var{"gamepadBanish"}, 32771, 32771, false, false},
    {Var{"gamepadStabilize"}, kPadStickLeftPressed, kPadStickLeftPressed, true, false},
    {Var{"gamepadBlink"}, 32769, 32769, false, false},
    {Var{"gamepadStrafe"}, 32769, 32769, false, false},
    {Var{"gamepadStrafeLeft"}, 32773, 32773, false, false},
    {Var{"gamepadStrafeRight"}, 32774, 32774, false, false},
    {Var{"gamepadStrafeForward"}, -1, -1, false, false},
    {Var{"gamepadStrafeBack"}, -1, -1, false, false},
    {Var{"gamepadToggleConstructLeft"}, 32783, 32773, false, false},
    {Var{"gamepadToggleConstructRight"}, 32784, 32774, false, false},
    {Var{"gamepadDeployConstruct"}, 32771, 32771, false, false},
    {Var{"gamepadFormation"}, 32781, 32781, false, false},
    {Var{"gamepadMenuUp"}, 32781, 32781, false, true},
    {Var{"gamepadMenuDown"}, 32782, 32782, false, true},
    {Var{"gamepadMenuLeft"}, 32783, 32783, false, true},
    {Var{"gamepadMenuRight"}, 32784, 32784, false, true},
    {Var{"gamepadConfirm"}, 32769, 32769, false, false},
    {Var{"gamepadMenuBack"}, 32777, 32777, false, false},
    {Var{"gamepadTogglePause"}, 32778, 32778, false, false},
};

inline Var kConstructLabels[] = {Var{"strGUIConstruct1Key1"}, Var{"strGUIConstruct1Key2"}, Var{"strGUIConstruct1Key3"},
                                 Var{"strGUIConstruct1Key4"}, Var{"strGUIConstruct1Key5"}};

// The stabilize button: the pressed steering stick.
inline Value StabilizePreset()
{
    return global[gamepadSteeringLeftStick] == 1 ? kPadStickLeftPressed : kPadStickRightPressed;
}

// Every gamepad binding at its preset, the stabilize button by the steering stick.
inline void AssignPadPresets()
{
    for (Pad& pad : kPads) global[pad.var] = pad.stabilize ? StabilizePreset() : Value(pad.preset);
}

// The labels shown for the five construct keys: none for a custom layout,
// the letters of the arrow-key layout, else the digits.
inline void SetConstructLabels()
{
    static const char* const kLetters[] = {"Q", "W", "E", "R", "T"};
    static const char* const kDigits[] = {"1", "2", "3", "4", "5"};
    Value scheme = global[controlScheme];
    for (int i = 0; i < 5; ++i) {
        if (scheme >= 4)
            global[kConstructLabels[i]] = ""_s;
        else if (scheme <= 0)
            global[kConstructLabels[i]] = kLetters[i];
        else
            global[kConstructLabels[i]] = kDigits[i];
    }
}

}  // namespace game::bindings
