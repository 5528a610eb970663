#include "Files/Support/DS_Handles.h"

#include <cmath>
#include <initializer_list>
#include <mutex>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

DsTable g_DsMapTable = {nullptr, 0, 0};
DsTable g_DsListTable = {nullptr, 0, 0};
DsTable g_DsStackTable = {nullptr, 0, 0};
DsTable g_DsQueueTable = {nullptr, 0, 0};
DsTable g_DsGridTable = {nullptr, 0, 0};
DsTable g_DsPriorityTable = {nullptr, 0, 0};

double DsPrecision = 1e-08;
int32_t NestedDestroyCounter = 1;
int32_t MapDestroyGeneration = 1;
int32_t ListDestroyGeneration = 1;
int32_t g_AsyncLoadMapIndex = -1;

namespace {

constexpr int32_t kTableGrowth = 16;

RunnerMutex g_dsMutex;
std::once_flag g_dsMutexMade;

template <typename T>
T* At(const DsTable& table, int32_t index)
{
    return static_cast<T*>(DsTable_At(&table, index));
}

// Stores a new container in a fresh slot; -1 (and the container deleted) when
// the table could not grow.
template <typename T>
int32_t Enter(DsTable* table, T* container)
{
    int32_t index = DsTable_AllocSlot(table);
    if (index < 0) {
        delete container;
        return -1;
    }
    table->items[index] = container;
    return index;
}

}  // namespace

// ---- Tables.

int32_t DsTable_AllocSlot(DsTable* table)
{
    for (int32_t i = 0; i < table->count; ++i)
        if (table->items[i] == nullptr) return i;
    if (table->count >= table->capacity) {
        int64_t capacity = int64_t(table->count) + kTableGrowth;
        // The memory manager zero-fills the new entries: they are free slots.
        if (MemoryManager_ResizeInPlace(reinterpret_cast<void**>(&table->items), uint64_t(capacity) * sizeof(void*),
                                        __FILE__, __LINE__) == nullptr)
            return -1;
        table->capacity = int32_t(capacity);
    }
    return table->count++;
}

void* DsTable_At(const DsTable* table, int32_t index)
{
    return index >= 0 && index < table->count ? table->items[index] : nullptr;
}

int32_t DsTable_CountLive(const DsTable* table, int32_t* highest, int32_t* count)
{
    int32_t live = 0;
    int32_t top = -1;
    for (int32_t i = 0; i < table->count; ++i)
        if (table->items[i] != nullptr) {
            ++live;
            top = i;
        }
    if (highest != nullptr) *highest = top;
    if (count != nullptr) *count = table->count;
    return live;
}

// ---- Lock.

void DS_Lock()
{
    std::call_once(g_dsMutexMade, [] { RunnerMutex_Create(&g_dsMutex, "DsMutex"); });
    RunnerMutex_Lock(&g_dsMutex);
}

void DS_Unlock() { RunnerMutex_Unlock(&g_dsMutex); }

// ---- Settings.

void DS_SetPrecision(double precision) { DsPrecision = std::fabs(precision); }

void DS_InitHandle(RValue* out, uint32_t tag, int32_t index)
{
    RValue_InitRef(out, tag, index);
}

// ---- Lookups.

CDS_Map* DS_GetMap(int32_t index)
{
    DsLock lock;
    return At<CDS_Map>(g_DsMapTable, index);
}

CDS_List* DS_GetList(int32_t index)
{
    CDS_List* list = At<CDS_List>(g_DsListTable, index);
    if (list == nullptr) RuntimeError("Data structure with index does not exist.");
    return list;
}

CDS_Map* DS_MapAt(int32_t index) { return At<CDS_Map>(g_DsMapTable, index); }
CDS_List* DS_ListAt(int32_t index) { return At<CDS_List>(g_DsListTable, index); }
CDS_Grid* DS_GridAt(int32_t index) { return At<CDS_Grid>(g_DsGridTable, index); }
CDS_Stack* DS_StackAt(int32_t index) { return At<CDS_Stack>(g_DsStackTable, index); }
CDS_Queue* DS_QueueAt(int32_t index) { return At<CDS_Queue>(g_DsQueueTable, index); }
CDS_Priority* DS_PriorityAt(int32_t index) { return At<CDS_Priority>(g_DsPriorityTable, index); }

CDS_Grid** DS_GetGridPool(int32_t* count)
{
    *count = g_DsGridTable.count;
    return reinterpret_cast<CDS_Grid**>(g_DsGridTable.items);
}

CDS_Priority** DS_GetPriorityPool(int32_t* count)
{
    *count = g_DsPriorityTable.count;
    return reinterpret_cast<CDS_Priority**>(g_DsPriorityTable.items);
}

CDS_Queue** DS_GetQueuePool(int32_t* count)
{
    *count = g_DsQueueTable.count;
    return reinterpret_cast<CDS_Queue**>(g_DsQueueTable.items);
}

