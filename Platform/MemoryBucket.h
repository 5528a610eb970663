#pragma once
// Size-class buckets of the memory manager: each carves large pages into equal
// blocks kept on a free list.
//
// Page layout: a page is one request of (page size + block size + 16) bytes to the
// memory manager itself (so every page is a heap block). Its first 16 bytes hold
// the next page of the same bucket and the owning bucket; the bytes after them are
// filled with 0x78. The first block starts at (page + 16 + block size) rounded down
// to a multiple of the block size, so blocks are aligned to their size; a page holds
// (page size / block size - 1) blocks. Pages are never given back.
//
// Registered buckets serve the general allocator and enter their pages in the
// manager's page table, which is how a free finds a block's bucket. Unregistered
// buckets are pools that their owners fill and empty directly.
//
// The general allocator keeps a small cache of free blocks per thread and class
// in front of the registered buckets (MemoryManager.cpp), moved to and from the
// bucket in batches (TakeBlocks, GiveBlocks). A bucket's own counts therefore
// count the blocks in those caches as handed out; the usage figures
// (MemoryManager_BucketFreeBlocks, MemoryManager_BucketBlocksInUse) count them
// as free.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Platform/Mutex.h"

class CBucketBase;

namespace MemoryBucketDetail {
constexpr uint32_t kPageHeaderBytes = 16;
constexpr uint8_t kPageFill = 0x78;

struct PageHeader {
    void* next;
    CBucketBase* bucket;
};

// A page request to the memory manager (reported like any failed allocation).
void* AllocatePage(uint64_t bytes);
// Enters [first, last] in the page table of the registered buckets.
void RegisterPage(uintptr_t first, uintptr_t last);
// A free block lying outside every page of its bucket: the heap is corrupt.
[[noreturn]] void ReportCorruptFreeList(const CBucketBase* bucket, const void* block);
extern std::atomic<uint64_t> g_verifiedBlocks;
}  // namespace MemoryBucketDetail

class CBucketBase {
public:
    // Checks that every free block lies in the data area of one of the bucket's
    // pages; a block outside every page is fatal.
    virtual void Verify() = 0;
    virtual uint32_t BlockSize() const = 0;
    // Takes a block back. Unregistered buckets refuse (false, nothing changed) a
    // block that none of their pages holds.
    virtual bool Free(void* block) = 0;
    // Takes up to `want` blocks (at least one; a new page when the free list is
    // empty) as a chain linked through their first words and ending in null.
    // Returns the number taken, 0 when a new page could not be obtained.
    virtual uint32_t TakeBlocks(uint32_t want, void** chain) = 0;

    // Gives back `count` blocks chained from first to last.
    void GiveBlocks(void* first, void* last, uint32_t count)
    {
        SRWLockGuard guard(m_lock);
        *static_cast<void**>(last) = m_freeList;
        m_freeList = first;
        AddTo(m_freeBlocks, count);
        SubtractFrom(m_blocksInUse, count);
    }


    // Pages, linked through their first word.
    void* m_pages = nullptr;
    // Free blocks, linked through their first word.
    void* m_freeList = nullptr;
    // Counts change under m_lock; they are atomic so that usage figures can read
    // them while another thread holds the lock.
    std::atomic<uint32_t> m_blocksInUse{0};
    std::atomic<uint32_t> m_freeBlocks{0};
    SRWLock m_lock;
    // The block size, readable without a virtual call on the allocator's fast path.
    const uint32_t m_blockBytes;

    // Count changes, made with m_lock held: no read-modify-write instruction is
    // needed since no other thread writes the counts meanwhile.
    static void AddTo(std::atomic<uint32_t>& count, uint32_t amount)
    {
        count.store(count.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    }
    static void SubtractFrom(std::atomic<uint32_t>& count, uint32_t amount)
    {
        count.store(count.load(std::memory_order_relaxed) - amount, std::memory_order_relaxed);
    }

protected:
    explicit constexpr CBucketBase(uint32_t blockBytes) : m_blockBytes(blockBytes) {}
    ~CBucketBase() = default;
};

template <uint32_t BlockBytes, uint32_t PageBytes, bool Registered>
class CBucket final : public CBucketBase {
    static_assert((BlockBytes & (BlockBytes - 1)) == 0 && BlockBytes >= 8, "block size is a power of two");
    static_assert(PageBytes % BlockBytes == 0 && PageBytes / BlockBytes >= 2, "a page holds whole blocks");

public:
    static constexpr uint32_t kBlockBytes = BlockBytes;
    static constexpr uint32_t kPageBytes = PageBytes;
    static constexpr uint32_t kBlocksPerPage = PageBytes / BlockBytes - 1;
    static constexpr uint64_t kPageRequestBytes = uint64_t(PageBytes) + BlockBytes + MemoryBucketDetail::kPageHeaderBytes;

    constexpr CBucket() : CBucketBase(BlockBytes) {}

    void Verify() override
    {
        SRWLockGuard guard(m_lock);
        for (void* block = m_freeList; block != nullptr; block = *static_cast<void**>(block)) {
            MemoryBucketDetail::g_verifiedBlocks.fetch_add(1, std::memory_order_relaxed);
            if (!InOwnPage(block)) MemoryBucketDetail::ReportCorruptFreeList(this, block);
        }
    }

