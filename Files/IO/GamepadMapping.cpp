#include "Files/IO/GamepadMapping.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Platform/MemoryManager.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/FileAreas.h"

namespace {

// os_type reads 0 on this runner: mappings are made for, and looked up on, that kind.
constexpr int32_t kRunningPlatform = GPM_PLATFORM_WINDOWS;

const char* const kTargetKeys[GAMEPAD_MAPPING_TARGETS] = {
    "a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide", "start", "leftstick", "rightstick", "dpup", "dpdown", "dpleft", "dpright",
    "leftx", "+leftx", "-leftx", "lefty", "+lefty", "-lefty",
    "rightx", "+rightx", "-rightx", "righty", "+righty", "-righty",
    "back", "misc1", "misc2", "misc3", "misc4", "paddle1", "paddle2", "paddle3", "paddle4",
    "touchpad", "misc5", "misc6",
};

GamepadMapping* g_listHead = nullptr;

bool EqualNoCase(std::string_view a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits at text[at] as a non-negative int32; false when
// there is none or it does not fit. *end is the index after the digits.
bool ReadIndex(std::string_view text, size_t at, int32_t* out, size_t* end)
{
    size_t i = at;
    int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return false;
        ++i;
    }
    if (i == at) return false;
    *out = int32_t(value);
    if (end != nullptr) *end = i;
    return true;
}

// One value into an entry; false (the entry left alone) when it cannot be read.
bool ParseValue(std::string_view value, GamepadMappingEntry* entry)
{
    GamepadMappingEntry e;
    size_t p = 0;
    if (p < value.size() && value[p] == '+') {
        e.modifiers |= GPM_MOD_POSITIVE;
        ++p;
    } else if (p < value.size() && value[p] == '-') {
        e.modifiers |= GPM_MOD_NEGATIVE;
        ++p;
    }
    if (p >= value.size()) return false;
    size_t end = 0;
    switch (value[p]) {
    case 'a':
        if (!ReadIndex(value, p + 1, &e.index, &end)) return false;
        e.kind = GPM_KIND_AXIS;
        // The invert mark follows a one-digit axis number only.
        if (end == p + 2 && end < value.size() && value[end] == '~') e.modifiers |= GPM_MOD_INVERT;
        break;
    case 'b':
        if (!ReadIndex(value, p + 1, &e.index, nullptr)) return false;
        e.kind = GPM_KIND_BUTTON;
        break;
    case 'h':
        // One digit, one separator, then the mask.
        if (p + 3 >= value.size() || !IsDigit(value[p + 1])) return false;
        e.index = value[p + 1] - '0';
        if (!ReadIndex(value, p + 3, &e.hatMask, nullptr)) return false;
        e.kind = GPM_KIND_HAT;
        break;
    default:
        return false;
    }
    *entry = e;
    return true;
}

int32_t PlatformOf(std::string_view value)
{
    if (EqualNoCase(value, "mac os x")) return GPM_PLATFORM_MACOS;
    if (EqualNoCase(value, "linux")) return GPM_PLATFORM_LINUX;
    if (EqualNoCase(value, "android")) return GPM_PLATFORM_ANDROID;
    return GPM_PLATFORM_WINDOWS;
}

const char* PlatformWord(int32_t platform)
{
    switch (platform) {
    case GPM_PLATFORM_MACOS: return "Mac OS X";
    case GPM_PLATFORM_ANDROID: return "android";
    case GPM_PLATFORM_LINUX: return "linux";
    default: return "Windows";
    }
}

int32_t TargetOf(std::string_view key)
{
    for (int32_t t = 0; t < GAMEPAD_MAPPING_TARGETS; ++t)
        if (EqualNoCase(key, kTargetKeys[t])) return t;
    return -1;
}

void MarkUsed(const GamepadMapping* mapping, int32_t kind, uint8_t* marks, int32_t count)
{
    if (mapping == nullptr || marks == nullptr) return;
    for (const GamepadMappingEntry& e : mapping->entries)
        if (e.kind == kind && e.index >= 0 && e.index < count) marks[e.index] = 1;
}

// The raw value d of one entry; false when the entry does not decide. The
// half targets (+leftx, -leftx, ...) read only their half of the axis, as a
// "+" or "-" in front of the axis does.
bool RawValue(const GamepadMappingEntry& e, int32_t half, const float* axes, int32_t axisCount, const float* buttons,
              int32_t buttonCount, const int32_t* hats, int32_t hatCount, float* d)
{
    switch (e.kind) {
    case GPM_KIND_AXIS: {
        if (e.index < 0 || e.index >= axisCount) {
            *d = 0.0f;
            return true;
        }
        const float v = axes[e.index];
        const int32_t modifiers = e.modifiers | half;
        if ((modifiers & GPM_MOD_POSITIVE) != 0) {
            if (v < 0.0f) return false;
            *d = v;
        } else if ((modifiers & GPM_MOD_NEGATIVE) != 0) {
            if (v > 0.0f) return false;
            *d = v + 1.0f;
        } else {
            *d = (v + 1.0f) / 2.0f;
        }
        return true;
    }
    case GPM_KIND_BUTTON:
        *d = e.index >= 0 && e.index < buttonCount ? buttons[e.index] : 0.0f;
        return true;
    case GPM_KIND_HAT:
        *d = e.index >= 0 && e.index < hatCount && (hats[e.index] & e.hatMask) != 0 ? 1.0f : 0.0f;
        return true;
    default:
        g_RunnerConsole.Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.kind);
        return false;
    }
}

}  // namespace

