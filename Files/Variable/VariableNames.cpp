#include "Files/Variable/VariableNames.h"

#include <cstdint>
#include <cstring>

#include "Files/Code/CallBinding.h"
#include "Files/Code/String.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/HashMap.h"
#include "Platform/MemoryManager.h"

bool g_VariableNewFormat = true;

namespace {

using NameMap = RobinHoodMap<const char*, int32_t, TextKeyTraits>;

// A growable list of owned texts; null entries are allowed.
struct TextList {
    char** items = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;

    void Free()
    {
        for (int32_t i = 0; i < used; ++i) MemoryManager_Free(items[i]);
        MemoryManager_Free(items);
        items = nullptr;
        capacity = 0;
        used = 0;
    }
    // Capacity and memory stay in step: a refused allocation leaves an empty
    // list, a refused growth the list as it was.
    void Allocate(int32_t newCapacity)
    {
        used = 0;
        items = newCapacity > 0 ? static_cast<char**>(MemoryManager_Allocate(uint64_t(newCapacity) * sizeof(char*),
                                                                            __FILE__, __LINE__, true))
                                : nullptr;
        capacity = items != nullptr ? newCapacity : 0;
    }
    // Makes room for position `at`, growing to (capacity x 3 + 2) / 2 as often
    // as needed; false when the memory is refused.
    bool Reserve(int32_t at)
    {
        if (at < capacity) return true;
        int64_t grown = capacity;
        while (grown <= at) grown = (grown * 3 + 2) / 2;
        if (grown > INT32_MAX) grown = INT32_MAX;
        if (!MemoryManager_ResizeInPlace(reinterpret_cast<void**>(&items), uint64_t(grown) * sizeof(char*), __FILE__,
                                         __LINE__))
            return false;
        std::memset(items + capacity, 0, sizeof(char*) * size_t(grown - capacity));
        capacity = int32_t(grown);
        return true;
    }
    // Stores a copy at `at` (replacing what was there) and covers it with
    // `used`; false, storing nothing, when there is no memory for it.
    bool Put(int32_t at, const char* text)
    {
        if (!Reserve(at)) return false;
        MemoryManager_Free(items[at]);
        items[at] = String_Duplicate(text);
        if (used <= at) used = at + 1;
        return true;
    }
};

struct Registry {
    TextList names;        // by id - 100000
    TextList globalNames;  // the compiled game's globals, in declaration order
    NameMap* map = nullptr;
    TextList mapKeys;      // the map's own copies of its keys
    bool tablesExist = false;
};

Registry g_registry;

uint8_t* g_globalFlags = nullptr;
int32_t g_globalFlagCount = 0;

Registry& R()
{
    if (g_registry.map == nullptr) {
        g_registry.map = new NameMap(8);
        if (g_registry.names.items == nullptr) g_registry.names.Allocate(8);
        if (g_registry.globalNames.items == nullptr) g_registry.globalNames.Allocate(8);
    }
    return g_registry;
}

int32_t MapFind(const char* name)
{
    int32_t* id = R().map->Find(name);
    return id != nullptr ? *id : -1;
}

void MapInsert(const char* name, int32_t id)
{
    Registry& r = R();
    if (r.mapKeys.Put(r.mapKeys.used, name)) r.map->Insert(r.mapKeys.items[r.mapKeys.used - 1], id);
}

// A new named variable at the next free position.
int32_t Register(const char* name)
{
    Registry& r = R();
    int32_t position = r.names.used;
    if (!r.names.Put(position, name)) return -1;
    int32_t id = VARIABLE_NAMED_FIRST_ID + position;
    MapInsert(name, id);
    return id;
}

}  // namespace

int32_t Variable_FindOrAddSlot(VQObjectBase*, const char* name)
{
    if (name == nullptr) return -1;
    int32_t id = MapFind(name);
    if (id >= 0) return id;
    id = BuiltinVariable_Find(name);
    if (id >= 0) return id;
    return Register(name);
}

int32_t Variable_FindSlot(VQObjectBase*, const char* name)
{
    if (name == nullptr) return -1;
    int32_t id = MapFind(name);
    if (id >= 0) return id;
    return BuiltinVariable_Find(name);
}

int32_t Variable_FindNamed(const char* name) { return name != nullptr ? MapFind(name) : -1; }

int32_t Variable_FindSlotOfKind(const char* name, int32_t kind)
{
    if (name == nullptr) return -1;
    int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return MapFind(name);
    return -1;
}

