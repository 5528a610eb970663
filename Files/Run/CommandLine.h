#pragma once
// The command line: its tokens and the run settings that its options set.
//
// The tokeniser skips bytes 0x01..0x20 between tokens; inside a token a byte of
// 0x20 or below ends it unless it lies between double quotes; the quotes
// themselves are dropped. Bytes from 0x80 up are ordinary token bytes, so
// UTF-8 paths pass unchanged. Every token read, option arguments included, is
// kept in CommandLineTokens (parameter_count / parameter_string).
//
// Options are matched exactly and case-sensitively against the whole token;
// a later option overrides an earlier one; unknown tokens are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The run settings written by the options. Some are reset at the start of every
// parse (marked); all others keep their values from an earlier pass.
struct RunOptions {
    // Reset on every parse.
    bool codeExecutorOn = true;       // "-oldexec" turns it off
    uint32_t debugOverlayFlags = 0;   // first overlay word: "-debug", "-audiodebug"
    bool externalCallsIgnored = false;  // "-ext"
    bool recordInput = false;         // "-record"
    bool playbackInput = false;       // "-playback"
    bool noAudio = false;             // "-noaudio"
    bool inAWindow = false;           // "-inawindow"

    // Kept between passes.
    uint32_t debugOverlayFlags2 = 0;  // second overlay word ("-debug")
    bool debugOverlayAtStart = false;
    bool trace = false;               // "-trace"
    bool vmTrace = false;             // "-vmtrace", debug_event "VMTraceOn"/"VMTraceOff"; nothing reads it yet
    bool noErrors = false;            // "-noerrors"
    bool minidump = false;            // "-minidump", "-fullminidump", "-headless"
    bool fullMinidump = false;        // "-fullminidump"
    bool outputDebugString = false;   // "-outputdebugstring"
    bool steam = false;               // "-steam": no external_* built-ins
    bool networkDebug = false;        // "-networkdebug"
    bool headless = false;            // "-headless"
    bool noDirectInput = false;       // "-nodirectinput"
    bool wallpaper = false;           // "-wallpaper"
    bool sleepMarginGiven = false;    // "-sleepmargin" (options.ini may not override)
    int32_t vertexBufferMethod = 0;   // "-multivb" sets 1
    bool vertexBufferMethodGiven = false;
    bool noVertexBuffer = false;      // "-novb"
    bool manualVSync = false;         // "-manualvsync"
    bool manualVSyncGiven = false;
    int32_t monitorMode = 0;          // "-monitor": 0 main, 1 by index, 2 span
    int32_t monitorIndex = -1;
    int32_t profileDumpPeriod = 0;    // seconds ("-profiledump" second argument)

    std::optional<std::string> minidumpDir;     // "-minidumpdir"
    std::optional<std::string> exitGamePath;    // "-exit": the data file to run next
    std::optional<std::string> dir;             // "-dir" (stored only)
    std::optional<std::string> vqdebugPath;     // "-vqdebugpath" (stored only)
    std::optional<std::string> recordFile;      // "-record"
    std::optional<std::string> playbackFile;    // "-playback"
    std::optional<std::string> outputFile;      // "-output"
    std::optional<std::string> debugOutputFile; // "-debugoutput"
    std::optional<std::string> profileDumpFile; // "-profiledump"
};

extern RunOptions g_RunOptions;

// The game data file path: "data.win" beside the executable when it exists,
// replaced by "-game". Unset when neither gave one; "-game" as the last token
// gives the empty text.
extern std::optional<std::string> g_GameFilePath;

// Every token of the current command line, in order; token 0 is the program
// as written.
extern std::vector<std::string> CommandLineTokens;

// Reads the token that starts at or after `pos` into `token`; returns the
// position after it (unchanged, with an empty token, at the end of the text).
// Appends the token to CommandLineTokens unless it is empty at the end.
size_t CommandLine_NextToken(const std::string& text, size_t pos, std::string& token);

// Applies the resets, then tokenises the text (when given) and applies every
// option. CommandLineTokens is rebuilt.
void ParseCommandLine(const char* text);
// The same over tokens already split (the process's arguments on this
// platform); no quote handling.
void ParseCommandLineArgs(const std::vector<std::string>& tokens);

// Tests: the settings back to their defaults, no game path, no tokens.
void CommandLine_ResetForTests();
