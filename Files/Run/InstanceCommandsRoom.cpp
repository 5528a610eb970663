// The room's side of instance creation, as the instance commands need it:
// a new instance with the next instance id, linked into the room (root
// container, active list, id map, a layer, collision entry). The room's own
// instance management is to take these over; they stay the least complete
// form that leaves the room consistent.
#include "Files/Code/ObjectContainer.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Runner/GameHeader.h"

int32_t InstanceCommands_NextInstanceId()
{
    g_GameHeader.lastInstanceId = uint32_t(g_GameHeader.lastInstanceId + 1u);
    return int32_t(g_GameHeader.lastInstanceId);
}

namespace {

// Linking shared by creation and instance_copy; `layer` null places the
// instance by its stored layer id or its depth.
void LinkIntoRoom(CRoom* room, CInstance* instance, CLayer* layer)
{
    GC_AddToRootContainer(instance);
    // The instance layer may have changed the lists through the room link
    // (its sweep unlinks there): take them back before appending.
    Room_AdoptLink(room);
    room->activeInstances.Append(instance);
    Room_SyncLink(room);
    CInstance_AddToIdMap(instance);
    if (layer != nullptr) CRoom_AddInstanceToGivenLayer(room, layer, instance, 0);
    else CRoom_AddInstanceToLayer(room, instance);
    // An object that is collision-relevant only through an ancestor becomes
    // relevant itself, so that queries naming it find its instances.
    CObject* object = instance->object;
    if (object != nullptr && (object->flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) == 0) {
        int32_t steps = 0;
        for (CObject* p = object->parent; p != nullptr && steps <= Object_Count() + 1; p = p->parent, ++steps) {
            if ((p->flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) != 0) {
                object->flags |= OBJECT_IN_COLLISION_QUERIES;
                break;
            }
        }
    }
    instance->RefreshCollision();
}

CInstance* Make(CRoom* room, float x, float y, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, InstanceCommands_NextInstanceId(), objectIndex, true);
    if (instance->object != nullptr && instance->object->usesPhysics) instance->CreatePhysicsBody(room);
    return instance;
}

}  // namespace

CInstance* InstanceCommands_RoomCreate(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex)
{
    if (room == nullptr || layer == nullptr) return nullptr;
    CInstance* instance = Make(room, x, y, objectIndex);
    instance->i_depth = float(layer->depth);
    LinkIntoRoom(room, instance, layer);
    return instance;
}

CInstance* InstanceCommands_RoomCreateAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex)
{
    if (room == nullptr) return nullptr;
    CInstance* instance = Make(room, x, y, objectIndex);
    instance->i_depth = depth;
    LinkIntoRoom(room, instance, nullptr);
    return instance;
}

void InstanceCommands_RoomAdd(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    LinkIntoRoom(room, instance, nullptr);
}
