#include "Files/Extension/Extension.h"

#include "Files/Run/RunConsoles.h"

bool Extension_LoadChunk(ChunkReader&) { return true; }

void Extension_BindLibraries() {}

void DLL_RunPreGraphicsInit(const char* libraries, const char* entry, const char* arg)
{
    RunConsole_Verbose().Output("Pre-graphics initialisation not available: %s %s(%s)\n",
                                libraries != nullptr ? libraries : "", entry != nullptr ? entry : "",
                                arg != nullptr ? arg : "");
}
