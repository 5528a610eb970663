#pragma once
// The generational collector of every object derived from VQObjectBase.
//
// Five generations, 0 (youngest) to 4. Once a frame the driver advances an
// incremental mark-and-sweep collection of the chosen generation and those
// below it, within a time budget. Marking starts from the remembered set of
// the collected generation: the write barrier records there the young objects
// stored into older ones, and the older holders in the generations between;
// the global object is a root of generation 4. Unreachable structs with a
// "@@Dispose@@" method get it called once before a later collection frees
// them. The sweep can hand the freeing itself to the collector thread
// (GCThread.h).
//
// Also here: the context stack that tells the barrier which object is being
// written into, the mark queue, the generation new objects are born in, and
// the deferral list that lets members be freed away from the main thread.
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
extern int32_t g_GCRangeLo;                 // the collected index range [lo, hi) while marking; else empty
extern int32_t g_GCRangeHi;

// Widens a generation's recorded table index range to include `index`.
void GC_NoteObjectIndex(int32_t generation, int32_t index);
// A generation's recorded index range (2147483647 and -1 when empty).
void GC_GenerationIndexRange(int32_t generation, int32_t* minIndex, int32_t* maxIndex);

// ---- Generations.

constexpr int32_t GC_GENERATION_COUNT = 5;

struct ObjectPtrMap;

// One record per generation, 0 (youngest) to 4.
struct GCGeneration {
    ObjectPtrMap* rememberedSet;  // objects treated as roots when this generation is collected
    VQObjectBase** roots;         // extra roots, refilled at every collection step
    int32_t rootCount;
    int32_t rootCapacity;
    int32_t generationIndex;
    int32_t minIndex;  // table index range of this generation's objects
    int32_t maxIndex;
    int32_t lastFrame;  // collector frame of the last completed collection; -1 never
    int32_t baseTouched;  // figures of the reference collection
    int32_t baseCollected;
    int32_t touched;    // objects marked in the last completed collection
    int32_t collected;  // objects swept in the last collection
    float collectedRatio;   // collected / touched of the reference collection
    int64_t traversalTime;  // microseconds of the last collection, over all its steps
};

// The record of a generation (0..4), or null.
GCGeneration* GC_Generation(int32_t generation);
// The loader gives the records their indexes when the game data file loads.
void GC_SetGenerationIndexes();

// Sets the remembered flag and enters the object in the record's remembered set.
void GC_RememberObject(GCGeneration* record, VQObjectBase* object);
// Removes the object from the remembered sets of generations 0 to its own
// (null does nothing). Called before an object is freed outside a collection.
void GC_ForgetObject(VQObjectBase* object);
// Object side: an object is being released; it leaves the remembered sets and
// the mark queue so that neither keeps its address.
void GC_NoteObjectFreed(VQObjectBase* object);

// ---- Collections.

// The per-frame driver: -1 chooses the generation, 0..4 collects that one
// completely.
void GC_Collect(int32_t generation);
// One step of a collection. A complete step ignores the time budget and frees
// on the main thread.
void GC_CollectGeneration(int32_t generation, int32_t frame, bool complete);
// Runs a collection that is sweeping or compacting to its end at once (nothing
// when none is); a collection still marking is left alone.
void GC_FinishCollectionInProgress();
// True for an object that the collection in progress found unreachable and has
// not yet swept: the game must not reach it again (through a weak reference).
bool GC_IsCondemned(const VQObjectBase* object);
// A complete collection of every generation (unless "-headless" turned
// collection off), with the collector thread's work finished afterwards.
void GC_CollectFull();
// Waits for the collector thread, then empties the generation records.
void GC_Reset();
// Shutdown: drops the global object, the root container and the prototypes,
// so that a full collection frees everything.
void GC_ClearRoots();

// Collector states.
constexpr int32_t GC_STATE_IDLE = 0;
constexpr int32_t GC_STATE_MARKING = 1;
constexpr int32_t GC_STATE_DISPOSED = 2;  // finished early after dispose calls

int32_t GC_State();
int32_t GC_CurrentGeneration();
int32_t GC_ChosenGeneration();
int32_t GC_LastGeneration();
int32_t GC_FrameCounter();
// Set when the last driver call completed a collection.
bool GC_CollectionCompleted();
// The mark queue's length and the position processing has reached.
int32_t GC_MarkQueuePosition();

// ---- Settings and options.

// Microseconds a frame's step may take beyond its minimum work (default 100);
// negative values become 0.
void GC_SetTimeBudget(int64_t micros);
int64_t GC_GetTimeBudget();
void GC_SetEnabled(bool enabled);
bool GC_IsEnabled();
// "-headless": collection is off and GC_CollectFull does nothing.
void GC_SetHeadless(bool headless);
// The collect built-in and the overlay: the next driver call collects
// completely, from generation 3 up.
void GC_ForceCollection();
// Whether sweeps hand their objects to the collector thread (on by default);
// takes effect when the next sweep starts.
void GC_SetDeferredFreeRequested(bool requested);
bool GC_DeferredFreeRequested();
bool GC_DeferredFreeInUse();

// The clock budgets are measured with (microseconds); null restores the
// runner's clock. Tests inject their own so budgets are deterministic.
using GCClock = int64_t (*)();
void GC_SetClock(GCClock clock);

// The runner's scratch instances (layer scripts, sequence callbacks, debugger
// evaluations): at every collection step the source adds those that exist,
// while a room is current, with GC_AddRoot. They are roots whatever their
// generation.
using GCScratchRootSource = void (*)(GCGeneration* record);
void GC_SetScratchRootSource(GCScratchRootSource source);
// A value held outside every collected object (a static or a heap member of
// compiled code): what it refers to at each collection step is a root, until
// it is released. The value must stay at that address while held.
void GC_HoldValue(const RValue* value);
void GC_ReleaseHeldValue(const RValue* value);
// Appends an extra root to the record's roots of the current step.
void GC_AddRoot(GCGeneration* record, VQObjectBase* object);
// The slot id of "@@Dispose@@", looked up until it exists; -1 before.
int32_t GC_DisposeSlotId();

// Figures of the last completed collection for the statistics built-in; all
// zero while the last driver call completed none.
struct GCStats {
    int32_t objectsTouched;
    int32_t objectsCollected;
    int64_t traversalTime;
    int64_t collectionTime;  // the collector thread's last pass
    int32_t frame;
    int32_t generationCollected;
    int32_t generations;
};
GCStats GC_GetStats();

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
// the deferred array nodes and empties the list. The nodes' elements are all
// released before any node is deleted, so that an element naming another dying
// array still finds that array's record.
void GCDeferralList_Finish(GCDeferralList* list);
// The same, stopping once the collector's clock passes the deadline; true when
// the list is finished.
bool GCDeferralList_FinishBefore(GCDeferralList* list, int64_t deadline);

// ---- Observations for tests.
uint64_t GC_WriteBarrierCalls();
VQObjectBase* GC_LastBarrierHolder();
VQObjectBase* GC_LastBarrierStored();
int32_t GC_HighestGenerationTouched();
void GC_ResetHighestGenerationTouched();
// Back to the start state: no collection, empty queue and remembered sets,
// fresh generation records, default settings and the runner's clock.
void GC_ResetStateForTests();
// The work every sweep step (in bitmap words) and compaction step (in slots)
// does before it reads the clock; back to the defaults at the reset above.
void GC_SetStepMinimumsForTests(int32_t sweepWords, int32_t compactSlots);
// What a collection in state 1 is doing: 0 marking, 1 sweeping, 2 compacting.
int32_t GC_PhaseForTests();
