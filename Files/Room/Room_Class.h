#pragma once
// Rooms: the place a game runs in. One type serves two roles: a room asset,
// built once from the game data file (or made by a script) and never run, and
// a running room, a copy of an asset made when the game enters the room, which
// holds the live instances and layers. Exactly one running room is current.
//
// A room has eight views (always present, at fixed addresses), the instance
// lists (intrusive, linked through CInstance::next/prev; the room does not own
// the instances), its depth-ordered layers with the id maps that find layers,
// elements and the elements of instances, and the instance placements of its
// design.
//
// Texts that lie inside the loaded game data file are referenced and never
// freed (IsStaticString); every other text a room holds is its own.
#include <cstdint>

#include "Files/Room/IntHashMap.h"

class CInstance;
class CLayer;
class CLayerElement;
class CCode;
class CPhysicsWorld;
class ChunkReader;
class IBuffer;
class SavedStateReader;

// One view slot of a room.
struct CView {
    uint8_t visible = 0;
    float xview = 0.0f;
    float yview = 0.0f;
    float wview = 640.0f;
    float hview = 480.0f;
    int32_t xport = 0;
    int32_t yport = 0;
    int32_t wport = 640;
    int32_t hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;   // -1: no limit
    int32_t vspeed = -1;
    int32_t object = -1;   // object index or instance id followed
    int32_t surface_id = -1;  // set only by construction and the view built-ins
    int32_t cameraID = -1;

    // Every field back to its default except surface_id.
    void ResetToDefaults();
    // The view's record in a saved game (Room_SaveState.cpp); the rectangle
    // is saved truncated toward zero.
    void WriteState(IBuffer* buffer) const;
    bool ReadState(SavedStateReader& in);
};

constexpr int32_t ROOM_VIEW_COUNT = 8;

// The room record of the ROOM chunk (100 bytes, little-endian, offsets from
// the start of the game data file; 0 = none).
struct RoomRecord {
    uint32_t nameOffset;
    uint32_t captionOffset;
    uint32_t width;
    uint32_t height;
    uint32_t speed;
    uint32_t persistent;
    uint32_t reserved24;
    uint32_t reserved28;
    int32_t creationCodeId;     // -1: none
    uint16_t flags;             // bit 0 views on, bit 1 clear viewport background, bit 2 do NOT clear the display
    int16_t version;
    uint32_t backgroundList;    // must be empty
    uint32_t viewList;
    uint32_t placementList;
    uint32_t tileList;          // must be empty
    uint32_t creationOrderList; // version 4 on
    uint32_t physicsWorld;
    uint32_t reserved64[4];
    float physicsGravityX;
    float physicsGravityY;
    float physicsPixToMeters;
    uint32_t layerList;         // version 2 on
    uint32_t sequenceList;      // version 3 on
};
static_assert(sizeof(RoomRecord) == 100, "room record layout");

constexpr uint16_t ROOM_FLAG_VIEWS = 0x1;
constexpr uint16_t ROOM_FLAG_CLEAR_VIEWPORT = 0x2;
constexpr uint16_t ROOM_FLAG_NO_CLEAR_DISPLAY = 0x4;

// An instance placed in a room as designed (48 bytes, the layout of the
// placement record). Once loaded, the two code fields hold code-entry indices.
struct RoomPlacement {
    int32_t x;
    int32_t y;
    int32_t objectIndex;     // negative: no instance is made
    int32_t instanceId;
    int32_t creationCode;
    float scaleX;
    float scaleY;
    float imageSpeed;
    int32_t imageIndex;
    uint32_t colour;         // low 24 bits blend (0xBBGGRR), top 8 bits alpha
    float angle;
    int32_t preCreationCode;
};
static_assert(sizeof(RoomPlacement) == 48, "placement record layout");

// The placements of a room: one block of the memory manager holding this
// header, the references and, when `ownsRecords` is set, the records
// themselves (after a script added one, or in a room's own copy). Otherwise
// the references point at the records inside the loaded game data file.
struct RoomPlacementList {
    int32_t count;
    int32_t ownsRecords;
    RoomPlacement** items;  // count references, right after the header
};

// An intrusive list of instances (links in CInstance::next / prev).
struct RoomInstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;

    void Append(CInstance* instance);
    // Unlinks an instance that is in this list.
    void Unlink(CInstance* instance);
    bool Contains(const CInstance* instance) const;
};

// The room's layers, depth-ordered (links in the layer's next / previous).
struct RoomLayerList {
    CLayer* head = nullptr;
    CLayer* tail = nullptr;
    int32_t count = 0;
};

// A growable list of signed 32-bit ids.
struct RoomIdList {
    int32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    // Appends; an empty list starts with room for `firstCapacity`, a full one
    // grows by `growBy` entries, or doubles when `growBy` is 0.
    void Append(int32_t id, int32_t firstCapacity, int32_t growBy);
    // Removes the first entry equal to id by moving the last entry into its place.
    void RemoveSwapLast(int32_t id);
    bool Contains(int32_t id) const;
    void Free();
};