GamepadMapping::GamepadMapping(const char* guid, const char* name)
    : guidText(guid != nullptr ? guid : ""), name(name != nullptr ? name : ""), platform(kRunningPlatform)
{
}

const char* GamepadMapping_TargetKey(int32_t target)
{
    return target >= 0 && target < GAMEPAD_MAPPING_TARGETS ? kTargetKeys[target] : nullptr;
}

GamepadMapping* GamepadMapping_Parse(const char* text)
{
    if (text == nullptr) return nullptr;
    const std::string_view line(text);
    const size_t first = line.find(',');
    if (first == std::string_view::npos) return nullptr;
    const size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) return nullptr;
    const std::string guid(line.substr(0, first));
    const std::string name(line.substr(first + 1, second - first - 1));
    auto* mapping = new GamepadMapping(guid.c_str(), name.c_str());

    size_t at = second + 1;
    while (at <= line.size()) {
        size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) comma = line.size();
        const std::string_view field = line.substr(at, comma - at);
        at = comma + 1;
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) break;
        const std::string_view key = field.substr(0, colon);
        const std::string_view value = field.substr(colon + 1);
        if (EqualNoCase(key, "platform")) {
            mapping->platform = PlatformOf(value);
            continue;
        }
        if (value.empty()) continue;
        const int32_t target = TargetOf(key);
        if (target < 0) continue;
        if (!ParseValue(value, &mapping->entries[target]))
            g_RunnerConsole.Output("Unable to parse gamepad mapping value - %.*s", int(value.size()), value.data());
    }
    return mapping;
}

void GamepadMapping_AddShared(GamepadMapping* mapping)
{
    if (mapping == nullptr) return;
    mapping->shared = true;
    mapping->next = g_listHead;
    g_listHead = mapping;
}

int32_t GamepadMapping_ParseList(const char* text, int64_t length)
{
    if (text == nullptr || length <= 0) return 0;
    // A copy of our own, so that the caller keeps its buffer and a line ends
    // at the text's end even without a terminator.
    const std::string copy(text, size_t(length));
    int32_t added = 0;
    size_t at = 0;
    while (at < copy.size()) {
        if (copy[at] == '\r' || copy[at] == '\n') {
            ++at;
            continue;
        }
        size_t end = copy.find_first_of("\r\n", at);
        if (end == std::string::npos) end = copy.size();
        const std::string line = copy.substr(at, end - at);
        at = end;
        if (line[0] == '#') continue;
        GamepadMapping* mapping = GamepadMapping_Parse(line.c_str());
        if (mapping == nullptr) {
            g_RunnerConsole.Output("Unable to parse mapping string - %s\n", line.c_str());
            continue;
        }
        GamepadMapping_AddShared(mapping);
        ++added;
    }
    return added;
}

int32_t GamepadMapping_LoadFile(const char* name)
{
    if (name == nullptr) return 0;
    int32_t size = 0;
    char* buffer = nullptr;
    if (SaveFileExists(name))
        buffer = LoadSaveFile(name, &size);
    else if (BundleFileExists(name))
        buffer = LoadBundleFile(name, &size);
    const int32_t count = buffer != nullptr ? GamepadMapping_ParseList(buffer, size) : 0;
    if (buffer != nullptr) MemoryManager_Free(buffer);
    return count;
}

