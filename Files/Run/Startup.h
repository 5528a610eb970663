#pragma once
// The runner's start-up and shutdown, and the restart loop that runs the whole
// game again inside the same process.
//
// Runner_Main is the process: it records the main thread, reads the command
// line, then for every pass finds the game file, parses the options, runs
// PreInitRunner and InitRunner (which reads the game data file, prepares the
// game and starts it), runs the main loop until the game stops, and shuts the
// runner down. A pass is followed by another when "-exit" named a game to run
// next.
#include <cstdint>
#include <string>
#include <vector>

class JobManager;
// The runner's job manager, made at the first start-up and kept for the process.
extern JobManager* g_JobManager;

// The process. `args` are the program's arguments, the program first.
int32_t Runner_Main(const std::vector<std::string>& args);

// Early initialisation; false only when a script exception escapes (reported).
bool PreInitRunner();
// The start-up sequence up to Run_Start. False when the process must end at
// once (no game to run) with g_RunnerExitCode; a game that fails to load or
// prepare returns true with the game not running.
bool InitRunner();
// Closes input recording or playback and stops the profiler.
void FinishMainLoop();
// Frees every service, in order.
void ShutdownRunner();
// When "-exit" named a game: the next pass's command line becomes
// -game "<path>" and the restart flag is set.
void PrepareRestartCommandLine();

extern bool g_RestartRequested;
// The command line text of the next pass (after a restart).
extern std::string g_CommandLineText;
// Seconds since 1970 at which the game was loaded.
extern int64_t g_GameStartTime;

// The timer resolution: this platform's timers need no change, so this keeps
// the period and the sleep margin bookkeeping only.
void SetSchedulerResolution(int32_t milliseconds);
int32_t GetSchedulerResolution();

// "splash.png" beside the game file.
bool Splash_IsEnabled();
// One splash frame (i >= 0), or releases the splash (i = -1).
void DrawSplash(int32_t frame);
