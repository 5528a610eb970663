// The program entry. Start-up grows here as the runner's areas land.
#include <cstdio>

#include "Files/Run/MainThread.h"

int main(int argc, char** argv)
{
    MainThread_Register();
    std::printf("runner: no game data loaded yet\n");
    return 0;
}
