#include "Files/Code/Collector.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Files/Code/Array.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/StructObject.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/MainThread.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

// The instances' shared prototype (Files/Object/Instance.h).
void Instance_DropPrototypeHolder();
// The audio bus and effect prototypes (Files/Sound/Audio_Structs.h).
void AudioStructs_DropPrototypeHolders();
// The nine-slice prototype (Files/Sprite/Sprite_Class.h).
void NineSlice_DropPrototypeHolder();
void SequenceViews_DropPrototypeHolders();

uint32_t g_GCCycle = 0;
bool g_GCForceNext = false;
int32_t g_GCQueueFilterGeneration = 5;
int32_t g_GCTouchedCount = 0;
int32_t g_GCRangeLo = 0;
int32_t g_GCRangeHi = 0;

namespace {
constexpr int32_t kGenerations = GC_GENERATION_COUNT;
constexpr int32_t kRememberedSetCapacity = 16;
constexpr int32_t kTimeCheckInterval = 32;  // a power of two
constexpr float kWorkFactor = 3.0f;
constexpr float kSmoothing = 0.02f;
constexpr int64_t kDefaultBudget = 100;
constexpr float kInitialCollectedRatio = 4096.0f;

// Context stack: capacity doubles from 1; the storage lives for the process.
VQObjectBase** g_contextStack = nullptr;
int32_t g_contextDepth = 0;
int32_t g_contextCapacity = 0;

struct QueueEntry {
    VQObjectBase* object;  // null once the object was freed while queued
    uint8_t force;
};

// An array that grows a chunk at a time and never moves what it holds. The
// mark queue and the queue slots below reach millions of entries in a large
// game; grown by doubling, a single frame paid for zero-filling and copying
// the whole array (milliseconds). Only the chunk an index falls in is made, so
// that a far index (the queue slots are indexed by table index, and the table
// may have just doubled) does not make every chunk before it at once: each new
// page costs a fault when first written. Chunks are 32 KiB, eight pages (not
// 16 KiB: blocks of exactly that size come from a bucket that writes a whole
// 256 KiB page of them when it runs out).
template <typename T, int32_t kChunkShift>
class ChunkedArray {
public:
    static constexpr int32_t kChunkSize = int32_t(1) << kChunkShift;

