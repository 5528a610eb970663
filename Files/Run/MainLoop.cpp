#include "Files/Run/MainLoop.h"

#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"

bool Game_Prepare() { return true; }

void Run_Start() { g_GameRunning = true; }

void MainLoopStep()
{
    RunConsole_Verbose().Output("No frames to run yet: ending the game\n");
    g_GameRunning = false;
}

void EndGame() {}
