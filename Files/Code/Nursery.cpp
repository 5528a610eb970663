#include "Files/Code/Nursery.h"

#include <cstring>
#include <mutex>

#include "Platform/MemoryManager.h"

namespace {

// An overflow chunk: a link to the next chunk, then its data.
struct Chunk {
    Chunk* next;
    uint64_t pad;
};

struct Nursery {
    std::mutex lock;  // "NurseryMutex"
    unsigned char* base = nullptr;
    uint64_t baseSize = 0;
    uint64_t targetSize = 0;
    Chunk* overflow = nullptr;
    unsigned char* free = nullptr;
    uint64_t left = 0;
    void* last = nullptr;
};

Nursery& State()
{
    static Nursery nursery;
    return nursery;
}

}  // namespace

void* Nursery_Alloc(uint64_t bytes)
{
    Nursery& n = State();
    std::lock_guard<std::mutex> guard(n.lock);
    if (n.left < bytes) {
        uint64_t size = n.targetSize * 3 / 2;
        if (size < bytes) size = bytes * 3 / 2;
        if (size == 0) size = 16;
        n.targetSize = size;
        auto* chunk = static_cast<Chunk*>(MemoryManager_Allocate(sizeof(Chunk) + size, __FILE__, __LINE__, true));
        chunk->next = n.overflow;
        n.overflow = chunk;
        n.free = reinterpret_cast<unsigned char*>(chunk + 1);
        n.left = size;
    }
    unsigned char* block = n.free;
    // The base block is reused from frame to frame: hand every block out clean.
    if (bytes > 0) std::memset(block, 0, bytes);
    n.last = block;
    n.free += bytes;
    n.left -= bytes;
    return block;
}

void Nursery_FreeLast(void* block)
{
    Nursery& n = State();
    std::lock_guard<std::mutex> guard(n.lock);
    if (block == nullptr || block != n.last) return;
    auto* start = static_cast<unsigned char*>(block);
    n.left += uint64_t(n.free - start);
    n.free = start;
    n.last = nullptr;
}

void Nursery_Reset()
{
    Nursery& n = State();
    std::lock_guard<std::mutex> guard(n.lock);
    while (n.overflow != nullptr) {
        Chunk* next = n.overflow->next;
        MemoryManager_Free(n.overflow);
        n.overflow = next;
    }
    if (n.targetSize != n.baseSize) {
        n.base = static_cast<unsigned char*>(MemoryManager_Resize(n.base, n.targetSize, __FILE__, __LINE__));
        n.baseSize = n.targetSize;
    }
    n.free = n.base;
    n.left = n.base != nullptr ? n.baseSize : 0;
    n.last = nullptr;
}
