#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/MemoryStats.h"
#include "Platform/MemoryBucket.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

namespace {

constexpr const char* kSrc = "MemoryManagerTest";

uint32_t ReadU32(const void* at)
{
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The block size of the bucket that holds the block, or 0 for a heap block.
uint32_t BucketClassOf(const void* block)
{
    CBucketBase* bucket = MemoryManager_FindBucket(block);
    return bucket != nullptr ? bucket->BlockSize() : 0;
}

bool AllBytesAre(const void* block, size_t from, size_t to, uint8_t value)
{
    auto* p = static_cast<const uint8_t*>(block);
    for (size_t i = from; i < to; ++i)
        if (p[i] != value) return false;
    return true;
}

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager_Init(); }
};

// Sends the debug console to stderr, where a death test looks for it.
void ConsoleToStderr(void*, const char* text) { std::fputs(text, stderr); }

}  // namespace

TEST_F(MemoryManagerTest, SizeClassesAndHeapBlocks)
{
    struct Case {
        uint64_t size;
        uint32_t bucket;  // 0: heap block
    };
    const Case cases[] = {{1, 8},      {8, 8},      {9, 16},     {16, 16},   {17, 32},       {64, 64},
                          {65, 128},   {256, 256},  {300, 512},  {512, 512}, {513, 0},       {4096, 0},
                          {16383, 0},  {16384, 16384}, {16385, 0}, {100000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        void* block = MemoryManager_Allocate(c.size, kSrc, __LINE__, false);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(BucketClassOf(block), c.bucket);
        EXPECT_EQ(MemoryManager_IsOwned(block), c.bucket == 0);
        if (c.bucket != 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.bucket, 0u);
        }
        MemoryManager_Free(block);
    }
    EXPECT_EQ(MemoryManager_Allocate(0, kSrc, __LINE__, true), nullptr);
}

TEST_F(MemoryManagerTest, HeapBlockHeaderAndCounters)
{
    MemoryHeapFigures before = MemoryManager_HeapFigures();
    auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(513, kSrc, __LINE__, true));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllBytesAre(block - 32, 0, 8, 0));
    EXPECT_EQ(ReadU32(block - 24), 513u);
    EXPECT_EQ(ReadU32(block - 20), 0xDEADC0DEu);
    EXPECT_EQ(ReadU32(block - 16), 0xBAADB00Bu);
    EXPECT_TRUE(AllBytesAre(block - 12, 0, 8, 0));
    EXPECT_TRUE(AllBytesAre(block, 0, 513, 0));

    MemoryHeapFigures during = MemoryManager_HeapFigures();
    EXPECT_EQ(during.bytesInUse, before.bytesInUse + 513);
    EXPECT_EQ(during.blocksInUse, before.blocksInUse + 1);
    EXPECT_GE(during.peakBytes, during.bytesInUse);

    MemoryManager_Free(block);
    MemoryHeapFigures after = MemoryManager_HeapFigures();
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.blocksInUse, before.blocksInUse);
    EXPECT_EQ(after.peakBytes, during.peakBytes);
}

TEST_F(MemoryManagerTest, ClearedBucketBlockThenResizeZeroesTheNewTail)
{
    auto* small = static_cast<uint8_t*>(MemoryManager_Allocate(10, kSrc, __LINE__, true));
    ASSERT_EQ(BucketClassOf(small), 16u);
    EXPECT_TRUE(AllBytesAre(small, 0, 16, 0));
    std::memset(small, 0xAB, 16);  // the whole block is the caller's

    auto* grown = static_cast<uint8_t*>(MemoryManager_Resize(small, 20, kSrc, __LINE__));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(BucketClassOf(grown), 32u);
    EXPECT_TRUE(AllBytesAre(grown, 0, 16, 0xAB));
    EXPECT_TRUE(AllBytesAre(grown, 16, 32, 0));
    MemoryManager_Free(grown);
}