void GamepadMapping_LoadDatabase()
{
    const char* builtin = GamepadMapping_BuiltinDatabase();
    GamepadMapping_ParseList(builtin, int64_t(std::strlen(builtin)));
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG"))
        GamepadMapping_AddShared(GamepadMapping_Parse(env));
}

std::string GamepadGuid_ToText(const uint8_t guid[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int32_t i = 0; i < 16; ++i) {
        text[size_t(2 * i)] = kHex[guid[i] >> 4];
        text[size_t(2 * i + 1)] = kHex[guid[i] & 15];
    }
    return text;
}

GamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16])
{
    const std::string text = GamepadGuid_ToText(guid);
    for (GamepadMapping* m = g_listHead; m != nullptr; m = m->next)
        if (m->platform == kRunningPlatform && EqualNoCase(m->guidText, text.c_str())) return m;
    return nullptr;
}

std::string GamepadMapping_ToText(const GamepadMapping* mapping)
{
    if (mapping == nullptr) return std::string();
    std::string out = mapping->guidText + "," + mapping->name + ",platform:" + PlatformWord(mapping->platform) + ",";
    for (int32_t t = 0; t < GAMEPAD_MAPPING_TARGETS; ++t) {
        const GamepadMappingEntry& e = mapping->entries[t];
        if (e.kind == GPM_KIND_NONE) continue;
        out += kTargetKeys[t];
        out += ':';
        switch (e.kind) {
        case GPM_KIND_AXIS:
            // The invert mark is written in front, though it is read behind.
            if ((e.modifiers & GPM_MOD_POSITIVE) != 0)
                out += '+';
            else if ((e.modifiers & GPM_MOD_NEGATIVE) != 0)
                out += '-';
            else if ((e.modifiers & GPM_MOD_INVERT) != 0)
                out += '~';
            out += 'a' + std::to_string(e.index);
            break;
        case GPM_KIND_BUTTON:
            out += 'b' + std::to_string(e.index);
            break;
        default:
            out += 'h' + std::to_string(e.index) + '.' + std::to_string(e.hatMask);
            break;
        }
        out += ',';
    }
    return out;
}

void GamepadMapping_MarkUsedAxes(const GamepadMapping* mapping, uint8_t* marks, int32_t count)
{
    MarkUsed(mapping, GPM_KIND_AXIS, marks, count);
}

void GamepadMapping_MarkUsedButtons(const GamepadMapping* mapping, uint8_t* marks, int32_t count)
{
    MarkUsed(mapping, GPM_KIND_BUTTON, marks, count);
}

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t target, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount)
{
    if (mapping == nullptr || target < 0 || target >= GAMEPAD_MAPPING_TARGETS) return 0.0f;
    int32_t candidates[3] = {target, -1, -1};
    int32_t count = 1;
    if (target == GPM_LEFTX || target == GPM_LEFTY || target == GPM_RIGHTX || target == GPM_RIGHTY) {
        // The halves first, then the whole axis.
        candidates[0] = target + 1;
        candidates[1] = target + 2;
        candidates[2] = target;
        count = 3;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = candidates[i];
        const GamepadMappingEntry& e = mapping->entries[c];
        if (e.kind == GPM_KIND_NONE) continue;
        const bool positiveHalf = c == GPM_LEFTX_POS || c == GPM_LEFTY_POS || c == GPM_RIGHTX_POS || c == GPM_RIGHTY_POS;
        const bool negativeHalf = c == GPM_LEFTX_NEG || c == GPM_LEFTY_NEG || c == GPM_RIGHTX_NEG || c == GPM_RIGHTY_NEG;
        const int32_t half = positiveHalf ? GPM_MOD_POSITIVE : negativeHalf ? GPM_MOD_NEGATIVE : 0;
        float d = 0.0f;
        if (!RawValue(e, half, axes, axisCount, buttons, buttonCount, hats, hatCount, &d)) continue;
        if (c == GPM_LEFTX || c == GPM_LEFTY || c == GPM_RIGHTX || c == GPM_RIGHTY) return 2.0f * d - 1.0f;
        if (negativeHalf) return d - 1.0f;
        return d;
    }
    return 0.0f;
}

GamepadMapping* GamepadMapping_ListHead() { return g_listHead; }

void GamepadMapping_FreeList()
{
    while (g_listHead != nullptr) {
        GamepadMapping* next = g_listHead->next;
        delete g_listHead;
        g_listHead = next;
    }
}
