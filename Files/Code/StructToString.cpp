#include "Files/Code/StructToString.h"

#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/Value.h"

namespace {
StructToStringHook g_hook = nullptr;
}

bool Struct_CallToString(VQObjectBase* object, RValue* result)
{
    if (g_hook != nullptr) return g_hook(object, result);
    // The member as the object model reads it: hooks, prototypes, accessors.
    RValue member;
    RValue_InitUnset(&member);
    member.flags = 0;
    JS_GetValue(object, &member, "toString");
    bool called = Method_CallIfCallable(object, result, &member, 0, nullptr) == 0;
    RValue_ReleaseIfRef(&member);
    return called;
}

void Struct_SetToStringHook(StructToStringHook hook) { g_hook = hook; }
