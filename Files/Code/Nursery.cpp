#include "Files/Code/Nursery.h"

#include <cstring>
#include <mutex>

#include "Platform/MemoryManager.h"

namespace {

// Each overflow chunk carries an 8-byte link to the previous one in front of
// its data.
struct Chunk {
    Chunk* next;
};
static_assert(sizeof(Chunk) == 8);

struct Nursery {
    std::mutex lock;  // "NurseryMutex"
    char* base = nullptr;
    size_t baseSize = 0;
    Chunk* chunks = nullptr;
    int32_t chunkCount = 0;
    char* freePosition = nullptr;
    size_t bytesLeft = 0;
    char* last = nullptr;
    size_t targetChunkSize = 0;
};

Nursery& TheNursery()
{
    static Nursery nursery;
    return nursery;
}

}  // namespace

void* Nursery_Alloc(size_t bytes)
{
    Nursery& n = TheNursery();
    std::lock_guard<std::mutex> guard(n.lock);
    // Blocks start on 8-byte boundaries so that values placed in them are
    // aligned; the padding counts as used.
    size_t pad = size_t(0 - reinterpret_cast<uintptr_t>(n.freePosition)) & 7u;
    if (n.bytesLeft < pad + bytes) {
        size_t size = n.targetChunkSize * 3 / 2;
        if (size < bytes) size = bytes * 3 / 2;
        if (size == 0) size = 8;
        n.targetChunkSize = size;
        auto* chunk = static_cast<Chunk*>(MemoryManager_Allocate(sizeof(Chunk) + size, __FILE__, __LINE__, true));
        if (chunk == nullptr) return nullptr;
        chunk->next = n.chunks;
        n.chunks = chunk;
        ++n.chunkCount;
        n.freePosition = reinterpret_cast<char*>(chunk + 1);
        n.bytesLeft = size;
        pad = 0;
    }
    char* block = n.freePosition + pad;
    n.last = block;
    n.freePosition = block + bytes;
    n.bytesLeft -= pad + bytes;
    // A block given back with Nursery_FreeLast is handed out again: zero it so
    // callers never see an earlier frame's bytes.
    std::memset(block, 0, bytes);
    return block;
}

void Nursery_FreeLast(void* block)
{
    Nursery& n = TheNursery();
    std::lock_guard<std::mutex> guard(n.lock);
    if (block == nullptr || block != n.last) return;
    n.bytesLeft += size_t(n.freePosition - n.last);
    n.freePosition = n.last;
    n.last = nullptr;
}

void Nursery_Reset()
{
    Nursery& n = TheNursery();
    std::lock_guard<std::mutex> guard(n.lock);
    while (n.chunks != nullptr) {
        Chunk* next = n.chunks->next;
        MemoryManager_Free(n.chunks);
        n.chunks = next;
    }
    n.chunkCount = 0;
    if (n.targetChunkSize != n.baseSize) {
        void* grown = MemoryManager_Resize(n.base, n.targetChunkSize, __FILE__, __LINE__);
        // A failed resize keeps the old block; the next frame overflows again.
        if (grown != nullptr || n.targetChunkSize == 0) {
            n.base = static_cast<char*>(grown);
            n.baseSize = n.targetChunkSize;
        }
    }
    n.freePosition = n.base;
    n.bytesLeft = n.baseSize;
    n.last = nullptr;
}

NurseryStats Nursery_GetStats()
{
    Nursery& n = TheNursery();
    std::lock_guard<std::mutex> guard(n.lock);
    return NurseryStats{n.baseSize, n.targetChunkSize, n.bytesLeft, n.chunkCount};
}

void Nursery_Shutdown()
{
    Nursery& n = TheNursery();
    std::lock_guard<std::mutex> guard(n.lock);
    while (n.chunks != nullptr) {
        Chunk* next = n.chunks->next;
        MemoryManager_Free(n.chunks);
        n.chunks = next;
    }
    MemoryManager_Free(n.base);
    n.base = nullptr;
    n.baseSize = 0;
    n.chunkCount = 0;
    n.freePosition = nullptr;
    n.bytesLeft = 0;
    n.last = nullptr;
    n.targetChunkSize = 0;
}
