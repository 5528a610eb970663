#pragma once
// The variable and struct built-ins: variables by name or by hash (slot id)
// on the global object, an instance or a struct, walking a struct's members,
// static structs, and the deep copy of a value (`variable_clone`).
#include <cstdint>

struct RValue;
class CInstance;

// variable_struct_set as compiled code calls it natively: target (a struct
// value or an instance target number), name, value.
void VariableStructSet(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value);

// out (old content released) = a deep copy of `value` down to `depth` levels:
// arrays, structs and method values are copied once each (cycles and shared
// parts keep their shape), methods bound to a copied struct are bound to its
// copy, anything deeper is shared. Works on an explicit stack, so the depth
// of the value does not reach the thread's stack.
void Variable_Clone(RValue* out, const RValue* value, int32_t depth);

// Enters the family into the built-in function table.
void Variable_RegisterBuiltins();
