#pragma once
// What rooms need of the layer code: reading a room record's layer list,
// destroying every layer of a room, and removing an instance's layer element.
// The layer code provides these, with CRoom::RemoveInstanceFromLayer; until
// layers exist Room_LayerLoad.cpp holds bodies that do nothing harmful.
#include <cstdint>

class CRoom;
class ChunkReader;

// Reads the layer list of a room record (record version 2 on) into the room;
// `offset` is the absolute offset of the list in the game data file (0: none).
// False (with the chunk's load error set) when the list is damaged.
bool RoomLayers_Load(CRoom* room, ChunkReader& chunk, uint32_t offset);
// Destroys every layer of the room (room reset and teardown).
void RoomLayers_DestroyAll(CRoom* room);
