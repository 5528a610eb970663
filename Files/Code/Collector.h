#pragma once
// The collector's interface to the rest of the runtime: the write barrier, the
// generation notes of overwritten references, the context stack that tells the
// barrier which object is being written into, the mark queue, the generation
// that new objects are born in, and the deferral list that lets members be
// freed away from the main thread.
//
// Least form until the collector exists: the context stack and the mark queue
// are complete; the barrier and the generation note only record that they ran;
// the collector state below keeps its idle values unless a test sets it.
#include <cstdint>

struct RValue;
class VQObjectBase;
class GCArrayThing;

// Called whenever a reference to `stored` is written into `holder`.
void GC_WriteBarrier(VQObjectBase* holder, VQObjectBase* stored);

// A struct, array or accessor of this generation lost a reference.
void GC_NoteGeneration(int32_t generation);

// The generation a new object is born in: 4 while the game data file loads,
// 0 otherwise.
int32_t GC_GetNewObjectGeneration();
// Set by the game data loader around loading.
void GC_SetLoadingGameData(bool loading);

// Compiled code pushes the object it is about to write into and pops it
// afterwards; the value-copy barrier uses the top as holder.
void ContextStack_Push(VQObjectBase* object);
// Removes n entries (never below an empty stack); returns the new depth.
int32_t ContextStack_Pop(int32_t n);
// The top object, or null when the stack is empty.
VQObjectBase* ContextStack_Top();
int32_t ContextStack_Depth();

// Pushes on construction and pops on every exit, also when an exception
// passes; Pop() pops early and gives the new depth.
class ContextStackScope {
public:
    explicit ContextStackScope(VQObjectBase* object) { ContextStack_Push(object); }
    ~ContextStackScope()
    {
        if (m_pushed) ContextStack_Pop(1);
    }
    ContextStackScope(const ContextStackScope&) = delete;
    ContextStackScope& operator=(const ContextStackScope&) = delete;
    int32_t Pop()
    {
        m_pushed = false;
        return ContextStack_Pop(1);
    }

private:
    bool m_pushed = true;
};

// ---- Collector state that objects read while they are made and marked.

extern uint32_t g_GCCycle;                  // incremented when a collection starts
extern bool g_GCForceNext;                  // one-shot: the next Mark skips the generation filter
extern int32_t g_GCQueueFilterGeneration;   // the generation being marked; 5 when not marking
extern int32_t g_GCTouchedCount;            // objects marked in the current collection
extern int32_t g_GCRangeLo;                 // the collected index range [lo, hi); empty when idle
extern int32_t g_GCRangeHi;

// Widens a generation's recorded table index range to include `index`.
void GC_NoteObjectIndex(int32_t generation, int32_t index);
// A generation's recorded index range (2147483647 and -1 when empty).
void GC_GenerationIndexRange(int32_t generation, int32_t* minIndex, int32_t* maxIndex);

// ---- Mark queue.

// Appends the object unless it is queued or marked in this cycle already, or
// (without force) its generation is above the one being marked.
void GC_QueueMark(VQObjectBase* object, bool force, VQObjectBase* owner);
// Queues the object a value refers to: an array's collector node, a struct's
// or accessor's object.
void GC_QueueMarkValue(const RValue* value, VQObjectBase* owner);
int32_t GC_MarkQueueCount();
VQObjectBase* GC_MarkQueueAt(int32_t position);
// Empties the queue, clearing the queued flag of every entry.
void GC_ClearMarkQueue();

// ---- Deferral list: what a free away from the main thread leaves behind.

struct GCDeferredValue {
    RValue* value;
    uint8_t recycle;  // 1: the value lives in a pooled cell that goes back to the pool
};

struct GCDeferralList {
    GCDeferredValue* values;  // strings and arrays to release on the main thread
    int32_t valueCount;
    int32_t valueCapacity;
    RValue* cellHead;  // recycled cells, linked through their payload
    RValue* cellTail;
    int32_t cellCount;
    GCArrayThing** arrays;  // array nodes whose elements are released on the main thread
    int32_t arrayCount;
    int32_t arrayCapacity;
};

void GCDeferralList_AddValue(GCDeferralList* list, RValue* value, bool recycle);
void GCDeferralList_AddCell(GCDeferralList* list, RValue* cell);
void GCDeferralList_AddArray(GCDeferralList* list, GCArrayThing* array);
// Main thread: releases the deferred values (cells back to the pool), deletes
// the deferred array nodes and empties the list.
void GCDeferralList_Finish(GCDeferralList* list);

// ---- What the least form recorded, for tests.
uint64_t GC_WriteBarrierCalls();
VQObjectBase* GC_LastBarrierHolder();
VQObjectBase* GC_LastBarrierStored();
int32_t GC_HighestGenerationTouched();
void GC_ResetHighestGenerationTouched();
// Back to the idle state: no collection, empty queue, generation ranges empty.
void GC_ResetStateForTests();
