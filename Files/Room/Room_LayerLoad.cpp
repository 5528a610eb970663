#include "Files/Room/Room_LayerLoad.h"

#include "Files/Room/Room_Class.h"

// Until layers are built a room has none: layer lists are skipped.
bool RoomLayers_Load(CRoom*, ChunkReader&, uint32_t) { return true; }
void RoomLayers_DestroyAll(CRoom* room)
{
    room->layers = RoomLayerList{};
    room->lastElement = nullptr;
}
void CRoom::RemoveInstanceFromLayer(CInstance*) {}