    T& operator[](int32_t index) { return m_chunks[index >> kChunkShift][index & (kChunkSize - 1)]; }
    // True when index lies in a chunk made already.
    bool Has(int32_t index) const
    {
        return index >= 0 && (index >> kChunkShift) < m_directorySize && m_chunks[index >> kChunkShift] != nullptr;
    }
    // Makes room for index; new entries start zero.
    void Reserve(int32_t index)
    {
        const int32_t chunk = index >> kChunkShift;
        if (chunk >= m_directorySize) {
            int32_t grown = m_directorySize == 0 ? 16 : m_directorySize;
            while (grown <= chunk) grown *= 2;
            m_chunks = static_cast<T**>(MemoryManager_Resize(m_chunks, uint64_t(grown) * sizeof(T*), __FILE__, __LINE__));
            std::memset(m_chunks + m_directorySize, 0, size_t(grown - m_directorySize) * sizeof(T*));
            m_directorySize = grown;
        }
        if (m_chunks[chunk] == nullptr)
            m_chunks[chunk] = static_cast<T*>(
                MemoryManager_Allocate(uint64_t(kChunkSize) * sizeof(T), __FILE__, __LINE__, true));
    }

private:
    T** m_chunks = nullptr;
    int32_t m_directorySize = 0;
};

ChunkedArray<QueueEntry, 11> g_markQueue;
int32_t g_markQueueCount = 0;
int32_t g_markQueuePosition = 0;
// Where an object's waiting entry went, by its table index when queued: an
// object freed while queued drops its entry without a scan of the queue
// (freeing a room of queued instances would otherwise cost the square of
// their number). Read only after checking the entry still names the object.
ChunkedArray<int32_t, 13> g_queueSlots;

// The remembered set a collection starts from is walked in place a chunk of
// buckets at a time as the marking needs work: queueing reads every member,
// and a large set would otherwise cost its whole walk in the collection's first
// frame. Between two steps the game changes the set: an insert or a removal
// moves members within the run of occupied buckets around the key's home (an
// insert displaces them on, a removal shifts them back), possibly over the
// walk's cursor. So before such a change the members of that run are queued
// there and then (a run is a few buckets); when the set is rebuilt (it grew)
// the walk starts again from its first bucket. A member freed meanwhile has
// left the set; one added meanwhile is queued by the write barrier when it
// needs marking.
struct SeedWalk {
    int32_t generation = -1;  // -1 when no walk is in progress
    int32_t next = 0;         // the next bucket
};
SeedWalk g_seedWalk;

GCGeneration g_generations[kGenerations];
bool g_generationsMade = false;

// What a collection in state 1 is doing: tracing, then (once the queue is empty)
// the dispose pass, then (when it called no dispose method) sweeping and
// compacting, with the remembered sets moved up a generation in between. Every
// one of them is incremental like the marking, so that no frame pays for the
// whole collected range at once.
enum class Phase : uint8_t { Mark, Sweep, Compact, Dispose, Merge };

// Array nodes swept in this collection; deleted when the sweep ends, since
// members swept after them may still name their records.
struct SweptArrays {
    GCArrayThing** nodes = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Collector state; main thread only.
struct CollectorState {
    int32_t state = GC_STATE_IDLE;
    Phase phase = Phase::Mark;
    // Dispose pass: the next slot to look at and whether a method was called.
    int32_t disposeSlotNext = 0;
    bool disposeCalled = false;
    // Sweep: the next bitmap word, objects seen and the table's object count
    // when the sweep started, what it found so far, and where swept objects go.
    int32_t sweepWord = 0;
    int32_t sweepLo = 0;  // the collected range, kept here while the sweep runs
    int32_t sweepHi = 0;
    int32_t sweepSeen = 0;
    int32_t sweepTableCount = 0;
    int32_t sweptLive = 0;
    int32_t sweptCollected = 0;
    bool sweepDeferred = false;
    SweptArrays sweptArrays;
    // Compaction: the next source slot, the last slot filled, the last slot to visit.
    int32_t compactSource = 0;
    int32_t compactDestination = 0;
    int32_t compactEnd = -1;
    int32_t current = 0;
    int32_t chosen = 0;
    int32_t last = 0;
    int32_t frame = 0;
    uint32_t* bitmap = nullptr;
    int32_t bitmapWords = 0;
    float minimumWorkAverage = 0.0f;
    int32_t previousObjectCount = -1;
    int64_t budget = kDefaultBudget;
    bool enabled = true;
    bool headless = false;
    bool force = false;
    bool deferredRequested = true;
    bool deferredInUse = false;
    bool completed = false;
    int32_t highestTouched = -1;
    int32_t disposeSlot = -1;
};
CollectorState g_gc;

bool g_loadingGameData = false;
GCClock g_clock = nullptr;
GCScratchRootSource g_scratchRoots = nullptr;

uint64_t g_barrierCalls = 0;
VQObjectBase* g_lastHolder = nullptr;
VQObjectBase* g_lastStored = nullptr;

// Grows a pointer-sized array by doubling from 1.
template <typename T>
void Reserve(T** items, int32_t count, int32_t* capacity)
{
    if (count < *capacity) return;
    int32_t grown = *capacity == 0 ? 1 : *capacity * 2;
    *items = static_cast<T*>(MemoryManager_Resize(*items, uint64_t(grown) * sizeof(T), __FILE__, __LINE__));
    *capacity = grown;
}

int64_t Now() { return g_clock != nullptr ? g_clock() : Timing_NowMicros(); }

void ResetRecord(GCGeneration& record, int32_t index)
{
    record.rootCount = 0;
    record.generationIndex = index;
    record.minIndex = INT32_MAX;
    record.maxIndex = -1;
    record.lastFrame = -1;
    record.baseTouched = 0;
    record.baseCollected = 0;
    record.touched = 0;
    record.collected = 0;
    record.collectedRatio = kInitialCollectedRatio;
}

// The records are made on first use, so that they exist before any object's
// constructor asks for them.
void EnsureGenerations()
{
    if (g_generationsMade) return;
    g_generationsMade = true;
    for (int32_t i = 0; i < kGenerations; ++i) {
        GCGeneration& record = g_generations[i];
        record = GCGeneration{};
        record.rememberedSet = ObjectPtrMap_Create(kRememberedSetCapacity);
        ResetRecord(record, i);
    }
}

void QueueRoot(VQObjectBase* object);

// True while the seed walk is going through this set.
bool WalkedSet(const ObjectPtrMap* set)
{
    return g_seedWalk.generation >= 0 && g_generations[g_seedWalk.generation].rememberedSet == set;
}

// The set is about to take or lose `key`: the members that may move, those
// from the key's home bucket to the end of its run, are queued now in case
// they cross the walk's cursor. The key itself is left to the caller.
void QueueRunAround(const ObjectPtrMap* set, const VQObjectBase* key)
{
    if (!WalkedSet(set)) return;
    const ObjectPtrBucket* buckets = set->buckets;
    for (int32_t i = ObjectPtrMap_Hash(key) & set->mask, n = 0; n <= set->mask; i = (i + 1) & set->mask, ++n) {
        if (buckets[i].hash == 0) return;
        if (buckets[i].key != key) QueueRoot(buckets[i].key);
    }
}

// Bucket arrays the remembered sets gave up, kept for the next set of that
// capacity: a large array freshly taken from the system costs a page fault per
// page when first written, and the merge and the shrinking of the sets would
// pay that within a frame every time they rebuilt a set. Arrays here are zero.
struct SpareBuckets {
    ObjectPtrBucket* buckets;
    int32_t capacity;
};
constexpr int32_t kMostSpareArrays = 8;
// Smaller arrays come from the memory manager's own buckets cheaply.
constexpr int32_t kSmallestSpareArray = 1024;
SpareBuckets g_spareBuckets[kMostSpareArrays];
int32_t g_spareBucketCount = 0;

ObjectPtrBucket* TakeBuckets(int32_t capacity)
{
    for (int32_t i = 0; i < g_spareBucketCount; ++i) {
        if (g_spareBuckets[i].capacity != capacity) continue;
        ObjectPtrBucket* buckets = g_spareBuckets[i].buckets;
        g_spareBuckets[i] = g_spareBuckets[--g_spareBucketCount];
        return buckets;
    }
    return static_cast<ObjectPtrBucket*>(
        MemoryManager_Allocate(uint64_t(capacity) * sizeof(ObjectPtrBucket), __FILE__, __LINE__, true));
}

void GiveBuckets(ObjectPtrBucket* buckets, int32_t capacity)
{
    if (capacity < kSmallestSpareArray) {
        MemoryManager_Free(buckets);
        return;
    }
    std::memset(buckets, 0, size_t(capacity) * sizeof(ObjectPtrBucket));
    if (g_spareBucketCount == kMostSpareArrays) {
        // The oldest goes.
        MemoryManager_Free(g_spareBuckets[0].buckets);
        std::memmove(g_spareBuckets, g_spareBuckets + 1, sizeof(SpareBuckets) * (kMostSpareArrays - 1));
        --g_spareBucketCount;
    }
    g_spareBuckets[g_spareBucketCount++] = SpareBuckets{buckets, capacity};
}

// Rebuilds a set at `capacity` in spare buckets; a walk through it starts again.
void RebuildSet(ObjectPtrMap* set, int32_t capacity)
{
    const int32_t old = set->capacity;
    GiveBuckets(set->RehashInto(TakeBuckets(capacity), capacity), old);
    if (WalkedSet(set)) g_seedWalk.next = 0;
}

// Empties a set and gives it fresh buckets of the same capacity.
void EmptySet(ObjectPtrMap* set)
{
    if (set->onRemove != nullptr)
        for (int32_t i = 0; i < set->capacity; ++i)
            if (set->buckets[i].hash != 0) set->onRemove(set->buckets[i].key, set->buckets[i].value);
    std::memset(set->buckets, 0, size_t(set->capacity) * sizeof(ObjectPtrBucket));
    set->count = 0;
}

bool InCollectedRange(const VQObjectBase* object)
{
    return object->m_tableIndex >= g_GCRangeLo && object->m_tableIndex < g_GCRangeHi;
}

bool MarkedThisCycle(const VQObjectBase* object) { return object->m_markStamp == g_GCCycle; }

void EmptyRange()
{
    g_GCRangeLo = 0;
    g_GCRangeHi = 0;
}

void AppendToQueue(VQObjectBase* object, bool force)
{
    object->m_flags |= OBJECT_FLAG_MARK_QUEUED;
    g_markQueue.Reserve(g_markQueueCount);
    if (const int32_t index = object->m_tableIndex; index >= 0) {
        g_queueSlots.Reserve(index);
        g_queueSlots[index] = g_markQueueCount;
    }
    g_markQueue[g_markQueueCount++] = QueueEntry{object, uint8_t(force ? 1 : 0)};
}

// Roots are queued with force whatever their generation, unless queued or
// marked already.
void QueueRoot(VQObjectBase* object)
{
    if (object == nullptr) return;
    if ((object->m_flags & OBJECT_FLAG_MARK_QUEUED) != 0 || MarkedThisCycle(object)) return;
    AppendToQueue(object, true);
}

void ResizeBitmap(int32_t capacity, bool fresh)
{
    int32_t words = (capacity + 31) / 32;
    if (words != g_gc.bitmapWords) {
        g_gc.bitmap = static_cast<uint32_t*>(
            MemoryManager_Resize(g_gc.bitmap, uint64_t(std::max(words, 1)) * sizeof(uint32_t), __FILE__, __LINE__));
        if (!fresh && words > g_gc.bitmapWords)
            std::memset(g_gc.bitmap + g_gc.bitmapWords, 0, size_t(words - g_gc.bitmapWords) * sizeof(uint32_t));
        g_gc.bitmapWords = words;
    }
    if (fresh && words > 0) std::memset(g_gc.bitmap, 0, size_t(words) * sizeof(uint32_t));
}

bool BitSet(int32_t index) { return (g_gc.bitmap[index >> 5] & (1u << (index & 31))) != 0; }

// The merge of the remembered sets after a sweep, spread over frames: the set
// of each generation from current - 2 down to 0 goes into the set above it.
// The members being moved are taken out of their set into `moving`, which is
// walked a chunk of buckets at a time; the set itself starts empty and takes
// what the game remembers meanwhile. A member freed meanwhile is struck out of
// `moving` where it lies (its key cleared, its hash kept so that lookups still
// probe past it): a removal that shifted the members after it back could move
// one past the walk's position.
struct SetMerge {
    int32_t generation = -1;  // the generation whose members are moving; -1 when none
    int32_t next = 0;         // the next bucket of `moving`
};
SetMerge g_merge;
ObjectPtrMap* g_mergeMoving = nullptr;

void StrikeFromMerge(const VQObjectBase* object)
{
    if (g_merge.generation < 0) return;
    ObjectPtrBucket* buckets = g_mergeMoving->buckets;
    const int32_t mask = g_mergeMoving->mask;
    for (int32_t i = ObjectPtrMap_Hash(object) & mask, n = 0; n <= mask; i = (i + 1) & mask, ++n) {
        if (buckets[i].hash == 0) return;
        if (buckets[i].key == object) {
            buckets[i].key = nullptr;
            buckets[i].value = nullptr;
            return;
        }
    }
}

void RemoveFromSets(VQObjectBase* object, int32_t lowest, int32_t highest)
{
    for (int32_t g = std::max(lowest, 0); g <= std::min(highest, kGenerations - 1); ++g) {
        ObjectPtrMap* set = g_generations[g].rememberedSet;
        QueueRunAround(set, object);
        set->Remove(object);
    }
    StrikeFromMerge(object);
}

int32_t SmallestPowerOfTwoAtLeast(double wanted)
{
    int32_t capacity = 1;
    while (capacity < wanted) capacity *= 2;
    return capacity;
}

// ---- The steps of a collection.

bool SeedsLeft() { return g_seedWalk.generation >= 0; }

// Queues the members of up to `most` more buckets of the collected generation's
// remembered set.
void QueueSeeds(int32_t most)
{
    constexpr int32_t kAhead = 16;
    const int32_t generation = g_seedWalk.generation;
    const ObjectPtrMap* set = g_generations[generation].rememberedSet;
    const ObjectPtrBucket* buckets = set->buckets;
    const int32_t capacity = set->capacity;
    const int32_t first = g_seedWalk.next;
    const int32_t end = std::min(capacity, first + most);
    for (int32_t i = first; i < end; ++i) {
        if (i + kAhead < capacity && buckets[i + kAhead].hash != 0) __builtin_prefetch(buckets[i + kAhead].key, 1);
        if (buckets[i].hash != 0) QueueRoot(buckets[i].key);
    }
    g_seedWalk.next = end;
    if (end == capacity) g_seedWalk = SeedWalk{};
}

void StartCollection(int32_t generation)
{
    ++g_GCCycle;
    g_gc.current = generation;
    g_generations[generation].traversalTime = 0;
    int32_t lo = INT32_MAX;
    int32_t hi = -1;
    for (int32_t g = 0; g <= generation; ++g) {
        lo = std::min(lo, g_generations[g].minIndex);
        hi = std::max(hi, g_generations[g].maxIndex);
    }
    if (hi >= lo) {
        g_GCRangeLo = lo;
        g_GCRangeHi = hi + 1;
    } else {
        EmptyRange();
    }
    GC_ClearMarkQueue();
    g_gc.state = GC_STATE_MARKING;
    g_GCTouchedCount = 0;
    g_GCQueueFilterGeneration = generation;
    g_seedWalk.generation = generation;
    g_seedWalk.next = 0;
}

// Values held outside every collected object; made once and never freed,
// as statics may release their values after every other static is gone.
struct HeldValues {
    std::mutex lock;
    std::unordered_multiset<const RValue*> values;
};
HeldValues& Held()
{
    static HeldValues* held = new HeldValues;
    return *held;
}

void QueueScratchRoots(GCGeneration& record)
{
    record.rootCount = 0;
    {
        HeldValues& held = Held();
        std::lock_guard<std::mutex> guard(held.lock);
        for (const RValue* value : held.values) GC_QueueMarkValue(value, nullptr);
    }
    if (g_scratchRoots == nullptr) return;
    g_scratchRoots(&record);
    for (int32_t i = 0; i < record.rootCount; ++i) QueueRoot(record.roots[i]);
}

int32_t MinimumWork()
{
    int32_t count = g_GCObjectTable.Used();
    if (g_gc.previousObjectCount != -1) {
        float grown = float(std::max(count - g_gc.previousObjectCount, 0));
        g_gc.minimumWorkAverage =
            (1.0f - kSmoothing) * g_gc.minimumWorkAverage + grown * kWorkFactor * kSmoothing;
    }
    g_gc.previousObjectCount = count;
    return int32_t(g_gc.minimumWorkAverage);
}

// Marking waits on memory: each entry's object, then its member map, then the
// map's buckets, then the members' value cells, then the objects those name
// (whose flags the queueing reads). They are asked for ahead of the entry being
// marked, each stage reading only what the stage before fetched some entries
// earlier, so that the misses of many entries overlap.
constexpr int32_t kPrefetchObject = 20;
constexpr int32_t kPrefetchMap = 15;
constexpr int32_t kPrefetchBuckets = 10;
constexpr int32_t kPrefetchCells = 6;
constexpr int32_t kPrefetchMembers = 3;

const VQObjectBase* QueuedAt(int32_t position)
{
    return position < g_markQueueCount ? g_markQueue[position].object : nullptr;
}

void PrefetchAhead(int32_t position)
{
    if (const VQObjectBase* object = QueuedAt(position + kPrefetchObject)) __builtin_prefetch(object);
    if (const VQObjectBase* object = QueuedAt(position + kPrefetchMap)) {
        __builtin_prefetch(object->m_slotMap);
        __builtin_prefetch(object->m_prototype);
    }
    if (const VQObjectBase* object = QueuedAt(position + kPrefetchBuckets); object != nullptr && object->m_slotMap) {
        const VarSlotMap* map = object->m_slotMap;
        // Buckets are 16 bytes: four to a cache line.
        for (int32_t i = 0; i < map->capacity && i < 16; i += 4) __builtin_prefetch(&map->buckets[i]);
    }
    if (const VQObjectBase* object = QueuedAt(position + kPrefetchCells); object != nullptr && object->m_slotMap) {
        const VarSlotMap* map = object->m_slotMap;
        for (int32_t i = 0; i < map->capacity && i < 16; ++i)
            if (map->buckets[i].hash != 0) __builtin_prefetch(map->buckets[i].cell);
    }
    if (const VQObjectBase* object = QueuedAt(position + kPrefetchMembers); object != nullptr && object->m_slotMap) {
        const VarSlotMap* map = object->m_slotMap;
        for (int32_t i = 0; i < map->capacity && i < 16; ++i) {
            if (map->buckets[i].hash == 0) continue;
            const RValue* cell = map->buckets[i].cell;
            uint32_t kind = RValue_Kind(cell);
            if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) __builtin_prefetch(cell->obj, 1);
        }
    }
}

// What marking an object counts towards a step's minimum work and the clock
// reads: one for an object of up to three member values, as marking waits on
// the object and each member in turn, and one per two member values beyond
// that. An object with hundreds of members (a holder of a whole level's
// structs) costs as much as hundreds of small ones; counted as one, a step
// that met many of them before its minimum ran on for milliseconds.
int32_t MarkWork(const VQObjectBase* object)
{
    int32_t members = object->m_slotMap != nullptr ? object->m_slotMap->count : 0;
    if (object->m_denseSlots != nullptr) members += int32_t(object->m_denseCount);
    return std::max(1, members / 2);
}

// Processes the queue; false when the deadline passed first.
bool ProcessQueue(bool complete, int32_t minimum, int64_t deadline)
{
    // Buckets walked at a time: at the sets' load, some fifty members.
    constexpr int32_t kSeedChunk = 128;
    int32_t bitCount = g_GCObjectTable.Capacity();
    int32_t processed = 0;
    for (;;) {
        // More seeds join the queue before it runs dry, so that the fetches
        // ahead have something to work on.
        if (g_markQueuePosition + kPrefetchObject >= g_markQueueCount && SeedsLeft()) {
            int32_t queued = g_markQueueCount;
            QueueSeeds(kSeedChunk);
            // Seeds that were all queued or marked already add no entry whose
            // processing would lead to a look at the clock: look now.
            if (g_markQueueCount == queued && !complete && processed >= minimum && Now() > deadline) return false;
        }
        if (g_markQueuePosition >= g_markQueueCount) {
            if (SeedsLeft()) continue;
            break;
        }
        PrefetchAhead(g_markQueuePosition);
        QueueEntry entry = g_markQueue[g_markQueuePosition++];
        int32_t work = 1;
        if (entry.object != nullptr) {
            if (entry.force != 0) g_GCForceNext = true;
            if (entry.object->Mark(g_gc.bitmap, std::min(bitCount, g_gc.bitmapWords * 32)))
                work = MarkWork(entry.object);
            g_GCForceNext = false;
            entry.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
        }
        processed += work;
        // The clock is read each time the count passes a multiple of the interval.
        if (complete || processed < minimum ||
            processed / kTimeCheckInterval == (processed - work) / kTimeCheckInterval)
            continue;
        if (Now() > deadline) return false;
    }
    g_markQueueCount = 0;
    g_markQueuePosition = 0;
    return true;
}

// Unmarked objects the dispose pass looks at in every step before the clock is
// read, and how often it is read after that (a power of two); marked slots,
// passed over on their bit alone, do not count.
constexpr int32_t kDisposeMinimumObjects = 512;
constexpr int32_t kDisposeCheckObjects = 64;
constexpr int32_t kDisposeAhead = 16;

// Calls the dispose method of every unreachable object that has one and has
// not had it called, from the saved slot on; false when the deadline passed
// first. The collected range stays reserved meanwhile, so objects made between
// steps land outside it, and nothing the marking left unmarked can be reached
// again unless a dispose method hands it out, in which case this collection
// sweeps nothing.
bool DisposeStep(bool complete, int64_t deadline)
{
    if (GC_DisposeSlotId() < 0) return true;
    int32_t end = std::min(g_GCRangeHi, g_gc.bitmapWords * 32);
    int32_t looked = 0;
    for (int32_t i = std::max(g_gc.disposeSlotNext, g_GCRangeLo); i < end; ++i) {
        if (i + kDisposeAhead < end && !BitSet(i + kDisposeAhead))
            __builtin_prefetch(g_GCObjectTable.At(i + kDisposeAhead));
        if (BitSet(i)) continue;
        VQObjectBase* object = g_GCObjectTable.At(i);
        if (object == nullptr) continue;
        if (!complete && looked >= kDisposeMinimumObjects && (looked & (kDisposeCheckObjects - 1)) == 0 &&
            Now() > deadline) {
            g_gc.disposeSlotNext = i;
            return false;
        }
        ++looked;
        if (object->m_generation > g_gc.current) continue;
        if ((object->m_flags & OBJECT_FLAG_DISPOSED) != 0) continue;
        RValue* method = object->GetDisposeMethod();
        if (method == nullptr) continue;
        // The flag goes first: a method that throws is still called only once.
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        RValue callable;
        std::memcpy(&callable, method, sizeof callable);
        if (Method_CallIfCallable(object, nullptr, &callable, 0, nullptr) == 0) g_gc.disposeCalled = true;
    }
    g_gc.disposeSlotNext = end;
    return true;
}

// Releases the elements of every node, then deletes the nodes.
void DeleteArrayNodes(GCArrayThing** nodes, int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        ArrayRef* array = nodes[n]->m_array;
        for (int32_t i = 0; i < array->length; ++i) {
            RValue* item = &array->items[i];
            RValue_ReleaseIfRef(item);
            item->bits = 0;
            item->flags = 0;
            item->kind = VALUE_UNDEFINED;
        }
    }
    for (int32_t n = 0; n < count; ++n) delete nodes[n];
}

