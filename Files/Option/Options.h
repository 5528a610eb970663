#pragma once
// The game's run-time options: the options chunk "OPTN" of the game data file
// (option bits, window colour, named constants) and "options.ini" beside it
// (orientations, debug and trace switches, pre-graphics library calls, vertex
// buffer method, alternate sync, sleep margin). A command-line option given for
// the same setting wins over both files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ChunkReader;
class IniFile;

// OPTN option bits.
constexpr uint64_t OPTION_FULLSCREEN = 1ull << 0;
constexpr uint64_t OPTION_SHOW_CURSOR = 1ull << 4;
constexpr uint64_t OPTION_ALT_ENTER_FULLSCREEN = 1ull << 9;
constexpr uint64_t OPTION_FOREGROUND_ONLY = 1ull << 15;
constexpr uint64_t OPTION_ABORT_ON_ERROR = 1ull << 21;
constexpr uint64_t OPTION_COLLISION_RULES = 1ull << 27;
constexpr uint64_t OPTION_NO_SANDBOX = 1ull << 28;
constexpr uint64_t OPTION_ARRAY_COPY_ON_WRITE = 1ull << 29;
constexpr uint64_t OPTION_JSON_TRAILING_OK = 1ull << 30;
constexpr uint64_t OPTION_NUMBER_TRAILING_OK = 1ull << 31;
constexpr uint64_t OPTION_METHOD_KEEPS_OTHER = 1ull << 32;
constexpr uint64_t OPTION_AUDIO_ERRORS_LOGGED = 1ull << 33;

struct GameOptions {
    // From OPTN (reset at the start of every second pass).
    bool fullscreenRequest = false;
    bool keptFlags[5] = {false, false, false, false, false};  // bits 1, 3, 5, 20, 22
    bool showCursor = true;
    bool altEnterTogglesFullscreen = true;
    bool foregroundOnly = false;
    bool abortOnEveryError = false;
    bool collisionRules = false;
    bool sandboxOff = false;
    bool arrayCopyOnWrite = false;
    bool jsonStrict = true;
    bool numberParsingStrict = true;
    bool methodOtherIsSelf = true;
    bool audioErrorsAreRuntimeErrors = true;
    uint32_t windowColour = 0xFFFFFF;  // 0xFF000000 added once read from OPTN
    bool drawColourSet = false;
    int32_t drawColour = 0;
    int32_t defaultDrawColour = 0;
    int32_t version[4] = {0, 0, 0, 0};  // major, minor, build, revision
    std::vector<std::pair<std::string, std::string>> constants;  // the other named constants
    bool errorDialogOn = true;

    // From "options.ini".
    bool orientations[4] = {true, true, true, true};  // landscape, portrait, landscape flipped, portrait flipped
    bool debugSwitch = false;
};

extern GameOptions g_GameOptions;

// The OPTN reader: false when the format number is not 2 under a negative marker.
bool Options_Load(ChunkReader& chunk);
// The OPTN settings back to their defaults; called before the chunks are read.
void Options_Reset();
// The "DEFAULT" keys of options.ini (after the pre-graphics part). Null: no file.
void Options_ReadIni(IniFile* ini);
// Pre-graphics library calls of every section and the "Windows" keys.
void Options_ReadPreGraphicsIni(IniFile* ini);

// The orientation hook of this platform: it only keeps the four values, which
// os_lock_orientation reads back.
void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
