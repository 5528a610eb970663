#pragma once
// Start-up and main-loop state that the runtime core reads.
#include <cstdint>

// Set while the main loop runs the game (from its start to the end of the game).
extern bool g_GameRunning;
// The pending room change: -1 none, a room index, -100 quit requested, -200
// restart, -400 the game ends after an error (Files/Run/GameControl.h names
// them and holds the commands that set them).
extern int32_t PendingRoom;
// Set when the quit message has been posted to the main loop.
extern bool g_QuitMessagePosted;
// Slots a new struct is made with (from the compiled game's description).
extern int32_t g_DefaultStructSlotCapacity;
// The code the process ends with.
extern int32_t g_RunnerExitCode;

// Posts the quit message; the main loop ends at its next turn.
void Runner_PostQuit();
// Stores the exit code and ends the process with it.
[[noreturn]] void Runner_EndProcess(int32_t exitCode);
