#include "Files/Code/Collector.h"

#include "Files/Code/SlotMap.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"

uint32_t g_GCCycle = 0;
bool g_GCForceNext = false;
int32_t g_GCQueueFilterGeneration = 5;
int32_t g_GCTouchedCount = 0;
int32_t g_GCRangeLo = 0;
int32_t g_GCRangeHi = 0;

namespace {
constexpr int32_t kGenerations = 5;

// Context stack: capacity doubles from 1; the storage lives for the process.
VQObjectBase** g_contextStack = nullptr;
int32_t g_contextDepth = 0;
int32_t g_contextCapacity = 0;

struct QueueEntry {
    VQObjectBase* object;
    uint8_t force;
};
QueueEntry* g_markQueue = nullptr;
int32_t g_markQueueCount = 0;
int32_t g_markQueueCapacity = 0;

struct GenerationRange {
    int32_t minIndex = INT32_MAX;
    int32_t maxIndex = -1;
};
GenerationRange g_generationRanges[kGenerations];

bool g_loadingGameData = false;

uint64_t g_barrierCalls = 0;
VQObjectBase* g_lastHolder = nullptr;
VQObjectBase* g_lastStored = nullptr;
// Raised by overwritten references; the collector's generation choice reads it.
int32_t g_highestGenerationTouched = -1;

// Grows a pointer-sized array by doubling from 1.
template <typename T>
void Reserve(T** items, int32_t count, int32_t* capacity)
{
    if (count < *capacity) return;
    int32_t grown = *capacity == 0 ? 1 : *capacity * 2;
    *items = static_cast<T*>(MemoryManager_Resize(*items, uint64_t(grown) * sizeof(T), __FILE__, __LINE__));
    *capacity = grown;
}
}  // namespace

void GC_WriteBarrier(VQObjectBase* holder, VQObjectBase* stored)
{
    ++g_barrierCalls;
    g_lastHolder = holder;
    g_lastStored = stored;
}

void GC_NoteGeneration(int32_t generation)
{
    if (generation > g_highestGenerationTouched) g_highestGenerationTouched = generation;
}

int32_t GC_GetNewObjectGeneration() { return g_loadingGameData ? 4 : 0; }

void GC_SetLoadingGameData(bool loading) { g_loadingGameData = loading; }

void ContextStack_Push(VQObjectBase* object)
{
    Reserve(&g_contextStack, g_contextDepth, &g_contextCapacity);
    g_contextStack[g_contextDepth++] = object;
}

int32_t ContextStack_Pop(int32_t n)
{
    if (n > 0) g_contextDepth = n >= g_contextDepth ? 0 : g_contextDepth - n;
    return g_contextDepth;
}

VQObjectBase* ContextStack_Top()
{
    return g_contextDepth > 0 ? g_contextStack[g_contextDepth - 1] : nullptr;
}

int32_t ContextStack_Depth() { return g_contextDepth; }

void GC_NoteObjectIndex(int32_t generation, int32_t index)
{
    if (generation < 0 || generation >= kGenerations) return;
    GenerationRange& range = g_generationRanges[generation];
    if (index < range.minIndex) range.minIndex = index;
    if (index > range.maxIndex) range.maxIndex = index;
}

void GC_GenerationIndexRange(int32_t generation, int32_t* minIndex, int32_t* maxIndex)
{
    GenerationRange range;
    if (generation >= 0 && generation < kGenerations) range = g_generationRanges[generation];
    *minIndex = range.minIndex;
    *maxIndex = range.maxIndex;
}

void GC_QueueMark(VQObjectBase* object, bool force, VQObjectBase* owner)
{
    (void)owner;
    if (object == nullptr) return;
    if ((object->m_flags & OBJECT_FLAG_MARK_QUEUED) != 0 || object->m_markStamp == g_GCCycle) return;
    if (!force && object->m_generation > g_GCQueueFilterGeneration) return;
    object->m_flags |= OBJECT_FLAG_MARK_QUEUED;
    Reserve(&g_markQueue, g_markQueueCount, &g_markQueueCapacity);
    g_markQueue[g_markQueueCount++] = QueueEntry{object, uint8_t(force ? 1 : 0)};
}

void GC_QueueMarkValue(const RValue* value, VQObjectBase* owner)
{
    switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
        if (value->arr != nullptr) GC_QueueMark(value->arr->owner, false, owner);
        break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
        GC_QueueMark(value->obj, false, owner);
        break;
    default:
        break;
    }
}

int32_t GC_MarkQueueCount() { return g_markQueueCount; }

VQObjectBase* GC_MarkQueueAt(int32_t position)
{
    return position >= 0 && position < g_markQueueCount ? g_markQueue[position].object : nullptr;
}

void GC_ClearMarkQueue()
{
    for (int32_t i = 0; i < g_markQueueCount; ++i) g_markQueue[i].object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
    g_markQueueCount = 0;
}

void GCDeferralList_AddValue(GCDeferralList* list, RValue* value, bool recycle)
{
    Reserve(&list->values, list->valueCount, &list->valueCapacity);
    list->values[list->valueCount++] = GCDeferredValue{value, uint8_t(recycle ? 1 : 0)};
}

void GCDeferralList_AddCell(GCDeferralList* list, RValue* cell)
{
    cell->ptr = nullptr;
    if (list->cellTail == nullptr)
        list->cellHead = cell;
    else
        list->cellTail->ptr = cell;
    list->cellTail = cell;
    ++list->cellCount;
}

void GCDeferralList_AddArray(GCDeferralList* list, GCArrayThing* array)
{
    Reserve(&list->arrays, list->arrayCount, &list->arrayCapacity);
    list->arrays[list->arrayCount++] = array;
}

void GCDeferralList_Finish(GCDeferralList* list)
{
    for (int32_t i = list->valueCount - 1; i >= 0; --i) {
        RValue* value = list->values[i].value;
        uint32_t kind = RValue_Kind(value);
        if (kind == VALUE_STRING || kind == VALUE_ARRAY)
            RValue_Release(value);
        else
            DebugConsole_Printf("Invalid rval found in decref list\n");
        RValue_InitUnset(value);
        value->flags = 0;
        if (list->values[i].recycle != 0) RValuePool_Free(value, nullptr);
    }
    for (RValue* cell = list->cellHead; cell != nullptr;) {
        RValue* next = static_cast<RValue*>(cell->ptr);
        RValuePool_Free(cell, nullptr);
        cell = next;
    }
    for (int32_t i = 0; i < list->arrayCount; ++i) delete list->arrays[i];
    MemoryManager_Free(list->values);
    MemoryManager_Free(list->arrays);
    *list = GCDeferralList{};
}

uint64_t GC_WriteBarrierCalls() { return g_barrierCalls; }
VQObjectBase* GC_LastBarrierHolder() { return g_lastHolder; }
VQObjectBase* GC_LastBarrierStored() { return g_lastStored; }
int32_t GC_HighestGenerationTouched() { return g_highestGenerationTouched; }
void GC_ResetHighestGenerationTouched() { g_highestGenerationTouched = -1; }

void GC_ResetStateForTests()
{
    GC_ClearMarkQueue();
    g_GCForceNext = false;
    g_GCQueueFilterGeneration = 5;
    g_GCTouchedCount = 0;
    g_GCRangeLo = 0;
    g_GCRangeHi = 0;
    g_loadingGameData = false;
    for (GenerationRange& range : g_generationRanges) range = GenerationRange{};
    g_highestGenerationTouched = -1;
}
