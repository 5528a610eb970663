#pragma once
// Ends whatever run a test started: the game's end (room end and Game End on
// the current room), the carry-over list and every room, running or asset.
#include "Files/Room/Room_Main.h"
#include "Files/Run/RoomChange.h"
#include "Files/Run/RunnerState.h"

inline void EndRunForTests()
{
    PendingRoom = -1;
    EndGame();
    PersistentList_Free();
    Room_ResetTables();
    Room_SetCurrentIndex(-1);
}
