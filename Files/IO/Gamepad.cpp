// The gamepad records, the slot table, the code translations and the value
// queries with their threshold and dead zone.
#include "Files/IO/Gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Support/DS_Map.h"

namespace {

// A fixed array rather than a vector: what a slot holds stays reachable until
// the process ends, even when nothing shut the pads down.
constexpr int32_t kMaxSlots = GAMEPAD_XINPUT_SLOTS + GAMEPAD_DIRECTINPUT_SLOTS;
GamepadDevice* g_table[kMaxSlots] = {};
int32_t g_count = 0;

constexpr int32_t kCodeAxisHalf = 0x1000;    // a button code reads an axis half (an axis code a button)
constexpr int32_t kCodeNegativeHalf = 0x2000;
constexpr int32_t kCodeFlagMask = 0x1000 | 0x4000;
constexpr int32_t kAxisNegate = 0x8000;

template <typename T>
void Reallocate(T*& a, T*& b, int32_t count)
{
    delete[] a;
    delete[] b;
    a = new T[size_t(std::max(count, 0))]();
    b = new T[size_t(std::max(count, 0))]();
}

void DeleteOwnedMapping(GamepadDevice* pad)
{
    if (pad->mapping != nullptr && !pad->mapping->shared) delete pad->mapping;
    pad->mapping = nullptr;
}

void PostConnectionEvent(const GamepadDevice* pad, bool connected)
{
    const int32_t map = CreateDsMap(2, "event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost",
                                    "pad_index", double(GamepadTable_SlotOf(pad)), nullptr);
    PostAsyncEvent(map, ASYNC_EVENT_SYSTEM);
}

// The value a code reads as a button (now or before), with the axis halves.
bool ButtonReading(const GamepadDevice* pad, int32_t code, bool previous, float* value)
{
    if (pad == nullptr || code < 0) return false;
    if ((code & kCodeAxisHalf) == 0) {
        const int32_t index = code & ~kCodeFlagMask;
        if (index >= pad->buttonCount) return false;
        *value = previous ? pad->buttonPrev[index] : pad->buttonValues[index];
        return true;
    }
    // The half's own bit is no part of the axis number either.
    const int32_t index = code & ~(kCodeFlagMask | kCodeNegativeHalf);
    if (index >= pad->axisCount) return false;
    const float v = previous ? pad->axisPrev[index] : pad->axisValues[index];
    const float z = pad->axisDeadzone;
    if ((code & kCodeNegativeHalf) != 0)
        *value = v < -z ? std::fabs(v) : 0.0f;
    else
        *value = v > z ? v : 0.0f;
    return true;
}

}  // namespace

// ---- Records.

GamepadDevice* Gamepad_Create(int32_t buttonCount, int32_t axisCount)
{
    auto* pad = new GamepadDevice();
    Gamepad_Resize(pad, buttonCount, axisCount, 0);
    return pad;
}

void Gamepad_Destroy(GamepadDevice* pad)
{
    if (pad == nullptr) return;
    delete[] pad->buttonPrev;
    delete[] pad->buttonValues;
    delete[] pad->axisValues;
    delete[] pad->axisPrev;
    delete[] pad->hatValues;
    delete[] pad->hatPrev;
    DeleteOwnedMapping(pad);
    for (GamepadOption& o : pad->options) RValue_ReleaseIfRef(&o.value);
    delete pad;
}

void Gamepad_SetConnected(GamepadDevice* pad, bool connected)
{
    if (pad == nullptr) return;
    if (pad->connected != connected) {
        pad->connected = connected;
        PostConnectionEvent(pad, connected);
    }
    if (!connected) {
        std::fill_n(pad->buttonValues, pad->buttonCount, 0.0f);
        std::fill_n(pad->buttonPrev, pad->buttonCount, 0.0f);
        std::fill_n(pad->axisValues, pad->axisCount, 0.0f);
        std::fill_n(pad->axisPrev, pad->axisCount, 0.0f);
        std::fill_n(pad->hatValues, pad->hatCount, 0);
        std::fill_n(pad->hatPrev, pad->hatCount, 0);
        for (GamepadOption& o : pad->options) {
            RValue_ReleaseIfRef(&o.value);
            RValue_InitUndefined(&o.value);
        }
    }
}

void Gamepad_SetDescription(GamepadDevice* pad, const char* text)
{
    if (pad == nullptr) return;
    if (text == nullptr) text = "";
    if (std::strncmp(pad->description, text, GAMEPAD_DESCRIPTION_SIZE - 1) == 0) return;
    // Always terminated, however long the text.
    std::strncpy(pad->description, text, GAMEPAD_DESCRIPTION_SIZE - 1);
    pad->description[GAMEPAD_DESCRIPTION_SIZE - 1] = '\0';
}