TEST_F(MemoryManagerTest, ResizeKeepsDataAndHandlesSameSizeNullAndZero)
{
    // Same size (the recorded size for heap blocks, the class size for bucket
    // blocks): the same block.
    void* heap = MemoryManager_Allocate(1000, kSrc, __LINE__, false);
    EXPECT_EQ(MemoryManager_Resize(heap, 1000, kSrc, __LINE__), heap);
    void* bucket = MemoryManager_Allocate(10, kSrc, __LINE__, false);
    EXPECT_EQ(MemoryManager_Resize(bucket, 16, kSrc, __LINE__), bucket);

    // Heap to heap, shrinking: the kept prefix survives.
    std::memset(heap, 0x5A, 1000);
    auto* shrunk = static_cast<uint8_t*>(MemoryManager_Resize(heap, 600, kSrc, __LINE__));
    EXPECT_EQ(ReadU32(shrunk - 24), 600u);
    EXPECT_TRUE(AllBytesAre(shrunk, 0, 600, 0x5A));

    // Heap to bucket.
    auto* tiny = static_cast<uint8_t*>(MemoryManager_Resize(shrunk, 100, kSrc, __LINE__));
    EXPECT_EQ(BucketClassOf(tiny), 128u);
    EXPECT_TRUE(AllBytesAre(tiny, 0, 100, 0x5A));

    // New size 0 frees; a null block is a fresh zero-filled allocation.
    MemoryHeapFigures before = MemoryManager_HeapFigures();
    void* doomed = MemoryManager_Allocate(2000, kSrc, __LINE__, false);
    EXPECT_EQ(MemoryManager_Resize(doomed, 0, kSrc, __LINE__), nullptr);
    EXPECT_EQ(MemoryManager_HeapFigures().bytesInUse, before.bytesInUse);
    auto* fresh = static_cast<uint8_t*>(MemoryManager_Resize(nullptr, 700, kSrc, __LINE__));
    EXPECT_TRUE(MemoryManager_IsOwned(fresh));
    EXPECT_TRUE(AllBytesAre(fresh, 0, 700, 0));

    // In place: the variable follows the block.
    void* variable = fresh;
    void* result = MemoryManager_ResizeInPlace(&variable, 5000, kSrc, __LINE__);
    EXPECT_EQ(variable, result);
    EXPECT_EQ(ReadU32(static_cast<uint8_t*>(variable) - 24), 5000u);

    MemoryManager_Free(variable);
    MemoryManager_Free(tiny);
    MemoryManager_Free(bucket);
}

