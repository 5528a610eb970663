// The plain joysticks of slots 4..11: every attached joystick that is not one
// of the fixed pads, read through our pad layer's joystick view and turned
// into the standard layout by its mapping.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/Run/CommandLine.h"
#include "compat/gamepad/gamepad.h"

namespace {

constexpr int32_t kRecordButtons = 128;
constexpr int32_t kRecordAxes = 40;
constexpr int32_t kStandardButtons = 28;
constexpr int32_t kStandardAxes = 4;
// Reported with a device that stopped answering.
constexpr uint32_t kInputLost = 0x8007001Eu;

struct JoystickDevice {
    int32_t instanceId = -1;
    uint8_t mappingGuid[16] = {};
    pad::Joystick* joystick = nullptr;
    std::string instanceName, productName;
    GamepadDevice* pad = nullptr;
    int32_t buttonCount = 0, hatCount = 0, axisCount = 0;
    bool lost = false;
};

GamepadDevice* g_records[GAMEPAD_DIRECTINPUT_SLOTS] = {};
std::vector<GamepadDevice*> g_freeStack;  // top at the back
std::vector<JoystickDevice*> g_devices;   // front first: the newest device leads

// Controller kinds of other makers by USB ids; 31 and 32 are the fixed-pad
// class, which the fixed pads serve.
struct KnownController {
    uint32_t ids;  // vendor << 16 | product
    int32_t type;
};
const KnownController kKnownControllers[] = {
    {0x045e028e, 31}, {0x045e028f, 31}, {0x045e0719, 31}, {0x045e02d1, 32}, {0x045e02dd, 32},
    {0x045e02e3, 32}, {0x045e02ea, 32}, {0x045e0b12, 32}, {0x054c05c4, 7},  {0x054c09cc, 7},
    {0x054c0ce6, 8},  {0x057e2009, 3},  {0x046dc216, 1},  {0x046dc218, 1},
};

const int32_t kStandardButtonTargets[kStandardButtons] = {
    GPM_A, GPM_B, GPM_X, GPM_Y, GPM_LEFTSHOULDER, GPM_RIGHTSHOULDER, GPM_LEFTTRIGGER, GPM_RIGHTTRIGGER,
    GPM_BACK, GPM_START, GPM_LEFTSTICK, GPM_RIGHTSTICK, GPM_DPUP, GPM_DPDOWN, GPM_DPLEFT, GPM_DPRIGHT,
    GPM_GUIDE, GPM_MISC1, GPM_MISC2, GPM_MISC3, GPM_MISC4, GPM_PADDLE1, GPM_PADDLE2, GPM_PADDLE3, GPM_PADDLE4,
    GPM_TOUCHPAD, GPM_MISC5, GPM_MISC6,
};
const int32_t kStandardAxisTargets[kStandardAxes] = {GPM_LEFTX, GPM_LEFTY, GPM_RIGHTX, GPM_RIGHTY};

// The mapping GUID: bus 3 with the ids, or byte 0 = 5 without them. False for
// a device that must not show up here.
bool Accept(const pad::JoystickInfo& info, uint8_t guid[16])
{
    std::memset(guid, 0, 16);
    const bool hasIds = info.vendor != 0 && info.product != 0;
    if (!hasIds) {
        guid[0] = 5;
        return true;
    }
    std::string path = info.path;
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (info.vendor == 0x0531 || path.find("IG_") != std::string::npos) return false;
    const uint32_t ids = uint32_t(info.vendor) << 16 | info.product;
    for (const KnownController& k : kKnownControllers) {
        if (k.ids != ids) continue;
        if (k.type == 31 || k.type == 32) return false;
        break;
    }
    if (info.vendor == 0x057e && (info.product == 0x2009 || info.product == 0x200e)) return false;
    guid[0] = 3;
    guid[4] = uint8_t(info.vendor & 0xFF);
    guid[5] = uint8_t(info.vendor >> 8);
    guid[8] = uint8_t(info.product & 0xFF);
    guid[9] = uint8_t(info.product >> 8);
    return true;
}

JoystickDevice* SetUp(const pad::JoystickInfo& info, const uint8_t guid[16])
{
    pad::Joystick* joystick = pad::OpenJoystick(info.instanceId);
    if (joystick == nullptr) return nullptr;
    auto* d = new JoystickDevice();
    d->instanceId = info.instanceId;
    std::memcpy(d->mappingGuid, guid, 16);
    d->joystick = joystick;
    d->instanceName = info.name;
    d->productName = info.name;
    pad::JoystickCounts(joystick, &d->axisCount, &d->buttonCount, &d->hatCount);
    return d;
}

void Release(JoystickDevice* d)
{
    pad::CloseJoystick(d->joystick);
    delete d;
}

// Enumerates with the filter; the devices set up, newest first.
std::vector<std::pair<pad::JoystickInfo, std::vector<uint8_t>>> Enumerate()
{
    std::vector<std::pair<pad::JoystickInfo, std::vector<uint8_t>>> out;
    for (const pad::JoystickInfo& info : pad::EnumerateJoysticks()) {
        uint8_t guid[16];
        if (Accept(info, guid)) out.emplace_back(info, std::vector<uint8_t>(guid, guid + 16));
    }
    return out;
}

void GivePad(JoystickDevice* d)
{
    if (d->pad != nullptr || g_freeStack.empty()) return;
    d->pad = g_freeStack.back();
    g_freeStack.pop_back();
    Gamepad_SetGuid(d->pad, d->mappingGuid);
    Gamepad_SetDescription(d->pad, d->pad->mapping != nullptr ? d->pad->mapping->name.c_str() : d->productName.c_str());
}

void ReleaseAll()
{
    for (JoystickDevice* d : g_devices) {
        if (d->pad != nullptr) g_freeStack.push_back(d->pad);
        Release(d);
    }
    g_devices.clear();
}

void StoreMapped(GamepadDevice* pad, const JoystickDevice* d, const float* buttons, const float* axes,
                 const int32_t* hats)
{
    const GamepadMapping* m = pad->mapping;
    std::vector<float> outButtons(kStandardButtons), outAxes(kStandardAxes);
    for (int32_t i = 0; i < kStandardButtons; ++i)
        outButtons[size_t(i)] = getMappedPadValueForMappingInput(m, kStandardButtonTargets[i], axes, d->axisCount, buttons,
                                                                 d->buttonCount, hats, d->hatCount);
    for (int32_t i = 0; i < kStandardAxes; ++i)
        outAxes[size_t(i)] = getMappedPadValueForMappingInput(m, kStandardAxisTargets[i], axes, d->axisCount, buttons,
                                                              d->buttonCount, hats, d->hatCount);
    uint8_t usedButtons[pad::JOY_MAX_BUTTONS] = {}, usedAxes[pad::JOY_MAX_AXES] = {};
    GamepadMapping_MarkUsedButtons(m, usedButtons, d->buttonCount);
    GamepadMapping_MarkUsedAxes(m, usedAxes, d->axisCount);
    for (int32_t b = 0; b < d->buttonCount; ++b)
        if (usedButtons[b] == 0) outButtons.push_back(buttons[b]);
    for (int32_t a = 0; a < d->axisCount; ++a)
        if (usedAxes[a] == 0) outAxes.push_back(axes[a]);
    Gamepad_Resize(pad, int32_t(outButtons.size()), int32_t(outAxes.size()), 0);
    Gamepad_SetValuesWithHats(pad, outButtons.data(), outAxes.data(), nullptr);
}

}  // namespace