void Gamepad_SetGuid(GamepadDevice* pad, const uint8_t guid[16])
{
    if (pad == nullptr) return;
    DeleteOwnedMapping(pad);
    pad->guidText = GamepadGuid_ToText(guid);
    pad->mapping = GamepadMapping_FindByGuid(guid);
    if (pad->mapping == nullptr) g_RunnerConsole.Output("No gamepad mapping found for GUID %s\n", pad->guidText.c_str());
}

void Gamepad_SetValuesWithHats(GamepadDevice* pad, const float* buttons, const float* axes, const int32_t* hats)
{
    if (pad == nullptr) return;
    std::copy_n(pad->buttonValues, pad->buttonCount, pad->buttonPrev);
    std::copy_n(pad->axisValues, pad->axisCount, pad->axisPrev);
    std::copy_n(pad->hatValues, pad->hatCount, pad->hatPrev);
    if (buttons != nullptr) std::copy_n(buttons, pad->buttonCount, pad->buttonValues);
    if (axes != nullptr) std::copy_n(axes, pad->axisCount, pad->axisValues);
    if (hats != nullptr) std::copy_n(hats, pad->hatCount, pad->hatValues);
}

void Gamepad_SetValues(GamepadDevice* pad, const float* buttons, const float* axes)
{
    Gamepad_SetValuesWithHats(pad, buttons, axes, nullptr);
}

void Gamepad_Resize(GamepadDevice* pad, int32_t buttons, int32_t axes, int32_t hats)
{
    if (pad == nullptr) return;
    if (pad->buttonValues == nullptr || buttons != pad->buttonCount) {
        Reallocate(pad->buttonValues, pad->buttonPrev, buttons);
        pad->buttonCount = std::max(buttons, 0);
    }
    if (pad->axisValues == nullptr || axes != pad->axisCount) {
        Reallocate(pad->axisValues, pad->axisPrev, axes);
        pad->axisCount = std::max(axes, 0);
    }
    if (pad->hatValues == nullptr || hats != pad->hatCount) {
        Reallocate(pad->hatValues, pad->hatPrev, hats);
        pad->hatCount = std::max(hats, 0);
    }
}

void Gamepad_Resize(GamepadDevice* pad, int32_t buttons, int32_t axes)
{
    if (pad != nullptr) Gamepad_Resize(pad, buttons, axes, pad->hatCount);
}

// ---- Queries.

float Gamepad_AxisValue(const GamepadDevice* pad, int32_t code)
{
    if (pad == nullptr || code < 0) return 0.0f;
    if ((code & kCodeAxisHalf) != 0) {
        const int32_t button = code & ~kCodeAxisHalf;
        return button < pad->buttonCount ? pad->buttonValues[button] : 0.0f;
    }
    const bool negate = (code & kAxisNegate) != 0;
    const int32_t index = code & ~kAxisNegate;
    if (index >= pad->axisCount) return 0.0f;
    const float v = pad->axisValues[index];
    const float z = pad->axisDeadzone;
    float r = v;
    if (z > 0.0f && std::fabs(v) < z)
        r = 0.0f;
    else if (z >= 1.0f)
        r = v < 0.0f ? -1.0f : 1.0f;
    else if (z > 0.0f)
        r = (v < 0.0f ? -1.0f : 1.0f) * (std::fabs(v) - z) / (1.0f - z);
    return negate ? -r : r;
}

bool Gamepad_ButtonDown(const GamepadDevice* pad, int32_t code)
{
    float v = 0.0f;
    return ButtonReading(pad, code, false, &v) && v >= pad->buttonThreshold;
}

bool Gamepad_ButtonPressed(const GamepadDevice* pad, int32_t code)
{
    float v = 0.0f, p = 0.0f;
    return ButtonReading(pad, code, false, &v) && ButtonReading(pad, code, true, &p) && v >= pad->buttonThreshold &&
           p < pad->buttonThreshold;
}

bool Gamepad_ButtonReleased(const GamepadDevice* pad, int32_t code)
{
    float v = 0.0f, p = 0.0f;
    return ButtonReading(pad, code, false, &v) && ButtonReading(pad, code, true, &p) && v < pad->buttonThreshold &&
           p >= pad->buttonThreshold;
}

float Gamepad_ButtonValue(const GamepadDevice* pad, int32_t code)
{
    float v = 0.0f;
    return ButtonReading(pad, code, false, &v) ? v : 0.0f;
}