// Work done in every sweep or compaction step before the clock is read, and how
// often it is read after that: in bitmap words (32 slots) for the sweep, in
// slots for the compaction.
constexpr int32_t kSweepMinimumWords = 256;
constexpr int32_t kSweepCheckWords = 16;
constexpr int32_t kCompactMinimumSlots = 2048;
constexpr int32_t kCompactCheckSlots = 256;
constexpr int32_t kSweepAhead = 16;
constexpr int32_t kSweepMostWords = 1024;
constexpr int32_t kCompactAhead = 16;
// Tests lower the minimums so that small tables are swept and compacted over
// several frames too.
int32_t g_sweepMinimumWords = kSweepMinimumWords;
int32_t g_compactMinimumSlots = kCompactMinimumSlots;

void StartSweep(bool deferred, int32_t tableCount)
{
    g_gc.phase = Phase::Sweep;
    g_gc.sweepWord = g_GCRangeLo >> 5;
    g_gc.sweepLo = g_GCRangeLo;
    g_gc.sweepHi = g_GCRangeHi;
    // New objects may take any free slot again: the sweep passes over those
    // made during this collection (their creation stamp is this cycle's).
    EmptyRange();
    g_gc.sweepSeen = 0;
    g_gc.sweepTableCount = tableCount;
    g_gc.sweptLive = 0;
    g_gc.sweptCollected = 0;
    g_gc.sweepDeferred = deferred;
}