class CRoom {
public:
    // An empty room with every field at its default.
    CRoom();
    // Releases whatever Clear did not (a cleared room holds nothing).
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Every field back to its default; instances removed, layers destroyed,
    // id maps emptied (their capacity stays). Views keep their surface_id.
    // Texts and blocks the room owns are released, shared ones forgotten.
    void ResetToDefaults();
    // Teardown before the room is released: CleanUp events of its own
    // instances, persistent instances detached, own record freed, texts
    // freed, reset, views and physics world deleted, every field zero.
    void Clear();

    // Remove every instance of one list (layer element, id map, object lists,
    // room list; the active list also from the pending change lists).
    void DeleteActiveInstances();
    void DeleteDeactivatedInstances();
    // Removes every active rollback-managed instance.
    void DeleteManagedInstances();

    void AddSequenceElementId(int32_t id);
    void RemoveSequenceElementId(int32_t id);
    void AddUniqueLayerId(int32_t id);
    void RemoveEffectLayerId(int32_t id);
    void ClearEffectLayerIds();

    // ---- Loading and placements.
    // Fills this (new) room from its record; false only when the record or
    // something it refers to lies outside the file (the chunk's load error is
    // set). A record is filled once: loading rewrites parts of it in place.
    bool LoadFromRecord(RoomRecord* roomRecord, ChunkReader& chunk);
    // A zero-filled record of the room's own for a room made at run time.
    void CreateRuntimeRecord();
    // room_instance_add: returns the new instance id.
    int32_t AddPlacement(float x, float y, int32_t objectIndex);
    // room_instance_clear.
    void ClearPlacements();
    // Appends to pendingCreation: first storage for `hint` ids (256 when the
    // hint is not positive), then growth by 256.
    void AddPendingCreation(int32_t instanceId, int32_t hint);
    int32_t PlacementCount() const { return placements != nullptr ? placements->count : 0; }
    RoomPlacement* Placement(int32_t index) const;

    // Makes this room a copy of `source` (room instantiation, room_duplicate,
    // room_assign); with `reset` the room is reset first, with
    // `createInstances` the placed instances are made.
    void CopyFrom(CRoom* source, bool reset, bool createInstances);

    // Removes an instance's layer element. Layer management provides the
    // body (with the other layer hooks of Room_LayerLoad.h).
    void RemoveInstanceFromLayer(CInstance* instance);

    // ---- Saved games (Room_SaveState.cpp). The room's record: caption, size,
    // speed, persistence, creation code text, views, layers with their
    // elements, then the active and the deactivated instances. Reading fills
    // a new room; false, with a line on the error console, for a damaged
    // record (what was read stays in the room, which can be torn down as
    // usual). Instances of the current room enter the id map and their layers.
    void WriteState(IBuffer* buffer);
    bool ReadState(IBuffer* buffer, bool isCurrent);
    // One saved layer with its background, tilemap, sprite and tile elements,
    // inserted into the room (which may be null: the layer then joins no
    // room). Null for a damaged record.
    static CLayer* ReadLayer(CRoom* room, SavedStateReader& in, bool isCurrent);

    CView* View(int32_t index) const { return index >= 0 && index < ROOM_VIEW_COUNT ? views[index] : nullptr; }

    // ---- Fields, in order.
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    uint8_t persistent = 0;
    uint8_t enableViews = 0;
    uint8_t clearViewportBackground = 0;
    uint8_t clearDisplayBuffer = 0;
    CView* views[ROOM_VIEW_COUNT] = {};
    // Empty text for rooms read from the game data file, null for rooms made
    // at run time; the room start runs creationCode only when both are set.
    char* creationCodeText = nullptr;
    CCode* creationCode = nullptr;  // shared, not owned
    uint8_t physicsWorld = 0;
    int32_t physicsGravityX = 0;
    int32_t physicsGravityY = 0;
    float physicsPixToMeters = 0.0f;
    RoomInstanceList activeInstances;
    RoomInstanceList deactivatedInstances;
    RoomIdList pendingCreation;
    RoomRecord* record = nullptr;
    CPhysicsWorld* physics = nullptr;
    RoomPlacementList* placements = nullptr;
    char* name = nullptr;
    uint8_t ownsRecord = 0;
    RoomLayerList layers;
    IntHashMap layerIds{8};
    IntHashMap elementIds{8};
    CLayerElement* lastElement = nullptr;
    IntHashMap instanceElements{8};
    RoomIdList sequenceElementIds;
    RoomIdList effectLayerIds;
    // Blocks this room allocated and must release at teardown although it
    // is no duplicate: the record of a room made at run time, and the
    // placement block a script's room_instance_add made. Copies that share
    // them leave these clear.
    uint8_t ownsRuntimeRecord = 0;
    uint8_t ownsPlacementBlock = 0;

private:
    void ReleaseOwnBlocks();
    void DeleteInstances(RoomInstanceList& list, bool active);
    void RemoveOne(RoomInstanceList& list, CInstance* instance, bool active);
};

// Whether a pointer lies inside the loaded game data file (Files/Runner).
bool IsStaticString(const void* text);

// Depth clamped to -16000 .. 16000 (both included).
float ClampDepth(float depth);
// Stores the clamped depth as the current drawing depth.
void SetDrawDepth(float depth);
// The current drawing depth (the z of what drawing submits).
float GetDrawDepth();
