#include "Files/Object/Object.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Script/Code.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"

bool g_ArgumentRelative = false;

// ---------------------------------------------------------------------------
// Instance lists

void ObjectInstanceList::Append(CInstance* instance)
{
    auto* node = new InstanceListNode{nullptr, tail, instance};
    if (tail != nullptr) tail->next = node;
    else head = node;
    tail = node;
    ++count;
}

bool ObjectInstanceList::Remove(CInstance* instance)
{
    for (InstanceListNode* node = head; node != nullptr; node = node->next) {
        if (node->instance != instance) continue;
        if (node->previous != nullptr) node->previous->next = node->next;
        else head = node->next;
        if (node->next != nullptr) node->next->previous = node->previous;
        else tail = node->previous;
        delete node;
        --count;
        return true;
    }
    return false;
}

void ObjectInstanceList::Clear()
{
    InstanceListNode* node = head;
    while (node != nullptr) {
        InstanceListNode* next = node->next;
        delete node;
        node = next;
    }
    head = tail = nullptr;
    count = 0;
}

bool ObjectInstanceList::Contains(const CInstance* instance) const
{
    for (InstanceListNode* node = head; node != nullptr; node = node->next)
        if (node->instance == instance) return true;
    return false;
}

// ---------------------------------------------------------------------------
// The object table: 512 chained buckets, new nodes at a bucket's tail.

namespace {

constexpr int32_t BUCKETS = 512;

struct TableNode {
    TableNode* previous;
    TableNode* next;
    int32_t index;
    CObject* object;
};

struct ObjectTable {
    TableNode* head[BUCKETS] = {};
    TableNode* tail[BUCKETS] = {};
};

ObjectTable* g_ObjectTable = nullptr;
int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = 0;
bool g_AnyManagedObject = false;

void Table_Insert(CObject* object)
{
    if (g_ObjectTable == nullptr) g_ObjectTable = new ObjectTable();
    int32_t bucket = object->index & (BUCKETS - 1);
    auto* node = new TableNode{g_ObjectTable->tail[bucket], nullptr, object->index, object};
    if (g_ObjectTable->tail[bucket] != nullptr) g_ObjectTable->tail[bucket]->next = node;
    else g_ObjectTable->head[bucket] = node;
    g_ObjectTable->tail[bucket] = node;
}

CObject* Table_Remove(int32_t index)
{
    if (g_ObjectTable == nullptr) return nullptr;
    int32_t bucket = index & (BUCKETS - 1);
    for (TableNode* node = g_ObjectTable->head[bucket]; node != nullptr; node = node->next) {
        if (node->index != index) continue;
        if (node->previous != nullptr) node->previous->next = node->next;
        else g_ObjectTable->head[bucket] = node->next;
        if (node->next != nullptr) node->next->previous = node->previous;
        else g_ObjectTable->tail[bucket] = node->previous;
        CObject* object = node->object;
        delete node;
        return object;
    }
    return nullptr;
}

}  // namespace

CObject* Object_TableFirst(void** cursor)
{
    *cursor = nullptr;
    if (g_ObjectTable == nullptr) return nullptr;
    for (int32_t bucket = 0; bucket < BUCKETS; ++bucket) {
        if (g_ObjectTable->head[bucket] != nullptr) {
            *cursor = g_ObjectTable->head[bucket];
            return g_ObjectTable->head[bucket]->object;
        }
    }
    return nullptr;
}

CObject* Object_TableNext(void** cursor)
{
    auto* node = static_cast<TableNode*>(*cursor);
    if (node == nullptr) return nullptr;
    if (node->next != nullptr) {
        *cursor = node->next;
        return node->next->object;
    }
    for (int32_t bucket = (node->index & (BUCKETS - 1)) + 1; bucket < BUCKETS; ++bucket) {
        if (g_ObjectTable->head[bucket] != nullptr) {
            *cursor = g_ObjectTable->head[bucket];
            return g_ObjectTable->head[bucket]->object;
        }
    }
    *cursor = nullptr;
    return nullptr;
}

