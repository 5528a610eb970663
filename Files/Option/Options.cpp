#include "Files/Option/Options.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Extension/Extension.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/IniFile.h"

GameOptions g_GameOptions;

namespace {

// atoi without undefined behaviour on overflow.
int32_t ToInt(const char* text, int base = 10)
{
    if (text == nullptr) return 0;
    long long v = std::strtoll(text, nullptr, base);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Applies the bits whose settings live in other areas of the runtime.
void ApplyToRuntime()
{
    g_ArrayCopyOnWrite = g_GameOptions.arrayCopyOnWrite;
    g_StrictNumberParsing = g_GameOptions.numberParsingStrict;
    JsonStrictParsing = g_GameOptions.jsonStrict;
    FileSandboxDisabled = g_GameOptions.sandboxOff;
    ErrorReport_SetAbortOnEveryError(g_GameOptions.abortOnEveryError);
}

}  // namespace

void Options_Reset()
{
    GameOptions& o = g_GameOptions;
    const GameOptions fresh;
    o.fullscreenRequest = fresh.fullscreenRequest;
    for (bool& k : o.keptFlags) k = false;
    o.showCursor = fresh.showCursor;
    o.altEnterTogglesFullscreen = fresh.altEnterTogglesFullscreen;
    o.foregroundOnly = fresh.foregroundOnly;
    o.abortOnEveryError = fresh.abortOnEveryError;
    o.windowColour = fresh.windowColour;
    o.constants.clear();
    o.errorDialogOn = true;
    ErrorReport_SetAbortOnEveryError(false);
}

bool Options_Load(ChunkReader& c)
{
    GameOptions& o = g_GameOptions;
    int32_t marker = 0;
    if (!c.I32(0, marker, "format marker")) return false;
    if (marker >= 0) return true;  // the old format: nothing to read
    uint32_t format = 0;
    if (!c.U32(4, format, "format number")) return false;
    if (format != 2) return false;

    uint64_t bits = 0;
    uint32_t colour = 0, count = 0;
    if (!c.U64(8, bits, "option bits") || !c.U32(20, colour, "window colour") || !c.U32(60, count, "constant count"))
        return false;
    if (!c.CountFits(64, count, 8, "constants")) return false;

    // Read every constant's texts before anything changes.
    std::vector<std::pair<const char*, const char*>> pairs(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameAt = 0, valueAt = 0;
        c.U32(64 + 8 * i, nameAt, "constant name");
        c.U32(68 + 8 * i, valueAt, "constant value");
        if (!c.Text(nameAt, pairs[i].first, "constant name") || !c.Text(valueAt, pairs[i].second, "constant value"))
            return false;
    }

    if (!g_RunOptions.inAWindow) o.fullscreenRequest = (bits & OPTION_FULLSCREEN) != 0;
    const int kept[5] = {1, 3, 5, 20, 22};
    for (int i = 0; i < 5; ++i) o.keptFlags[i] = (bits >> kept[i]) & 1;
    o.showCursor = (bits & OPTION_SHOW_CURSOR) != 0;
    o.altEnterTogglesFullscreen = (bits & OPTION_ALT_ENTER_FULLSCREEN) != 0;
    o.foregroundOnly = (bits & OPTION_FOREGROUND_ONLY) != 0;
    o.abortOnEveryError = (bits & OPTION_ABORT_ON_ERROR) != 0;
    o.collisionRules = (bits & OPTION_COLLISION_RULES) != 0;
    if (!g_RunOptions.wallpaper) o.sandboxOff = (bits & OPTION_NO_SANDBOX) != 0;
    o.arrayCopyOnWrite = (bits & OPTION_ARRAY_COPY_ON_WRITE) != 0;
    o.jsonStrict = (bits & OPTION_JSON_TRAILING_OK) == 0;
    o.numberParsingStrict = (bits & OPTION_NUMBER_TRAILING_OK) == 0;
    o.methodOtherIsSelf = (bits & OPTION_METHOD_KEEPS_OTHER) == 0;
    o.audioErrorsAreRuntimeErrors = (bits & OPTION_AUDIO_ERRORS_LOGGED) == 0;
    o.windowColour = colour | 0xFF000000u;

    o.constants.clear();
    for (const auto& [name, value] : pairs) {
        if (Is(name, "@@SleepMargin")) {
            // The command line's "-sleepmargin" wins over the game's files.
            if (!g_RunOptions.sleepMarginGiven) SleepMargin.store(ToInt(value));
        } else if (Is(name, "@@DrawColour")) {
            long long v = value != nullptr ? std::strtoll(value, nullptr, 0) : 0;
            o.drawColour = int32_t(uint32_t(uint64_t(v)));
            o.defaultDrawColour = o.drawColour;
            o.drawColourSet = true;
        } else if (Is(name, "@@VersionMajor")) {
            o.version[0] = ToInt(value);
        } else if (Is(name, "@@VersionMinor")) {
            o.version[1] = ToInt(value);
        } else if (Is(name, "@@VersionBuild")) {
            o.version[2] = ToInt(value);
        } else if (Is(name, "@@VersionRevision")) {
            o.version[3] = ToInt(value);
        } else {
            o.constants.emplace_back(name != nullptr ? name : "", value != nullptr ? value : "");
        }
    }
    ApplyToRuntime();
    return true;
}

void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped)
{
    g_GameOptions.orientations[0] = landscape;
    g_GameOptions.orientations[1] = portrait;
    g_GameOptions.orientations[2] = landscapeFlipped;
    g_GameOptions.orientations[3] = portraitFlipped;
}

