#pragma once
// Turning a freshly made object into a plain script struct.
#include <cstdint>

struct RValue;
class CInstance;
class VQObjectBase;

// The object held by `result` becomes a plain struct: extensible, class
// "Object", the struct hooks, and the shared "___struct___" holder as
// prototype (made on first use and kept in the root container).
void InitStructObject(RValue& result, CInstance* self, CInstance* other, int32_t argc);

// The shared holder, or null before the first struct was made.
VQObjectBase* StructObject_PrototypeHolder();
// Forgets the holder (shutdown drops it; the collector frees it).
void StructObject_DropPrototypeHolder();
