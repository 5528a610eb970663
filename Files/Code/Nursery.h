#pragma once
// The scratch nursery: a per-frame bump allocator for the texts and method
// values that argument getters hand out. Everything it gives is valid until the
// next reset, which the main loop performs once per frame. Every operation
// takes "NurseryMutex", so other threads may use it too.
#include <cstddef>
#include <cstdint>

// A block of n bytes, starting on an 8-byte boundary. A block that comes from
// a new chunk is zero-filled.
void* Nursery_Alloc(size_t bytes);
// Gives the block back when it is the last one handed out; otherwise nothing.
void Nursery_FreeLast(void* block);
// Frees every overflow chunk and grows (or shrinks) the base block to the
// size the busiest chunk needed, so the next frame fits in it.
void Nursery_Reset();
// Frees everything, base block included, and forgets the sizes (end of run).
void Nursery_Shutdown();

// The nursery's figures, for tests and diagnostics.
struct NurseryStats {
    size_t baseSize;         // bytes of the base block (0 before the first reset)
    size_t targetChunkSize;  // size of the most recent overflow chunk
    size_t bytesLeft;        // room left in the current block or chunk
    int32_t overflowChunks;  // chunks allocated since the last reset
};
NurseryStats Nursery_GetStats();