CDS_Stack** DS_GetStackPool(int32_t* count)
{
    *count = g_DsStackTable.count;
    return reinterpret_cast<CDS_Stack**>(g_DsStackTable.items);
}

// ---- Slots and creation.

int32_t DS_AllocListSlot() { return DsTable_AllocSlot(&g_DsListTable); }

int32_t DS_AllocMapSlot()
{
    DsLock lock;
    return DsTable_AllocSlot(&g_DsMapTable);
}

int32_t DS_CreateMap(int32_t buckets)
{
    DsLock lock;
    auto* map = buckets > 0 ? new CDS_Map(buckets) : new CDS_Map();
    // The slot allocation takes the lock once more, nested.
    int32_t index = DS_AllocMapSlot();
    if (index < 0) {
        delete map;
        return -1;
    }
    g_DsMapTable.items[index] = map;
    return index;
}

int32_t DS_CreateList()
{
    DsLock lock;
    return Enter(&g_DsListTable, new CDS_List());
}

int32_t DS_CreateGrid(int32_t width, int32_t height) { return Enter(&g_DsGridTable, new CDS_Grid(width, height)); }
int32_t DS_CreateStack() { return Enter(&g_DsStackTable, new CDS_Stack()); }
int32_t DS_CreateQueue() { return Enter(&g_DsQueueTable, new CDS_Queue()); }
int32_t DS_CreatePriority() { return Enter(&g_DsPriorityTable, new CDS_Priority()); }

// ---- Destruction.

void DS_DestroyMap(int32_t index)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(index);
    if (map == nullptr || map->m_busy) return;
    map->Destroy();
    delete map;
    g_DsMapTable.items[index] = nullptr;
}

void DS_DestroyList(int32_t index)
{
    DsLock lock;
    CDS_List* list = DS_ListAt(index);
    if (list == nullptr || list->m_busy) return;
    delete list;
    g_DsListTable.items[index] = nullptr;
}

template <typename T>
static void DestroyIn(DsTable* table, int32_t index)
{
    T* container = At<T>(*table, index);
    if (container == nullptr) return;
    table->items[index] = nullptr;
    delete container;
}

void DS_DestroyGrid(int32_t index) { DestroyIn<CDS_Grid>(&g_DsGridTable, index); }
void DS_DestroyStack(int32_t index) { DestroyIn<CDS_Stack>(&g_DsStackTable, index); }
void DS_DestroyQueue(int32_t index) { DestroyIn<CDS_Queue>(&g_DsQueueTable, index); }
void DS_DestroyPriority(int32_t index) { DestroyIn<CDS_Priority>(&g_DsPriorityTable, index); }

void DS_CascadeMarked(const RValue* value)
{
    uint32_t marks = value->kind & (DS_MARK_MAP | DS_MARK_LIST);
    if (marks == 0) return;
    int32_t index = RValue_ToInt32(value);
    if ((marks & DS_MARK_MAP) != 0) {
        CDS_Map* map = DS_MapAt(index);
        // A map whose destruction or clearing is under way is left to the call
        // doing it, so cycles of marks destroy each structure once.
        if (map == nullptr || map->m_busy || map->m_destroyStamp >= MapDestroyGeneration) return;
        ++NestedDestroyCounter;
        MapDestroyGeneration = NestedDestroyCounter;
        map->m_destroyStamp = NestedDestroyCounter;
        map->Destroy();
        delete map;
        g_DsMapTable.items[index] = nullptr;
        return;
    }
    CDS_List* list = DS_ListAt(index);
    if (list == nullptr || list->m_busy || list->m_destroyStamp >= ListDestroyGeneration) return;
    ++NestedDestroyCounter;
    ListDestroyGeneration = NestedDestroyCounter;
    list->m_destroyStamp = NestedDestroyCounter;
    delete list;
    g_DsListTable.items[index] = nullptr;
}

void DS_DestroyAll()
{
    DsLock lock;
    // A cascade may empty later slots; every slot is read afresh.
    for (int32_t i = 0; i < g_DsMapTable.count; ++i) DS_DestroyMap(i);
    for (int32_t i = 0; i < g_DsListTable.count; ++i) DS_DestroyList(i);
    for (int32_t i = 0; i < g_DsStackTable.count; ++i) DS_DestroyStack(i);
    for (int32_t i = 0; i < g_DsQueueTable.count; ++i) DS_DestroyQueue(i);
    for (int32_t i = 0; i < g_DsGridTable.count; ++i) DS_DestroyGrid(i);
    for (int32_t i = 0; i < g_DsPriorityTable.count; ++i) DS_DestroyPriority(i);
    g_AsyncLoadMapIndex = -1;
}

void DS_ResetForTests()
{
    DS_DestroyAll();
    for (DsTable* table : {&g_DsMapTable, &g_DsListTable, &g_DsStackTable, &g_DsQueueTable, &g_DsGridTable,
                           &g_DsPriorityTable}) {
        MemoryManager_Free(table->items);
        *table = DsTable{nullptr, 0, 0};
    }
    DsPrecision = 1e-08;
    NestedDestroyCounter = 1;
    MapDestroyGeneration = 1;
    ListDestroyGeneration = 1;
}

