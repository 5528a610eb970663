#include "Files/Run/RunnerState.h"

#include <cstdio>
#include <cstdlib>

bool g_GameRunning = false;
int32_t PendingRoom = -1;
bool g_QuitMessagePosted = false;
int32_t g_DefaultStructSlotCapacity = 0;
int32_t g_RunnerExitCode = 0;

void Runner_PostQuit() { g_QuitMessagePosted = true; }

void Runner_EndProcess(int32_t exitCode)
{
    g_RunnerExitCode = exitCode;
    std::fflush(nullptr);
    std::exit(exitCode);
}
