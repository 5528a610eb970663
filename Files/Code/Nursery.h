#pragma once
// The scratch nursery: blocks that live until the next main-loop iteration
// (Nursery_Reset). Texts, method values and accessor reads handed out to
// callers that do not own them live here.
#include <cstdint>

// A zero-filled block of `bytes` bytes.
void* Nursery_Alloc(uint64_t bytes);
// Gives the block back when it was the last one handed out; otherwise nothing.
void Nursery_FreeLast(void* block);
// Frees every block handed out since the last reset.
void Nursery_Reset();
