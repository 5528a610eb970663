#pragma once
// The handle tables of the data structures, their lock and the settings every
// container kind shares.
//
// Scripts hold handles, never containers: a reference value with the kind's
// tag in the upper 32 bits and the slot index in the lower 32 bits (plain
// numbers are taken as indices too). Each kind has one table of owned
// container pointers; a null slot is free, creation takes the lowest free slot,
// and a table never shrinks.
//
// "DsMutex" guards the map table, every map operation and list creation and
// clearing, because asynchronous work (networking, HTTP, extensions) fills
// result maps and lists from other threads while scripts run. It is
// re-entrant. Grids, stacks, queues and priority queues belong to the main
// thread and take no lock.
#include <cstdint>

struct RValue;
class CDS_Map;
class CDS_List;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

// Reference tags of the six kinds.
constexpr uint32_t DS_TAG_LIST = 0x2000001;
constexpr uint32_t DS_TAG_MAP = 0x2000002;
constexpr uint32_t DS_TAG_GRID = 0x2000004;
constexpr uint32_t DS_TAG_QUEUE = 0x2000008;
constexpr uint32_t DS_TAG_STACK = 0x2000010;
constexpr uint32_t DS_TAG_PRIORITY = 0x2000020;

// The type numbers of ds_exists.
constexpr int32_t DS_TYPE_MAP = 1;
constexpr int32_t DS_TYPE_LIST = 2;
constexpr int32_t DS_TYPE_STACK = 3;
constexpr int32_t DS_TYPE_QUEUE = 4;
constexpr int32_t DS_TYPE_GRID = 5;
constexpr int32_t DS_TYPE_PRIORITY = 6;

// One kind's table.
struct DsTable {
    void** items;      // one owned container per slot; null = free
    int32_t count;     // slots ever handed out; never decreases
    int32_t capacity;  // pointer entries allocated
};

extern DsTable g_DsMapTable;
extern DsTable g_DsListTable;
extern DsTable g_DsStackTable;
extern DsTable g_DsQueueTable;
extern DsTable g_DsGridTable;
extern DsTable g_DsPriorityTable;

// The lowest free slot (scanning 0 .. count - 1), else slot `count`, the pointer
// array growing by 16 entries when full. The slot stays null until the caller
// stores its container.
int32_t DsTable_AllocSlot(DsTable* table);
// The container in a slot; null outside 0 .. count - 1 and for a free slot.
void* DsTable_At(const DsTable* table, int32_t index);
// Live slots; *highest receives the highest live index (-1 when none), *count
// the table's count.
int32_t DsTable_CountLive(const DsTable* table, int32_t* highest, int32_t* count);

// ---- "DsMutex": made by the first caller, never destroyed, re-entrant.
void DS_Lock();
void DS_Unlock();

// Holds "DsMutex" for a scope; a runtime error unwinding through the scope
// leaves the lock.
class DsLock {
public:
    DsLock() { DS_Lock(); }
    ~DsLock() { DS_Unlock(); }
    DsLock(const DsLock&) = delete;
    DsLock& operator=(const DsLock&) = delete;
};

// ---- Shared settings.

// The epsilon of every container comparison (map keys, searches, sorts);
// 1e-08 at start.
extern double DsPrecision;
// DsPrecision = |precision|.
void DS_SetPrecision(double precision);

// The nested-destruction counters shared by map and list clearing: each
// structure a cascade destroys takes the next counter value as its stamp.
extern int32_t NestedDestroyCounter;
extern int32_t MapDestroyGeneration;
extern int32_t ListDestroyGeneration;

// The map index published to asynchronous events as async_load; -1 when none.
extern int32_t g_AsyncLoadMapIndex;

// ---- Handle values.
void DS_InitHandle(RValue* out, uint32_t tag, int32_t index);

// ---- Lookups.

// Under the lock; null outside the table or for a free slot.
CDS_Map* DS_GetMap(int32_t index);
// Null, after the runtime error "Data structure with index does not exist.",
// outside the table or for a free slot.
CDS_List* DS_GetList(int32_t index);
// Plain lookups without lock or report (main-thread kinds, and map/list
// lookups by callers that hold the lock).
CDS_Map* DS_MapAt(int32_t index);
CDS_List* DS_ListAt(int32_t index);
CDS_Grid* DS_GridAt(int32_t index);
CDS_Stack* DS_StackAt(int32_t index);
CDS_Queue* DS_QueueAt(int32_t index);
CDS_Priority* DS_PriorityAt(int32_t index);

