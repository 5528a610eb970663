#pragma once
// Method values (functions bound to a struct or instance), plain structs, and
// calling a callable value.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

struct RValue;
class CScriptRef;
class VQObjectBase;

// out (old content released) = a struct value holding a new method value:
// its compiled function, and, when given, the struct it is bound to.
// Least form: the script's static struct and constructor mark come with scripts.
void Method_Create(RValue* out, ScriptFunction function, VQObjectBase* boundSelf);
// out = a struct value holding a new, empty method value.
void Method_CreateEmpty(RValue* out);
// Method_Create into fresh storage; returns the value.
RValue* RValue_InitMethod(RValue* value, ScriptFunction function, VQObjectBase* boundSelf);
// out (old content released) = a struct value holding a new pooled plain struct.
void Struct_Create(RValue* out);

// True for a struct value holding a method value.
bool Value_IsMethod(const RValue* value);

// Calls a callable value: a struct holding a method value is called with self
// (its bound self when it has one) and returns 0; anything else calls nothing
// and returns 1.
int32_t Method_CallIfCallable(VQObjectBase* self, RValue* result, const RValue* callable, int32_t argc, RValue* args);
// Calls a method value with self and other; the result is released first.
RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callable,
                    RValue** args);

// Least form: running a method's code belongs to the call machinery; until it
// exists this hook stands in for it. Without a hook nothing is called.
using MethodRunHook = void (*)(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                               RValue** args);
void Method_SetRunHook(MethodRunHook hook);

// The native body of the method prototype's "toString": "function", or
// "function " followed by the method's script name when it has one.
void Method_ToString(RValue* result, VQObjectBase* method);

// The script name of a method value, or null when it has none.
// Least form: method values carry no script yet, so none has a name.
const char* Method_GetScriptName(const VQObjectBase* method);