TEST_F(MemoryManagerTest, ResizeOfAForeignBlockTraps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static uint8_t foreign[256];  // not from the manager, whatever new and delete use
    EXPECT_DEATH(
        {
            DebugConsole().SetOutputCallback(&ConsoleToStderr, nullptr);
            MemoryManager_Resize(foreign + 64, 10, kSrc, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

TEST_F(MemoryManagerTest, IsOwnedAnswers)
{
    void* heap = MemoryManager_Allocate(600, kSrc, __LINE__, false);
    void* bucket = MemoryManager_Allocate(40, kSrc, __LINE__, false);
    EXPECT_TRUE(MemoryManager_IsOwned(heap));
    EXPECT_FALSE(MemoryManager_IsOwned(bucket));
    EXPECT_FALSE(MemoryManager_IsOwned(nullptr));
    // A bucket block stays unowned whatever the previous block holds in front of it.
    auto* pair = static_cast<uint8_t*>(MemoryManager_Allocate(64, kSrc, __LINE__, false));
    std::memset(pair, 0, 64);
    uint32_t a = 0xDEADC0DE, b = 0xBAADB00B;
    std::memcpy(pair + 64 - 32 + 12, &a, 4);
    std::memcpy(pair + 64 - 32 + 16, &b, 4);
    EXPECT_FALSE(MemoryManager_IsOwned(pair + 64));
    MemoryManager_Free(pair);
    MemoryManager_Free(bucket);
    MemoryManager_Free(heap);
}

TEST_F(MemoryManagerTest, AlignedBlocks)
{
    // A small aligned request comes from a bucket whose alignment already serves
    // it: nothing moves and no words are written.
    void* fromBucket = MemoryManager_AllocateAligned(100, 64, kSrc, __LINE__);
    EXPECT_EQ(BucketClassOf(fromBucket), 256u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fromBucket) % 64, 0u);
    MemoryManager_Free(fromBucket);

    // A heap block moves unless the C heap happened to align it; keep asking until
    // one moved.
    std::vector<void*> unmoved;
    uint8_t* moved = nullptr;
    for (int i = 0; i < 64 && moved == nullptr; ++i) {
        auto* block = static_cast<uint8_t*>(MemoryManager_AllocateAligned(1000, 256, kSrc, __LINE__));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
        if (ReadU32(block - 8) == 0x1234ABCD)
            moved = block;
        else
            unmoved.push_back(block);
    }
    ASSERT_NE(moved, nullptr);
    uint32_t distance = ReadU32(moved - 4);
    ASSERT_NE(distance & 0x80000000u, 0u);
    distance &= 0x7FFFFFFFu;
    EXPECT_EQ(distance % 16, 0u);
    EXPECT_EQ(ReadU32(moved - distance - 24), 1000u + 255u);
    EXPECT_TRUE(MemoryManager_IsOwned(moved));
    for (void* block : unmoved) EXPECT_TRUE(MemoryManager_IsOwned(block));

    // Resizing keeps the data up to the end of the underlying block.
    std::memset(moved, 0x3C, 1000);
    auto* grown = static_cast<uint8_t*>(MemoryManager_Resize(moved, 3000, kSrc, __LINE__));
    EXPECT_TRUE(AllBytesAre(grown, 0, 1000, 0x3C));
    MemoryManager_Free(grown);

    // Freeing a moved block returns the whole underlying block.
    moved = nullptr;
    for (int i = 0; i < 64 && moved == nullptr; ++i) {
        auto* block = static_cast<uint8_t*>(MemoryManager_AllocateAligned(2000, 512, kSrc, __LINE__));
        if (ReadU32(block - 8) == 0x1234ABCD)
            moved = block;
        else
            unmoved.push_back(block);
    }
    ASSERT_NE(moved, nullptr);
    MemoryHeapFigures before = MemoryManager_HeapFigures();
    MemoryManager_Free(moved);
    MemoryHeapFigures after = MemoryManager_HeapFigures();
    EXPECT_EQ(after.bytesInUse, before.bytesInUse - (2000 + 511));
    EXPECT_EQ(after.blocksInUse, before.blocksInUse - 1);
    for (void* block : unmoved) MemoryManager_Free(block);

    EXPECT_EQ(MemoryManager_AllocateAligned(0, 16, kSrc, __LINE__), nullptr);
}

TEST_F(MemoryManagerTest, FailedAllocationReportsAndReturnsNull)
{
    void* held = MemoryManager_Allocate(4000, kSrc, __LINE__, false);  // non-zero figures
    ConsoleCapture capture;
    RuntimeError_ClearLast();
    EXPECT_EQ(MemoryManager_Allocate(~uint64_t(0) - 8, kSrc, __LINE__, false), nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(), "Memory allocation failed: Attempting to allocate 18446744073709551607 bytes\n");
    EXPECT_NE(capture.text().find("Total memory used = "), std::string::npos);
    EXPECT_NE(capture.text().find("Peak memory used = "), std::string::npos);

    // The aligned form fails silently.
    capture.clear();
    RuntimeError_ClearLast();
    EXPECT_EQ(MemoryManager_AllocateAligned(~uint64_t(0) - 8, 64, kSrc, __LINE__), nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    EXPECT_EQ(capture.text(), "");

    // A failed resize keeps the old block, and the in-place form keeps the variable.
    void* block = MemoryManager_Allocate(700, kSrc, __LINE__, false);
    void* variable = block;
    EXPECT_EQ(MemoryManager_ResizeInPlace(&variable, ~uint64_t(0) - 8, kSrc, __LINE__), nullptr);
    EXPECT_EQ(variable, block);
    MemoryManager_Free(block);
    MemoryManager_Free(held);
}

TEST_F(MemoryManagerTest, UsageReport)
{
    struct Seen {
        std::vector<std::pair<std::string, int64_t>> figures;
    } seen;
    auto record = [](void* user, const char* figure, int64_t value) {
        static_cast<Seen*>(user)->figures.emplace_back(figure, value);
    };

    ConsoleCapture capture;
    MemoryManager_WriteUsage(record, &seen, false, 0, 0, 0);
    EXPECT_TRUE(seen.figures.empty());
    EXPECT_EQ(capture.text(), "");

    MemoryManager_WriteUsage(record, &seen, false, 3 * 1048576, 0, 5);
    ASSERT_EQ(seen.figures.size(), 2u);
    EXPECT_EQ(seen.figures[0], std::make_pair(std::string("totalUsed"), int64_t(3 * 1048576)));
    EXPECT_EQ(seen.figures[1], std::make_pair(std::string("peakUsage"), int64_t(5)));
    EXPECT_EQ(capture.text(),
              "Total memory used = 3145728 (0x00300000) bytes 3.00MB\n"
              "Peak memory used = 5 (0x00000005) bytes 0.00MB\n");

    // The real figures: bytes in use and a peak at least as high; quiet writes nothing.
    capture.clear();
    seen.figures.clear();
    void* held = MemoryManager_Allocate(100000, kSrc, __LINE__, false);
    MemoryManager_ReportUsage(record, &seen, true);
    EXPECT_EQ(capture.text(), "");
    int64_t total = -1, peak = -1;
    for (auto& [name, value] : seen.figures) {
        if (name == "totalUsed") total = value;
        if (name == "peakUsage") peak = value;
    }
    EXPECT_GE(total, 100000);
    EXPECT_GE(peak, total);
    MemoryManager_Free(held);
}

TEST_F(MemoryManagerTest, FreeBucketBytesFollowTheBuckets)
{
    CBucketBase* bucket64 = MemoryManager_RegisteredBucket(3);
    ASSERT_EQ(bucket64->BlockSize(), 64u);
    void* first = MemoryManager_Allocate(64, kSrc, __LINE__, false);  // a page exists from here on
    int64_t before = MemoryManager_FreeBucketBytes();
    uint32_t pages = MemoryBucket_PageCount(*bucket64);
    void* second = MemoryManager_Allocate(50, kSrc, __LINE__, false);
    int64_t newPageBytes = int64_t(MemoryBucket_PageCount(*bucket64) - pages) * 8191 * 64;
    EXPECT_EQ(MemoryManager_FreeBucketBytes(), before - 64 + newPageBytes);
    MemoryManager_Free(second);
    EXPECT_EQ(MemoryManager_FreeBucketBytes(), before + newPageBytes);
    MemoryManager_Free(first);
    EXPECT_EQ(MemoryManager_FreeBucketBytes(), before + newPageBytes + 64);

    int64_t total = 0, free = 0, peak = 0;
    MemoryStats_Collect(&total, &free, &peak);
    EXPECT_GE(free, MemoryManager_FreeBucketBytes());
    EXPECT_GE(peak, total);
}

TEST_F(MemoryManagerTest, PagesAreHeapBlocksWithAHeaderAndAlignedBlocks)
{
    CBucketBase* bucket128 = MemoryManager_RegisteredBucket(4);
    void* block = MemoryManager_Allocate(100, kSrc, __LINE__, false);
    auto* page = static_cast<uint8_t*>(bucket128->m_pages);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(MemoryManager_IsOwned(page));
    EXPECT_EQ(ReadU32(page - 24), 524288u + 128u + 16u);
    void* owner;
    std::memcpy(&owner, page + 8, sizeof owner);
    EXPECT_EQ(owner, bucket128);
    EXPECT_EQ(MemoryManager_FindBucket(page), nullptr);  // the first byte of a page holds no block
    EXPECT_EQ(MemoryManager_FindBucket(page + 524288 + 128 + 15), bucket128);
    MemoryManager_Free(block);
}

TEST_F(MemoryManagerTest, UnregisteredPoolsServeOnlyTheirOwners)
{
    ValueCellBucket& cells = MemoryManager_ValueCellBucket();
    void* cell = cells.Allocate(true);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(AllBytesAre(cell, 0, 16, 0));
    EXPECT_EQ(MemoryManager_FindBucket(cell), nullptr);  // outside the general allocator's table

    uint32_t inUse = cells.m_blocksInUse.load();
    uint64_t foreign[4];
    EXPECT_FALSE(cells.Free(foreign));
    EXPECT_EQ(cells.m_blocksInUse.load(), inUse);
    EXPECT_TRUE(cells.Free(cell));
    EXPECT_EQ(cells.m_blocksInUse.load(), inUse - 1);

    StackPageBucket& stack = MemoryManager_StackPageBucket();
    void* page = stack.Allocate(false);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 32768, 0u);
    EXPECT_TRUE(stack.Free(page));
    EXPECT_EQ(StackPageBucket::kBlocksPerPage, 31u);
    EXPECT_EQ(ValueCellBucket::kBlocksPerPage, 65535u);
}

TEST_F(MemoryManagerTest, VerifyWalksTheFreeListAndStopsOnCorruption)
{
    static constinit CBucket<64, 4096, false> bucket;  // static: its pages stay reachable
    void* block = bucket.Allocate(false);
    uint64_t before = MemoryManager_VerifiedBlocks();
    bucket.Verify();
    EXPECT_EQ(MemoryManager_VerifiedBlocks() - before, bucket.m_freeBlocks.load());
    EXPECT_EQ(MemoryManager_CorruptionFlag(), 0);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DebugConsole().SetOutputCallback(&ConsoleToStderr, nullptr);
            static uint64_t outside[8];
            *reinterpret_cast<void**>(outside) = bucket.m_freeList;
            bucket.m_freeList = outside;
            bucket.Verify();
        },
        "Memory corruption");
    bucket.Free(block);
}

TEST_F(MemoryManagerTest, FreeHandsCHeapBlocksBackToTheCHeap)
{
#ifdef PKX_TSAN
    // Telling such a block apart reads the words in front of it, which glibc's
    // heap always has; the thread sanitizer's heap may put a block at the very
    // start of a mapping.
    GTEST_SKIP() << "the thread sanitizer's heap keeps no header in front of blocks";
#endif
    // Left for the leak checker: a block that came straight from the C heap must
    // go back to it.
    void* plain = std::malloc(48);
    MemoryManager_Free(plain);
    MemoryManager_Free(nullptr);
}

TEST_F(MemoryManagerTest, JsonAllocationCalls)
{
    auto* zeroed = static_cast<uint8_t*>(MemoryManager_JsonAllocateArray(10, 30));
    EXPECT_TRUE(AllBytesAre(zeroed, 0, 300, 0));
    EXPECT_EQ(MemoryManager_JsonAllocateArray(SIZE_MAX / 2, 4), nullptr);
    auto* grown = static_cast<uint8_t*>(MemoryManager_JsonResize(zeroed, 900));
    EXPECT_TRUE(AllBytesAre(grown, 0, 900, 0));
    MemoryManager_JsonFree(grown);

    char* copy = MemoryManager_JsonDuplicate("json text");
    EXPECT_STREQ(copy, "json text");
    MemoryManager_JsonFree(copy);
    EXPECT_EQ(MemoryManager_JsonDuplicate(nullptr), nullptr);
    void* cleared = MemoryManager_JsonAllocate(24);
    EXPECT_TRUE(AllBytesAre(cleared, 0, 24, 0));
    MemoryManager_JsonFree(cleared);
    MemoryManager_JsonFree(MemoryManager_JsonAllocateUncleared(24));
}

TEST_F(MemoryManagerTest, ManagerMutexIsReentrant)
{
    MemoryManager_InitMutex();
    MemoryManager_InitMutex();
    int counter = 0;
    MemoryManager_Lock();
    MemoryManager_Lock();
    std::thread other([&] {
        MemoryManager_Lock();
        ++counter;
        MemoryManager_Unlock();
    });
    counter = 1;  // the other thread cannot enter yet
    MemoryManager_Unlock();
    MemoryManager_Unlock();
    other.join();
    EXPECT_EQ(counter, 2);
}

// Threads allocate, grow, hand over and free blocks of every kind at once; every
// block keeps its contents and every count comes back.
TEST_F(MemoryManagerTest, ConcurrentAllocateResizeFree)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    // Fixed-size containers only, so that the counts below also hold when the
    // global operators use the manager.
    struct Baseline {
        uint32_t inUse;
        uint32_t pages;
    };
    std::array<Baseline, 8> buckets;
    for (int i = 0; CBucketBase* b = MemoryManager_RegisteredBucket(i); ++i)
        buckets[i] = {MemoryManager_BucketBlocksInUse(*b), MemoryBucket_PageCount(*b)};
    MemoryHeapFigures before = MemoryManager_HeapFigures();

    // Blocks handed from one thread to the next, freed by the receiver.
    std::array<std::atomic<void*>, kThreads> mailbox;
    for (auto& slot : mailbox) slot.store(nullptr);
    std::atomic<int> failures{0};

    auto worker = [&](int index) {
        std::mt19937 random(1234 + index);
        const uint64_t sizes[] = {3, 8, 12, 24, 48, 100, 200, 400, 512, 513, 2000, 16384, 16385, 40000};
        std::vector<std::pair<uint8_t*, uint64_t>> held;
        auto fill = [&](uint8_t* p, uint64_t n) { std::memset(p, static_cast<int>(n & 0xFF), n); };
        // A block of n bytes is filled with the byte n & 0xFF.
        auto check = [&](uint8_t* p, uint64_t n, uint64_t filledAs) {
            if (!AllBytesAre(p, 0, n, static_cast<uint8_t>(filledAs & 0xFF))) failures.fetch_add(1);
        };
        for (int round = 0; round < kRounds; ++round) {
            switch (random() % 5) {
            case 0:
            case 1: {
                uint64_t n = sizes[random() % std::size(sizes)];
                auto* p = static_cast<uint8_t*>(MemoryManager_Allocate(n, kSrc, __LINE__, random() % 2 == 0));
                fill(p, n);
                held.emplace_back(p, n);
                break;
            }
            case 2:
                if (!held.empty()) {
                    auto& [p, n] = held[random() % held.size()];
                    check(p, n, n);
                    uint64_t m = sizes[random() % std::size(sizes)];
                    auto* q = static_cast<uint8_t*>(MemoryManager_Resize(p, m, kSrc, __LINE__));
                    check(q, std::min(n, m), n);
                    fill(q, m);
                    p = q;
                    n = m;
                }
                break;
            case 3:
                if (!held.empty()) {
                    size_t at = random() % held.size();
                    check(held[at].first, held[at].second, held[at].second);
                    MemoryManager_Free(held[at].first);
                    held.erase(held.begin() + static_cast<long>(at));
                }
                break;
            default: {
                auto* p = static_cast<uint8_t*>(MemoryManager_AllocateAligned(300 + random() % 3000, 64, kSrc, __LINE__));
                if (reinterpret_cast<uintptr_t>(p) % 64 != 0) failures.fetch_add(1);
                // Hand it to the next thread, taking whatever that slot held.
                if (void* old = mailbox[(index + 1) % kThreads].exchange(p)) MemoryManager_Free(old);
                break;
            }
            }
        }
        for (auto& [p, n] : held) {
            check(p, n, n);
            MemoryManager_Free(p);
        }
    };

    std::array<std::thread, kThreads> threads;
    for (int i = 0; i < kThreads; ++i) threads[i] = std::thread(worker, i);
    for (auto& t : threads) t.join();
    for (auto& slot : mailbox) MemoryManager_Free(slot.exchange(nullptr));

    EXPECT_EQ(failures.load(), 0);
    // Everything went back: only new pages remain as heap blocks.
    int64_t pageBytes = 0;
    uint32_t newPages = 0;
    const uint64_t pageRequest[] = {131072 + 8 + 16,  262144 + 16 + 16,  262144 + 32 + 16,   524288 + 64 + 16,
                                    524288 + 128 + 16, 1048576 + 256 + 16, 2097152 + 512 + 16, 262144 + 16384 + 16};
    for (int i = 0; CBucketBase* b = MemoryManager_RegisteredBucket(i); ++i) {
        EXPECT_EQ(MemoryManager_BucketBlocksInUse(*b), buckets[i].inUse) << "bucket " << b->BlockSize();
        uint32_t added = MemoryBucket_PageCount(*b) - buckets[i].pages;
        newPages += added;
        pageBytes += int64_t(added) * int64_t(pageRequest[i]);
    }
    MemoryHeapFigures after = MemoryManager_HeapFigures();
    EXPECT_EQ(after.blocksInUse, before.blocksInUse + newPages);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse + pageBytes);
}

