#include "Files/Graphics/DrawState.h"
#include "Files/Run/RoomChange.h"
#include "Files/IO/Gamepad.h"
#include "Files/Particle/Particle_Main.h"

#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Debug/EventContext.h"
#include "Files/Extension/Extension.h"
#include "Files/Graphics/Graphics_Support/Camera.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/Object.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_LayersStart.h"
#include "Files/Run/Frame.h"
#include "Files/Run/GameWindow.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Shader/EffectsManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t EVENT_OTHER_GAME_START = 2;
constexpr int32_t EVENT_OTHER_GAME_END = 3;
constexpr int32_t EVENT_OTHER_ROOM_START = 4;
constexpr int32_t EVENT_OTHER_ROOM_END = 5;
constexpr uint32_t INSTANCE_CARRIED = 0x100;
constexpr uint32_t INSTANCE_ON_UI_LAYER = 0x2000000;
constexpr int32_t PERSISTENT_LIST_BASE = 10;
constexpr int32_t PERSISTENT_LIST_GROWTH = 5;

// The carry-over list: two parallel arrays whose length is the capacity.
struct CarryOverList {
    int32_t count = 0;
    int32_t capacity = 0;
    CInstance** instances = nullptr;
    char** layerNames = nullptr;
};
CarryOverList g_carried;

void CarryOver_Resize(int32_t capacity)
{
    auto* instances = static_cast<CInstance**>(
        MemoryManager_Allocate(uint64_t(capacity) * sizeof(CInstance*), __FILE__, __LINE__, true));
    auto* names =
        static_cast<char**>(MemoryManager_Allocate(uint64_t(capacity) * sizeof(char*), __FILE__, __LINE__, true));
    const int32_t kept = g_carried.capacity < capacity ? g_carried.capacity : capacity;
    for (int32_t i = 0; i < kept; ++i) {
        instances[i] = g_carried.instances[i];
        names[i] = g_carried.layerNames[i];
    }
    // Names in slots that are cut off are not lost: they are freed.
    for (int32_t i = kept; i < g_carried.capacity; ++i) MemoryManager_Free(g_carried.layerNames[i]);
    MemoryManager_Free(g_carried.instances);
    MemoryManager_Free(g_carried.layerNames);
    g_carried.instances = instances;
    g_carried.layerNames = names;
    g_carried.capacity = capacity;
}

void CarryOver_ClearEntry(int32_t index)
{
    g_carried.instances[index] = nullptr;
    MemoryManager_Free(g_carried.layerNames[index]);
    g_carried.layerNames[index] = nullptr;
}

// Empties the list and cuts both arrays back to their base size.
void CarryOver_Reset()
{
    for (int32_t i = 0; i < g_carried.capacity; ++i) CarryOver_ClearEntry(i);
    g_carried.count = 0;
    CarryOver_Resize(PERSISTENT_LIST_BASE);
}

void CarryOver_Release()
{
    for (int32_t i = 0; i < g_carried.capacity; ++i) MemoryManager_Free(g_carried.layerNames[i]);
    MemoryManager_Free(g_carried.instances);
    MemoryManager_Free(g_carried.layerNames);
    g_carried = CarryOverList{};
}

// A carried instance that no room takes any more: nothing else refers to it.
void DropInstance(CInstance* instance)
{
    if (instance == nullptr) return;
    GC_RemoveFromRootContainer(instance);
    instance->FreeObject(false);
}

// ---- The room's instance lists as the room change works on them. The
// instance layer's sweep works through the room link, so the room takes its
// lists back before walking them and hands them on after changing them.

void ReleasePhysicsBody(CInstance* instance)
{
    if (instance->physicsObject == nullptr) return;
    PhysicsObject_DestroyAndFree(instance->physicsObject);
    instance->physicsObject = nullptr;
}

void LeaveObjectLists(CInstance* instance)
{
    if (instance->object != nullptr) CObject::RemoveInstance(instance->object, instance);
}

// Takes an instance out of a room without releasing it (nothing when the
// room's list does not hold it); it leaves the collision tree with it.
void RemoveInstanceKeepObject(CRoom* room, CInstance* instance, bool removeLayerElement)
{
    CRoom_RemoveInstanceKeepObject(room, instance, removeLayerElement);
    if (!room->activeInstances.Contains(instance) && !room->deactivatedInstances.Contains(instance))
        instance->RemoveFromCollisionTree();
}

