#include "Files/Code/Collector.h"

#include "Platform/MemoryManager.h"

namespace {
// Context stack: capacity doubles from 1; the storage lives for the process.
VQObjectBase** g_contextStack = nullptr;
int32_t g_contextDepth = 0;
int32_t g_contextCapacity = 0;

uint64_t g_barrierCalls = 0;
VQObjectBase* g_lastHolder = nullptr;
VQObjectBase* g_lastStored = nullptr;
// Raised by overwritten references; the collector's generation choice reads it.
int32_t g_highestGenerationTouched = -1;
}  // namespace

void GC_WriteBarrier(VQObjectBase* holder, VQObjectBase* stored)
{
    ++g_barrierCalls;
    g_lastHolder = holder;
    g_lastStored = stored;
}

void GC_NoteGeneration(int32_t generation)
{
    if (generation > g_highestGenerationTouched) g_highestGenerationTouched = generation;
}

void ContextStack_Push(VQObjectBase* object)
{
    if (g_contextDepth == g_contextCapacity) {
        int32_t capacity = g_contextCapacity == 0 ? 1 : g_contextCapacity * 2;
        g_contextStack = static_cast<VQObjectBase**>(MemoryManager_Resize(
            g_contextStack, uint64_t(capacity) * sizeof(VQObjectBase*), __FILE__, __LINE__));
        g_contextCapacity = capacity;
    }
    g_contextStack[g_contextDepth++] = object;
}

int32_t ContextStack_Pop(int32_t n)
{
    if (n > 0) g_contextDepth = n >= g_contextDepth ? 0 : g_contextDepth - n;
    return g_contextDepth;
}

VQObjectBase* ContextStack_Top()
{
    return g_contextDepth > 0 ? g_contextStack[g_contextDepth - 1] : nullptr;
}

uint64_t GC_WriteBarrierCalls() { return g_barrierCalls; }
VQObjectBase* GC_LastBarrierHolder() { return g_lastHolder; }
VQObjectBase* GC_LastBarrierStored() { return g_lastStored; }
int32_t GC_HighestGenerationTouched() { return g_highestGenerationTouched; }
void GC_ResetHighestGenerationTouched() { g_highestGenerationTouched = -1; }
