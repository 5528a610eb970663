#pragma once
// The two native signatures through which the runner calls code.
#include <cstdint>

struct RValue;
class CInstance;
class VQObjectBase;

// A built-in: writes its result (which arrives undefined) and borrows its
// contiguous arguments.
using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// A compiled script: takes argument pointers and returns the result pointer.
// Accessor getters and setters use it too.
using ScriptFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);

// Structs and method values are passed as self and other where an instance
// would be: an instance's address is the address of its object base (the
// instance class derives from VQObjectBase alone), so the two views of one
// object share an address.
inline CInstance* AsInstance(VQObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
inline VQObjectBase* AsObject(CInstance* self) { return reinterpret_cast<VQObjectBase*>(self); }
