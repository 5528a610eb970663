#pragma once
// Instances in a room: making them and linking them in (active list, id map,
// a layer, the collector's root container), taking them out again, the sweep
// that releases instances marked for deletion after each phase of the frame,
// and moving instances between the active and deactivated lists as queued
// activation changes ask.
//
// When the room is the current room, the instance layer's view of its lists
// (g_RoomLink) follows every change made here, and the instance layer's own
// sweep (Instances_RemoveDestroyed) hands the work to the room's sweep.
#include <cstdint>

class CInstance;
class CLayer;
class CRoom;

// instance_create_layer: null when the layer is null. The instance takes the
// layer's depth and lands on that layer.
CInstance* CRoom_CreateInstance(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex);
// instance_create_depth: on the automatic layer of that depth.
CInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex);
// The rollback layer's rebuild: the object's own depth, no managed check.
CInstance* CRoom_CreateInstancePlain(CRoom* room, float x, float y, int32_t objectIndex);
// Links an existing instance into the room (root container, active list, id
// map, a layer chosen from its layer id or depth, collision refresh).
void CRoom_AddInstance(CRoom* room, CInstance* instance);

// Takes an instance out of the room. `release`: it also leaves the root
// container and is freed. `removeLayerElement`: its layer element goes
// (always when released). `checkMembership`: nothing happens unless the list
// its deactivated flag names holds it.
void CRoom_RemoveInstance(CRoom* room, CInstance* instance, bool release, bool removeLayerElement,
                          bool checkMembership);
// A persistent instance leaving for the next room: not released, membership
// checked, and it stays in its object's instance lists.
void CRoom_RemoveInstanceKeepObject(CRoom* room, CInstance* instance, bool removeLayerElement);
// Out of whichever room list holds it (and out of the root container), with
// layers and maps untouched: used when an instance is freed elsewhere.
void CRoom_UnlinkInstance(CRoom* room, CInstance* instance);

// The sweep: deferred destructions that fell due, then every instance marked
// for deletion released from the active, then the deactivated list.
void CRoom_RemoveDestroyedInstances(CRoom* room, bool includeCurrentFrame);
// Instances whose deactivated flag no longer matches their list move to the
// tail of the other list. The caller empties the pending activation list.
void CRoom_ApplyActivationChanges(CRoom* room);
// Game end: the CleanUp event of every active persistent instance.
void CRoom_RunPersistentCleanUp(CRoom* room);

// The instance id map operations (game-wide, instances by id).
void InstanceIdMap_Add(CInstance* instance);
void InstanceIdMap_Remove(CInstance* instance);

// Above this many instances marked in one sweep the collision trees are
// dropped and rebuilt once instead of updated per removal.
constexpr int32_t ROOM_SWEEP_REBUILD_THRESHOLD = 250;

// What the sweep needs of the collision trees and the room start of the
// carry-over list. The owners install these; while one is null its step does
// nothing (no trees to update, no instance waiting to be carried over).
struct RoomInstanceHooks {
    void (*dropCollisionTrees)() = nullptr;
    void (*rebuildCollisionTrees)() = nullptr;
    // One instance leaves its collision tree.
    void (*removeFromCollisionTree)(CInstance* instance) = nullptr;
    // Whether an instance with this id waits in the carry-over list of
    // persistent instances for the next room.
    bool (*carryOverHasId)(int32_t id) = nullptr;
};
extern RoomInstanceHooks g_RoomInstanceHooks;

// The last rollback frame every player agreed on; without rollback play,
// every frame is.
int64_t Rollback_GetSyncedFrame();
// The rollback layer's last status text ("No error" until it reports one).
const char* Rollback_LastStatusText();
