#include "Files/Code/InstanceList.h"

#include "Platform/MemoryManager.h"

int32_t InstanceList_AddUnique(InstanceList* list, CInstance* instance)
{
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] == instance) return i;
    if (list->count == list->capacity) {
        int32_t grown = list->capacity > 0 ? list->capacity * 2 : 1;
        list->items = static_cast<CInstance**>(
            MemoryManager_Resize(list->items, uint64_t(grown) * sizeof(CInstance*), __FILE__, __LINE__));
        list->capacity = grown;
    }
    list->items[list->count] = instance;
    return list->count++;
}

bool PointerList_Remove(InstanceList* list, CInstance* instance)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] != instance) list->items[kept++] = list->items[i];
    const bool removed = kept != list->count;
    list->count = kept;
    return removed;
}

void InstanceList_Free(InstanceList* list)
{
    MemoryManager_Free(list->items);
    *list = InstanceList{0, 0, nullptr};
}