CObject* Object_Get(int32_t index)
{
    if (g_ObjectTable == nullptr) return nullptr;
    for (TableNode* node = g_ObjectTable->head[index & (BUCKETS - 1)]; node != nullptr; node = node->next)
        if (node->index == index) return node->object;
    return nullptr;
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

const char* Object_GetName(int32_t index)
{
    CObject* object = Object_Get(index);
    if (object == nullptr) return "<undefined>";
    return object->name != nullptr ? object->name : "";
}

int32_t Object_FindByName(const char* name)
{
    int32_t found = -1;
    Object_ForEach([&](CObject* object) {
        if (found < 0 && object->name != nullptr && std::strcmp(object->name, name) == 0) found = object->index;
    });
    return found;
}

void Object_ListIndices(std::vector<int32_t>& list)
{
    size_t prefix = std::strlen(INTERNAL_OBJECT_PREFIX);
    Object_ForEach([&](CObject* object) {
        if (object->name != nullptr && std::strncmp(object->name, INTERNAL_OBJECT_PREFIX, prefix) != 0)
            list.push_back(object->index);
    });
}

bool Object_IsDescendantOf(const CObject* object, int32_t ancestorIndex)
{
    // Bounded by the object count so that a parent cycle cannot hang the walk.
    int32_t steps = 0;
    for (int32_t parent = object->parentIndex; parent >= 0 && steps <= g_ObjectCount + 1; ++steps) {
        if (parent == ancestorIndex) return Object_Exists(parent);
        CObject* up = Object_Get(parent);
        if (up == nullptr) return false;
        parent = up->parentIndex;
    }
    return false;
}

int32_t Object_Count() { return g_ObjectCount; }
int32_t Object_InternalIndex() { return g_InternalObjectIndex; }

void Object_ClearAllInstanceLists()
{
    Object_ForEach([](CObject* object) { object->ClearInstanceLists(); });
}

// ---------------------------------------------------------------------------
// CObject

CObject::CObject(int32_t objectIndex) : index(objectIndex) {}

CObject::~CObject()
{
    delete[] name;
    delete[] shapePoints;
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const
{
    CEvent** found = events.Find(Event_Key(type, number));
    return found != nullptr ? *found : nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const { return events.Find(Event_Key(type, number)) != nullptr; }

void CObject::AddInstance(CObject* object, CInstance* instance)
{
    if (object == nullptr) return;
    object->instances.Append(instance);
    int32_t steps = 0;
    for (CObject* o = object; o != nullptr && steps <= g_ObjectCount + 1; o = o->parent, ++steps)
        o->instancesRecursive.Append(instance);
}

void CObject::RemoveInstance(CObject* object, CInstance* instance)
{
    if (object == nullptr) return;
    object->instances.Remove(instance);
    int32_t steps = 0;
    for (CObject* o = object; o != nullptr && steps <= g_ObjectCount + 1; o = o->parent, ++steps)
        o->instancesRecursive.Remove(instance);
}

void CObject::ClearInstanceLists()
{
    instances.Clear();
    instancesRecursive.Clear();
}

void CObject::EnableInCollisionQueries()
{
    if ((flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) != 0) return;
    flags |= OBJECT_IN_COLLISION_QUERIES;
    for (int32_t i = 0; i < children.Capacity(); ++i)
        if (children.At(i).hash != 0) children.At(i).value->EnableInCollisionQueries();
}

namespace {

// Inserts (Collision, child) -> handler for each child of `other` the map lacks,
// and goes on into that child's own children; a child the map already names
// keeps its handler and so does its whole subtree.
void ExpandInto(CObject* object, CEvent* handler, CObject* other, int32_t depth)
{
    if (depth > 100000) return;  // a malformed parent cycle
    for (int32_t i = 0; i < other->children.Capacity(); ++i) {
        const auto& entry = other->children.At(i);
        if (entry.hash == 0) continue;
        uint64_t key = Event_Key(EVENT_COLLISION, entry.key);
        if (object->events.Find(key) != nullptr) continue;
        object->events.Insert(key, handler);
        ExpandInto(object, handler, entry.value, depth + 1);
    }
}

}  // namespace

void CObject::ExpandCollisionEvents()
{
    if ((flags & OBJECT_COLLISIONS_EXPANDED) != 0) return;
    // Marked first so that a parent cycle in damaged data ends the recursion.
    flags |= OBJECT_COLLISIONS_EXPANDED;
    if (parent != nullptr && (parent->flags & OBJECT_COLLISIONS_EXPANDED) == 0) parent->ExpandCollisionEvents();

    struct Pair {
        CEvent* handler;
        CObject* other;
    };
    std::vector<Pair> pairs;
    pairs.reserve(256);
    for (int32_t i = 0; i < events.Capacity(); ++i) {
        const auto& entry = events.At(i);
        if (entry.hash == 0 || int32_t(entry.key >> 32) != EVENT_COLLISION) continue;
        CObject* other = Object_Get(int32_t(uint32_t(entry.key)));
        if (other != nullptr && other->children.Count() > 0) pairs.push_back({entry.value, other});
    }
    for (const Pair& pair : pairs) ExpandInto(this, pair.handler, pair.other, 0);

    if (parent != nullptr) {
        for (int32_t i = 0; i < parent->events.Capacity(); ++i) {
            const auto& entry = parent->events.At(i);
            if (entry.hash == 0 || int32_t(entry.key >> 32) != EVENT_COLLISION) continue;
            if (!Object_Exists(int32_t(uint32_t(entry.key)))) continue;
            if (events.Find(entry.key) == nullptr) events.Insert(entry.key, entry.value);
        }
    }
}

// ---------------------------------------------------------------------------
// Loading

namespace {

class ChunkReader {
public:
    ChunkReader(const uint8_t* file, size_t size) : m_file(file), m_size(size) {}

    uint32_t U32(size_t offset)
    {
        if (offset > m_size || m_size - offset < 4) {
            m_bad = true;
            return 0;
        }
        return uint32_t(m_file[offset]) | uint32_t(m_file[offset + 1]) << 8 | uint32_t(m_file[offset + 2]) << 16 |
               uint32_t(m_file[offset + 3]) << 24;
    }
    int32_t S32(size_t offset) { return int32_t(U32(offset)); }
    float F32(size_t offset)
    {
        uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // The zero-terminated text at offset, or null when it does not end inside the file.
    const char* Text(size_t offset)
    {
        if (offset >= m_size || std::memchr(m_file + offset, 0, m_size - offset) == nullptr) {
            m_bad = true;
            return nullptr;
        }
        return reinterpret_cast<const char*>(m_file + offset);
    }
    bool Bad() const { return m_bad; }

private:
    const uint8_t* m_file;
    size_t m_size;
    bool m_bad = false;
};

// Every CEvent the loader made lives as long as the game; they are kept here
// so that a game end (and a test) can release them.
std::vector<CEvent*>& AllEvents()
{
    static std::vector<CEvent*> events;
    return events;
}

void SetFlag(CObject* object, uint32_t flag, bool on)
{
    if (on) object->flags |= flag;
    else object->flags &= ~flag;
}

CObject* LoadEntry(ChunkReader& in, size_t entry, int32_t index, int32_t version, bool gameHasCode)
{
    auto* object = new CObject(index);
    int32_t sprite = in.S32(entry + 0x04);
    // Without bits 28..30 the top bit is no tag and is dropped (-1 has them set).
    if ((uint32_t(sprite) & 0x70000000u) == 0) sprite = int32_t(uint32_t(sprite) & 0x7FFFFFFFu);
    object->spriteIndex = sprite;
    SetFlag(object, OBJECT_VISIBLE, in.S32(entry + 0x08) != 0);
    bool managed = in.S32(entry + 0x0C) != 0;
    SetFlag(object, OBJECT_MANAGED, managed);
    if (managed) g_AnyManagedObject = true;
    SetFlag(object, OBJECT_SOLID, in.S32(entry + 0x10) != 0);
    object->depth = in.S32(entry + 0x14);
    SetFlag(object, OBJECT_PERSISTENT, in.S32(entry + 0x18) != 0);
    object->parentIndex = in.S32(entry + 0x1C);
    object->maskIndex = in.S32(entry + 0x20);

    size_t cursor = entry + 0x24;
    if (version >= 6) {
        object->usesPhysics = in.S32(entry + 0x24) != 0;
        object->isSensor = in.S32(entry + 0x28) != 0;
        object->shape = in.S32(entry + 0x2C);
        object->density = in.F32(entry + 0x30);
        object->restitution = in.F32(entry + 0x34);
        object->group = in.S32(entry + 0x38);
        object->linearDamping = in.F32(entry + 0x3C);
        object->angularDamping = in.F32(entry + 0x40);
        int32_t points = in.S32(entry + 0x44);
        cursor = entry + 0x48;
        if (version >= 9) {
            object->friction = in.F32(entry + 0x48);
            object->awake = in.S32(entry + 0x4C) != 0;
            object->kinematic = in.S32(entry + 0x50) != 0;
            cursor = entry + 0x54;
        }
        if (points < 0 || uint64_t(points) * 8 > 0x7FFFFFFFull) {
            in.U32(~size_t(0));  // marks the reader bad
            points = 0;
        }
        if (points > 0) {
            in.U32(cursor + size_t(points) * 8 - 4);  // the last point must lie inside the file
            if (!in.Bad()) {
                object->shapePoints = new ShapePoint[size_t(points)];
                for (int32_t p = 0; p < points; ++p) {
                    object->shapePoints[p].x = in.F32(cursor + size_t(p) * 8);
                    object->shapePoints[p].y = in.F32(cursor + size_t(p) * 8 + 4);
                }
                object->shapePointCount = points;
            }
            cursor += size_t(points) * 8;
        }
    }

    uint32_t typeCount = in.U32(cursor);
    for (uint32_t type = 0; type < typeCount && !in.Bad(); ++type) {
        uint32_t listOffset = in.U32(cursor + 4 + size_t(type) * 4);
        if (listOffset == 0) continue;
        uint32_t eventCount = in.U32(listOffset);
        for (uint32_t e = 0; e < eventCount && !in.Bad(); ++e) {
            uint32_t eventOffset = in.U32(listOffset + 4 + size_t(e) * 4);
            if (in.Bad()) break;
            int32_t number = in.S32(eventOffset);
            uint32_t actions = in.U32(eventOffset + 4);
            auto* event = new CEvent();
            AllEvents().push_back(event);
            event->objectIndex = index;
            if (actions > 0) {
                uint32_t action = in.U32(eventOffset + 8);
                if (action != 0) {
                    int32_t codeId = in.S32(action + 32);
                    if (!in.Bad() && codeId != -1 && gameHasCode) event->code = new CCode(codeId, 0);
                }
            }
            object->events.Insert(Event_Key(int32_t(type), number), event);
        }
    }

    const char* name = in.Text(in.U32(entry));
    if (name != nullptr && name[0] != '\0') {
        size_t length = std::strlen(name);
        object->name = new char[length + 1];
        std::memcpy(object->name, name, length + 1);
    }
    return object;
}

}  // namespace

bool Object_Load(const uint8_t* file, size_t fileSize, size_t chunkBody, int32_t version, bool gameHasCode)
{
    ChunkReader in(file, fileSize);
    uint32_t slots = in.U32(chunkBody);
    if (in.Bad() || slots > 0x7FFFFFF) return false;
    in.U32(chunkBody + size_t(slots) * 4);  // the offsets must lie inside the file
    if (slots > 0 && in.Bad()) return false;
    g_ObjectCount = int32_t(slots);
    std::vector<CObject*> loaded;
    size_t eventsBefore = AllEvents().size();
    for (uint32_t i = 0; i < slots; ++i) {
        uint32_t entry = in.U32(chunkBody + 4 + size_t(i) * 4);
        if (entry == 0) continue;
        CObject* object = LoadEntry(in, entry, int32_t(i), version, gameHasCode);
        loaded.push_back(object);
        if (in.Bad()) break;
    }
    if (in.Bad()) {
        // Damaged data: nothing half-read stays behind.
        for (CObject* object : loaded) delete object;
        for (size_t i = eventsBefore; i < AllEvents().size(); ++i) {
            delete AllEvents()[i]->code;
            delete AllEvents()[i];
        }
        AllEvents().resize(eventsBefore);
        g_ObjectCount = 0;
        return false;
    }
    for (CObject* object : loaded) Table_Insert(object);
    Object_LinkHierarchy();

    auto* internal = new CObject(int32_t(slots));
    char text[64];
    std::snprintf(text, sizeof text, "%s%u", INTERNAL_OBJECT_PREFIX, slots);
    internal->name = new char[std::strlen(text) + 1];
    std::memcpy(internal->name, text, std::strlen(text) + 1);
    Table_Insert(internal);
    g_InternalObjectIndex = int32_t(slots);
    g_ObjectCount = int32_t(slots) + 1;
    return true;
}

void Object_LinkHierarchy()
{
    Object_ForEach([](CObject* object) {
        if (object->parentIndex < 0 || object->parentIndex > 99999) return;
        CObject* parent = Object_Get(object->parentIndex);
        if (parent == nullptr || parent == object) return;
        object->parent = parent;
        parent->children.Insert(object->index, object);
    });

    int64_t start = Timing_NowMicros();
    Object_ForEach([](CObject* object) {
        int32_t steps = 0;
        for (CObject* ancestor = Object_Get(object->parentIndex); ancestor != nullptr && ancestor != object &&
                                                                   steps <= g_ObjectCount + 1;
             ancestor = Object_Get(ancestor->parentIndex), ++steps) {
            for (int32_t i = 0; i < ancestor->events.Capacity(); ++i) {
                const auto& entry = ancestor->events.At(i);
                if (entry.hash != 0 && object->events.Find(entry.key) == nullptr)
                    object->events.Insert(entry.key, entry.value);
            }
        }
    });
    Object_ForEach([](CObject* object) { object->ExpandCollisionEvents(); });
    long elapsed = long(Timing_NowMicros() - start);
    g_DebugConsole.Output("Collision Event time(microsecs)=%ld\n", elapsed);
}

bool Object_Prepare()
{
    g_DebugConsole.Output("Preparing %d objects:\n", g_ObjectCount);
    return true;
}

void Object_FreeAll()
{
    if (g_ObjectTable != nullptr) {
        delete Table_Remove(g_InternalObjectIndex);
        for (int32_t bucket = 0; bucket < BUCKETS; ++bucket) {
            TableNode* node = g_ObjectTable->head[bucket];
            while (node != nullptr) {
                TableNode* next = node->next;
                delete node->object;
                delete node;
                node = next;
            }
        }
        delete g_ObjectTable;
        g_ObjectTable = nullptr;
    }
    // Handlers outlive their objects during a run; at game end nothing uses them.
    for (CEvent* event : AllEvents()) {
        delete event->code;
        delete event;
    }
    AllEvents().clear();
    g_ObjectCount = 0;
    g_InternalObjectIndex = 0;
    g_AnyManagedObject = false;
}

bool Object_AnyManaged() { return g_AnyManagedObject; }
