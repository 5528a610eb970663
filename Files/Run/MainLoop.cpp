#include "Files/Run/MainLoop.h"

#include "Files/Debug/Profiler.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/GameHeader.h"

bool Game_Prepare() { return true; }

void Run_Start()
{
    // The header's debug-off flags keep the profiler from starting.
    if (g_GameHeader.debugOffFlags == 0) Profiler_InitFromOptions();
    g_GameRunning = true;
}

void MainLoopStep()
{
    RunConsole_Verbose().Output("No frames to run yet: ending the game\n");
    g_GameRunning = false;
}

void EndGame() {}