// The sweep of destroyed instances around the room change's events.
void ApplyChangesAndSweep(CRoom* room, bool includeCurrentFrame)
{
    ProcessInstanceListChanges();
    CRoom_RemoveDestroyedInstances(room, includeCurrentFrame);
    Room_AdoptLink(room);
}

// The current room's instances take part in the room change's own events.
void RaiseOnAllInstances(CRoom* room, int32_t number)
{
    Room_SyncLink(room);
    PerformEventAllInstances(EVENT_OTHER, number);
}

// Whether an ancestor of the object takes part in collisions while the object
// itself is not marked: then it is marked for collision queries.
void InheritCollisionRelevance(CInstance* instance)
{
    CObject* object = instance->object;
    if (object == nullptr) return;
    constexpr uint32_t relevant = OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES;
    if ((object->flags & relevant) != 0) return;
    for (CObject* ancestor = object->parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if ((ancestor->flags & relevant) != 0) {
            object->flags |= OBJECT_IN_COLLISION_QUERIES;
            return;
        }
    }
}

void PushHead(RoomInstanceList& list, CInstance* instance)
{
    instance->prev = nullptr;
    instance->next = list.head;
    if (list.head != nullptr) list.head->prev = instance;
    else list.tail = instance;
    list.head = instance;
    ++list.count;
}

void PlaceOnLayerTakingDepth(CRoom* room, CInstance* instance)
{
    CRoom_AddInstanceToLayer(room, instance);
    if (CLayer* layer = CRoom_FindLayer(room, instance->layerId)) instance->i_depth = float(layer->depth);
}

// The layer a carried entry goes back on: -1 without a name; else the room's
// layer of that name, made at the instance's depth when the room has none.
int32_t CarriedLayerId(CRoom* room, const char* name, const CInstance* instance)
{
    if (name == nullptr) return -1;
    if (CLayer* layer = CRoom_FindLayerByName(room, name)) return layer->id;
    float depth = instance->i_depth;
    int32_t d = 0;
    if (depth >= 2147483647.0f) d = INT32_MAX;
    else if (depth <= -2147483648.0f) d = INT32_MIN;
    else if (depth == depth) d = int32_t(depth);
    CLayer* made = CRoom_CreateLayer(room, d, name, LAYER_TYPE_ROOM);
    return made != nullptr ? made->id : -1;
}

void TakeCarriedInstance(CRoom* room, CInstance* carried, const char* layerName)
{
    const int32_t layerId = CarriedLayerId(room, layerName, carried);
    CInstance* existing = nullptr;
    for (CInstance* i = room->activeInstances.head; i != nullptr; i = i->next) {
        if (i->id == carried->id) {
            existing = i;
            break;
        }
    }

    if (existing != nullptr) {
        // The instance in the room takes over the carried one's state and layer.
        existing->i_depth = carried->i_depth;
        auto* element = room->instanceElements.GetAs<CLayerInstanceElement>(carried->id);
        if (element != nullptr && element->type == LAYER_ELEMENT_INSTANCE && element->instance != nullptr)
            CRoom_RemoveInstanceFromLayer(room, element->instance);
        CInstance* next = existing->next;
        CInstance* prev = existing->prev;
        LeaveObjectLists(existing);
        LeaveObjectLists(carried);
        existing->CopyFrom(carried, true);
        existing->next = next;
        existing->prev = prev;
        existing->RecreatePhysicsBody(room);
        existing->m_Instflags &= ~INSTANCE_FLAG_LAYER_BITS;
        existing->m_Instflags |= INSTANCE_CARRIED;
        existing->layerId = layerId;
        PlaceOnLayerTakingDepth(room, existing);
        // Its tree entry goes with the bit, and comes back for its new state.
        existing->RemoveFromCollisionTree();
        existing->MarkCollisionDirty();
        DropInstance(carried);
        return;
    }

    // Exactly once in its object's lists, whether or not it left them.
    LeaveObjectLists(carried);
    if (carried->object != nullptr) CObject::AddInstance(carried->object, carried);
    carried->m_Instflags |= INSTANCE_BBOX_DIRTY;
    carried->MarkCollisionDirty();
    if ((carried->m_Instflags & INSTANCE_ON_UI_LAYER) != 0) {
        // It keeps its UI layer, which came into the room with the parked layers.
        carried->RecreatePhysicsBody(room);
        PushHead(room->activeInstances, carried);
        CInstance_AddToIdMap(carried);
    } else {
        auto* element = room->instanceElements.GetAs<CLayerElement>(carried->id);
        if (element != nullptr && element->layer != nullptr &&
            CRoom_FindLayer(room, element->layer->id) == element->layer && element->layer->id != layerId)
            CRoom_RemoveLayerElement(room, element->id, true, false);
        carried->RecreatePhysicsBody(room);
        PushHead(room->activeInstances, carried);
        CInstance_AddToIdMap(carried);
        carried->m_Instflags &= ~INSTANCE_FLAG_ON_LAYER;
        carried->layerId = layerId;
        PlaceOnLayerTakingDepth(room, carried);
    }
    // It is in the active list now, whatever list it left.
    carried->m_Instflags &= ~(INSTANCE_IN_COLLISION_TREE | INSTANCE_IN_DEACTIVATED_LIST);
    carried->m_Instflags |= INSTANCE_CARRIED;
    InheritCollisionRelevance(carried);
}