    uint32_t BlockSize() const override { return BlockBytes; }

    bool Free(void* block) override
    {
        SRWLockGuard guard(m_lock);
        if constexpr (!Registered) {
            if (!InOwnPage(block)) return false;
        }
        *static_cast<void**>(block) = m_freeList;
        m_freeList = block;
        AddTo(m_freeBlocks, 1);
        SubtractFrom(m_blocksInUse, 1);
        return true;
    }

    // Takes one block, making a page when the free list is empty; the whole block
    // is zeroed when clear is set. Null when a new page could not be obtained.
    void* Allocate(bool clear)
    {
        void* block;
        {
            SRWLockGuard guard(m_lock);
            if (m_freeList == nullptr && !AddPage()) return nullptr;
            block = m_freeList;
            m_freeList = *static_cast<void**>(block);
            AddTo(m_blocksInUse, 1);
            SubtractFrom(m_freeBlocks, 1);
        }
        if (clear) std::memset(block, 0, BlockBytes);
        return block;
    }

    uint32_t TakeBlocks(uint32_t want, void** chain) override
    {
        SRWLockGuard guard(m_lock);
        if (m_freeList == nullptr && !AddPage()) return 0;
        void* last = m_freeList;
        uint32_t taken = 1;
        while (taken < want && *static_cast<void**>(last) != nullptr) {
            last = *static_cast<void**>(last);
            ++taken;
        }
        *chain = m_freeList;
        m_freeList = *static_cast<void**>(last);
        *static_cast<void**>(last) = nullptr;
        AddTo(m_blocksInUse, taken);
        SubtractFrom(m_freeBlocks, taken);
        return taken;
    }

private:
    // Whether the block lies in the data area of one of this bucket's pages.
    // Called with m_lock held.
    bool InOwnPage(const void* block) const
    {
        auto address = reinterpret_cast<uintptr_t>(block);
        for (void* page = m_pages; page != nullptr; page = static_cast<MemoryBucketDetail::PageHeader*>(page)->next) {
            auto start = reinterpret_cast<uintptr_t>(page) + MemoryBucketDetail::kPageHeaderBytes;
            if (address >= start && address < start + PageBytes) return true;
        }
        return false;
    }

    // Called with m_lock held.
    bool AddPage()
    {
        auto* page = static_cast<uint8_t*>(MemoryBucketDetail::AllocatePage(kPageRequestBytes));
        if (page == nullptr) return false;
        std::memset(page + MemoryBucketDetail::kPageHeaderBytes, MemoryBucketDetail::kPageFill,
                    kPageRequestBytes - MemoryBucketDetail::kPageHeaderBytes);
        auto* header = reinterpret_cast<MemoryBucketDetail::PageHeader*>(page);
        header->next = m_pages;
        header->bucket = this;

        uintptr_t first = (reinterpret_cast<uintptr_t>(page) + MemoryBucketDetail::kPageHeaderBytes + BlockBytes) &
                          ~uintptr_t(BlockBytes - 1);
        auto* blocks = reinterpret_cast<uint8_t*>(first);
        for (uint32_t i = 0; i + 1 < kBlocksPerPage; ++i)
            *reinterpret_cast<void**>(blocks + uint64_t(i) * BlockBytes) = blocks + uint64_t(i + 1) * BlockBytes;
        *reinterpret_cast<void**>(blocks + uint64_t(kBlocksPerPage - 1) * BlockBytes) = m_freeList;
        m_freeList = blocks;
        AddTo(m_freeBlocks, kBlocksPerPage);

        m_pages = page;
        if constexpr (Registered)
            MemoryBucketDetail::RegisterPage(reinterpret_cast<uintptr_t>(page),
                                             reinterpret_cast<uintptr_t>(page) + kPageRequestBytes - 1);
        return true;
    }
};

// The pool of 16-byte value cells behind object member maps.
using ValueCellBucket = CBucket<16, 1048576, false>;
// The interpreter's 32 KiB stack pages.
using StackPageBucket = CBucket<32768, 1048576, false>;

ValueCellBucket& MemoryManager_ValueCellBucket();
StackPageBucket& MemoryManager_StackPageBucket();

// The bucket whose page holds the block, or null (registered buckets only).
CBucketBase* MemoryManager_FindBucket(const void* block);
// The registered buckets in size order (8, 16, 32, 64, 128, 256, 512, 16384);
// null beyond the last.
CBucketBase* MemoryManager_RegisteredBucket(int index);
// The number of pages a bucket has made.
uint32_t MemoryBucket_PageCount(CBucketBase& bucket);
// A bucket's free blocks and blocks in use as its users see them: blocks held in
// the threads' caches count as free. Exact while no other thread allocates or
// frees blocks of the bucket.
uint32_t MemoryManager_BucketFreeBlocks(const CBucketBase& bucket);
uint32_t MemoryManager_BucketBlocksInUse(const CBucketBase& bucket);
