#include "compat/gamepad/gamepad.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace pad {

struct Joystick {
    SDL_Joystick* handle = nullptr;
};

namespace {

bool g_controllersStarted = false;
bool g_joysticksStarted = false;
SDL_GameController* g_users[PAD_USER_COUNT] = {};

// Motors are refreshed on every poll; SDL keeps a strength for this long.
constexpr uint32_t kRumbleMilliseconds = 1000;

SDL_JoystickID UserInstance(int32_t user)
{
    return g_users[user] != nullptr ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_users[user])) : -1;
}

bool HeldByUser(SDL_JoystickID id)
{
    for (int32_t u = 0; u < PAD_USER_COUNT; ++u)
        if (g_users[u] != nullptr && UserInstance(u) == id) return true;
    return false;
}

// Detached controllers give up their user; attached ones that no user holds
// take the lowest free one.
void RefreshUsers()
{
    if (!g_controllersStarted) return;
    for (auto& gc : g_users) {
        if (gc != nullptr && !SDL_GameControllerGetAttached(gc)) {
            SDL_GameControllerClose(gc);
            gc = nullptr;
        }
    }
    const int32_t count = SDL_NumJoysticks();
    for (int32_t i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i) || HeldByUser(SDL_JoystickGetDeviceInstanceID(i))) continue;
        SDL_GameController** slot = std::find(std::begin(g_users), std::end(g_users), nullptr);
        if (slot == std::end(g_users)) break;
        *slot = SDL_GameControllerOpen(i);
    }
}

SDL_GameController* User(uint32_t user)
{
    if (user >= uint32_t(PAD_USER_COUNT) || g_users[user] == nullptr) return nullptr;
    return SDL_GameControllerGetAttached(g_users[user]) ? g_users[user] : nullptr;
}

uint8_t Trigger(SDL_GameController* gc, SDL_GameControllerAxis axis)
{
    const int32_t v = std::max<int32_t>(SDL_GameControllerGetAxis(gc, axis), 0);
    return uint8_t(v * 255 / 32767);
}

// SDL's y grows downward; the pad's grows upward (-32768 has no positive twin).
int16_t Upward(int16_t v) { return int16_t(std::min<int32_t>(-int32_t(v), 32767)); }

}  // namespace

bool InitControllers()
{
    if (!g_controllersStarted) g_controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return g_controllersStarted;
}

bool InitJoysticks()
{
    if (!g_joysticksStarted) g_joysticksStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return g_joysticksStarted;
}

void Quit()
{
    for (auto& gc : g_users) {
        if (gc != nullptr) SDL_GameControllerClose(gc);
        gc = nullptr;
    }
    if (g_controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (g_joysticksStarted) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    g_controllersStarted = g_joysticksStarted = false;
}

void Update()
{
    if (g_controllersStarted || g_joysticksStarted) SDL_JoystickUpdate();
}

uint32_t GetPadState(uint32_t user, PadState* state)
{
    if (user < uint32_t(PAD_USER_COUNT) && g_users[user] == nullptr) RefreshUsers();
    SDL_GameController* gc = User(user);
    if (gc == nullptr) return PAD_NOT_CONNECTED;
    static const struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, PAD_START},             {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, PAD_A},                     {SDL_CONTROLLER_BUTTON_B, PAD_B},
        {SDL_CONTROLLER_BUTTON_X, PAD_X},                     {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
    };
    PadState s;
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(gc, b.button) != 0) s.buttons = uint16_t(s.buttons | b.bit);
    s.leftTrigger = Trigger(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.rightTrigger = Trigger(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    s.leftX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
    s.leftY = Upward(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY));
    s.rightX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
    s.rightY = Upward(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY));
    s.packet = state->packet + 1;
    *state = s;
    return PAD_OK;
}

uint32_t GetPadSubtype(uint32_t user, uint8_t* subtype)
{
    SDL_GameController* gc = User(user);
    if (gc == nullptr) return PAD_NOT_CONNECTED;
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(gc))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: *subtype = PAD_SUBTYPE_GAMEPAD; break;
    case SDL_JOYSTICK_TYPE_WHEEL: *subtype = PAD_SUBTYPE_WHEEL; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: *subtype = PAD_SUBTYPE_ARCADE_STICK; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: *subtype = PAD_SUBTYPE_FLIGHT_STICK; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: *subtype = PAD_SUBTYPE_DANCE_PAD; break;
    case SDL_JOYSTICK_TYPE_GUITAR: *subtype = PAD_SUBTYPE_GUITAR; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: *subtype = PAD_SUBTYPE_DRUM_KIT; break;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: *subtype = PAD_SUBTYPE_ARCADE_PAD; break;
    default: *subtype = PAD_SUBTYPE_UNKNOWN; break;
    }
    return PAD_OK;
}

uint32_t SetPadVibration(uint32_t user, uint16_t left, uint16_t right)
{
    SDL_GameController* gc = User(user);
    if (gc == nullptr) return PAD_NOT_CONNECTED;
    SDL_GameControllerRumble(gc, left, right, kRumbleMilliseconds);
    return PAD_OK;
}

std::vector<JoystickInfo> EnumerateJoysticks()
{
    std::vector<JoystickInfo> out;
    if (!g_joysticksStarted && !g_controllersStarted) return out;
    RefreshUsers();
    const int32_t count = SDL_NumJoysticks();
    for (int32_t i = 0; i < count; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || HeldByUser(id)) continue;
        JoystickInfo info;
        info.instanceId = id;
        info.vendor = SDL_JoystickGetDeviceVendor(i);
        info.product = SDL_JoystickGetDeviceProduct(i);
        const char* name = SDL_JoystickNameForIndex(i);
        info.name = name != nullptr ? name : "";
        const char* path = SDL_JoystickPathForIndex(i);
        info.path = path != nullptr ? path : "";
        out.push_back(std::move(info));
    }
    return out;
}

Joystick* OpenJoystick(int32_t instanceId)
{
    const int32_t count = SDL_NumJoysticks();
    for (int32_t i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != instanceId) continue;
        SDL_Joystick* handle = SDL_JoystickOpen(i);
        return handle != nullptr ? new Joystick{handle} : nullptr;
    }
    return nullptr;
}

void CloseJoystick(Joystick* joystick)
{
    if (joystick == nullptr) return;
    SDL_JoystickClose(joystick->handle);
    delete joystick;
}

void JoystickCounts(Joystick* joystick, int32_t* axes, int32_t* buttons, int32_t* hats)
{
    *axes = std::clamp(SDL_JoystickNumAxes(joystick->handle), 0, JOY_MAX_AXES);
    *buttons = std::clamp(SDL_JoystickNumButtons(joystick->handle), 0, JOY_MAX_BUTTONS);
    *hats = std::clamp(SDL_JoystickNumHats(joystick->handle), 0, JOY_MAX_HATS);
}

bool ReadJoystick(Joystick* joystick, JoystickState* state)
{
    if (joystick == nullptr || !SDL_JoystickGetAttached(joystick->handle)) return false;
    int32_t axes = 0, buttons = 0, hats = 0;
    JoystickCounts(joystick, &axes, &buttons, &hats);
    *state = JoystickState{};
    for (int32_t i = 0; i < axes; ++i) state->axes[i] = SDL_JoystickGetAxis(joystick->handle, i);
    for (int32_t i = 0; i < hats; ++i) state->hats[i] = SDL_JoystickGetHat(joystick->handle, i);
    for (int32_t i = 0; i < buttons; ++i) state->buttons[i] = SDL_JoystickGetButton(joystick->handle, i);
    return true;
}

}  // namespace pad