const char* Variable_SlotName(VQObjectBase*, int32_t slotId)
{
    if (slotId < VARIABLE_NAMED_FIRST_ID) return BuiltinVariable_Name(slotId);
    Registry& r = R();
    int32_t position = slotId - VARIABLE_NAMED_FIRST_ID;
    if (position < r.names.used && r.names.items[position] != nullptr) return r.names.items[position];
    // A fallback for messages: the newest map entry that carries this id.
    for (int32_t i = r.map->Capacity() - 1; i >= 0; --i) {
        const auto& entry = r.map->At(i);
        if (entry.hash != 0 && entry.value == slotId) return entry.key;
    }
    return "<unknown variable>";
}

int32_t Variable_GetSlotByName(const char* name)
{
    if (name == nullptr) return -1;
    int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    int32_t id = MapFind(name);
    return id >= 0 ? id : Register(name);
}

int32_t VariableNames_Find(const char* name)
{
    if (name == nullptr) return -1;
    Registry& r = R();
    for (int32_t i = 0; i < r.globalNames.used; ++i)
        if (r.globalNames.items[i] != nullptr && std::strcmp(r.globalNames.items[i], name) == 0) return i;
    return Variable_FindOrAddSlot(nullptr, name);
}

void VariableNames_Resize(int32_t globalCount, int32_t nameCount)
{
    Registry& r = R();
    r.globalNames.Free();
    r.names.Free();
    r.mapKeys.Free();
    delete r.map;
    r.map = new NameMap(8);
    r.globalNames.Allocate(globalCount);
    r.names.Allocate(nameCount);
    r.tablesExist = true;
    NameTables_Changed();
}

void VariableNames_AddMapping(const char* name, int32_t id)
{
    if (name != nullptr) MapInsert(name, id);
}

void VariableNames_AddGlobalName(const char* name)
{
    Registry& r = R();
    r.globalNames.Put(r.globalNames.used, name);
}

int32_t VariableNames_GlobalNameCount() { return R().globalNames.used; }

const char* VariableNames_GlobalName(int32_t position)
{
    Registry& r = R();
    return position >= 0 && position < r.globalNames.used ? r.globalNames.items[position] : nullptr;
}

int32_t VariableNames_BindReference(const char* name, int32_t id)
{
    if (name == nullptr) return id;
    if (id >= VARIABLE_NAMED_FIRST_ID) {
        R().names.Put(id - VARIABLE_NAMED_FIRST_ID, name);
        VariableNames_AddMapping(name, id);
        return id;
    }
    return Variable_GetSlotByName(name);
}

int32_t VariableNames_UsedCount() { return R().names.used; }

bool VariableNames_TablesExist() { return g_registry.tablesExist; }

void VariableNames_SetTablesExistForTests(bool exist) { g_registry.tablesExist = exist; }

void VariableNames_Free()
{
    g_registry.globalNames.Free();
    g_registry.names.Free();
    g_registry.mapKeys.Free();
    delete g_registry.map;
    g_registry.map = nullptr;
    g_registry.tablesExist = false;
    NameTables_Changed();
}

// ---- Global flag bytes.

void Variable_InitGlobalFlags()
{
    Variable_FreeGlobalFlags();
    Variable_ResizeGlobalFlags(VARIABLE_GLOBAL_FLAG_COUNT);
}

uint8_t Variable_IsGlobalFlagged(int32_t id)
{
    int64_t position = int64_t(id) - VARIABLE_NAMED_FIRST_ID;
    return position >= 0 && position < g_globalFlagCount ? g_globalFlags[position] : 0;
}

int32_t Variable_GlobalFlagCount() { return g_globalFlagCount; }

uint8_t* Variable_ResizeGlobalFlags(int32_t count)
{
    if (count < 0) count = 0;
    if (count == 0) {
        Variable_FreeGlobalFlags();
        return nullptr;
    }
    g_globalFlags = static_cast<uint8_t*>(MemoryManager_Resize(g_globalFlags, uint64_t(count), __FILE__, __LINE__));
    if (count > g_globalFlagCount) std::memset(g_globalFlags + g_globalFlagCount, 0, size_t(count - g_globalFlagCount));
    g_globalFlagCount = count;
    return g_globalFlags;
}

uint8_t* Variable_GlobalFlags() { return g_globalFlags; }

void Variable_FreeGlobalFlags()
{
    MemoryManager_Free(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
}