void RunCreationEvents(CRoom* room)
{
    for (int32_t i = 0; i < room->pendingCreation.count; ++i) {
        CInstance* instance = CInstance_FindById(room->pendingCreation.items[i]);
        if (instance == nullptr) continue;
        if ((instance->m_Instflags & INSTANCE_CARRIED) != 0) {
            instance->m_Instflags &= ~INSTANCE_CARRIED;
            continue;
        }
        if ((instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) != 0) continue;
        // The room's own creation order runs even while a change is pending:
        // the other instances still get their creation events.
        PerformEvent(instance, instance, instance->i_objectindex, EVENT_PRECREATE, 0, true);
        if (instance->preCreationCode != nullptr) {
            LocalValue result;
            Code_RunOrReport(instance, instance, instance->preCreationCode, &result.v, 0);
        }
        instance->m_Instflags |= INSTANCE_CREATED;
        PerformEvent(instance, instance, instance->i_objectindex, EVENT_CREATE, 0, true);
        if (instance->creationCode != nullptr) {
            LocalValue result;
            Code_RunOrReport(instance, instance, instance->creationCode, &result.v, 0);
        }
    }
    room->pendingCreation.Free();
}

void RunRoomCreationCode(CRoom* room)
{
    const int32_t savedObject = g_EventObject;
    const int32_t savedType = g_EventType;
    const int32_t savedNumber = g_EventNumber;
    const EventContext savedContext = g_CurrentEvent;
    g_EventObject = -1;
    g_EventType = EVENT_CONTEXT_ROOM_CREATION;
    g_EventNumber = -1;
    g_CurrentEvent.objectIndex = -1;
    g_CurrentEvent.eventType = EVENT_CONTEXT_ROOM_CREATION;
    g_CurrentEvent.eventNumber = -1;
    struct Restore {
        int32_t object, type, number;
        EventContext context;
        ~Restore()
        {
            g_EventObject = object;
            g_EventType = type;
            g_EventNumber = number;
            g_CurrentEvent = context;
        }
    } restore{savedObject, savedType, savedNumber, savedContext};
    LocalValue self;
    Struct_Create(&self.v);
    LocalValue result;
    Code_RunOrReport(AsInstance(self.v.obj), AsInstance(self.v.obj), room->creationCode, &result.v, 0);
}

}  // namespace

// ---- Acting on a request.

bool HandleRoomChange()
{
    const int32_t pending = PendingRoom;
    if (pending == ROOM_PENDING_END_GAME || pending == ROOM_PENDING_ABORT) {
        g_GameRunning = false;
        return true;
    }
    if (pending == ROOM_PENDING_NONE) return false;
    if (pending == ROOM_PENDING_RESTART) {
        EndGame();
        StartGame(true);
        // The restarted game hears of the pads that are already there.
        GamepadTable_AnnounceConnected();
        return false;
    }
    RoomGotoInternal(pending);
    return false;
}

void RoomGotoInternal(int32_t room)
{
    if (g_GameHeader.debugOffFlags == 0)
        Debug_LogEvent(2, "Room switch from %s to %s", Room_GetName(Room_CurrentIndex()), Room_GetName(room));
    Room_End(false);
    Room_Start(room, false);
}

// ---- Room end.

void FlushPendingActivation()
{
    if (g_ActivationChangeList.count > 0) CRoom_ApplyActivationChanges(Room_Current());
    g_ActivationChangeList.count = 0;
}

