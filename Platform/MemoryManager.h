#pragma once
// The runner's memory manager: every runner allocation goes through it with the
// calling site's source module and line (diagnostics only).
//
// Requests of up to 512 bytes and of exactly 16384 bytes come from size-class
// buckets (Platform/MemoryBucket.h) once MemoryManager_Init has run; every other
// request is a heap block: a block of the C heap with a 32-byte header in front
// of the caller's data:
//   offset 0  8 bytes zero
//   offset 8  u32 requested size (low 32 bits)
//   offset 12 u32 0xDEADC0DE
//   offset 16 u32 0xBAADB00B
//   offset 20 8 bytes zero
//   offset 28 4 bytes not written
// A block that MemoryManager_AllocateAligned moved forward carries two words just
// before the returned address: 0x1234ABCD at -8 and, at -4, the distance from the
// underlying block's start with bit 31 set.
#include <cstddef>
#include <cstdint>

void MemoryManager_Init();
void* MemoryManager_Allocate(uint64_t size, const char* sourceFile, uint32_t line, bool clear);
void* MemoryManager_AllocateAligned(uint64_t size, int32_t alignment, const char* sourceFile, uint32_t line);
void MemoryManager_Free(void* block, bool noLock = false);
void* MemoryManager_Resize(void* block, uint64_t newSize, const char* sourceFile, uint32_t line);
void* MemoryManager_ResizeInPlace(void** variable, uint64_t newSize, const char* sourceFile, uint32_t line);
bool MemoryManager_IsOwned(const void* block);

using MemoryUsageCallback = void (*)(void* user, const char* figure, int64_t value);
void MemoryManager_ReportUsage(MemoryUsageCallback callback, void* user, bool quiet);
int64_t MemoryManager_FreeBucketBytes();
void MemoryManager_DumpStats(int32_t tag, const char* label);

// "MemoryManagerMutex": held by string and member releases.
void MemoryManager_InitMutex();
void MemoryManager_Lock();
void MemoryManager_Unlock();

// The heap counters, read together under the main heap lock.
struct MemoryHeapFigures {
    int64_t bytesInUse;
    int64_t peakBytes;
    uint32_t blocksInUse;
};
MemoryHeapFigures MemoryManager_HeapFigures();
// Raises the recorded peak to the figure when it is higher.
void MemoryManager_RaisePeak(int64_t figure);
// The second half of the usage report: the callback for each non-zero figure
// ("totalUsed", "free", "peakUsage") and, unless quiet, the usage lines.
void MemoryManager_WriteUsage(MemoryUsageCallback callback, void* user, bool quiet, int64_t total, int64_t free,
                              int64_t peak);
// 1 once a corrupt bucket free list has been found.
int32_t MemoryManager_CorruptionFlag();
// Free blocks visited by every bucket verification so far.
uint64_t MemoryManager_VerifiedBlocks();

// The JSON library's allocation calls, mapped onto the manager.
void* MemoryManager_JsonAllocate(size_t size);                 // zero-filled
void* MemoryManager_JsonAllocateArray(size_t count, size_t size);  // zero-filled; null when count x size overflows
void* MemoryManager_JsonAllocateUncleared(size_t size);
void* MemoryManager_JsonResize(void* block, size_t size);
void MemoryManager_JsonFree(void* block);
char* MemoryManager_JsonDuplicate(const char* text);           // length + 1 bytes; null for null