void Options_ReadPreGraphicsIni(IniFile* ini)
{
    if (ini == nullptr) return;
    for (const IniSection* section : ini->SectionsInFileOrder()) {
        const char* file = ini->FindValue(section->name.c_str(), "PreGraphicsInitFile");
        if (file == nullptr) continue;
        const char* arg = ini->FindValue(section->name.c_str(), "PreGraphicsInitArg");
        DLL_RunPreGraphicsInit(file, "PreGraphicsInitialisation", arg != nullptr ? arg : "");
    }
    RunOptions& run = g_RunOptions;
    if (const char* v = ini->FindValue("Windows", "VertexBufferMethod"); v != nullptr && !run.vertexBufferMethodGiven) {
        switch (ToInt(v)) {
            case 0: run.vertexBufferMethod = 0; break;
            case 1: run.vertexBufferMethod = 1; break;
            case 2: run.noVertexBuffer = true; break;
            default: break;
        }
    }
    if (const char* v = ini->FindValue("Windows", "AlternateSyncMethod"); v != nullptr && !run.manualVSyncGiven)
        run.manualVSync = ToInt(v) != 0;
    if (const char* v = ini->FindValue("Windows", "SleepMargin"); v != nullptr && !run.sleepMarginGiven) {
        const int32_t margin = ToInt(v);
        SleepMargin.store(margin < 0 ? 0 : margin);
    }
}

void Options_ReadIni(IniFile* ini)
{
    Options_ReadPreGraphicsIni(ini);
    if (ini == nullptr) return;
    auto orientation = [&](const char* key, bool& value) {
        const char* v = ini->FindValue("DEFAULT", key);
        if (v == nullptr) return;
        if (std::strcmp(v, "True") == 0) value = true;
        else if (std::strcmp(v, "False") == 0) value = false;
        else value = ToInt(v) != 0;
    };
    bool o[4] = {g_GameOptions.orientations[0], g_GameOptions.orientations[1], g_GameOptions.orientations[2],
                 g_GameOptions.orientations[3]};
    orientation("OrientLandscape", o[0]);
    orientation("OrientPortrait", o[1]);
    orientation("OrientLandscapeFlipped", o[2]);
    orientation("OrientPortraitFlipped", o[3]);
    Platform_SetOrientations(o[0], o[1], o[2], o[3]);
    if (const char* v = ini->FindValue("DEFAULT", "Debug"); v != nullptr && ToInt(v) != 0) {
        g_GameOptions.debugSwitch = true;
        g_RunOptions.debugOverlayFlags = 0x40000002;
        g_RunOptions.debugOverlayFlags2 = 0x40000002;
    }
    if (const char* v = ini->FindValue("DEFAULT", "Trace"); v != nullptr && ToInt(v) != 0) g_RunOptions.trace = true;
}
