#pragma once
// Steering the game as a whole: the room order (next and previous room), the
// requests to go to a room, to end the game and to restart it, and the run
// state that scripts see through built-in variables.
//
// The commands only write PendingRoom; the main loop carries the request out
// after the frame. A later request in the same frame replaces an earlier one,
// except that a room request never replaces the end of the game (-100) or a
// stop (-400).
#include <cstdint>
#include <string>

class CRoom;
struct RValue;

// ---- PendingRoom values besides a room index.
constexpr int32_t PENDING_ROOM_NONE = -1;
constexpr int32_t PENDING_ROOM_END = -100;
constexpr int32_t PENDING_ROOM_RESTART = -200;
constexpr int32_t PENDING_ROOM_LOAD = -300;
constexpr int32_t PENDING_ROOM_STOP = -400;

// ---- The room order (the header's list of room indices).
// The room after / before `room` in the order; -1 with fewer than two
// entries, for the last / first room, and for a room not in the order.
int32_t RoomOrder_Next(int32_t room);
int32_t RoomOrder_Previous(int32_t room);
// Whether `room` is the asset at the first place of the order (when that
// place names no room in the table: true only for null).
bool RoomOrder_IsFirstRoom(const CRoom* room);

// ---- Commands.
// Requests the change to room `index`. Refused, with "Unable to change room
// when exiting the game" on the error console, while the game ends or stops.
// A room that does not exist raises "Unexisting room number: <index>" and
// stops the game (PendingRoom -400). True when the request stands.
bool Command_GotoRoom(int32_t index);
// The room after / before the current one in the order; past either end a
// runtime error, and the game stops.
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
// Runs the game-end code (once per run, with the global object as self and
// other) and requests the end of the game. Does nothing while a restart the
// debugger asked for is pending.
void Command_GameEnd();
// Requests a restart.
void Command_GameRestart();

// Direct entries for compiled code: what game_end and room_goto_next do.
void GameEnd(int32_t argc, RValue* args);
void RoomGotoNext();

// room_goto, room_goto_next, room_goto_previous, room_next, room_previous,
// room_restart, game_end and game_restart.
void GameControl_RegisterBuiltins();

// ---- Run state. Score, lives, health, their show flags and captions and
// the cursor sprite live with the built-in variables (g_LegacyGlobals), the
// application surface's state with the surfaces (g_ApplicationSurface); the
// values below are the rest of what a run starts with.
struct RunState {
    int32_t transitionKind = 0;
    int32_t currentView = 0;
    bool drawEventsEnabled = true;
    // Counts the drawn frames; the frame of the cursor sprite.
    int32_t cursorFrame = 0;
    // Set while the game-end code runs (game_end does nothing meanwhile).
    bool gameEndCodeRunning = false;
    // The game-end code has run in this run; it never runs again.
    bool gameEndCodeDone = false;
    // The name of the file of a pending saved-game load.
    std::string pendingLoadFile;
};
extern RunState g_RunState;

// Process start, before the header is read: every run-state value (and the
// built-in variables' legacy values) to its start value.
void RunState_Init();
// Shutdown: the captions and file names are released and the values reset.
void RunState_Free();

// ---- Extracted entries of an unzip job: true when `path` lies inside
// `base`: longer than it, starting with it (letter case ignored), followed by
// '/' or '\', and no segment of the rest (split at either character) is "..".
bool Path_IsInside(const char* base, const char* path);
