#pragma once
// Saved games: the whole running game written into a byte buffer, and loaded
// back at the start of a frame (never while a script runs).
//
// The saved buffer, in order: the run state (version 854, game id, current
// room, pending room, transition, score, lives, health with their show flags
// and captions, cursor sprite and frame, draw events), the global variables,
// the cameras, the rooms (slot count, last instance id, last tile id, then per
// running-room slot a flag and the room's record) and the virtual keys.
//
// A saved game is outside input: each block checks its counts and texts
// against the bytes left and fails on impossible values; the load then stops
// at that block with a line on the error console. What was read before stays.
#include <cstdint>

class IBuffer;

// game_save: the state into a new file in the save area. False when nothing
// was written.
bool SaveGame_ToFile(const char* name);
// game_save_buffer: the state at the buffer's position. False when the index
// names no buffer.
bool SaveGame_ToBuffer(int32_t index);
// The whole state at the buffer's position.
void SaveGame_Write(IBuffer* buffer);

// game_load: reads the file (save area, then bundle) and queues it; a load
// already queued from a file keeps its place and the new one is dropped with
// a warning. False when nothing was queued.
bool SaveGame_LoadFile(const char* name);
// game_load_buffer: queues the buffer (it stays the caller's). Refused, with
// the warning, while a file load is queued; a queued buffer load is replaced.
bool SaveGame_LoadBuffer(int32_t index);
// Queues a buffer the caller keeps (tests and the buffer built-in's body).
bool SaveGame_QueueBuffer(IBuffer* buffer);
bool SaveGame_LoadQueued();
// The frame's step: takes the queued buffer, reads it from position 0 block
// by block and stops at the first that fails. False when nothing was queued
// or a block failed.
bool SaveGame_RunPendingLoad();
// Drops a queued load without reading it (game end, tests).
void SaveGame_DropPendingLoad();

// The blocks (exposed for the fuzz target and tests).
void SaveGame_WriteRunState(IBuffer* buffer);
bool SaveGame_ReadRunState(IBuffer* buffer);
void SaveGame_WriteRooms(IBuffer* buffer);
bool SaveGame_ReadRooms(IBuffer* buffer);
// The version the last run-state read found (854 for a good save).
int32_t SaveGame_LastVersion();

// game_save, game_save_buffer, game_load and game_load_buffer.
void SaveGame_RegisterBuiltins();
