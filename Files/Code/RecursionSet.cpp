#include "Files/Code/RecursionSet.h"

#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"

namespace {
// Sorted by address; the storage never shrinks and lives for the process.
const void** g_items = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

// Index of the first entry above the pointer.
int32_t UpperBound(const void* object)
{
    int32_t lo = 0;
    int32_t hi = g_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<uintptr_t>(g_items[mid]) <= reinterpret_cast<uintptr_t>(object))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
}  // namespace

bool RecursionSet_Contains(const void* object)
{
    int32_t at = UpperBound(object);
    return at > 0 && g_items[at - 1] == object;
}

void RecursionSet_Insert(const void* object)
{
    if (g_count == g_capacity) {
        int32_t capacity = g_capacity == 0 ? 10 : g_capacity + g_capacity / 2;
        g_items = static_cast<const void**>(
            MemoryManager_Resize(g_items, uint64_t(capacity) * sizeof(void*), __FILE__, __LINE__));
        g_capacity = capacity;
    }
    int32_t at = UpperBound(object);
    std::memmove(&g_items[at + 1], &g_items[at], size_t(g_count - at) * sizeof(void*));
    g_items[at] = object;
    ++g_count;
}

void RecursionSet_Remove(const void* object)
{
    int32_t at = UpperBound(object);
    if (at == 0 || g_items[at - 1] != object) {
        DebugConsole_Printf("This should not happen\n");
        return;
    }
    std::memmove(&g_items[at - 1], &g_items[at], size_t(g_count - at) * sizeof(void*));
    --g_count;
}

int32_t RecursionSet_Count() { return g_count; }
