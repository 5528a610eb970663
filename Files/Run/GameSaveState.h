#pragma once
// The blocks of a saved game that the runtime itself reads: the game state
// header (marker 854, room and timing state, legacy globals) and the rooms
// with their instances.
//
// Least form until saved games are built: neither block can be read, so a
// queued load stops at its first block and reports failure.
class IBuffer;

inline bool Game_ReadStateHeader(IBuffer* /*buffer*/) { return false; }
// Clears every object's instance lists and the id map, then reads the
// instance id counter, the rooms and their instances.
inline bool Room_ReadAllState(IBuffer* /*buffer*/) { return false; }
