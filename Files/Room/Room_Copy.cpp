// Copying a room: the running room made from a room asset at room start, and
// the assets room_duplicate and room_assign make. What is copied, shared and
// made anew, in this order: plain fields, views with clones of their cameras,
// the physics world, layers and elements (same ids), record and placements,
// the creation order of the first room, the placed instances, and copies of
// the source's own instances.
#include <cmath>
#include <cstring>

#include "Files/Code/ObjectContainer.h"
#include "Files/Code/String.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Platform/MemoryManager.h"

namespace {

char* CopyOwnText(char* mine, const char* theirs)
{
    MemoryManager_Free(mine);
    return theirs != nullptr ? String_Duplicate(theirs) : nullptr;
}

int32_t TruncToInt32(float v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// A placement block of our own: header, references, then copies of the records.
RoomPlacementList* CopyPlacementBlock(const RoomPlacementList* from, int32_t count)
{
    const uint64_t size = sizeof(RoomPlacementList) + uint64_t(count) * (sizeof(RoomPlacement*) + sizeof(RoomPlacement));
    auto* list = static_cast<RoomPlacementList*>(MemoryManager_Allocate(size, __FILE__, __LINE__, true));
    list->count = count;
    list->ownsRecords = 1;
    list->items = reinterpret_cast<RoomPlacement**>(list + 1);
    auto* records = reinterpret_cast<RoomPlacement*>(list->items + count);
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(&records[i], from->items[i], sizeof(RoomPlacement));
        list->items[i] = &records[i];
    }
    return list;
}

// A record of the room's own with present (empty) placement and tile lists,
// as a room made at run time has.
RoomRecord* NewOwnRecord(uint32_t speed)
{
    auto* own = static_cast<RoomRecord*>(MemoryManager_Allocate(sizeof(RoomRecord) + 8, __FILE__, __LINE__, true));
    own->speed = speed;
    own->placementList = sizeof(RoomRecord);
    own->tileList = sizeof(RoomRecord) + 4;
    return own;
}

CInstance* InstanceFromPlacement(CRoom* room, const RoomPlacement& p)
{
    auto* instance = new CInstance(float(p.x), float(p.y), p.instanceId, p.objectIndex, true);
    instance->creationCode = Code_GetEntry(p.creationCode);
    instance->preCreationCode = Code_GetEntry(p.preCreationCode);
    instance->SetImageXScale(p.scaleX);
    instance->SetImageYScale(p.scaleY);
    instance->i_imagespeed = p.imageSpeed;
    instance->i_imageindex = float(p.imageIndex);
    instance->i_imageblend = p.colour & 0xFFFFFFu;
    instance->UpdateSimpleDrawFlag();
    instance->i_imagealpha = float(p.colour >> 24) / 255.0f;
    instance->UpdateSimpleDrawFlag();
    instance->SetImageAngle(p.angle);
    g_EventObject = p.objectIndex;
    instance->CreatePhysicsBody(room);

    // The layer that holds the instance's element in the design. A placement
    // with no element (one a script added) goes by its depth instead, so
    // that no instance is left without a layer.
    CLayer* layer = nullptr;
    if (CLayerElement* element = room->instanceElements.GetAs<CLayerElement>(p.instanceId))
        if (element->layer != nullptr) layer = CRoom_FindLayer(room, element->layer->id);
    if (layer != nullptr) CRoom_AddInstanceToGivenLayer(room, layer, instance, 0);
    else CRoom_AddInstanceToLayer(room, instance);

    GC_AddToRootContainer(instance);
    room->activeInstances.Append(instance);
    InstanceIdMap_Add(instance);
    instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
    instance->MarkCollisionDirty();
    return instance;
}

CInstance* CopyInstance(const CInstance* source, bool active)
{
    auto* copy = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    copy->CopyFrom(source, active);
    GC_AddToRootContainer(copy);
    return copy;
}

}  // namespace