// The unreachable object in slot i leaves the table and is freed or deferred.
void SweepObject(VQObjectBase* object, int32_t i)
{
    if (object->m_tableIndex != i) {
        DebugConsole_Printf("Entry in wrong slot - entry = %d, actual = %d\n", object->m_tableIndex, i);
        // It is swept all the same, out of the slot it sits in.
        object->m_tableIndex = i;
    }
    if ((object->m_flags & OBJECT_FLAG_REMEMBERED) != 0) {
        // Its own generation's set too: no set may keep a freed address.
        RemoveFromSets(object, 0, object->m_generation);
        object->m_flags &= ~OBJECT_FLAG_REMEMBERED;
    }
    if (g_gc.sweepDeferred) {
        object->PreFree();
        g_GCObjectTable.Recycle(i);
        object->m_tableIndex = -1;
        object->m_generation = 0;
        object->m_className = nullptr;
        object->m_flags = OBJECT_FLAG_EXTENSIBLE;
        GC_AppendDeferred(object);
    } else if (object->m_kind == OBJECT_KIND_ARRAY) {
        // Array nodes die when the sweep ends; their weak references let go now,
        // since the game runs between the steps of a sweep.
        object->PreFree();
        g_GCObjectTable.Recycle(i);
        object->m_tableIndex = -1;
        SweptArrays& arrays = g_gc.sweptArrays;
        Reserve(&arrays.nodes, arrays.count, &arrays.capacity);
        arrays.nodes[arrays.count++] = static_cast<GCArrayThing*>(object);
    } else {
        object->FreeObject(true);
    }
    ++g_gc.sweptCollected;
}

