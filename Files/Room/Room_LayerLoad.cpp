// What rooms need of the layer code, on the layer code's own operations.
#include "Files/Room/Room_LayerLoad.h"

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

bool RoomLayers_Load(CRoom* room, ChunkReader& chunk, uint32_t offset) { return CRoom_LoadLayers(room, chunk, offset); }

void RoomLayers_DestroyAll(CRoom* room) { CRoom_ReleaseLayers(room); }

void CRoom::RemoveInstanceFromLayer(CInstance* instance) { CRoom_RemoveInstanceFromLayer(this, instance); }
