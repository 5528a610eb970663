#pragma once
// Puts back everything a load of the game data file made or changed (image,
// header, options, built-in table, variable tables, global object, error
// state), so that the next load starts as the first one did. Shared by the
// loader's tests and its fuzz target.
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
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/VariableNames.h"

inline void GameData_ResetLoadForTests()
{
    GameData_Free();
    // Sprites read from the file point into its image.
    Sprite_FreeAll();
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
    CommandLine_ResetForTests();
}