// Sweeps the collected range from the saved word; false when the deadline
// passed first. Like the marking, a step does a minimum of work whatever the
// clock says: at least as many objects freed as the game makes in a frame
// (`minimum` is the marking's, three times that), so that the sweep keeps pace
// with the game's allocations without taking the marking's share of a frame;
// where garbage is sparse, a step that has swept kSweepMostWords words has done
// its share whatever it found. The sweep stops early once it has seen as many
// objects as the table held when it started.
bool SweepStep(bool complete, int32_t minimum, int64_t deadline)
{
    int32_t current = g_gc.current;
    int32_t lo = g_gc.sweepLo;
    int32_t hi = std::min(g_gc.sweepHi, g_gc.bitmapWords * 32);
    // Words swept in this step, counting each object freed as a word too.
    int32_t words = 0;
    int32_t nextCheck = 0;
    int32_t freed = 0;
    const auto freedMinimum = static_cast<int32_t>(static_cast<float>(minimum) / kWorkFactor);
    for (int32_t word = g_gc.sweepWord; lo < hi && word <= (hi - 1) >> 5; ++word) {
        if (g_gc.sweepSeen >= g_gc.sweepTableCount) break;
        if (!complete && words >= g_sweepMinimumWords && (freed >= freedMinimum || words >= kSweepMostWords) &&
            words >= nextCheck) {
            if (Now() > deadline) {
                g_gc.sweepWord = word;
                return false;
            }
            nextCheck = words + kSweepCheckWords;
        }
        ++words;
        int32_t first = std::max(word * 32, lo);
        int32_t end = std::min(word * 32 + 32, hi);
        if (g_gc.bitmap[word] == 0xFFFFFFFFu) {
            g_gc.sweepSeen += end - first;
            g_gc.sweptLive += end - first;
            continue;
        }
        for (int32_t i = first; i < end; ++i) {
            // Only unmarked objects are read: fetch those a few slots on.
            if (i + kSweepAhead < hi && !BitSet(i + kSweepAhead))
                __builtin_prefetch(g_GCObjectTable.At(i + kSweepAhead), 1);
            VQObjectBase* object = g_GCObjectTable.At(i);
            if (object == nullptr) continue;
            // A marked slot is live whatever holds it now; only the others are read.
            bool marked = BitSet(i);
            if (!marked && object->m_creationStamp == g_GCCycle) continue;
            ++g_gc.sweepSeen;
            if (marked || object->m_generation > current) {
                ++g_gc.sweptLive;
                continue;
            }
            SweepObject(object, i);
            ++words;
            ++freed;
        }
    }
    g_gc.sweepWord = (hi + 31) >> 5;
    SweptArrays& arrays = g_gc.sweptArrays;
    DeleteArrayNodes(arrays.nodes, arrays.count);
    MemoryManager_Free(arrays.nodes);
    arrays = SweptArrays{};
    return true;
}

// Decides whether this collection compacts and, when it does, prepares the
// pass: the generations' index ranges start again and the slots still to be
// visited are kept from new objects.
void StartCompaction(int32_t live)
{
    g_gc.phase = Phase::Compact;
    g_gc.compactEnd = -1;
    int32_t current = g_gc.current;
    int32_t span = g_gc.sweepHi - g_gc.sweepLo;
    bool sparse = live > 0 && span > 0 && double(span) / live > 2.0;
    if (!sparse && current <= 1) return;
    int32_t lo = INT32_MAX;
    int32_t hi = -1;
    for (int32_t g = 0; g <= current; ++g) {
        lo = std::min(lo, g_generations[g].minIndex);
        hi = std::max(hi, g_generations[g].maxIndex);
        g_generations[g].minIndex = INT32_MAX;
        g_generations[g].maxIndex = -1;
    }
    if (hi < lo) return;
    g_gc.compactSource = lo;
    g_gc.compactDestination = lo - 1;
    g_gc.compactEnd = std::min(hi, g_GCObjectTable.Capacity() - 1);
}

// Moves every object of the compacted range to the lowest free slot at or
// above the range's start, in order, and promotes the survivors of generations
// below current - 1; false when the deadline passed first. Objects made
// between steps go outside the slots still to be visited.
bool CompactStep(bool complete, int64_t deadline)
{
    int32_t current = g_gc.current;
    int32_t end = g_gc.compactEnd;
    int32_t dst = g_gc.compactDestination;
    int32_t slots = 0;
    for (int32_t src = g_gc.compactSource; src <= end; ++src, ++slots) {
        if (!complete && slots >= g_compactMinimumSlots && (slots - g_compactMinimumSlots) % kCompactCheckSlots == 0 &&
            Now() > deadline) {
            g_gc.compactSource = src;
            g_gc.compactDestination = dst;
            return false;
        }
        // The objects a few slots on are read soon: start fetching them now.
        if (src + kCompactAhead <= end) __builtin_prefetch(g_GCObjectTable.At(src + kCompactAhead));
        VQObjectBase* object = g_GCObjectTable.At(src);
        if (object == nullptr) continue;
        if (object->m_generation < current - 1) ++object->m_generation;
        ++dst;
        while (dst < src && g_GCObjectTable.At(dst) != nullptr) ++dst;
        if (dst < src) {
            g_GCObjectTable.Move(src, dst);
            object->m_tableIndex = dst;
        }
        GC_NoteObjectIndex(object->m_generation, object->m_tableIndex);
    }
    if (end >= 0) g_GCObjectTable.SetFreeRange(std::max(dst, 0), g_GCObjectTable.Capacity() - 1);
    g_gc.compactEnd = -1;
    return true;
}

// Takes the members of generation g's set out for the merge into the set above.
void StartMerging(int32_t g)
{
    ObjectPtrMap* from = g_generations[g].rememberedSet;
    ObjectPtrMap* to = g_generations[g + 1].rememberedSet;
    const int32_t capacity = from->capacity;
    // The union is built in the larger set's buckets: only the smaller set's
    // members are inserted. Every member of a remembered set already carries
    // the remembered flag, so the objects themselves are not read.
    if (from->count > to->count) std::swap(*from, *to);
    // The larger set grows once to the union's size rather than doubling step
    // by step under the inserts.
    int32_t wanted = to->capacity;
    while (int32_t(float(wanted) * 0.6f) < to->count + from->count) wanted *= 2;
    if (wanted != to->capacity) RebuildSet(to, wanted);
    if (g_mergeMoving == nullptr) g_mergeMoving = ObjectPtrMap_Create(kRememberedSetCapacity);
    // The set keeps its capacity, with empty buckets.
    std::swap(*from, *g_mergeMoving);
    if (from->capacity != capacity) RebuildSet(from, capacity);
    g_merge.generation = g;
    g_merge.next = 0;
}

// The sets are being emptied: the members still moving go with them.
void AbandonMerge()
{
    if (g_mergeMoving != nullptr) EmptySet(g_mergeMoving);
    g_merge = SetMerge{};
}

void StartMerge()
{
    g_gc.phase = Phase::Merge;
    g_merge = SetMerge{};
    if (g_gc.current >= 2) StartMerging(g_gc.current - 2);
}

// Buckets the merge walks in every step before it reads the clock, and how
// often it reads it after that (a power of two).
constexpr int32_t kMergeMinimumBuckets = 512;
constexpr int32_t kMergeCheckBuckets = 64;

// Moves members into the sets above from the saved bucket on; false when the
// deadline passed first.
bool MergeStep(bool complete, int64_t deadline)
{
    int32_t walked = 0;
    while (g_merge.generation >= 0) {
        const int32_t g = g_merge.generation;
        ObjectPtrMap* to = g_generations[g + 1].rememberedSet;
        const ObjectPtrBucket* moving = g_mergeMoving->buckets;
        const int32_t capacity = g_mergeMoving->capacity;
        // Each insert lands at a random bucket of a large set: fetch the
        // buckets a few members ahead so that the misses overlap.
        constexpr int32_t kAhead = 8;
        for (int32_t i = g_merge.next; i < capacity; ++i, ++walked) {
            if (!complete && walked >= kMergeMinimumBuckets && (walked & (kMergeCheckBuckets - 1)) == 0 &&
                Now() > deadline) {
                g_merge.next = i;
                return false;
            }
            if (i + kAhead < capacity && moving[i + kAhead].hash != 0)
                __builtin_prefetch(&to->buckets[moving[i + kAhead].hash & to->mask], 1);
            if (moving[i].hash != 0 && moving[i].key != nullptr) to->Insert(moving[i].key, moving[i].key);
        }
        // Emptied for the next merge; a struck-out member has no key to report.
        g_merge.generation = -1;
        EmptySet(g_mergeMoving);
        if (g > 0) StartMerging(g - 1);
    }
    return true;
}

