#pragma once
// Room changes between frames: acting on PendingRoom after a frame, starting a
// room, and the end of the game; the carry-over list of instances between rooms.
//
// Least form until room changes are built: no room is ever entered or left, the
// carry-over list stays empty, and a pending room index is consumed. A request
// to end or stop the game stops the main loop; a restart starts the game again.
#include <cstdint>

#include "Files/Run/RunnerState.h"
#include "Files/Runner/GameHeader.h"

// The first room of the room order, or -1 when the order is empty.
inline int32_t Room_First() { return g_GameHeader.roomOrder.empty() ? -1 : g_GameHeader.roomOrder.front(); }

// Starts the room (the first room of the run when `first`).
inline void Room_Start(int32_t /*room*/, bool /*first*/) { PendingRoom = -1; }
// Ends the current room and starts the given one.
inline void RoomGotoInternal(int32_t room) { Room_Start(room, false); }

// The game start (the main loop's); a restart runs it again.
bool StartGame(bool restarting);

// Ends the game: the last room end, the running rooms and the game's state.
inline void EndGame() {}

// Acts on PendingRoom after a frame; true when the game stops.
inline bool HandleRoomChange()
{
    const int32_t pending = PendingRoom;
    if (pending == -1) return false;
    if (pending == -100 || pending == -400) {
        g_GameRunning = false;
        return true;
    }
    if (pending == -200) {
        EndGame();
        StartGame(true);
        return false;
    }
    PendingRoom = -1;
    return false;
}

// Instances carried from one room into the next.
inline int32_t PersistentList_Count() { return 0; }
// At a game start: takes the carried instances out of the collector's root
// container (every instance on a fresh start, only the persistent ones on a
// restart); on a fresh start also frees the layer names and empties the list.
inline void PersistentList_PrepareForStart(bool /*restarting*/) {}
