// Placeholder over the C heap, replaced by the size-class manager.
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
struct Header { uint64_t size; uint64_t pad; };
std::recursive_mutex& Mutex() { static std::recursive_mutex m; return m; }
}

void MemoryManager_Init() {}

void* MemoryManager_Allocate(uint64_t size, const char*, uint32_t, bool clear)
{
    if (size == 0) return nullptr;
    auto* h = static_cast<Header*>(clear ? std::calloc(1, size + sizeof(Header)) : std::malloc(size + sizeof(Header)));
    if (h == nullptr) return nullptr;
    h->size = size;
    return h + 1;
}

void* MemoryManager_AllocateAligned(uint64_t size, int32_t, const char* f, uint32_t l)
{
    return MemoryManager_Allocate(size, f, l, false);
}

void MemoryManager_Free(void* block, bool)
{
    if (block != nullptr) std::free(static_cast<Header*>(block) - 1);
}

void* MemoryManager_Resize(void* block, uint64_t newSize, const char* f, uint32_t l)
{
    if (block == nullptr) return MemoryManager_Allocate(newSize, f, l, true);
    uint64_t old = (static_cast<Header*>(block) - 1)->size;
    if (newSize == old) return block;
    if (newSize == 0) { MemoryManager_Free(block); return nullptr; }
    void* n = MemoryManager_Allocate(newSize, f, l, true);
    if (n == nullptr) return nullptr;
    std::memcpy(n, block, old < newSize ? old : newSize);
    MemoryManager_Free(block);
    return n;
}

void* MemoryManager_ResizeInPlace(void** variable, uint64_t newSize, const char* f, uint32_t l)
{
    *variable = MemoryManager_Resize(*variable, newSize, f, l);
    return *variable;
}

bool MemoryManager_IsOwned(const void* block) { return block != nullptr; }
void MemoryManager_ReportUsage(MemoryUsageCallback, void*, bool) {}
int64_t MemoryManager_FreeBucketBytes() { return 0; }
void MemoryManager_DumpStats(int32_t, const char*) {}
void MemoryManager_InitMutex() {}
void MemoryManager_Lock() { Mutex().lock(); }
void MemoryManager_Unlock() { Mutex().unlock(); }