void RecordStatistics(int32_t frame, int32_t collected, int64_t elapsed)
{
    GCGeneration& record = g_generations[g_gc.current];
    int32_t touched = g_GCTouchedCount;
    if (record.lastFrame == -1) {
        record.baseTouched = touched;
        record.baseCollected = collected;
    } else if (frame > record.lastFrame + 1) {
        // An older generation was collected since: this collection becomes
        // the reference.
        for (int32_t g = g_gc.current + 1; g < kGenerations; ++g) {
            if (g_generations[g].lastFrame <= record.lastFrame) continue;
            record.baseTouched = touched;
            record.collectedRatio = touched == 0 ? kInitialCollectedRatio : float(collected) / float(touched);
        }
    }
    record.lastFrame = frame;
    record.touched = touched;
    record.collected = collected;
    record.traversalTime += elapsed;
}

// The generation to collect after a completed collection of generation g.
int32_t ChooseNext(int32_t g)
{
    GCGeneration& record = g_generations[g];
    int32_t next = 0;
    if (record.touched > 200 || record.traversalTime > 500) {
        bool promote = false;
        double divisor = double(record.baseTouched) - double(record.baseCollected);
        double survivors = divisor > 0 ? (double(record.touched) - double(record.collected)) / divisor : 0.0;
        if (survivors > 2.0) promote = true;
        if (!promote && g < 3 && record.touched > 0 && record.collectedRatio == 0.0f) promote = true;
        if (!promote && g < 3 && record.touched > 0 && record.collectedRatio > 0.0f) {
            float h = float(record.collected) / float(record.touched);
            if (h < 4.0f && h / record.collectedRatio < 0.5f) promote = true;
            record.collectedRatio *= 1.1f;
        }
        if (!promote && (g == 1 || g == 2) && g_generations[g - 1].traversalTime > 0 &&
            double(record.traversalTime) / double(g_generations[g - 1].traversalTime) > 2.0)
            promote = true;
        if (promote) next = g + 1;
    }
    if (next >= 4) {
        next = 3;
        g_generations[3].baseTouched = g_generations[3].touched;
    }
    return next;
}

// Rebuilds the remembered sets below the chosen generation that have become
// mostly empty.
void ShrinkRememberedSets()
{
    for (int32_t g = 0; g < g_gc.chosen && g < kGenerations; ++g) {
        ObjectPtrMap* set = g_generations[g].rememberedSet;
        if (set->capacity <= 16 || set->capacity <= 16 * set->count) continue;
        int32_t capacity = SmallestPowerOfTwoAtLeast(std::max(double(set->count) * 1.6666666, 16.0));
        if (capacity < set->capacity) RebuildSet(set, capacity);
    }
}

}  // namespace

// ---- Write barrier and generation notes.

namespace {

// An object's generation as it will be once the compaction in progress has
// passed it: the compaction promotes survivors of generations below current - 1
// one by one between frames, and a reference stored meanwhile must be recorded
// as it will stand after the promotion.
int32_t GenerationAfterCompaction(const VQObjectBase* object)
{
    int32_t generation = object->m_generation;
    if (g_gc.state == GC_STATE_MARKING && g_gc.phase == Phase::Compact && g_gc.compactEnd >= 0 &&
        object->m_tableIndex >= g_gc.compactSource && object->m_tableIndex <= g_gc.compactEnd &&
        generation < g_gc.current - 1)
        ++generation;
    return generation;
}

}  // namespace

void GC_WriteBarrier(VQObjectBase* holder, VQObjectBase* stored)
{
    MainThread_Check("You are copying a struct/array to another struct/array or a data structure on a thread");
    ++g_barrierCalls;
    g_lastHolder = holder;
    g_lastStored = stored;
    if (holder == nullptr || stored == nullptr) return;
    EnsureGenerations();
    int32_t current = g_gc.current;
    bool marking = g_gc.state == GC_STATE_MARKING && g_gc.phase == Phase::Mark;
    // While marking, an unmarked object stored into one that was already
    // traced (or that the sweep will not look at) must still be traced.
    auto needsMark = [&] {
        return InCollectedRange(stored) && !MarkedThisCycle(stored) && stored->m_generation <= current;
    };
    bool queued = false;
    if (marking && needsMark() && (MarkedThisCycle(holder) || !InCollectedRange(holder))) {
        GC_QueueMark(stored, false, holder);
        queued = true;
    }
    int32_t storedGeneration = GenerationAfterCompaction(stored);
    int32_t holderGeneration = GenerationAfterCompaction(holder);
    if (storedGeneration >= holderGeneration) return;
    if (storedGeneration >= 0 && storedGeneration < kGenerations)
        GC_RememberObject(&g_generations[storedGeneration], stored);
    if (marking && !queued && needsMark()) GC_QueueMark(stored, false, holder);
    for (int32_t g = std::max(storedGeneration + 1, 0); g < holderGeneration && g < kGenerations; ++g)
        GC_RememberObject(&g_generations[g], holder);
}

void GC_NoteGeneration(int32_t generation)
{
    if (generation > g_gc.highestTouched) g_gc.highestTouched = generation;
}

int32_t GC_GetNewObjectGeneration() { return g_loadingGameData ? 4 : 0; }

void GC_SetLoadingGameData(bool loading) { g_loadingGameData = loading; }

// ---- Context stack.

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

// ---- Generations.

void GC_NoteObjectIndex(int32_t generation, int32_t index)
{
    if (generation < 0 || generation >= kGenerations) return;
    EnsureGenerations();
    GCGeneration& record = g_generations[generation];
    if (index < record.minIndex) record.minIndex = index;
    if (index > record.maxIndex) record.maxIndex = index;
}

void GC_GenerationIndexRange(int32_t generation, int32_t* minIndex, int32_t* maxIndex)
{
    EnsureGenerations();
    bool valid = generation >= 0 && generation < kGenerations;
    *minIndex = valid ? g_generations[generation].minIndex : INT32_MAX;
    *maxIndex = valid ? g_generations[generation].maxIndex : -1;
}

GCGeneration* GC_Generation(int32_t generation)
{
    EnsureGenerations();
    return generation >= 0 && generation < kGenerations ? &g_generations[generation] : nullptr;
}

void GC_SetGenerationIndexes()
{
    EnsureGenerations();
    for (int32_t i = 0; i < kGenerations; ++i) g_generations[i].generationIndex = i;
}

void GC_RememberObject(GCGeneration* record, VQObjectBase* object)
{
    if (record == nullptr || object == nullptr) return;
    object->m_flags |= OBJECT_FLAG_REMEMBERED;
    ObjectPtrMap* set = record->rememberedSet;
    // A full set grows (as the insert would) in spare buckets.
    if (set->count > set->threshold) RebuildSet(set, set->capacity * 2);
    QueueRunAround(set, object);
    set->Insert(object, object);
}

void GC_ForgetObject(VQObjectBase* object)
{
    if (object == nullptr) return;
    EnsureGenerations();
    RemoveFromSets(object, 0, object->m_generation);
}