bool DirectInput_Enabled() { return !g_RunOptions.noDirectInput; }

void DirectInputPads_Create()
{
    if (g_records[0] != nullptr) return;
    for (auto& r : g_records) r = Gamepad_Create(kRecordButtons, kRecordAxes);
    g_freeStack.assign(std::rbegin(g_records), std::rend(g_records));
}

int32_t DirectInput_Init()
{
    if (!DirectInput_Enabled()) {
        GamepadTable_Build(0);
        return -1;
    }
    DirectInputPads_Create();
    ReleaseAll();
    if (!pad::InitJoysticks()) {
        GamepadTable_Build(GAMEPAD_DIRECTINPUT_SLOTS);
        return -1;
    }
    for (const auto& [info, guid] : Enumerate()) {
        JoystickDevice* d = SetUp(info, guid.data());
        if (d != nullptr) g_devices.insert(g_devices.begin(), d);
    }
    GamepadTable_Build(GAMEPAD_DIRECTINPUT_SLOTS);
    return int32_t(g_devices.size());
}

void DirectInput_AssignPads()
{
    for (JoystickDevice* d : g_devices) GivePad(d);
    for (int32_t i = 0; i < GAMEPAD_DIRECTINPUT_SLOTS; ++i) GamepadTable_Set(GAMEPAD_XINPUT_SLOTS + i, g_records[i]);
}

