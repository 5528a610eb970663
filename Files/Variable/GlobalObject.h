#pragma once
// The global object (the struct that holds the global variables and the root
// container) and the object whose member the variable paths are working on.
#include <cstdint>

class VQObjectBase;

extern VQObjectBase* g_GlobalObject;
// Published by the member read paths; array writes use it as barrier holder.
extern VQObjectBase* g_CurrentMemberOwner;

// The load step: a pooled plain struct of `slotCount` slots whose prototype is
// the root prototype, with the root container under "@@ObjectContainer@@".
VQObjectBase* Variable_CreateGlobalObject(int32_t slotCount);
// Forgets the global object (shutdown drops it; the collector frees it).
void Variable_DropGlobalObject();
