#pragma once
// Our own small gamepad layer on SDL2. It offers the runner two views of the
// attached controllers:
// - four pad users (0..3), each backed by an SDL game controller and read as a
//   fixed pad: a button word, two triggers and two signed 16-bit sticks whose
//   y grows upward;
// - plain joysticks (everything SDL does not serve as a game controller, and
//   game controllers beyond the fourth) with anonymous axes, buttons and hats.
// Each attached game controller takes the lowest free user when the users are
// refreshed (every pad-user probe and every joystick enumeration refreshes
// them), so a joystick is never seen through both views. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace pad {

// Results of the pad-user calls.
constexpr uint32_t PAD_OK = 0;
constexpr uint32_t PAD_NOT_CONNECTED = 1167;
constexpr int32_t PAD_USER_COUNT = 4;

// Button word bits.
constexpr uint16_t PAD_DPAD_UP = 0x0001;
constexpr uint16_t PAD_DPAD_DOWN = 0x0002;
constexpr uint16_t PAD_DPAD_LEFT = 0x0004;
constexpr uint16_t PAD_DPAD_RIGHT = 0x0008;
constexpr uint16_t PAD_START = 0x0010;
constexpr uint16_t PAD_BACK = 0x0020;
constexpr uint16_t PAD_LEFT_THUMB = 0x0040;
constexpr uint16_t PAD_RIGHT_THUMB = 0x0080;
constexpr uint16_t PAD_LEFT_SHOULDER = 0x0100;
constexpr uint16_t PAD_RIGHT_SHOULDER = 0x0200;
constexpr uint16_t PAD_A = 0x1000;
constexpr uint16_t PAD_B = 0x2000;
constexpr uint16_t PAD_X = 0x4000;
constexpr uint16_t PAD_Y = 0x8000;

struct PadState {
    uint32_t packet = 0;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;      // 0..255
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;  // y: up is positive
};

// Device subtypes of a pad user.
enum PadSubtype : uint8_t {
    PAD_SUBTYPE_UNKNOWN = 0,
    PAD_SUBTYPE_GAMEPAD = 1,
    PAD_SUBTYPE_WHEEL = 2,
    PAD_SUBTYPE_ARCADE_STICK = 3,
    PAD_SUBTYPE_FLIGHT_STICK = 4,
    PAD_SUBTYPE_DANCE_PAD = 5,
    PAD_SUBTYPE_GUITAR = 6,
    PAD_SUBTYPE_DRUM_KIT = 8,
    PAD_SUBTYPE_ARCADE_PAD = 19,
};

// Starts SDL's game-controller subsystem; false when it cannot start.
bool InitControllers();
// Starts SDL's joystick subsystem; false when it cannot start.
bool InitJoysticks();
// Closes every open controller and joystick and stops what Init* started.
void Quit();
// Reads new device values (SDL's joystick update).
void Update();

// ---- Pad users.
uint32_t GetPadState(uint32_t user, PadState* state);
uint32_t GetPadSubtype(uint32_t user, uint8_t* subtype);
// Motor strengths 0..65535; held until changed.
uint32_t SetPadVibration(uint32_t user, uint16_t left, uint16_t right);

// ---- Joysticks not taken by a pad user.
constexpr int32_t JOY_MAX_AXES = 8;
constexpr int32_t JOY_MAX_HATS = 4;
constexpr int32_t JOY_MAX_BUTTONS = 128;

struct JoystickInfo {
    int32_t instanceId = -1;
    uint16_t vendor = 0, product = 0;
    std::string name;
    std::string path;  // may be empty
};
// The attached joysticks that no pad user holds, in SDL's device order.
std::vector<JoystickInfo> EnumerateJoysticks();

struct Joystick;  // an open joystick
Joystick* OpenJoystick(int32_t instanceId);
void CloseJoystick(Joystick* joystick);
// Counts, capped to the maxima above.
void JoystickCounts(Joystick* joystick, int32_t* axes, int32_t* buttons, int32_t* hats);

struct JoystickState {
    int16_t axes[JOY_MAX_AXES] = {};
    uint8_t hats[JOY_MAX_HATS] = {};  // 1 up, 2 right, 4 down, 8 left
    uint8_t buttons[JOY_MAX_BUTTONS] = {};
};
// False once the device has gone.
bool ReadJoystick(Joystick* joystick, JoystickState* state);

}  // namespace pad