void DirectInput_OnDeviceChange()
{
    if (g_records[0] == nullptr) return;
    std::vector<JoystickDevice*> seen;
    for (const auto& [info, guid] : Enumerate()) {
        const int32_t id = info.instanceId;
        auto it = std::find_if(g_devices.begin(), g_devices.end(),
                               [id](const JoystickDevice* d) { return d->instanceId == id; });
        if (it != g_devices.end()) {
            seen.push_back(*it);
            continue;
        }
        JoystickDevice* d = SetUp(info, guid.data());
        if (d == nullptr) continue;
        g_devices.insert(g_devices.begin(), d);
        seen.push_back(d);
        GivePad(d);
    }
    for (auto it = g_devices.begin(); it != g_devices.end();) {
        JoystickDevice* d = *it;
        if (std::find(seen.begin(), seen.end(), d) != seen.end()) {
            ++it;
            continue;
        }
        if (d->pad != nullptr) {
            Gamepad_SetConnected(d->pad, false);
            Gamepad_SetDescription(d->pad, "");
            g_freeStack.push_back(d->pad);
        }
        Release(d);
        it = g_devices.erase(it);
    }
}

void DirectInput_Poll()
{
    for (JoystickDevice* d : g_devices) {
        pad::JoystickState state;
        if (!pad::ReadJoystick(d->joystick, &state)) {
            if (d->pad != nullptr) Gamepad_SetConnected(d->pad, false);
            // Said once per loss: the device-change message that follows removes it.
            if (!d->lost) g_RunnerConsole.Output("Lost device -> %s - %08x\n", d->instanceName.c_str(), kInputLost);
            d->lost = true;
            continue;
        }
        d->lost = false;
        GamepadDevice* p = d->pad;
        if (p == nullptr) continue;
        float buttons[pad::JOY_MAX_BUTTONS] = {}, axes[pad::JOY_MAX_AXES] = {};
        int32_t hats[pad::JOY_MAX_HATS] = {};
        for (int32_t b = 0; b < d->buttonCount; ++b) buttons[b] = state.buttons[b] != 0 ? 1.0f : 0.0f;
        for (int32_t a = 0; a < d->axisCount; ++a) axes[a] = std::max(float(state.axes[a]) / 32767.0f, -1.0f);
        for (int32_t h = 0; h < d->hatCount; ++h) hats[h] = state.hats[h];
        if (p->mapping != nullptr) {
            StoreMapped(p, d, buttons, axes, hats);
        } else {
            Gamepad_Resize(p, d->buttonCount, d->axisCount, d->hatCount);
            Gamepad_SetValuesWithHats(p, buttons, axes, hats);
        }
        Gamepad_SetConnected(p, true);
    }
}

void DirectInput_Shutdown()
{
    ReleaseAll();
    for (auto& r : g_records) {
        GamepadTable_Set(GamepadTable_SlotOf(r), nullptr);
        Gamepad_Destroy(r);
        r = nullptr;
    }
    g_freeStack.clear();
}
