#pragma once
// Method values (functions bound to a struct or instance), plain and static
// structs, constructors, and calling a callable value.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

struct RValue;
class CScriptRef;
class VQObjectBase;

// out (old content released) = a struct value holding a new method value of a
// compiled function, bound to `boundSelf` when one is given. When a script
// uses the function, the method is marked as a constructor for a constructor
// script and shares the script's static struct (made on first use and named
// after the script).
void Method_Create(RValue* out, ScriptFunction function, VQObjectBase* boundSelf);
// out = a struct value holding a new, empty method value.
void Method_CreateEmpty(RValue* out);
// out = a new unbound method value whose native entry is a built-in declaring
// `argCount` arguments (-1: any number).
void Method_CreateNative(RValue* out, BuiltinFunction native, int32_t argCount);
// Method_Create into fresh storage; returns the value.
RValue* RValue_InitMethod(RValue* value, ScriptFunction function, VQObjectBase* boundSelf);
// out (old content released) = a struct value holding a new pooled plain struct.
void Struct_Create(RValue* out);
// A new static struct: extensible, class "[[Method]]", the root prototype as
// prototype, kept alive by the root container.
VQObjectBase* StaticStruct_Create();

// True for a struct value holding a method value.
bool Value_IsMethod(const RValue* value);
// A method value, or a number / function ref that names a built-in or an
// existing script.
bool Value_IsFunction(const RValue* value);

// Whether a function index names a built-in (0 .. count - 1) or an existing
// script (100000 + script index).
bool Function_IsCallableIndex(int32_t index);

// Calls a callable value: a method value, or a number naming a built-in or
// script (through a method value the `method` built-in makes). Anything else
// raises "argument is not a method, unable to call". The result is released
// and set undefined before the call.
RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callable,
                    RValue** args);
// Calls a struct holding a method value with self (its bound self when it has
// one) and returns 0; anything else calls nothing and returns 1. A null result
// is allowed.
int32_t Method_CallIfCallable(VQObjectBase* self, RValue* result, const RValue* callable, int32_t argc, RValue* args);
// As Method_CallIfCallable with argument pointers; a bound method runs with
// the caller's self as other.
int32_t Method_TryCall(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                       RValue** args);
// Runs a function object with contiguous argument values: a native entry with
// self on the context stack, a compiled function with argument pointers.
// Functions of interpreted code run only under the debugger's interpreter.
void Method_RunFunctionObject(CInstance* self, CInstance* other, RValue* result, CScriptRef* function, int32_t argc,
                              RValue* args);

// The method-call option: a method bound to a self runs with the caller's self
// as other. On unless the game's option flags have bit 32 set.
extern bool g_MethodCallOtherIsCaller;

// ---- Static structs and constructors.

// The static struct of a script id (100000 + index), made on first use; null
// for anything that names no script or global code entry.
VQObjectBase* Script_GetStaticStruct(int32_t functionId);
// Raised by `new` before it calls a constructor, lowered by Constructor_Enter.
extern int32_t g_PendingConstructorCount;
// Every constructor body begins with this: reports a constructor called
// without `new`, then makes the static struct the object's prototype.
void Constructor_Enter(VQObjectBase* object, VQObjectBase* staticStruct);

// ---- Texts.

// The native body of the method prototype's "toString": "function", or
// "function " followed by the method's script name when it has one.
void Method_ToString(RValue* result, VQObjectBase* method);
// The script name of a method value (without "pkx_Script_"), or null.
const char* Method_GetScriptName(const VQObjectBase* method);

// The cached unbound method value of a built-in index, made on first use;
// null for an index that names no built-in.
CScriptRef* Method_SharedBuiltin(int32_t index);

// ---- Method values by function index.

// The shared "[[Method]]" prototype of every method value (object kind 29,
// extensible, no prototype of its own, a native "toString"), made on first use
// and kept alive by the root container.
VQObjectBase* Method_GetPrototype();
// The function index a method value runs: 100000 + the last script holding its
// function, else the last built-in whose entry it holds; -1 for anything else.
int32_t Method_GetFunctionIndex(const RValue* value);
// The cache of unbound methods by function index (8 slots at first, doubling
// past 60 % use). Stored methods join the root container; entries stay.
CScriptRef* MethodCache_Find(int32_t functionIndex);
void MethodCache_Store(int32_t functionIndex, CScriptRef* method);
int32_t MethodCache_Capacity();

// Forgets the static structs cached by script index (the script table changed).
void Method_ForgetStaticStructCache();
// Forgets the collected objects the call machinery keeps (the static struct
// cache and the shared built-in methods), for a teardown that frees all objects.
void Method_ForgetObjects();
