#pragma once
// The typed argument getters of built-ins. Each reads argument `index` of the
// contiguous argument array a built-in receives, accepts a fixed set of kinds,
// converts, and on any other kind raises a message that names the running
// built-in and the argument, then gives its fallback. The index is not checked
// against the argument count: the array always holds at least the declared
// number of arguments.
//
// Texts and method values handed out live in the scratch nursery until the
// next frame.
#include <cstdint>

struct RValue;
struct ArrayRef;
class VQObjectBase;
class CInstance;

double ArgAsReal(const RValue* arguments, int32_t index);
float ArgAsFloat(const RValue* arguments, int32_t index);
int32_t ArgAsInt32(const RValue* arguments, int32_t index);
uint32_t ArgAsUInt32(const RValue* arguments, int32_t index);
int64_t ArgAsInt64(const RValue* arguments, int32_t index);
bool ArgAsBool(const RValue* arguments, int32_t index);
// Never null: the empty text for a null string and after a report.
const char* ArgAsString(const RValue* arguments, int32_t index);
void* ArgAsPointer(const RValue* arguments, int32_t index);
// -1 (all bits set) after a report.
intptr_t ArgAsPointerOrNumber(const RValue* arguments, int32_t index);
// A struct that is no instance, else null.
VQObjectBase* ArgAsStruct(const RValue* arguments, int32_t index);
// The array's record (null for a null record, without a report).
ArrayRef* ArgAsArray(const RValue* arguments, int32_t index, bool rejectImmutable);
// A method value: the argument itself; a number or function ref naming a
// built-in or script: a new method value in the nursery; else null.
RValue* ArgAsCallable(RValue* arguments, int32_t index, CInstance* self, CInstance* other);

// The failure value of the reference getters: -1 in the low 32 bits, upper
// bits 0.
constexpr int64_t ARG_REF_INVALID = 0xFFFFFFFF;

// A ref of the wanted type gives its whole payload (tag above, index below);
// a plain number gives ArgAsInt32 of it (taken as the index).
int64_t ArgAsRef(const RValue* arguments, int32_t index, uint32_t wantedTag, bool quiet);
// The index of a ref, checked against 0 .. count - 1 and, with an item table,
// against null entries; the index is returned whether or not it passed.
int32_t ArgAsRefIndexBounded(const RValue* arguments, int32_t index, uint32_t wantedTag, int32_t count,
                             void* const* itemTable, bool allowInvalid, bool quiet);
using RefIndexTest = bool (*)(int32_t itemIndex);
int64_t ArgAsRefIndexValidated(const RValue* arguments, int32_t index, uint32_t wantedTag, RefIndexTest test,
                               bool allowInvalid, bool quiet);

// False, after "%s() must be called in an instance context", when self is no
// instance.
bool CheckInstanceContext(const VQObjectBase* self);