void Room_End(bool gameEnding)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;

    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        CView* view = room->View(i);
        if (view == nullptr || view->cameraID == -1) continue;
        if (CCamera* camera = g_CameraManager.GetCamera(view->cameraID)) camera->keepAtRoomEnd = room->persistent != 0;
    }
    g_CameraManager.RoomEnd();
    ApplyChangesAndSweep(room, true);

    // A request made by the events of a room end is dropped.
    const int32_t savedPending = PendingRoom;
    PendingRoom = ROOM_PENDING_NONE;
    g_EffectsManager.CallRoomEvent("room_end", room, false);
    RaiseOnAllInstances(room, EVENT_OTHER_ROOM_END);
    ApplyChangesAndSweep(room, true);
    if (gameEnding) {
        RaiseOnAllInstances(room, EVENT_OTHER_GAME_END);
        CRoom_RunPersistentCleanUp(room);
        ApplyChangesAndSweep(room, true);
    }
    PendingRoom = savedPending;
    ParticleSystems_RoomEnd();

    VirtualKey_DeleteAll();
    FlushPendingActivation();

    // Collect the instances that go on into the next room.
    CarryOver_Reset();
    Room_AdoptLink(room);
    for (CInstance* instance = room->activeInstances.head; instance != nullptr; instance = instance->next) {
        ReleasePhysicsBody(instance);
        const uint32_t flags = instance->m_Instflags;
        if ((flags & INSTANCE_ON_UI_LAYER) != 0 ||
            ((flags & INSTANCE_PERSISTENT) != 0 &&
             (flags & (INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED)) == 0))
            PersistentList_Add(instance);
    }
    for (CInstance* instance = room->deactivatedInstances.head; instance != nullptr; instance = instance->next) {
        ReleasePhysicsBody(instance);
        if ((instance->m_Instflags & INSTANCE_ON_UI_LAYER) != 0) PersistentList_Add(instance);
    }
    if (room->persistent != 0) {
        for (int32_t i = 0; i < g_carried.count; ++i) RemoveInstanceKeepObject(room, g_carried.instances[i], false);
        Room_SyncLink(room);
    }
    ApplyChangesAndSweep(room, true);
    g_InstanceListsChanged = true;
    g_InstanceListsChangedForDraw = true;

    if (room->persistent != 0) {
        // The room keeps its instances for the next visit, out of the object
        // lists and the id map meanwhile.
        constexpr uint32_t kept = INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT |
                                  INSTANCE_DESTROY_DEFERRED | INSTANCE_ON_UI_LAYER;
        for (CInstance* instance = room->activeInstances.head; instance != nullptr; instance = instance->next) {
            if ((instance->m_Instflags & kept) != 0) continue;
            LeaveObjectLists(instance);
            CInstance_RemoveFromIdMap(instance);
        }
        CRoom_UnbindLayersAtEnd(room);
        Collision_ResetTrees();
    } else {
        CRoom_UnbindLayersAtEnd(room);
        const int32_t index = Room_CurrentIndex();
        if (index >= 0 && index < Room_RunningCount() && Room_GetRunning(index) == room) {
            Room_SetRunning(index, nullptr);
        } else {
            // A room started for an index outside the table is held by
            // nothing else: it goes here rather than being lost.
            room->Clear();
            delete room;
        }
    }
    g_ActivationChangeList.count = 0;
}

// ---- Room start.

void Room_Start(int32_t index, bool first)
{
    PendingRoom = ROOM_PENDING_NONE;
    if (first) IO_Clear();

    Room_SetCurrentIndex(index);
    CRoom* room = index >= 0 && index < Room_RunningCount() ? Room_GetRunning(index) : nullptr;
    const bool newRoom = room == nullptr;
    if (!newRoom) {
        // A persistent room is entered again as it was left.
        RoomTable_SetCurrent(room);
        for (CInstance* instance = room->activeInstances.head; instance != nullptr; instance = instance->next) {
            if (instance->object != nullptr) CObject::AddInstance(instance->object, instance);
            instance->RecreatePhysicsBody(room);
            CInstance_AddToIdMap(instance);
            instance->m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
            instance->RefreshCollision();
        }
        for (CInstance* instance = room->deactivatedInstances.head; instance != nullptr; instance = instance->next) {
            instance->RecreatePhysicsBody(room);
            instance->m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
        }
    } else {
        room = new CRoom();
        if (index >= 0) Room_SetRunning(index, room);
        // The copy makes no placed instance whose id waits to be carried in.
        g_RoomInstanceHooks.carryOverHasId = PersistentList_HasInstanceId;
        if (CRoom* asset = Room_Get(index)) room->CopyFrom(asset, false, true);
        RoomTable_SetCurrent(room);
        Room_AdoptLink(room);
    }

    Collision_RebuildTrees(false);
    g_CameraManager.RoomStart();
    Room_ApplyWindowSize();
    CRoom_AttachParkedLayers(room);

    for (int32_t i = 0; i < g_carried.count; ++i) {
        CInstance* carried = g_carried.instances[i];
        if (carried != nullptr) TakeCarriedInstance(room, carried, g_carried.layerNames[i]);
        CarryOver_ClearEntry(i);
    }
    CarryOver_Release();
    Room_SyncLink(room);

    ParticleSystems_RoomStart();
    Effect_Clear();
    CRoom_InstantiateLayers(room);
    if (newRoom) RunCreationEvents(room);
    ApplyChangesAndSweep(room, false);
    if (first) {
        RaiseOnAllInstances(room, EVENT_OTHER_GAME_START);
        ApplyChangesAndSweep(room, false);
    }
    if (newRoom && room->creationCodeText != nullptr && room->creationCode != nullptr) RunRoomCreationCode(room);
    RaiseOnAllInstances(room, EVENT_OTHER_ROOM_START);
    g_EffectsManager.CallRoomEvent("room_start", room, false);
    ApplyChangesAndSweep(room, false);
}

