#pragma once
// The runner's memory manager: every runner allocation goes through it with the
// calling site's source module and line (diagnostics only).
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