int32_t Gamepad_HatValue(const GamepadDevice* pad, int32_t hat)
{
    return pad != nullptr && hat >= 0 && hat < pad->hatCount ? pad->hatValues[hat] : 0;
}

int32_t Gamepad_ButtonCount(const GamepadDevice* pad) { return pad != nullptr && pad->connected ? pad->buttonCount : 0; }
int32_t Gamepad_AxisCount(const GamepadDevice* pad) { return pad != nullptr && pad->connected ? pad->axisCount : 0; }
int32_t Gamepad_HatCount(const GamepadDevice* pad) { return pad != nullptr && pad->connected ? pad->hatCount : 0; }

void Gamepad_SetVibration(GamepadDevice* pad, float left, float right)
{
    if (pad == nullptr) return;
    pad->vibrationLeft = std::clamp(left, 0.0f, 1.0f);
    pad->vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

GamepadOption* Gamepad_FindOption(GamepadDevice* pad, const char* name)
{
    if (pad == nullptr || name == nullptr) return nullptr;
    for (GamepadOption& o : pad->options)
        if (strcasecmp(o.name.c_str(), name) == 0) return &o;
    return nullptr;
}

bool Gamepad_SetOption(GamepadDevice* pad, const char* name, const RValue* value)
{
    GamepadOption* option = Gamepad_FindOption(pad, name);
    if (option == nullptr || value == nullptr) return false;
    RValue_ReleaseAndCopy(&option->value, value);
    option->changed = true;
    return true;
}

void Gamepad_SetMappingFromString(GamepadDevice* pad, const char* text)
{
    if (pad == nullptr) return;
    DeleteOwnedMapping(pad);
    pad->mapping = GamepadMapping_Parse(text);
}

void Gamepad_RemoveMapping(GamepadDevice* pad)
{
    if (pad != nullptr) DeleteOwnedMapping(pad);
}

bool Gamepad_MappingText(const GamepadDevice* pad, std::string* text)
{
    if (pad == nullptr || pad->mapping == nullptr) return false;
    *text = GamepadMapping_ToText(pad->mapping);
    return true;
}

// ---- The table.

int32_t GamepadTable_Count() { return g_count; }

GamepadDevice* GamepadTable_Get(int32_t slot) { return slot >= 0 && slot < g_count ? g_table[slot] : nullptr; }

void GamepadTable_Set(int32_t slot, GamepadDevice* pad)
{
    if (slot >= 0 && slot < g_count) g_table[slot] = pad;
}

int32_t GamepadTable_SlotOf(const GamepadDevice* pad)
{
    if (pad == nullptr) return -1;
    for (int32_t slot = 0; slot < g_count; ++slot)
        if (g_table[slot] == pad) return slot;
    return -1;
}

void GamepadTable_Resize(int32_t count)
{
    g_RunnerConsole.Output("Attempting to set gamepadcount to %d\n", count);
    const int32_t wanted = std::clamp(count, 0, kMaxSlots);
    // New slots are empty; slots cut off are forgotten (their owners free them).
    for (int32_t slot = g_count; slot < wanted; ++slot) g_table[slot] = nullptr;
    for (int32_t slot = wanted; slot < g_count; ++slot) g_table[slot] = nullptr;
    g_count = wanted;
}

void GamepadTable_AnnounceConnected()
{
    for (int32_t slot = 0; slot < g_count; ++slot)
        if (g_table[slot] != nullptr && g_table[slot]->connected) PostConnectionEvent(g_table[slot], true);
}

// ---- Code translation.

int32_t Gamepad_TranslateButtonCode(int32_t slot, int32_t code)
{
    if (code < 32768) return code;
    if (slot < GAMEPAD_XINPUT_SLOTS) {
        // Face, shoulder, trigger, select, start, stick presses, pad.
        static const int32_t kXInput[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
        return code >= 32769 && code <= 32784 ? kXInput[code - 32769] : -1;
    }
    if (code >= 32769 && code <= 32784) return code - 32769;
    if (code >= 32799 && code <= 32810) return 16 + (code - 32799);
    return code;
}

int32_t Gamepad_TranslateAxisCode(int32_t slot, int32_t code)
{
    if (code < 32768) return code;
    if (slot < GAMEPAD_XINPUT_SLOTS) {
        switch (code) {
        case 32786: return 1 | kAxisNegate;
        case 32787: return 2;
        case 32788: return 3 | kAxisNegate;
        default: return 0;  // 32785 and every other named code
        }
    }
    return code >= 32785 && code <= 32788 ? code - 32785 : code;
}
