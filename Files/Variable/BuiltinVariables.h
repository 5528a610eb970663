#pragma once
// The built-in variable table: at most 500 variables (x, sprite_index,
// room_speed, ...), each with a getter and, unless it is read-only, a setter.
// A built-in variable's id is its index. Indices below the instance built-in
// count are per-instance variables; the rest are global built-ins.
#include <cstdint>

struct RValue;
struct StringRef;
class CInstance;

using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
    char* name;  // owned copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    uint8_t canSet;
};
static_assert(sizeof(BuiltinVariable) == 32);

constexpr int32_t BUILTIN_VARIABLE_CAPACITY = 500;

// Appends an entry; the 501st registration is refused with a message. A name
// registered twice finds the newer entry.
void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                         bool flag = false);
int32_t BuiltinVariable_Find(const char* name);

// Getters of variables that read a constant until their subsystem is built.
bool BuiltinVariable_ReadZero(CInstance* self, int32_t arrayIndex, RValue* out);
bool BuiltinVariable_ReadMinusOne(CInstance* self, int32_t arrayIndex, RValue* out);
bool BuiltinVariable_ReadUndefined(CInstance* self, int32_t arrayIndex, RValue* out);
bool BuiltinVariable_ReadEmptyText(CInstance* self, int32_t arrayIndex, RValue* out);
// "<unknown built-in variable>" outside 0 .. count - 1.
const char* BuiltinVariable_Name(int32_t index);
// out becomes unset, then the getter runs; an index above 9999 (or without an
// entry) gives false without a call.
bool BuiltinVariable_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out);
// Runs the setter (no read-only test here); false above 9999 or without one.
bool BuiltinVariable_Set(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value);
bool BuiltinVariable_CanSet(int32_t index);
int32_t BuiltinVariable_Count();
// The registrar records the count after the last per-instance variable.
int32_t BuiltinVariable_InstanceCount();
void BuiltinVariable_SetInstanceCount(int32_t count);
// Frees every name, empties the table and frees the global flag bytes.
void BuiltinVariable_Clear();

// For getters that expose a text the runtime keeps as a string record: the old
// content is released and the value becomes a new string holding its own copy.
void RValue_SetStringFromRecord(RValue* value, const StringRef* record);