// ---- The end of the game.

void EndGame()
{
    try {
        Room_End(true);
        Room_FreeRunningRooms();
        if (CRoom* left = Room_Current()) {
            // A persistent room outside the table.
            left->Clear();
            delete left;
        }
        RoomTable_SetCurrent(nullptr);
        if (Extension_RunFinalizers()) {
            // The next game (a restart) starts from the defaults.
            Window_SetCursor(0);
            Audio_SoundStopAll();
            Text_ResetState();
            RenderStateManager::Init();
            Collision_ResetTrees();
            g_EffectsManager.Shutdown();
            TimeSources_EndGame();
            GC_Collect(4);
        }
    } catch (const VQPKXException& e) {
        Exception_ReportUnhandled(&e.Value());
    }
}

// ---- The carry-over list.

void PersistentList_Add(CInstance* instance)
{
    ++g_carried.count;
    if (g_carried.count > g_carried.capacity) CarryOver_Resize(g_carried.count + PERSISTENT_LIST_GROWTH);
    const int32_t slot = g_carried.count - 1;
    g_carried.instances[slot] = instance;
    // Between rooms (and across the collection at a game's end) the list is
    // all that holds the instance: it stays a root until a room takes it or
    // it is dropped.
    GC_AddToRootContainer(instance);
    MemoryManager_Free(g_carried.layerNames[slot]);
    g_carried.layerNames[slot] = nullptr;
    CLayer* layer = CRoom_FindLayer(Room_Current(), instance->layerId);
    if (layer != nullptr && layer->automatic == 0) g_carried.layerNames[slot] = String_Duplicate(layer->name);
}

int32_t PersistentList_Count() { return g_carried.count; }
int32_t PersistentList_Capacity() { return g_carried.capacity; }

CInstance* PersistentList_Instance(int32_t index)
{
    return index >= 0 && index < g_carried.count ? g_carried.instances[index] : nullptr;
}

const char* PersistentList_LayerName(int32_t index)
{
    return index >= 0 && index < g_carried.count ? g_carried.layerNames[index] : nullptr;
}

bool PersistentList_HasInstanceId(int32_t id)
{
    for (int32_t i = 0; i < g_carried.count; ++i)
        if (g_carried.instances[i] != nullptr && g_carried.instances[i]->id == id) return true;
    return false;
}

void PersistentList_PrepareForStart(bool restarting)
{
    for (int32_t i = 0; i < g_carried.count; ++i) {
        CInstance* instance = g_carried.instances[i];
        if (instance == nullptr) continue;
        if (restarting && (instance->m_Instflags & INSTANCE_PERSISTENT) == 0) continue;
        g_carried.instances[i] = nullptr;
        DropInstance(instance);
    }
    if (!restarting) CarryOver_Release();
}

void PersistentList_Free()
{
    for (int32_t i = 0; i < g_carried.count; ++i) DropInstance(g_carried.instances[i]);
    CarryOver_Release();
}

// ---- Rooms being torn down let the carried instances go first.

void Room_DetachPersistentInstances(CRoom* room)
{
    if (room == nullptr) return;
    Room_AdoptLink(room);
    for (int32_t i = 0; i < g_carried.count; ++i) {
        CInstance* instance = g_carried.instances[i];
        if (instance == nullptr) continue;
        // An instance of a UI layer keeps its element: the layer is parked
        // with it and comes into the next room.
        RemoveInstanceKeepObject(room, instance, (instance->m_Instflags & INSTANCE_ON_UI_LAYER) == 0);
    }
    Room_SyncLink(room);
}