void CRoom::CopyFrom(CRoom* source, bool reset, bool createInstances)
{
    if (reset) ResetToDefaults();
    if (source == nullptr) return;

    caption = CopyOwnText(caption, source->caption);
    creationCodeText = CopyOwnText(creationCodeText, source->creationCodeText);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    physicsWorld = source->physicsWorld;
    physicsGravityX = source->physicsGravityX;
    physicsGravityY = source->physicsGravityY;
    physicsPixToMeters = source->physicsPixToMeters;
    enableViews = source->enableViews;
    clearViewportBackground = source->clearViewportBackground;
    clearDisplayBuffer = source->clearDisplayBuffer;
    creationCode = source->creationCode;

    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const CView* from = source->views[i];
        CView* to = views[i];
        if (from == nullptr || to == nullptr) continue;
        to->visible = from->visible;
        to->xview = from->xview;
        to->yview = from->yview;
        to->wview = from->wview;
        to->hview = from->hview;
        to->xport = from->xport;
        to->yport = from->yport;
        to->wport = from->wport;
        to->hport = from->hport;
        to->angle = from->angle;
        to->hborder = from->hborder;
        to->vborder = from->vborder;
        to->hspeed = from->hspeed;
        to->vspeed = from->vspeed;
        to->object = from->object;
        CCamera* clone = from->cameraID >= 0 ? g_CameraManager.CloneCamera(from->cameraID) : nullptr;
        to->cameraID = clone != nullptr ? clone->id : -1;
    }

    if (source->physics != nullptr) {
        Physics_DestroyWorld(physics);
        physics = Physics_CreateWorld(physicsPixToMeters, TruncToInt32(g_GameHeader.gameSpeed));
        if (physics != nullptr) Physics_SetGravity(physics, float(physicsGravityX), float(physicsGravityY));
    }

    CRoom_CopyLayers(this, source);

    // Record and placements. Whatever this room owned goes first (a
    // duplicate keeps its flag: it is what asks for blocks of its own).
    const uint8_t duplicate = ownsRecord;
    ReleaseOwnBlocks();
    const int32_t sourceCount = source->PlacementCount();
    if (duplicate) {
        record = NewOwnRecord(source->record != nullptr ? source->record->speed : 30u);
        const bool hasList = source->record != nullptr && source->record->placementList != 0 && sourceCount > 0;
        placements = CopyPlacementBlock(source->placements, hasList ? sourceCount : 0);
        ownsPlacementBlock = 1;
    } else {
        // The source's record and placements in effect; but a block that the
        // source may free (room_instance_add and room_instance_clear replace
        // it, room_assign deletes the room) is never shared: the copy holds
        // records of its own. So is a record made at run time.
        if (source->record != nullptr && !IsStaticString(source->record)) {
            record = static_cast<RoomRecord*>(
                MemoryManager_Allocate(sizeof(RoomRecord) + 8, __FILE__, __LINE__, true));
            std::memcpy(record, source->record, sizeof(RoomRecord));
            ownsRuntimeRecord = 1;
        } else {
            record = source->record;
        }
        if (source->placements != nullptr) {
            placements = CopyPlacementBlock(source->placements, sourceCount);
            ownsPlacementBlock = 1;
        }
    }

    if (source->pendingCreation.items != nullptr && !firstRoomSetUp)
        for (int32_t i = 0; i < source->pendingCreation.count; ++i)
            AddPendingCreation(source->pendingCreation.items[i], source->pendingCreation.count);

    if (createInstances && source->record != nullptr && sourceCount > 0) {
        for (int32_t i = 0; i < sourceCount; ++i) {
            const RoomPlacement& p = *source->placements->items[i];
            if (p.objectIndex < 0) continue;
            if (g_RoomInstanceHooks.carryOverHasId != nullptr && g_RoomInstanceHooks.carryOverHasId(p.instanceId))
                continue;
            CInstance* instance = InstanceFromPlacement(this, p);
            if (firstRoomSetUp) AddPendingCreation(instance->id, sourceCount);
        }
    }
    firstRoomSetUp = true;

    // Instances the source itself holds (an asset that room_assign filled).
    for (CInstance* from = source->activeInstances.head; from != nullptr; from = from->next) {
        CInstance* copy = CopyInstance(from, true);
        activeInstances.Append(copy);
        InstanceIdMap_Add(copy);
    }
    for (CInstance* from = source->deactivatedInstances.head; from != nullptr; from = from->next) {
        CInstance* copy = CopyInstance(from, false);
        deactivatedInstances.Append(copy);
        copy->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST;
        InstanceIdMap_Add(copy);
    }
    Room_SyncLink(this);
}
