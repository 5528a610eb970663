#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/MemoryStats.h"
#include "Platform/MemoryBucket.h"
#include "Platform/Mutex.h"

namespace {

constexpr const char* kSource = "MemoryManager";
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kHeaderMarkerA = 0xDEADC0DE;
constexpr uint32_t kHeaderMarkerB = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedFlag = 0x80000000u;
// No address space serves more; larger requests fail at once rather than wrap
// around when the header is added.
constexpr uint64_t kLargestRequest = uint64_t(1) << 47;

// ---- buckets ---------------------------------------------------------------
// Constant-initialised, so that allocations made while static constructors run
// (the replaced global operators) find them ready.

constinit CBucket<8, 131072, true> g_bucket8;
constinit CBucket<16, 262144, true> g_bucket16;
constinit CBucket<32, 262144, true> g_bucket32;
constinit CBucket<64, 524288, true> g_bucket64;
constinit CBucket<128, 524288, true> g_bucket128;
constinit CBucket<256, 1048576, true> g_bucket256;
constinit CBucket<512, 2097152, true> g_bucket512;
constinit CBucket<16384, 262144, true> g_bucket16384;
constinit ValueCellBucket g_valueCells;
constinit StackPageBucket g_stackPages;

std::atomic<bool> g_bucketsEnabled{false};
std::atomic<int32_t> g_corruption{0};

// ---- heap counters ---------------------------------------------------------

constinit SRWLock g_heapLock;
int64_t g_heapBytes = 0;
int64_t g_peakHeapBytes = 0;
uint32_t g_heapBlocks = 0;

// ---- page table --------------------------------------------------------------
// Sorted pairs {first byte, last byte} of every page of the registered buckets, in
// plain C heap memory so that growing it never re-enters the manager.
//
// Every free looks a block up here, from any thread, so lookups take no lock: the
// table is a sequence lock. A writer (under g_pageTableLock) makes the sequence
// odd, changes the pairs and makes it even again; a reader retries when the
// sequence was odd or changed while it searched. Pairs are read and written as
// atomics (plain moves on x86), and an array that growth replaced is kept, never
// freed, since a reader may still be searching it; growth by 3/2 keeps all of
// them together under twice the size of the current one.

struct PagePair {
    uintptr_t first;
    uintptr_t last;
};

constinit SRWLock g_pageTableLock;
std::atomic<bool> g_pageTableCreated{false};
std::atomic<PagePair*> g_pageTable{nullptr};
std::atomic<uint32_t> g_pageCount{0};
std::atomic<uint32_t> g_pageSequence{0};
uint32_t g_pageCapacity = 0;
// Arrays replaced by growth (reachable, so no leak checker reports them).
PagePair* g_retiredTables[64];
uint32_t g_retiredCount = 0;

uintptr_t LoadPairWord(const uintptr_t& word) { return std::atomic_ref<const uintptr_t>(word).load(std::memory_order_acquire); }
void StorePairWord(uintptr_t& word, uintptr_t value) { std::atomic_ref<uintptr_t>(word).store(value, std::memory_order_release); }

// The page holding the address, or {0, 0}.
PagePair PageOf(uintptr_t address)
{
    for (;;) {
        uint32_t sequence = g_pageSequence.load(std::memory_order_acquire);
        if ((sequence & 1) != 0) continue;
        const PagePair* table = g_pageTable.load(std::memory_order_acquire);
        uint32_t count = g_pageCount.load(std::memory_order_acquire);
        // The pairs as one sorted sequence of 2 x count addresses: find the first
        // address not below the block. An odd position is a page's last byte, so
        // the block lies in that page.
        uint32_t low = 0, high = count * 2;
        while (low < high) {
            uint32_t mid = (low + high) / 2;
            const PagePair& pair = table[mid / 2];
            uintptr_t value = LoadPairWord((mid & 1) ? pair.last : pair.first);
            if (value < address)
                low = mid + 1;
            else
                high = mid;
        }
        PagePair page{0, 0};
        if ((low & 1) != 0) page = PagePair{LoadPairWord(table[low / 2].first), LoadPairWord(table[low / 2].last)};
        if (g_pageSequence.load(std::memory_order_acquire) == sequence) return page;
    }
}

// ---- stripe locks ------------------------------------------------------------
// A free of a heap block holds the stripe lock of its address for the whole
// call (a bucket block goes to the thread's cache and needs none). The 32 locks
// live in static storage (made before anything can free), each on its own cache
// line so that frees on different stripes do not contend.

struct alignas(64) StripeLock {
    SRWLock lock;
};
constinit StripeLock g_stripes[32];

uint32_t StripeIndex(const void* block)
{
    auto a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    return (((a >> 8) ^ a) * 7u) % 32u;
}

// ---- "MemoryManagerMutex" -------------------------------------------------------

std::atomic<RunnerMutex*> g_managerMutex{nullptr};

RunnerMutex* ManagerMutex()
{
    RunnerMutex* existing = g_managerMutex.load(std::memory_order_acquire);
    if (existing != nullptr) return existing;
    // The holder lives on the C heap, not in the manager.
    void* memory = std::malloc(sizeof(RunnerMutex));
    if (memory == nullptr) std::abort();
    auto* fresh = new (memory) RunnerMutex();
    RunnerMutex_Init(fresh, "MemoryManagerMutex");
    if (g_managerMutex.compare_exchange_strong(existing, fresh, std::memory_order_acq_rel)) return fresh;
    RunnerMutex_Destroy(fresh);
    std::free(fresh);
    return existing;
}

// ---- header words ----------------------------------------------------------------
// These read words in front of a pointer that may not be ours (a block of the C
// heap handed to Free, any pointer handed to IsOwned); for such pointers the
// words lie in the C heap's own bookkeeping, which the address sanitizer would
// otherwise report.

__attribute__((no_sanitize("address"))) uint32_t PeekU32(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool HeaderHasMarkers(const uint8_t* header)
{
    return PeekU32(header + 12) == kHeaderMarkerA && PeekU32(header + 16) == kHeaderMarkerB;
}

uint32_t HeaderSize(const uint8_t* header) { return PeekU32(header + 8); }

// The start of the underlying block when the block carries the aligned-block
// words, else null.
const uint8_t* AlignedRealStart(const uint8_t* block)
{
    if (PeekU32(block - 8) != kAlignedMarker) return nullptr;
    uint32_t distance = PeekU32(block - 4);
    if ((distance & kAlignedFlag) == 0) return nullptr;
    return block - (distance & ~kAlignedFlag);
}

void WriteHeader(uint8_t* start, uint64_t size)
{
    auto low = static_cast<uint32_t>(size);
    std::memset(start, 0, 8);
    std::memcpy(start + 8, &low, 4);
    std::memcpy(start + 12, &kHeaderMarkerA, 4);
    std::memcpy(start + 16, &kHeaderMarkerB, 4);
    std::memset(start + 20, 0, 8);
}

// ---- allocation ---------------------------------------------------------------------

void WriteUsageLine(const char* format, int64_t figure)
{
    if (figure == 0) return;
    float megabytes = static_cast<float>(figure) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
    // The usage report belongs on the output console (the "-output" file).
    g_RunnerConsole.Output(format, static_cast<long long>(figure), static_cast<unsigned long long>(figure),
                           static_cast<double>(megabytes));
}

void WriteUsageLines(int64_t total, int64_t free, int64_t peak)
{
    WriteUsageLine("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", total);
    WriteUsageLine("Free memory = %lld (0x%08llx) bytes %.2fMB\n", free);
    WriteUsageLine("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak);
}

void ReportAllocationFailure(uint64_t size)
{
    int64_t total = 0, free = 0, peak = 0;
    MemoryStats_Collect(&total, &free, &peak);
    WriteUsageLines(total, free, peak);
    char message[1024];
    std::snprintf(message, sizeof message, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    RuntimeError("%s", message);
}

void* HeapAllocate(uint64_t size, bool clear, bool report)
{
    auto* start = size <= kLargestRequest ? static_cast<uint8_t*>(std::malloc(size + kHeaderBytes)) : nullptr;
    if (start == nullptr) {
        if (report) ReportAllocationFailure(size);
        return nullptr;
    }
    WriteHeader(start, size);
    {
        SRWLockGuard guard(g_heapLock);
        g_heapBytes += static_cast<int64_t>(size);
        if (g_heapBytes > g_peakHeapBytes) g_peakHeapBytes = g_heapBytes;
        ++g_heapBlocks;
    }
    uint8_t* block = start + kHeaderBytes;
    if (clear) std::memset(block, 0, size);
    return block;
}

// Returns a heap block (or a block the C heap gave out directly) to the C heap.
void HeapFree(void* block)
{
    auto* p = static_cast<uint8_t*>(block);
    const uint8_t* real = AlignedRealStart(p);
    uint8_t* header = (real != nullptr ? const_cast<uint8_t*>(real) : p) - kHeaderBytes;
    if (!HeaderHasMarkers(header)) {
        std::free(block);
        return;
    }
    uint32_t size = HeaderSize(header);
    {
        SRWLockGuard guard(g_heapLock);
        g_heapBytes -= size;
        --g_heapBlocks;
    }
    std::free(header);
}

void EnsurePageTable()
{
    if (g_pageTableCreated.load(std::memory_order_acquire)) return;
    SRWLockGuard guard(g_pageTableLock);
    if (g_pageTableCreated.load(std::memory_order_relaxed)) return;
    g_pageCapacity = 16;
    auto* table = static_cast<PagePair*>(std::malloc(sizeof(PagePair) * g_pageCapacity));
    if (table == nullptr) std::abort();
    g_pageTable.store(table, std::memory_order_release);
    g_pageTableCreated.store(true, std::memory_order_release);
}

// Class index: 0..6 for sizes up to 8, 16, ..., 512; 7 for exactly 16384; -1 otherwise.
int BucketIndexFor(uint64_t size)
{
    if (size <= 8) return 0;
    if (size <= 512) return static_cast<int>(std::bit_width(size - 1)) - 3;
    if (size == 16384) return 7;
    return -1;
}

CBucketBase* RegisteredBucketAt(int index)
{
    static CBucketBase* const buckets[] = {&g_bucket8,   &g_bucket16,  &g_bucket32,  &g_bucket64,
                                           &g_bucket128, &g_bucket256, &g_bucket512, &g_bucket16384};
    return buckets[index];
}

// The class index of a registered bucket's block size.
int ClassIndexOf(uint32_t blockBytes) { return blockBytes == 16384 ? 7 : std::bit_width(blockBytes) - 4; }

// ---- per-thread caches ---------------------------------------------------------
// Each thread keeps, per class, a list of free blocks that it takes from and gives
// to without any lock. An empty list takes a batch from its bucket; a list that
// grows to twice the batch gives one batch back. A thread's cache goes back to the
// buckets when the thread ends; blocks the thread frees after that (other
// thread-local destructors) go straight to their buckets. The counts are read by
// the usage figures from other threads, so they are atomics written only by
// their owner (plain moves, no locked instruction).

constexpr int kClassCount = 8;

// Blocks moved per batch: about 32 KiB, at least 4 and at most 256 blocks.
constexpr uint32_t kBatch[kClassCount] = {256, 256, 256, 256, 256, 128, 64, 4};

enum class CacheState : uint8_t { Unused, Live, Gone };

struct ThreadCache {
    void* heads[kClassCount];
    std::atomic<uint32_t> counts[kClassCount];
    CacheState state;
    ThreadCache* next;  // in the registry
    // The last page a free found (pages are never given back, so it stays right).
    uintptr_t pageFirst;
    uintptr_t pageLast;
    CBucketBase* pageBucket;
};

constinit thread_local ThreadCache t_cache{};

// Every live cache, for the usage figures.
constinit SRWLock g_cacheRegistryLock;
ThreadCache* g_caches = nullptr;

void SetCount(std::atomic<uint32_t>& count, uint32_t value) { count.store(value, std::memory_order_relaxed); }

// Gives `count` blocks from the head of the class list back to the bucket.
void GiveBack(ThreadCache& cache, int index, uint32_t count)
{
    void* first = cache.heads[index];
    void* last = first;
    for (uint32_t i = 1; i < count; ++i) last = *static_cast<void**>(last);
    cache.heads[index] = *static_cast<void**>(last);
    SetCount(cache.counts[index], cache.counts[index].load(std::memory_order_relaxed) - count);
    RegisteredBucketAt(index)->GiveBlocks(first, last, count);
}

void RetireThreadCache()
{
    ThreadCache& cache = t_cache;
    if (cache.state != CacheState::Live) return;
    cache.state = CacheState::Gone;
    for (int i = 0; i < kClassCount; ++i) {
        uint32_t count = cache.counts[i].load(std::memory_order_relaxed);
        if (count != 0) GiveBack(cache, i, count);
    }
    SRWLockGuard guard(g_cacheRegistryLock);
    for (ThreadCache** link = &g_caches; *link != nullptr; link = &(*link)->next) {
        if (*link == &cache) {
            *link = cache.next;
            break;
        }
    }
}

// Its destructor hands the thread's cache back when the thread ends. Only the
// first refill of a thread touches it, so the fast paths never pay for its
// thread-local guard.
struct ThreadCacheOwner {
    bool armed = false;
    ~ThreadCacheOwner() { RetireThreadCache(); }
};
thread_local ThreadCacheOwner t_cacheOwner;

// False when the thread's cache is gone (its thread is ending).
[[gnu::noinline]] bool MakeCacheLive(ThreadCache& cache)
{
    if (cache.state == CacheState::Live) return true;
    if (cache.state == CacheState::Gone) return false;
    t_cacheOwner.armed = true;
    cache.state = CacheState::Live;
    SRWLockGuard guard(g_cacheRegistryLock);
    cache.next = g_caches;
    g_caches = &cache;
    return true;
}

[[gnu::noinline]] void* RefillAndTake(int index)
{
    ThreadCache& cache = t_cache;
    CBucketBase* bucket = RegisteredBucketAt(index);
    if (!MakeCacheLive(cache)) {
        void* chain = nullptr;
        return bucket->TakeBlocks(1, &chain) != 0 ? chain : nullptr;
    }
    void* chain = nullptr;
    // A bucket whose page could not be obtained gives null; the page request
    // has already reported the failure.
    uint32_t taken = bucket->TakeBlocks(kBatch[index], &chain);
    if (taken == 0) return nullptr;
    cache.heads[index] = *static_cast<void**>(chain);
    SetCount(cache.counts[index], taken - 1);
    return chain;
}

void* BucketAllocate(int index, bool clear)
{
    ThreadCache& cache = t_cache;
    void* block = cache.heads[index];
    if (block != nullptr) [[likely]] {
        cache.heads[index] = *static_cast<void**>(block);
        SetCount(cache.counts[index], cache.counts[index].load(std::memory_order_relaxed) - 1);
    } else {
        block = RefillAndTake(index);
        if (block == nullptr) return nullptr;
    }
    if (clear) std::memset(block, 0, RegisteredBucketAt(index)->m_blockBytes);
    return block;
}

// A registered bucket's block goes onto the thread's cache.
void BucketFree(CBucketBase* bucket, void* block)
{
    ThreadCache& cache = t_cache;
    if (cache.state != CacheState::Live && !MakeCacheLive(cache)) [[unlikely]] {
        bucket->Free(block);
        return;
    }
    int index = ClassIndexOf(bucket->m_blockBytes);
    uint32_t count = cache.counts[index].load(std::memory_order_relaxed) + 1;
    *static_cast<void**>(block) = cache.heads[index];
    cache.heads[index] = block;
    SetCount(cache.counts[index], count);
    if (count >= 2 * kBatch[index]) [[unlikely]]
        GiveBack(cache, index, kBatch[index]);
}

// Blocks of the bucket's class held in the threads' caches.
uint32_t CachedBlocks(const CBucketBase& bucket)
{
    int index = -1;
    for (int i = 0; i < kClassCount; ++i)
        if (RegisteredBucketAt(i) == &bucket) index = i;
    if (index < 0) return 0;
    uint32_t cached = 0;
    SRWLockGuard guard(g_cacheRegistryLock);
    for (const ThreadCache* cache = g_caches; cache != nullptr; cache = cache->next)
        cached += cache->counts[index].load(std::memory_order_relaxed);
    return cached;
}

void* AllocateBlock(uint64_t size, bool clear, bool report)
{
    if (g_bucketsEnabled.load(std::memory_order_relaxed)) {
        int index = BucketIndexFor(size);
        if (index >= 0) {
            EnsurePageTable();
            return BucketAllocate(index, clear);
        }
    }
    return HeapAllocate(size, clear, report);
}

// The size of the caller's data in a block we made, or -1 for a block that is
// neither a bucket block nor a heap block (directly or through aligned words).
int64_t OwnedBlockSize(const void* block)
{
    if (CBucketBase* bucket = MemoryManager_FindBucket(block)) return bucket->BlockSize();
    auto* p = static_cast<const uint8_t*>(block);
    if (HeaderHasMarkers(p - kHeaderBytes)) return HeaderSize(p - kHeaderBytes);
    const uint8_t* real = AlignedRealStart(p);
    if (real != nullptr && HeaderHasMarkers(real - kHeaderBytes)) {
        // What lies between the aligned address and the end of the underlying block.
        int64_t recorded = HeaderSize(real - kHeaderBytes);
        int64_t distance = p - real;
        return recorded > distance ? recorded - distance : 0;
    }
    return -1;
}

}  // namespace

// ---- bucket support ------------------------------------------------------------------

namespace MemoryBucketDetail {

std::atomic<uint64_t> g_verifiedBlocks{0};

void* AllocatePage(uint64_t bytes) { return HeapAllocate(bytes, false, true); }

void RegisterPage(uintptr_t first, uintptr_t last)
{
    SRWLockGuard guard(g_pageTableLock);
    PagePair* table = g_pageTable.load(std::memory_order_relaxed);
    uint32_t count = g_pageCount.load(std::memory_order_relaxed);
    if (count + 1 >= g_pageCapacity) {
        // A new array, published whole; readers of the old one finish undisturbed.
        uint32_t capacity = g_pageCapacity * 3 / 2;
        auto* grown = static_cast<PagePair*>(std::malloc(sizeof(PagePair) * capacity));
        if (grown == nullptr || g_retiredCount == std::size(g_retiredTables)) std::abort();
        std::memcpy(grown, table, sizeof(PagePair) * count);
        g_retiredTables[g_retiredCount++] = table;
        g_pageTable.store(grown, std::memory_order_release);
        table = grown;
        g_pageCapacity = capacity;
    }
    uint32_t at = static_cast<uint32_t>(
        std::upper_bound(table, table + count, first,
                         [](uintptr_t value, const PagePair& pair) { return value < pair.first; }) -
        table);
    uint32_t sequence = g_pageSequence.load(std::memory_order_relaxed);
    g_pageSequence.store(sequence + 1, std::memory_order_relaxed);
    // Release stores: a reader that sees any changed word also sees the odd sequence.
    for (uint32_t i = count; i > at; --i) {
        StorePairWord(table[i].first, table[i - 1].first);
        StorePairWord(table[i].last, table[i - 1].last);
    }
    StorePairWord(table[at].first, first);
    StorePairWord(table[at].last, last);
    g_pageCount.store(count + 1, std::memory_order_release);
    g_pageSequence.store(sequence + 2, std::memory_order_release);
}

void ReportCorruptFreeList(const CBucketBase* bucket, const void* block)
{
    g_corruption.store(1);
    DebugConsole_Printf("Memory corruption: free block %p of the %u-byte bucket lies outside its pages\n", block,
                        bucket->BlockSize());
    std::abort();
}

}  // namespace MemoryBucketDetail

ValueCellBucket& MemoryManager_ValueCellBucket() { return g_valueCells; }
StackPageBucket& MemoryManager_StackPageBucket() { return g_stackPages; }

CBucketBase* MemoryManager_FindBucket(const void* block)
{
    if (!g_pageTableCreated.load(std::memory_order_acquire)) return nullptr;
    auto address = reinterpret_cast<uintptr_t>(block);
    ThreadCache& cache = t_cache;
    if (address - cache.pageFirst <= cache.pageLast - cache.pageFirst && cache.pageBucket != nullptr)
        return cache.pageBucket;
    PagePair page = PageOf(address);
    if (page.first == 0) return nullptr;
    auto* header = reinterpret_cast<const MemoryBucketDetail::PageHeader*>(page.first);
    cache.pageFirst = page.first;
    cache.pageLast = page.last;
    cache.pageBucket = header->bucket;
    return header->bucket;
}

CBucketBase* MemoryManager_RegisteredBucket(int index)
{
    if (index < 0 || index >= kClassCount) return nullptr;
    return RegisteredBucketAt(index);
}

uint32_t MemoryManager_BucketFreeBlocks(const CBucketBase& bucket)
{
    return bucket.m_freeBlocks.load(std::memory_order_relaxed) + CachedBlocks(bucket);
}

uint32_t MemoryManager_BucketBlocksInUse(const CBucketBase& bucket)
{
    return bucket.m_blocksInUse.load(std::memory_order_relaxed) - CachedBlocks(bucket);
}

uint32_t MemoryBucket_PageCount(CBucketBase& bucket)
{
    SRWLockGuard guard(bucket.m_lock);
    uint32_t count = 0;
    for (void* page = bucket.m_pages; page != nullptr; page = static_cast<MemoryBucketDetail::PageHeader*>(page)->next)
        ++count;
    return count;
}

// ---- interface -------------------------------------------------------------------------

void MemoryManager_Init()
{
    // The heap lock is static storage and needs no making.
    g_bucketsEnabled.store(true, std::memory_order_relaxed);
}

void* MemoryManager_Allocate(uint64_t size, const char* sourceFile, uint32_t line, bool clear)
{
    if (size == 0) return nullptr;
    return AllocateBlock(size, clear, true);
}

void* MemoryManager_AllocateAligned(uint64_t size, int32_t alignment, const char* sourceFile, uint32_t line)
{
    if (size == 0) return nullptr;
    // Alignments are powers of two; anything else is rounded up to one, and an
    // alignment below 1 asks for nothing.
    uint64_t align = alignment <= 1 ? 1 : std::bit_ceil(static_cast<uint64_t>(alignment));
    if (size > kLargestRequest) return nullptr;
    auto* raw = static_cast<uint8_t*>(AllocateBlock(size + align - 1, false, false));
    if (raw == nullptr) return nullptr;
    auto address = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (address + (align - 1)) & ~uintptr_t(align - 1);
    if (aligned != address) {
        // Heap blocks are 16-aligned and bucket blocks aligned to their class, so
        // a block that moves moves by at least 16 bytes: both words fit in front.
        auto distance = static_cast<uint32_t>(aligned - address) | kAlignedFlag;
        std::memcpy(reinterpret_cast<void*>(aligned - 8), &kAlignedMarker, 4);
        std::memcpy(reinterpret_cast<void*>(aligned - 4), &distance, 4);
    }
    return reinterpret_cast<void*>(aligned);
}

void MemoryManager_Free(void* block, bool noLock)
{
    if (block == nullptr) return;
    CBucketBase* bucket = MemoryManager_FindBucket(block);
    if (bucket != nullptr) {
        BucketFree(bucket, block);
        return;
    }
    SRWLock* stripe = noLock ? nullptr : &g_stripes[StripeIndex(block)].lock;
    if (stripe != nullptr) SRWLock_AcquireExclusive(stripe);
    HeapFree(block);
    if (stripe != nullptr) SRWLock_ReleaseExclusive(stripe);
}

void* MemoryManager_Resize(void* block, uint64_t newSize, const char* sourceFile, uint32_t line)
{
    if (block == nullptr) return MemoryManager_Allocate(newSize, sourceFile, line, true);
    int64_t oldSize = OwnedBlockSize(block);
    if (oldSize < 0) {
        DebugConsole_Printf("Why are we reallocing a block that we didn't alloc?!\n");
        std::raise(SIGTRAP);
        return nullptr;
    }
    if (newSize == static_cast<uint64_t>(oldSize)) return block;
    if (newSize == 0) {
        MemoryManager_Free(block, true);
        return nullptr;
    }
    // Zero-filled, so everything beyond the old size starts zero.
    void* grown = MemoryManager_Allocate(newSize, sourceFile, line, true);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, std::min<uint64_t>(static_cast<uint64_t>(oldSize), newSize));
    MemoryManager_Free(block, true);
    return grown;
}

void* MemoryManager_ResizeInPlace(void** variable, uint64_t newSize, const char* sourceFile, uint32_t line)
{
    void* result = MemoryManager_Resize(*variable, newSize, sourceFile, line);
    // A failed resize keeps the old block; the variable keeps pointing at it so
    // that it is neither lost nor leaked.
    if (result != nullptr || newSize == 0) *variable = result;
    return result;
}

bool MemoryManager_IsOwned(const void* block)
{
    if (block == nullptr) return false;
    // Bucket blocks are not owned in this sense, whatever bytes precede them.
    if (MemoryManager_FindBucket(block) != nullptr) return false;
    auto* p = static_cast<const uint8_t*>(block);
    SRWLockGuard guard(g_heapLock);
    if (HeaderHasMarkers(p - kHeaderBytes)) return true;
    const uint8_t* real = AlignedRealStart(p);
    return real != nullptr && HeaderHasMarkers(real - kHeaderBytes);
}

void MemoryManager_ReportUsage(MemoryUsageCallback callback, void* user, bool quiet)
{
    int64_t total = 0, free = 0, peak = 0;
    MemoryStats_Collect(&total, &free, &peak);
    MemoryManager_WriteUsage(callback, user, quiet, total, free, peak);
}

void MemoryManager_WriteUsage(MemoryUsageCallback callback, void* user, bool quiet, int64_t total, int64_t free,
                              int64_t peak)
{
    if (callback != nullptr) {
        if (total != 0) callback(user, "totalUsed", total);
        if (free != 0) callback(user, "free", free);
        if (peak != 0) callback(user, "peakUsage", peak);
    }
    if (!quiet) WriteUsageLines(total, free, peak);
}

int64_t MemoryManager_FreeBucketBytes()
{
    // The counts are read without taking the bucket locks: a usage report can be
    // asked for from inside a bucket (a failed page request) or while another
    // thread holds a bucket lock and waits for the heap lock, and taking them
    // here would deadlock. Each count is a consistent snapshot on its own.
    int64_t bytes = 0;
    for (int i = 0; CBucketBase* bucket = MemoryManager_RegisteredBucket(i); ++i)
        bytes += int64_t(MemoryManager_BucketFreeBlocks(*bucket)) * bucket->BlockSize();
    bytes += int64_t(g_stackPages.m_freeBlocks.load(std::memory_order_relaxed)) * g_stackPages.BlockSize();
    return bytes;
}

void MemoryManager_DumpStats(int32_t tag, const char* label) {}

MemoryHeapFigures MemoryManager_HeapFigures()
{
    SRWLockGuard guard(g_heapLock);
    return MemoryHeapFigures{g_heapBytes, g_peakHeapBytes, g_heapBlocks};
}

void MemoryManager_RaisePeak(int64_t figure)
{
    SRWLockGuard guard(g_heapLock);
    if (figure > g_peakHeapBytes) g_peakHeapBytes = figure;
}

int32_t MemoryManager_CorruptionFlag() { return g_corruption.load(); }
uint64_t MemoryManager_VerifiedBlocks() { return MemoryBucketDetail::g_verifiedBlocks.load(); }

void MemoryManager_InitMutex() { ManagerMutex(); }
void MemoryManager_Lock() { RunnerMutex_Lock(ManagerMutex()); }
void MemoryManager_Unlock() { RunnerMutex_Unlock(ManagerMutex()); }

// ---- the JSON library's allocation calls ------------------------------------------------------

void* MemoryManager_JsonAllocate(size_t size) { return MemoryManager_Allocate(size, kSource, __LINE__, true); }

void* MemoryManager_JsonAllocateArray(size_t count, size_t size)
{
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    return MemoryManager_Allocate(bytes, kSource, __LINE__, true);
}

void* MemoryManager_JsonAllocateUncleared(size_t size) { return MemoryManager_Allocate(size, kSource, __LINE__, false); }

void* MemoryManager_JsonResize(void* block, size_t size) { return MemoryManager_Resize(block, size, kSource, __LINE__); }

void MemoryManager_JsonFree(void* block) { MemoryManager_Free(block, false); }

char* MemoryManager_JsonDuplicate(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Allocate(length, kSource, __LINE__, false));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

// ---- the global allocation operators ------------------------------------------------------------
// Every object made with them starts zero-filled. Sanitizer builds keep the C++
// run time's own operators so that the sanitizers see each allocation.

#ifdef PKX_REPLACE_GLOBAL_NEW

namespace {

// A C++ allocation of 0 bytes still yields a distinct pointer.
void* OperatorNew(std::size_t size)
{
    void* block = MemoryManager_Allocate(size != 0 ? size : 1, kSource, __LINE__, true);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* OperatorNewAligned(std::size_t size, std::align_val_t alignment)
{
    size_t bytes = size != 0 ? size : 1;
    void* block = MemoryManager_AllocateAligned(bytes, static_cast<int32_t>(alignment), kSource, __LINE__);
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 0, bytes);
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return OperatorNew(size); }
void* operator new[](std::size_t size) { return OperatorNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return OperatorNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return OperatorNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return OperatorNewAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return OperatorNewAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return OperatorNewAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return OperatorNewAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept { MemoryManager_Free(block, false); }
void operator delete[](void* block) noexcept { MemoryManager_Free(block, false); }
void operator delete(void* block, std::size_t) noexcept { MemoryManager_Free(block, false); }
void operator delete[](void* block, std::size_t) noexcept { MemoryManager_Free(block, false); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemoryManager_Free(block, false); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemoryManager_Free(block, false); }
void operator delete(void* block, std::align_val_t) noexcept { MemoryManager_Free(block, false); }
void operator delete[](void* block, std::align_val_t) noexcept { MemoryManager_Free(block, false); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { MemoryManager_Free(block, false); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { MemoryManager_Free(block, false); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager_Free(block, false); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    MemoryManager_Free(block, false);
}

#endif  // PKX_REPLACE_GLOBAL_NEW
