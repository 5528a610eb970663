#pragma once
// Memory-manager blocks for string texts, text buffers and argument arrays.
// These are also handed to native extensions.
#include <cstdint>

// A block of `bytes` bytes, not zero-filled.
void* Code_Allocate(uint64_t bytes);
// Resizes such a block; a grown block's new tail is zero-filled.
void* Code_Resize(void* block, uint64_t bytes);
// Frees such a block; null does nothing.
void MemoryManager_FreeBlock(void* block);
