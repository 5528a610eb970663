#include "Files/Code/StructToString.h"

namespace {
StructToStringHook g_hook = nullptr;
}

bool Struct_CallToString(VQObjectBase* object, RValue* result)
{
    return g_hook != nullptr && g_hook(object, result);
}

void Struct_SetToStringHook(StructToStringHook hook) { g_hook = hook; }
