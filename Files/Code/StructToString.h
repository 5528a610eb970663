#pragma once
// A struct's own text: its "toString" member, looked up along the prototype
// chain and called when callable, with the struct as self and no arguments.

struct RValue;
class VQObjectBase;

// Writes the call's result into `result` (which arrives undefined) and returns
// whether anything was called.
bool Struct_CallToString(VQObjectBase* object, RValue* result);

// Tests may stand in for the lookup and the call; while a hook is set it
// decides alone. Null restores the lookup.
using StructToStringHook = bool (*)(VQObjectBase* object, RValue* result);
void Struct_SetToStringHook(StructToStringHook hook);
