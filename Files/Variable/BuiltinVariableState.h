#pragma once
// State that the built-in global variables own or show: the legacy score,
// lives and health with their show flags and captions, the cursor sprite, the
// working directory, and the argument array of the running script call.
#include <cstdint>
#include <string>

struct RValue;

// ---- Legacy score, lives and health.
struct LegacyGlobals {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    // The game wrote show_score (saved with the game state).
    bool showScoreSetByGame = false;
    std::string captionScore;
    std::string captionLives;
    std::string captionHealth = "Health: ";
    int32_t cursorSprite = -1;
};
extern LegacyGlobals g_LegacyGlobals;

// Start-up, before the built-in variables are registered: every legacy value
// to its start, the current view 0 and the transition kind 0.
void Runtime_InitLegacyGlobals();
// Each time the game is prepared: score 0, lives -1, cursor sprite -1 and the
// transition kind 0; the other values keep theirs.
void LegacyGlobals_ResetForGamePrepare();

// ---- The working directory: computed once, when the game data file is
// opened, from its path. No separator, or one at the very first position,
// gives the empty text; otherwise the path up to and including the last '/'
// (else the last '\'), announced on the start-up log.
void WorkingDirectory_SetFromGameFile(const char* gameFilePath);
const char* WorkingDirectory_Get();

// ---- The argument array of the running script call: count pointers to the
// call's argument values. Compiled scripts and the interpreter set it around
// each call; object events run with none. Arguments that a call only borrows
// from its caller (compiled calls pass the caller's own values) are read-only:
// writing them would change the caller's variables.
struct CurrentArguments {
    RValue** args = nullptr;
    int32_t count = 0;
    bool writable = false;
};
extern CurrentArguments g_CurrentArguments;

// Makes a call's arguments current for its duration.
class CurrentArgumentsScope {
public:
    CurrentArgumentsScope(int32_t count, RValue** args, bool writable = false) : m_saved(g_CurrentArguments)
    {
        g_CurrentArguments.args = args;
        g_CurrentArguments.count = count > 0 && args != nullptr ? count : 0;
        g_CurrentArguments.writable = writable;
    }
    ~CurrentArgumentsScope() { g_CurrentArguments = m_saved; }
    CurrentArgumentsScope(const CurrentArgumentsScope&) = delete;
    CurrentArgumentsScope& operator=(const CurrentArgumentsScope&) = delete;

private:
    CurrentArguments m_saved;
};
