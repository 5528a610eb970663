#include "Files/Code/StructToString.h"

#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Variable/VariableNames.h"

namespace {
StructToStringHook g_hook = nullptr;
}

bool Struct_CallToString(VQObjectBase* object, RValue* result)
{
    if (g_hook != nullptr) return g_hook(object, result);
    int32_t slotId = Variable_FindSlot(object, "toString");
    if (slotId < 0) return false;
    RValue* member = object->FindSlotInChain(slotId);
    return member != nullptr && Method_CallIfCallable(object, result, member, 0, nullptr) == 0;
}

void Struct_SetToStringHook(StructToStringHook hook) { g_hook = hook; }
