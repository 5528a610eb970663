#pragma once
// The room registry: every room asset in a table indexed by room index (an
// empty slot is null) with a parallel table of room names, a second table of
// running rooms indexed the same way, the current room, and the ROOM chunk
// reader that fills the tables. Room indices are what scripts hold.
//
// Names that lie inside the loaded game data file are never freed.
#include <cstdint>
#include <vector>

class CRoom;
class ChunkReader;
struct CView;

// ---- The current room: the running room the frame works on (null before
// the first room start and after the game ends), and its index.
CRoom* Room_Current();
int32_t Room_CurrentIndex();
void Room_SetCurrentIndex(int32_t index);
// Makes a room the current room. The instance layer reads the current room's
// lists through g_RoomLink, which follows.
void RoomTable_SetCurrent(CRoom* room);
// The instance layer reads and changes the current room's lists through
// g_RoomLink (its sweep unlinks destroyed instances there). Room_SyncLink
// hands the lists of `room` to g_RoomLink after the room changed them;
// Room_AdoptLink takes g_RoomLink's lists back into `room` (tail and count
// recounted) before the room walks them. Both do nothing unless `room` is
// the current room.
void Room_SyncLink(CRoom* room);
void Room_AdoptLink(CRoom* room);

// Set by the first room copy of the game (room instantiation); placements
// added to the first room before then join its creation order.
extern bool firstRoomSetUp;

// ---- Room assets.
CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
int32_t Room_Count();
int32_t Room_CountExisting();
// First non-empty slot, in index order, whose name equals the text byte for
// byte; -1 when none. A slot without a name never matches.
int32_t Room_FindByName(const char* name);
// The name, or "<undefined>" for a missing room.
const char* Room_GetName(int32_t index);
// First and last entries of the room order (-1 when the order is empty).
int32_t Room_First();
int32_t Room_Last();
// Appends the index of every non-empty slot, in index order.
void Room_CollectIds(std::vector<int32_t>& ids);
// Bodies of room_add, room_duplicate and room_assign.
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index);
bool Room_Assign(int32_t index, int32_t sourceIndex);

// ---- Running rooms (slot i: the running room of room i while it exists).
CRoom* Room_GetRunning(int32_t index);
// Puts a running room into slot `index` (the table grows as needed); a room
// already there is torn down and released first.
void Room_SetRunning(int32_t index, CRoom* room);
int32_t Room_RunningCount();
// The table gets `count` slots; dropped slots' rooms are torn down (a loaded game).
void Room_ResizeRunningRooms(int32_t count);
// Sizes the table to the number of room assets (the game's start).
void Room_SizeRunningRooms();
// Tears down and releases every running room, then the table's storage: its
// count becomes 0 (the game's end).
void Room_FreeRunningRooms();

// ---- Loading and shutdown.
// The ROOM chunk reader of the second loading pass. False only for a damaged
// chunk (the load error names it).
bool Room_LoadChunk(ChunkReader& chunk);
// Empties the tables before the game data file is read.
void Room_ResetTables();
// Releases every running room and asset at game end.
void Room_FreeAll();

// The steps of start-up and shutdown.
inline void Room_Init() { Room_ResetTables(); }
inline bool Room_Prepare() { return true; }
inline void Room_Free() { Room_FreeAll(); }

// ---- What rooms need of neighbours that are not built yet.
// Persistent instances waiting to be carried into the next room leave the
// room being torn down without being released (the room change keeps the
// carry-over list, Files/Run/RoomChange.cpp).
void Room_DetachPersistentInstances(CRoom* room);

// Cameras (the camera manager's reset, the default camera, the cameras of
// loaded views and the end of room loading) are the camera manager's own.
#include "Files/Graphics/Graphics_Support/CameraManager.h"
