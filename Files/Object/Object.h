#pragma once
// Object definitions: the asset behind every instance. Read once from the
// OBJT chunk, linked into a parent/child hierarchy, completed with every event
// they inherit (so dispatch needs one probe and never walks parents), then
// unchanged for the run except for their instance lists and collision flags.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Variable/HashMap.h"

class CCode;
class CInstance;

// Event types.
constexpr int32_t EVENT_CREATE = 0;
constexpr int32_t EVENT_DESTROY = 1;
constexpr int32_t EVENT_ALARM = 2;
constexpr int32_t EVENT_STEP = 3;
constexpr int32_t EVENT_COLLISION = 4;
constexpr int32_t EVENT_KEYBOARD = 5;
constexpr int32_t EVENT_MOUSE = 6;
constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t EVENT_DRAW = 8;
constexpr int32_t EVENT_KEYPRESS = 9;
constexpr int32_t EVENT_KEYRELEASE = 10;
constexpr int32_t EVENT_CLEANUP = 12;
constexpr int32_t EVENT_GESTURE = 13;
constexpr int32_t EVENT_PRECREATE = 14;
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;

constexpr int32_t EVENT_TYPE_COUNT = 15;
constexpr int32_t EVENT_NUMBER_COUNT = 256;

inline uint64_t Event_Key(int32_t type, int32_t number)
{
    return (uint64_t(uint32_t(type)) << 32) | uint64_t(uint32_t(number));
}

// Object flags.
constexpr uint32_t OBJECT_SOLID = 0x1;
constexpr uint32_t OBJECT_VISIBLE = 0x2;
constexpr uint32_t OBJECT_PERSISTENT = 0x4;
constexpr uint32_t OBJECT_IN_COLLISION_EVENTS = 0x8;
constexpr uint32_t OBJECT_COLLIDABLE = 0x10;
constexpr uint32_t OBJECT_IN_COLLISION_QUERIES = 0x20;
constexpr uint32_t OBJECT_COLLISIONS_EXPANDED = 0x40;
constexpr uint32_t OBJECT_MANAGED = 0x80;

// The prefix of the internal object's name; object listings skip it.
constexpr const char* INTERNAL_OBJECT_PREFIX = "__VQInternalObject__";

// True while a script reads the relative flag of a drag-and-drop action; an
// event's code always sees it cleared.
extern bool g_ArgumentRelative;

// One event handler, shared by every object that has it in its map.
class CEvent {
public:
    CCode* code = nullptr;
    int32_t objectIndex = -1;  // the object that defines the event

    // Runs the code for self/other; nothing without code.
    void Run(CInstance* self, CInstance* other);
};

struct EventKeyTraits {
    static int32_t Hash(const uint64_t& key)
    {
        uint64_t product = key * 0x9E3779B97F4A7C55ull;
        return int32_t((uint32_t(product >> 32) + 1u) & 0x7FFFFFFFu);
    }
    static bool Equal(const uint64_t& a, const uint64_t& b) { return a == b; }
};

class CObject;
struct ObjectIndexTraits {
    static int32_t Hash(const int32_t& index) { return int32_t((uint32_t(index) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu); }
    static bool Equal(const int32_t& a, const int32_t& b) { return a == b; }
};

using EventMap = RobinHoodMap<uint64_t, CEvent*, EventKeyTraits>;
using ChildMap = RobinHoodMap<int32_t, CObject*, ObjectIndexTraits>;

// A doubly linked list of instances; new nodes go to the tail.
struct InstanceListNode {
    InstanceListNode* next;
    InstanceListNode* previous;
    CInstance* instance;
};

class ObjectInstanceList {
public:
    ObjectInstanceList() = default;
    ~ObjectInstanceList() { Clear(); }
    ObjectInstanceList(const ObjectInstanceList&) = delete;
    ObjectInstanceList& operator=(const ObjectInstanceList&) = delete;

    void Append(CInstance* instance);
    // Removes the first node holding the instance; false when there is none.
    bool Remove(CInstance* instance);
    void Clear();
    bool Contains(const CInstance* instance) const;

    InstanceListNode* head = nullptr;
    InstanceListNode* tail = nullptr;
    int32_t count = 0;
};

struct ShapePoint {
    float x;
    float y;
};

class CObject {
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    CEvent* GetEvent(int32_t type, int32_t number) const;
    bool HasEvent(int32_t type, int32_t number) const;

    static void AddInstance(CObject* object, CInstance* instance);
    static void RemoveInstance(CObject* object, CInstance* instance);
    void ClearInstanceLists();
    void EnableInCollisionQueries();
    void ExpandCollisionEvents();

    char* name = nullptr;
    CObject* parent = nullptr;
    ChildMap children{4};
    EventMap events{8};
    ShapePoint* shapePoints = nullptr;
    bool usesPhysics = false;
    bool isSensor = false;
    bool awake = true;
    bool kinematic = false;
    int32_t shape = 0;
    int32_t group = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.2f;
    int32_t shapePointCount = 0;
    ObjectInstanceList instances;
    ObjectInstanceList instancesRecursive;
    uint32_t flags = OBJECT_VISIBLE | OBJECT_COLLIDABLE;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index = 0;
};

// Reads the OBJT chunk: `file` is the whole game data file (offsets in it are
// absolute), `chunkBody` the byte offset of the chunk body, `version` the data
// format version, `gameHasCode` whether a CODE chunk was seen or the game is
// compiled. Then links the hierarchy and adds the internal object. False (and
// no objects) when an offset or a count points outside the file.
bool Object_Load(const uint8_t* file, size_t fileSize, size_t chunkBody, int32_t version, bool gameHasCode);
void Object_LinkHierarchy();
bool Object_Prepare();
// True when some object loaded was marked managed (rollback).
bool Object_AnyManaged();

CObject* Object_Get(int32_t index);
bool Object_Exists(int32_t index);
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* name);
void Object_ListIndices(std::vector<int32_t>& list);
bool Object_IsDescendantOf(const CObject* object, int32_t ancestorIndex);
void Object_ClearAllInstanceLists();
// Calls fn for each object in table order.
template <typename Fn>
void Object_ForEach(Fn&& fn);
int32_t Object_Count();
int32_t Object_InternalIndex();
void Object_FreeAll();

// The per-event object lists the frame update walks.
struct EventObjectList {
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t* indices = nullptr;
};
// `headerFeatures`: the 64-bit feature word of the game data header (bit 57
// asks for collision pairs).
void EventObjectLists_Build(uint64_t headerFeatures = 0);
void CreateColPairs(uint64_t headerFeatures = 0);
void EventObjectLists_Free();
const EventObjectList* EventObjectList_Get(int32_t type, int32_t number);
// True when the pair set holds the two objects linked by a Collision event.
bool CollisionPairs_Contains(int32_t a, int32_t b);
int32_t CollisionPairs_Count();

// Table order access (bucket 0..511, each head to tail).
CObject* Object_TableFirst(void** cursor);
CObject* Object_TableNext(void** cursor);

template <typename Fn>
void Object_ForEach(Fn&& fn)
{
    void* cursor = nullptr;
    for (CObject* object = Object_TableFirst(&cursor); object != nullptr; object = Object_TableNext(&cursor))
        fn(object);
}