// The pointer arrays and counts, for walks over every live structure.
CDS_Grid** DS_GetGridPool(int32_t* count);
CDS_Priority** DS_GetPriorityPool(int32_t* count);
CDS_Queue** DS_GetQueuePool(int32_t* count);
CDS_Stack** DS_GetStackPool(int32_t* count);

// ---- Slots and creation. Each create returns the new index.

// A list slot without a list (callers hold the lock and fill the slot).
int32_t DS_AllocListSlot();
// A map slot without a map, under the lock; the caller stores the map.
int32_t DS_AllocMapSlot();
// `buckets` 0 or below: the default 256 buckets. Under the lock.
int32_t DS_CreateMap(int32_t buckets = 0);
// Under the lock.
int32_t DS_CreateList();
int32_t DS_CreateGrid(int32_t width, int32_t height);
int32_t DS_CreateStack();
int32_t DS_CreateQueue();
int32_t DS_CreatePriority();

// ---- Destruction: the structure is destroyed, deleted and its slot freed; an
// index that names no live structure does nothing.
void DS_DestroyMap(int32_t index);   // under the lock
void DS_DestroyList(int32_t index);  // under the lock
void DS_DestroyGrid(int32_t index);
void DS_DestroyStack(int32_t index);
void DS_DestroyQueue(int32_t index);
void DS_DestroyPriority(int32_t index);

// Runs the nested-structure cascade for a stored value about to be released:
// a value marked as holding a map (bit 31; it wins over bit 30) or a list
// (bit 30) destroys that structure and frees its slot, unless the index names
// no live structure or that structure's destruction or clearing is already
// under way. Each structure is destroyed at most once whatever cycles the
// marks form. Callers hold the lock.
void DS_CascadeMarked(const RValue* value);

// Every map (as ds_map_destroy), every list, then every stack, queue, grid and
// priority queue is destroyed and its slot emptied; async_load becomes -1.
// Under the lock.
void DS_DestroyAll();

// Tests: DS_DestroyAll, then every table back to empty (no pointer array,
// count 0), the precision and the destruction counters back to their start.
void DS_ResetForTests();

// Live structures per kind: the number of live slots, the highest live index
// (-1 when none) and the table's count.
int32_t DS_CountLiveGrids(int32_t* highest, int32_t* count);
int32_t DS_CountLiveLists(int32_t* highest, int32_t* count);
int32_t DS_CountLiveMaps(int32_t* highest, int32_t* count);
int32_t DS_CountLivePriorities(int32_t* highest, int32_t* count);
int32_t DS_CountLiveQueues(int32_t* highest, int32_t* count);
int32_t DS_CountLiveStacks(int32_t* highest, int32_t* count);

// ---- Handle arguments of the ds_* built-ins.
//
// The argument must be a reference of the kind's tag or a number naming a live
// slot; otherwise the runtime error "%s argument %d incorrect type (%s)
// expecting a %s" or "%s argument %d invalid reference to (%s) - requested %d
// max is %d" is raised and, when the report returns, null is given. The index
// is stored in *index when given.
CDS_Map* DS_ArgMap(const RValue* arguments, int32_t argument, int32_t* index = nullptr);
CDS_List* DS_ArgList(const RValue* arguments, int32_t argument, int32_t* index = nullptr);
CDS_Grid* DS_ArgGrid(const RValue* arguments, int32_t argument, int32_t* index = nullptr);
CDS_Stack* DS_ArgStack(const RValue* arguments, int32_t argument, int32_t* index = nullptr);
CDS_Queue* DS_ArgQueue(const RValue* arguments, int32_t argument, int32_t* index = nullptr);
CDS_Priority* DS_ArgPriority(const RValue* arguments, int32_t argument, int32_t* index = nullptr);
// The range-only test of ds_map_destroy and ds_list_destroy: a freed slot is
// not reported. -1 after a report.
int32_t DS_ArgIndexInRange(const RValue* arguments, int32_t argument, uint32_t tag, const DsTable* table);

// ds_exists: whether the handle names a live structure of the type (1 map, 2
// list, 3 stack, 4 queue, 5 grid, 6 priority queue). Never reports.
bool DS_Exists(const RValue* handle, int32_t type);