void GC_NoteObjectFreed(VQObjectBase* object)
{
    if ((object->m_flags & OBJECT_FLAG_REMEMBERED) != 0) {
        // Every set: the loader may enter an object in a set above its own
        // generation.
        EnsureGenerations();
        RemoveFromSets(object, 0, kGenerations - 1);
        object->m_flags &= ~OBJECT_FLAG_REMEMBERED;
    }
    if ((object->m_flags & OBJECT_FLAG_MARK_QUEUED) != 0) {
        // A flagged object waits in the queue once; its table index may have
        // moved since (compaction), and then the queue is searched.
        const int32_t index = object->m_tableIndex;
        const int32_t slot = g_queueSlots.Has(index) ? g_queueSlots[index] : -1;
        if (slot >= g_markQueuePosition && slot < g_markQueueCount && g_markQueue[slot].object == object) {
            g_markQueue[slot].object = nullptr;
        } else {
            for (int32_t i = g_markQueuePosition; i < g_markQueueCount; ++i)
                if (g_markQueue[i].object == object) g_markQueue[i].object = nullptr;
        }
        object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
    }
}

// ---- Mark queue.

void GC_QueueMark(VQObjectBase* object, bool force, VQObjectBase* owner)
{
    (void)owner;
    if (object == nullptr) return;
    if ((object->m_flags & OBJECT_FLAG_MARK_QUEUED) != 0 || MarkedThisCycle(object)) return;
    if (!force && object->m_generation > g_GCQueueFilterGeneration) return;
    AppendToQueue(object, force);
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

int32_t GC_MarkQueuePosition() { return g_markQueuePosition; }

VQObjectBase* GC_MarkQueueAt(int32_t position)
{
    return position >= 0 && position < g_markQueueCount ? g_markQueue[position].object : nullptr;
}

void GC_ClearMarkQueue()
{
    // Entries before the position were processed (their flag is cleared) and
    // may name objects freed since: only the waiting ones are touched.
    for (int32_t i = g_markQueuePosition; i < g_markQueueCount; ++i)
        if (g_markQueue[i].object != nullptr) g_markQueue[i].object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
    g_markQueueCount = 0;
    g_markQueuePosition = 0;
    g_seedWalk = SeedWalk{};
}

// ---- Collections.

void GC_CollectGeneration(int32_t generation, int32_t frame, bool complete)
{
    EnsureGenerations();
    if (g_gc.state == GC_STATE_IDLE && (generation < 0 || generation >= kGenerations)) return;
    int64_t start = Now();
    int32_t tableCount = g_GCObjectTable.Used();
    ResizeBitmap(g_GCObjectTable.Capacity(), g_gc.state == GC_STATE_IDLE);
    if (g_gc.state == GC_STATE_IDLE) StartCollection(generation);
    GCGeneration& record = g_generations[g_gc.current];
    int64_t deadline = start + g_gc.budget;
    int32_t minimum = MinimumWork();

    if (g_gc.phase == Phase::Mark) {
        // What the main thread still owes for the thread's last batch is done
        // within the budget too, so that the wait before the sweep finds little.
        if (GC_DeferredFreesUnfinished()) GC_FinishDeferredFreesBefore(complete ? INT64_MAX : deadline);
        QueueScratchRoots(record);
        if (!ProcessQueue(complete, minimum, deadline)) {
            record.traversalTime += Now() - start;
            return;
        }

        if (g_gc.deferredInUse) {
            if (!complete && GC_ThreadBatchPending()) {
                record.traversalTime += Now() - start;
                return;
            }
        }
        // Whatever was handed over before is finished before this sweep starts.
        GC_WaitForThread();
        g_gc.deferredInUse = g_gc.deferredRequested && GC_ThreadRunning();
        g_GCQueueFilterGeneration = 5;
        g_gc.phase = Phase::Dispose;
        g_gc.disposeSlotNext = g_GCRangeLo;
        g_gc.disposeCalled = false;
    }

    if (g_gc.phase == Phase::Dispose) {
        bool finished = false;
        try {
            finished = DisposeStep(complete, deadline);
        } catch (...) {
            // A dispose method that throws abandons the collection; the objects
            // it was called for keep their flag and are not called again.
            g_gc.state = GC_STATE_IDLE;
            g_gc.phase = Phase::Mark;
            EmptyRange();
            throw;
        }
        if (!finished) {
            record.traversalTime += Now() - start;
            return;
        }
        if (g_gc.disposeCalled) {
            // Swept by a later collection if they are still unreachable then.
            g_gc.state = GC_STATE_DISPOSED;
            g_gc.phase = Phase::Mark;
            EmptyRange();
            record.traversalTime += Now() - start;
            return;
        }
        StartSweep(g_gc.deferredInUse && !complete, tableCount);
    }

    if (g_gc.phase == Phase::Sweep) {
        if (!SweepStep(complete, minimum, deadline)) {
            record.traversalTime += Now() - start;
            return;
        }
        if (g_gc.sweepDeferred) GC_HandOverDeferred();
        StartMerge();
    }

    if (g_gc.phase == Phase::Merge) {
        if (!MergeStep(complete, deadline)) {
            record.traversalTime += Now() - start;
            return;
        }
        StartCompaction(g_gc.sweptLive);
    }

    if (!CompactStep(complete, deadline)) {
        record.traversalTime += Now() - start;
        return;
    }
    RecordStatistics(frame, g_gc.sweptCollected, Now() - start);
    g_gc.state = GC_STATE_IDLE;
    g_gc.phase = Phase::Mark;
    EmptyRange();
    g_gc.completed = true;
}

bool GC_IsCondemned(const VQObjectBase* object)
{
    if (g_gc.state != GC_STATE_MARKING || object == nullptr) return false;
    int32_t lo = 0;
    int32_t hi = 0;
    if (g_gc.phase == Phase::Sweep) {
        lo = std::max(g_gc.sweepLo, g_gc.sweepWord * 32);
        hi = g_gc.sweepHi;
    } else if (g_gc.phase == Phase::Dispose) {
        // Until the pass ends it is not known whether the sweep follows: the
        // game must not pick up what it may free.
        lo = g_GCRangeLo;
        hi = g_GCRangeHi;
    }
    int32_t index = object->m_tableIndex;
    return index >= lo && index < hi &&
           object->m_generation <= g_gc.current && !MarkedThisCycle(object) &&
           object->m_creationStamp != g_GCCycle;
}

void GC_FinishCollectionInProgress()
{
    if (g_gc.state != GC_STATE_MARKING || g_gc.phase == Phase::Mark) return;
    GC_CollectGeneration(g_gc.current, g_gc.frame, true);
    g_gc.last = g_gc.current;
    ++g_gc.frame;
}

void GC_Collect(int32_t generation)
{
    EnsureGenerations();
    g_gc.completed = false;
    if (!g_gc.enabled && !g_gc.force) return;
    bool complete = g_gc.force || generation >= 0;
    // A collection past its marking is finished rather than abandoned: what
    // it swept is already gone and its compaction half done.
    if (complete) GC_FinishCollectionInProgress();
    if (complete && g_gc.state != GC_STATE_IDLE) {
        g_gc.state = GC_STATE_IDLE;
        g_GCQueueFilterGeneration = 5;
        EmptyRange();
    }
    g_gc.force = false;
    if (g_gc.state == GC_STATE_IDLE) {
        // There is no generation above 4 to collect.
        if (generation >= kGenerations) return;
        if (generation >= 0) {
            g_gc.chosen = generation;
        } else {
            int32_t wanted = std::min(g_gc.highestTouched + 1, 3);
            if (g_gc.chosen < wanted) g_gc.chosen = wanted;
            g_gc.highestTouched = -1;
        }
        ShrinkRememberedSets();
    }
    GC_CollectGeneration(g_gc.chosen, g_gc.frame, complete);
    switch (g_gc.state) {
    case GC_STATE_MARKING:
        return;
    case GC_STATE_DISPOSED:
        g_gc.last = g_gc.chosen;
        g_gc.state = GC_STATE_IDLE;
        ++g_gc.frame;
        return;
    default:
        g_gc.last = g_gc.chosen;
        g_gc.chosen = ChooseNext(g_gc.chosen);
        ++g_gc.frame;
        return;
    }
}

void GC_CollectFull()
{
    if (g_gc.headless) return;
    bool enabled = g_gc.enabled;
    g_gc.enabled = true;
    GC_Collect(4);
    if (g_gc.deferredInUse) GC_WaitForThread();
    g_gc.enabled = enabled;
}

void GC_Reset()
{
    EnsureGenerations();
    GC_WaitForThread();
    AbandonMerge();
    g_gc.chosen = 0;
    g_gc.frame = 0;
    for (int32_t i = 0; i < kGenerations; ++i) {
        GCGeneration& record = g_generations[i];
        EmptySet(record.rememberedSet);
        ResetRecord(record, i);
    }
}

void GC_ClearRoots()
{
    EnsureGenerations();
    GC_WaitForThread();
    if (g_GlobalObject != nullptr) RemoveFromSets(g_GlobalObject, 0, g_GlobalObject->m_generation);
    Variable_DropGlobalObject();
    GC_DropRootContainer();
    JS_DropRootPrototype();
    // The method prototype, the cached methods and the static structs were
    // kept by the root container: they go with the rest.
    Method_ForgetObjects();
    StructObject_DropPrototypeHolder();
    Instance_DropPrototypeHolder();
    AudioStructs_DropPrototypeHolders();
    NineSlice_DropPrototypeHolder();
    SequenceViews_DropPrototypeHolders();
}

int32_t GC_State() { return g_gc.state; }
int32_t GC_CurrentGeneration() { return g_gc.current; }
int32_t GC_ChosenGeneration() { return g_gc.chosen; }
int32_t GC_LastGeneration() { return g_gc.last; }
int32_t GC_FrameCounter() { return g_gc.frame; }
bool GC_CollectionCompleted() { return g_gc.completed; }

// ---- Settings.

void GC_SetTimeBudget(int64_t micros) { g_gc.budget = micros < 0 ? 0 : micros; }
int64_t GC_GetTimeBudget() { return g_gc.budget; }
void GC_SetEnabled(bool enabled) { g_gc.enabled = enabled; }
bool GC_IsEnabled() { return g_gc.enabled; }

void GC_SetHeadless(bool headless)
{
    g_gc.headless = headless;
    if (headless) g_gc.enabled = false;
}

void GC_ForceCollection()
{
    g_gc.force = true;
    g_gc.chosen = 3;
}

void GC_SetDeferredFreeRequested(bool requested) { g_gc.deferredRequested = requested; }
bool GC_DeferredFreeRequested() { return g_gc.deferredRequested; }
bool GC_DeferredFreeInUse() { return g_gc.deferredInUse; }
void GC_SetClock(GCClock clock) { g_clock = clock; }
void GC_SetScratchRootSource(GCScratchRootSource source) { g_scratchRoots = source; }

void GC_HoldValue(const RValue* value)
{
    HeldValues& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    held.values.insert(value);
}

void GC_ReleaseHeldValue(const RValue* value)
{
    HeldValues& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    auto found = held.values.find(value);
    if (found != held.values.end()) held.values.erase(found);
}

void GC_AddRoot(GCGeneration* record, VQObjectBase* object)
{
    if (record == nullptr || object == nullptr) return;
    Reserve(&record->roots, record->rootCount, &record->rootCapacity);
    record->roots[record->rootCount++] = object;
}

int32_t GC_DisposeSlotId()
{
    if (g_gc.disposeSlot < 0) g_gc.disposeSlot = Variable_FindNamed("@@Dispose@@");
    return g_gc.disposeSlot;
}

GCStats GC_GetStats()
{
    GCStats stats{};
    stats.generations = kGenerations;
    if (!g_gc.completed) return stats;
    const GCGeneration& record = g_generations[g_gc.last];
    stats.objectsTouched = record.touched;
    stats.objectsCollected = record.collected;
    stats.traversalTime = record.traversalTime;
    stats.collectionTime = GC_LastPassTime();
    stats.frame = g_gc.frame;
    stats.generationCollected = g_gc.last;
    return stats;
}

// ---- Deferral lists.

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

void GCDeferralList_Finish(GCDeferralList* list) { GCDeferralList_FinishBefore(list, INT64_MAX); }

bool GCDeferralList_FinishBefore(GCDeferralList* list, int64_t deadline)
{
    // From the last value to the first; a list cut short by the deadline keeps
    // its first values for the next call.
    constexpr int32_t kValuesPerClockRead = 64;
    for (int32_t i = list->valueCount - 1; i >= 0; --i) {
        if (deadline != INT64_MAX && (i % kValuesPerClockRead) == 0 && Now() > deadline) {
            list->valueCount = i + 1;
            return false;
        }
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
    RValuePool_FreeList(list->cellHead, list->cellTail, list->cellCount);
    DeleteArrayNodes(list->arrays, list->arrayCount);
    MemoryManager_Free(list->values);
    MemoryManager_Free(list->arrays);
    *list = GCDeferralList{};
    return true;
}

// ---- Observations for tests.

uint64_t GC_WriteBarrierCalls() { return g_barrierCalls; }
VQObjectBase* GC_LastBarrierHolder() { return g_lastHolder; }
VQObjectBase* GC_LastBarrierStored() { return g_lastStored; }
int32_t GC_HighestGenerationTouched() { return g_gc.highestTouched; }
void GC_ResetHighestGenerationTouched() { g_gc.highestTouched = -1; }

int32_t GC_PhaseForTests()
{
    if (g_gc.state != GC_STATE_MARKING) return 0;
    // The merge finishes what the sweep began.
    return g_gc.phase == Phase::Merge ? int32_t(Phase::Sweep) : int32_t(g_gc.phase);
}

void GC_SetStepMinimumsForTests(int32_t sweepWords, int32_t compactSlots)
{
    g_sweepMinimumWords = sweepWords;
    g_compactMinimumSlots = compactSlots;
}

void GC_ResetStateForTests()
{
    EnsureGenerations();
    GC_WaitForThread();
    AbandonMerge();
    GC_ClearMarkQueue();
    g_GCForceNext = false;
    g_GCQueueFilterGeneration = 5;
    g_GCTouchedCount = 0;
    EmptyRange();
    g_loadingGameData = false;
    for (int32_t i = 0; i < kGenerations; ++i) {
        GCGeneration& record = g_generations[i];
        EmptySet(record.rememberedSet);
        ResetRecord(record, i);
        record.traversalTime = 0;
    }
    uint32_t* bitmap = g_gc.bitmap;
    int32_t words = g_gc.bitmapWords;
    int32_t disposeSlot = g_gc.disposeSlot;
    MemoryManager_Free(g_gc.sweptArrays.nodes);
    g_sweepMinimumWords = kSweepMinimumWords;
    g_compactMinimumSlots = kCompactMinimumSlots;
    g_gc = CollectorState{};
    g_gc.bitmap = bitmap;
    g_gc.bitmapWords = words;
    // Names are never removed, so a slot id once found stays right.
    g_gc.disposeSlot = disposeSlot;
    g_clock = nullptr;
    g_scratchRoots = nullptr;
}