// A thread's cached blocks count as free while it runs and go back to their
// bucket when it ends, whichever thread allocated them.
TEST_F(MemoryManagerTest, ThreadCachesCountAsFreeAndGoBackWhenTheThreadEnds)
{
    CBucketBase* bucket = MemoryManager_RegisteredBucket(5);
    ASSERT_EQ(bucket->BlockSize(), 256u);
    void* held = MemoryManager_Allocate(256, kSrc, __LINE__, false);  // a page exists from here on
    uint32_t inUse = MemoryManager_BucketBlocksInUse(*bucket);
    uint32_t owned = bucket->m_blocksInUse.load();
    uint32_t pages = MemoryBucket_PageCount(*bucket);
    std::vector<void*> blocks(1000);  // more than a cache keeps
    std::thread([&] {
        for (void*& block : blocks) block = MemoryManager_Allocate(200, kSrc, __LINE__, false);
    }).join();
    uint32_t added = (MemoryBucket_PageCount(*bucket) - pages) * 4095;
    EXPECT_EQ(MemoryManager_BucketBlocksInUse(*bucket), inUse + 1000);
    EXPECT_EQ(MemoryManager_BucketFreeBlocks(*bucket) + MemoryManager_BucketBlocksInUse(*bucket),
              bucket->m_freeBlocks.load() + bucket->m_blocksInUse.load());
    std::thread([&] {
        for (void* block : blocks) MemoryManager_Free(block);
        EXPECT_EQ(MemoryManager_BucketBlocksInUse(*bucket), inUse);
        EXPECT_GT(bucket->m_blocksInUse.load(), owned);  // some wait in this thread's cache
    }).join();
    EXPECT_EQ(MemoryManager_BucketBlocksInUse(*bucket), inUse);
    EXPECT_EQ(bucket->m_blocksInUse.load(), owned);
    EXPECT_EQ(MemoryManager_BucketFreeBlocks(*bucket) + inUse, (pages * 4095) + added);
    MemoryManager_Free(held);
}
