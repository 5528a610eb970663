#pragma once
// Room changes between frames: acting on PendingRoom after a frame, the room
// end of the room left and the room start of the room entered, the end of the
// game, and the carry-over list of instances that go from one room into the
// next.
//
// A room change never happens inside a frame: code writes PendingRoom and the
// main loop calls HandleRoomChange once the frame is over. A non-persistent
// room is torn down at its room end and made afresh from its asset at every
// room start; a persistent room stays in the running room table with its
// instances and is entered again as it was left.
#include <cstdint>

#include "Files/Room/Room_Main.h"
#include "Files/Run/RunnerState.h"

class CInstance;
class CRoom;

// PendingRoom values besides room indices.
constexpr int32_t ROOM_PENDING_NONE = -1;
constexpr int32_t ROOM_PENDING_END_GAME = -100;
constexpr int32_t ROOM_PENDING_RESTART = -200;
constexpr int32_t ROOM_PENDING_ABORT = -400;

// Acts on PendingRoom after a frame; true when the game stops.
bool HandleRoomChange();
// Ends the current room and starts the room with the index.
void RoomGotoInternal(int32_t room);
// Ends the current room (nothing without one). With `gameEnding` the Game End
// event and the persistent instances' CleanUp follow the Room End event.
void Room_End(bool gameEnding);
// Starts the room with the index (the first room of the run when `first`).
void Room_Start(int32_t room, bool first);

// The game start (the main loop's); a restart runs it again.
bool StartGame(bool restarting);

// Ends the game: the last room end, every running room torn down and the
// game's state reset. A second call finds no room and does nothing more.
void EndGame();

// Moves the instances whose activation changed between the current room's
// lists and empties the pending activation list.
void FlushPendingActivation();

// ---- The carry-over list.

// Appends an instance with the name of the current room's layer it is on
// (none for an automatic layer or no layer).
void PersistentList_Add(CInstance* instance);
// Entries in use, and the slots of both arrays.
int32_t PersistentList_Count();
int32_t PersistentList_Capacity();
// Entry `index` (below the count): its instance (null once taken) and layer name.
CInstance* PersistentList_Instance(int32_t index);
const char* PersistentList_LayerName(int32_t index);
// Whether an instance with the id waits in the list (a room copy makes no
// placed instance for such an id).
bool PersistentList_HasInstanceId(int32_t id);
// At a game start: on a fresh start every carried instance is dropped, the
// layer names freed and the list emptied; on a restart only the persistent
// ones are dropped and the others go on into the first room.
void PersistentList_PrepareForStart(bool restarting);
// Process end: every listed instance is released and both arrays with it.
void PersistentList_Free();
