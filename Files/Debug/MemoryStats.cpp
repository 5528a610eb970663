#include "Files/Debug/MemoryStats.h"

#include <algorithm>

#include "Platform/MemoryBucket.h"
#include "Platform/MemoryManager.h"

void MemoryStats_Collect(int64_t* total, int64_t* free, int64_t* peak)
{
    // Walking the whole C heap has no portable form; the manager's own count of
    // heap bytes stands in for it. It covers every heap block, and with them the
    // bucket pages, so the bytes in use are those less what the buckets hold free.
    // The value-cell pool's free bytes are its bucket's free blocks until the
    // pool's own count exists.
    int64_t bucketFree = MemoryManager_FreeBucketBytes();
    int64_t cellFree = int64_t(MemoryManager_ValueCellBucket().m_freeBlocks.load(std::memory_order_relaxed)) *
                       MemoryManager_ValueCellBucket().BlockSize();
    MemoryHeapFigures heap = MemoryManager_HeapFigures();
    int64_t used = heap.bytesInUse - bucketFree - cellFree;
    int64_t highest = std::max(heap.peakBytes, used);
    MemoryManager_RaisePeak(highest);
    if (total != nullptr) *total = used;
    if (free != nullptr) *free = bucketFree + cellFree;
    if (peak != nullptr) *peak = highest;
}
