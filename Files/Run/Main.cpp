// The program entry: the runner's process on this platform.
#include <string>
#include <vector>

#include "Files/Run/MainThread.h"
#include "Files/Run/Startup.h"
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
    std::vector<std::string> args(argv, argv + argc);
    return Runner_Main(args);
}
