#include "Files/Code/CodeAllocation.h"

#include "Platform/MemoryManager.h"

void* Code_Allocate(uint64_t bytes)
{
    return MemoryManager_Allocate(bytes, "Code_Main", __LINE__, false);
}

void* Code_Resize(void* block, uint64_t bytes)
{
    return MemoryManager_Resize(block, bytes, "Code_Main", __LINE__);
}

void MemoryManager_FreeBlock(void* block)
{
    MemoryManager_Free(block);
}
