#pragma once
// Gamepad mappings: which anonymous axis, button or hat of a plain joystick
// stands for each standard control. A mapping is one text line,
//   GUID,name,key:value,key:value,...
// with values "b<n>" (button), "a<n>" (axis, an optional "+"/"-" in front for
// a half and "~" behind a one-digit index for an inverted axis) and
// "h<n>.<mask>" (hat). The database is one process-wide list; later entries go
// to its front and so win over earlier ones for the same GUID and platform.
// Main thread only.
#include <cstdint>
#include <string>

constexpr int32_t GAMEPAD_MAPPING_TARGETS = 40;

// Targets by index (the keys of a mapping text, in this order).
enum GamepadMappingTarget : int32_t {
    GPM_A = 0, GPM_B, GPM_X, GPM_Y, GPM_LEFTSHOULDER, GPM_RIGHTSHOULDER, GPM_LEFTTRIGGER, GPM_RIGHTTRIGGER,
    GPM_GUIDE, GPM_START, GPM_LEFTSTICK, GPM_RIGHTSTICK, GPM_DPUP, GPM_DPDOWN, GPM_DPLEFT, GPM_DPRIGHT,
    GPM_LEFTX, GPM_LEFTX_POS, GPM_LEFTX_NEG, GPM_LEFTY, GPM_LEFTY_POS, GPM_LEFTY_NEG,
    GPM_RIGHTX, GPM_RIGHTX_POS, GPM_RIGHTX_NEG, GPM_RIGHTY, GPM_RIGHTY_POS, GPM_RIGHTY_NEG,
    GPM_BACK, GPM_MISC1, GPM_MISC2, GPM_MISC3, GPM_MISC4, GPM_PADDLE1, GPM_PADDLE2, GPM_PADDLE3, GPM_PADDLE4,
    GPM_TOUCHPAD, GPM_MISC5, GPM_MISC6,
};

// Entry kinds and modifier bits.
constexpr int32_t GPM_KIND_NONE = 0;
constexpr int32_t GPM_KIND_AXIS = 1;
constexpr int32_t GPM_KIND_BUTTON = 2;
constexpr int32_t GPM_KIND_HAT = 3;
constexpr int32_t GPM_MOD_POSITIVE = 1;
constexpr int32_t GPM_MOD_NEGATIVE = 2;
constexpr int32_t GPM_MOD_INVERT = 4;

// Platform kinds.
constexpr int32_t GPM_PLATFORM_WINDOWS = 0;
constexpr int32_t GPM_PLATFORM_MACOS = 1;
constexpr int32_t GPM_PLATFORM_ANDROID = 4;
constexpr int32_t GPM_PLATFORM_LINUX = 6;

struct GamepadMappingEntry {
    int32_t kind = GPM_KIND_NONE;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t modifiers = 0;
};

struct GamepadMapping {
    // Running platform, every entry unmapped, not in the list.
    GamepadMapping(const char* guid, const char* name);

    GamepadMapping* next = nullptr;
    std::string guidText;
    std::string name;
    int32_t platform;
    bool shared = false;  // in the process-wide list
    GamepadMappingEntry entries[GAMEPAD_MAPPING_TARGETS];
};

// The key of a target ("a", "+leftx", ...), or null outside 0..39.
const char* GamepadMapping_TargetKey(int32_t target);

// One line; not added to the list. Null without two commas.
GamepadMapping* GamepadMapping_Parse(const char* text);
// Lines split at runs of CR and LF, "#" lines skipped; every mapping made goes
// to the front of the list. Returns how many were added (0 for a null text).
int32_t GamepadMapping_ParseList(const char* text, int64_t length);
// The file from the save area, else the bundle area, parsed as a list; a
// missing file adds nothing.
int32_t GamepadMapping_LoadFile(const char* name);
// Adds a parsed mapping to the front of the list (marks it shared).
void GamepadMapping_AddShared(GamepadMapping* mapping);
// The built-in list, then "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
void GamepadMapping_LoadDatabase();
// The built-in list's text (lines in the grammar).
const char* GamepadMapping_BuiltinDatabase();

// The first list entry for the running platform whose GUID text equals the 16
// bytes as 32 lowercase hex digits (case ignored); null when none.
GamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16]);
// 32 lowercase hex digits.
std::string GamepadGuid_ToText(const uint8_t guid[16]);
std::string GamepadMapping_ToText(const GamepadMapping* mapping);

void GamepadMapping_MarkUsedAxes(const GamepadMapping* mapping, uint8_t* marks, int32_t count);
void GamepadMapping_MarkUsedButtons(const GamepadMapping* mapping, uint8_t* marks, int32_t count);

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t target, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);

// The list's front, for walking it.
GamepadMapping* GamepadMapping_ListHead();
// Frees every list entry (shutdown, tests).
void GamepadMapping_FreeList();