int32_t DS_CountLiveGrids(int32_t* highest, int32_t* count) { return DsTable_CountLive(&g_DsGridTable, highest, count); }
int32_t DS_CountLiveLists(int32_t* highest, int32_t* count) { return DsTable_CountLive(&g_DsListTable, highest, count); }
int32_t DS_CountLiveMaps(int32_t* highest, int32_t* count) { return DsTable_CountLive(&g_DsMapTable, highest, count); }
int32_t DS_CountLivePriorities(int32_t* highest, int32_t* count)
{
    return DsTable_CountLive(&g_DsPriorityTable, highest, count);
}
int32_t DS_CountLiveQueues(int32_t* highest, int32_t* count) { return DsTable_CountLive(&g_DsQueueTable, highest, count); }
int32_t DS_CountLiveStacks(int32_t* highest, int32_t* count) { return DsTable_CountLive(&g_DsStackTable, highest, count); }

// ---- Handle arguments.

template <typename T>
static T* ArgIn(const DsTable& table, uint32_t tag, const RValue* arguments, int32_t argument, int32_t* index)
{
    int32_t found = ArgAsRefIndexBounded(arguments, argument, tag, table.count, table.items, false, false);
    if (index != nullptr) *index = found;
    return At<T>(table, found);
}

CDS_Map* DS_ArgMap(const RValue* arguments, int32_t argument, int32_t* index)
{
    return ArgIn<CDS_Map>(g_DsMapTable, DS_TAG_MAP, arguments, argument, index);
}
CDS_List* DS_ArgList(const RValue* arguments, int32_t argument, int32_t* index)
{
    return ArgIn<CDS_List>(g_DsListTable, DS_TAG_LIST, arguments, argument, index);
}
CDS_Grid* DS_ArgGrid(const RValue* arguments, int32_t argument, int32_t* index)
{
    return ArgIn<CDS_Grid>(g_DsGridTable, DS_TAG_GRID, arguments, argument, index);
}
CDS_Stack* DS_ArgStack(const RValue* arguments, int32_t argument, int32_t* index)
{
    return ArgIn<CDS_Stack>(g_DsStackTable, DS_TAG_STACK, arguments, argument, index);
}
CDS_Queue* DS_ArgQueue(const RValue* arguments, int32_t argument, int32_t* index)
{
    return ArgIn<CDS_Queue>(g_DsQueueTable, DS_TAG_QUEUE, arguments, argument, index);
}
CDS_Priority* DS_ArgPriority(const RValue* arguments, int32_t argument, int32_t* index)
{
    return ArgIn<CDS_Priority>(g_DsPriorityTable, DS_TAG_PRIORITY, arguments, argument, index);
}

int32_t DS_ArgIndexInRange(const RValue* arguments, int32_t argument, uint32_t tag, const DsTable* table)
{
    int32_t index = ArgAsRefIndexBounded(arguments, argument, tag, table->count, nullptr, false, false);
    return index >= 0 && index < table->count ? index : -1;
}

// ---- ds_exists.

namespace {

// Converts without ever reporting: a handle of a kind no number comes from
// names nothing.
bool QuietIndex(const RValue* handle, int32_t* index)
{
    bool suppressed = g_ErrorReportsSuppressed;
    bool pending = g_ErrorPending;
    g_ErrorReportsSuppressed = true;
    g_ErrorPending = false;
    *index = RValue_ToInt32(handle);
    bool failed = g_ErrorPending;
    g_ErrorReportsSuppressed = suppressed;
    g_ErrorPending = pending;
    return !failed;
}

}  // namespace

bool DS_Exists(const RValue* handle, int32_t type)
{
    if (RValue_Kind(handle) == VALUE_UNDEFINED) return false;
    DsLock lock;
    const DsTable* table = nullptr;
    uint32_t tag = 0;
    switch (type) {
    case DS_TYPE_MAP: table = &g_DsMapTable; tag = DS_TAG_MAP; break;
    case DS_TYPE_LIST: table = &g_DsListTable; tag = DS_TAG_LIST; break;
    case DS_TYPE_STACK: table = &g_DsStackTable; tag = DS_TAG_STACK; break;
    case DS_TYPE_QUEUE: table = &g_DsQueueTable; tag = DS_TAG_QUEUE; break;
    case DS_TYPE_GRID: table = &g_DsGridTable; tag = DS_TAG_GRID; break;
    case DS_TYPE_PRIORITY: table = &g_DsPriorityTable; tag = DS_TAG_PRIORITY; break;
    default: return false;
    }
    int32_t index = -1;
    if (RValue_Kind(handle) == VALUE_REF) {
        if (uint32_t(handle->bits >> 32) != tag) return false;
        index = int32_t(uint32_t(handle->bits));
    } else if (!QuietIndex(handle, &index)) {
        return false;
    }
    return DsTable_At(table, index) != nullptr;
}
