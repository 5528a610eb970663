// The room's side of instance creation, as the instance commands need it:
// the room's own instance management does the work.
#include "Files/Room/Room_Instances.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Runner/GameHeader.h"

int32_t InstanceCommands_NextInstanceId()
{
    g_GameHeader.lastInstanceId = uint32_t(g_GameHeader.lastInstanceId + 1u);
    return int32_t(g_GameHeader.lastInstanceId);
}

CInstance* InstanceCommands_RoomCreate(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex)
{
    return room != nullptr ? CRoom_CreateInstance(room, x, y, layer, objectIndex) : nullptr;
}

CInstance* InstanceCommands_RoomCreateAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex)
{
    return room != nullptr ? CRoom_CreateInstanceAtDepth(room, x, y, depth, objectIndex) : nullptr;
}

void InstanceCommands_RoomAdd(CRoom* room, CInstance* instance)
{
    if (room != nullptr && instance != nullptr) CRoom_AddInstance(room, instance);
}
