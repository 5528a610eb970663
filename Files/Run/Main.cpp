// The program entry. Start-up grows here as the runner's areas land.
#include <cstdio>

#include "Files/Run/MainThread.h"
#include "Files/Support/Timing.h"
#include "Platform/Crc32.h"
#include "Platform/MemoryManager.h"

int main(int argc, char** argv)
{
    MainThread_Register();
    Timing_Init();
    Crc32_InitTable();
    MemoryManager_InitMutex();
    MemoryManager_Init();
    std::printf("runner: no game data loaded yet\n");
    return 0;
}
