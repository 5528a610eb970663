#pragma once
// A growable list of distinct instance pointers.
#include <cstdint>

class CInstance;

struct InstanceList {
    int32_t count;
    int32_t capacity;
    CInstance** items;
};

// The instance's position; appended when it is not in the list yet (the
// capacity doubles when full).
int32_t InstanceList_AddUnique(InstanceList* list, CInstance* instance);
// Removes every occurrence, keeping the order of the rest; true when one was there.
bool PointerList_Remove(InstanceList* list, CInstance* instance);
// Frees the storage; the list becomes empty.
void InstanceList_Free(InstanceList* list);
