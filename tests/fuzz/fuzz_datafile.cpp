// The game data file, loaded as the runner loads it at start-up (both passes)
// and bound to the program's compiled code: the demonstration game's.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Option/Options.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/GameData.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/VariableNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20)) return -1;
    Fuzz_QuietRuntime();
    GameHeader_Reset();
    g_GameOptions = GameOptions();
    PendingRoom = -1;
    try {
        GameData_SetImage(data, uint32_t(size));
        if (ScanGameDataHeader(GameData_Image(), GameData_Size())) LoadGameData();
    } catch (const VQPKXException&) {
        // A runtime error raised by the load is a reported failure.
    }
    GameData_Free();
    GameHeader_Reset();
    g_GameOptions = GameOptions();
    Function_FreeTable();
    Builtin_SetCallableServices(nullptr, nullptr);
    GC_StopThreadForTests();
    Objects_DestroyAllForTests();
    VariableNames_Free();
    ScriptError_ResetForTests();
    PendingRoom = -1;
    g_QuitMessagePosted = false;
    ErrorReport_ResetForTests();
    return 0;
}
