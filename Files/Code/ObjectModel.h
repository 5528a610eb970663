#pragma once
// The script object model: the root "Object" prototype, plain objects,
// function objects, member hooks with property attributes, accessor pairs
// (getter and setter), "Arguments" and "Error" objects, instanceof, and the
// default text of a struct.
//
// Compiled game code uses method calls, the callability test, plain objects
// made by `new`, native function objects and the struct text; the hooks,
// accessor pairs and "Arguments" objects serve interpreted code.
//
// Property attributes travel in the flags word of a member's value. Every
// object's three hooks (get-own, delete, define-own) are looked for on the
// object, then along its prototype chain; the first one found is called with
// the object itself, and an object without any uses the plain operations
// below.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ObjectBase.h"

class CScriptRef;

// Property attribute bits.
constexpr uint32_t JS_PROPERTY_ENUMERABLE = 0x1;
constexpr uint32_t JS_PROPERTY_CONFIGURABLE = 0x2;  // may be deleted or redefined
constexpr uint32_t JS_PROPERTY_WRITABLE = 0x4;
// What an ordinary put gives a new member.
constexpr uint32_t JS_PROPERTY_DEFAULT = 0x7;

// The reserved member of a static struct that says its statics ran; no name
// maps to it and no text or JSON form shows it.
constexpr int32_t JS_STATICS_INITIALISED_SLOT = 99999;

struct StructPropertyHooks {
    PropertyGetOwnHook getOwn;
    PropertyDeleteHook deleteProperty;
    PropertyDefineOwnHook defineOwn;
};
// The hooks every struct gets: JS_GetOwnProperty, JS_DeleteProperty,
// JS_DefineOwnProperty.
extern StructPropertyHooks g_StructPropertyHooks;

// ---- Objects.

// The root "Object" prototype (kind 29, the three hooks, a native "toString"),
// made on first use.
VQObjectBase* JS_InitRootPrototypes();
// The root prototype, or null while it does not exist.
VQObjectBase* JS_RootPrototype();
// Forgets the root prototype (shutdown drops it; the collector frees it).
void JS_DropRootPrototype();

// out = a new plain object of class "Object" whose prototype is the root
// prototype. The old content of out is released.
void JS_NewObject(RValue* out);
// A new function object of class "Function" whose native entry is `native`,
// with the has-instance hook, the construct hook when `constructor` is set,
// and "length" = argument count.
CScriptRef* JS_MakeNativeFunction(BuiltinFunction native, int32_t argumentCount, bool constructor);
// out (old content released) = a plain object of class "Error" with the given
// prototype (may be null): "message" (the message value's text when
// messageCount > 0, else empty), "name" and an empty "callstack"; its slot 0
// holds a struct whose "constructor" is the error object.
void JS_MakeError(const char* errorName, VQObjectBase* prototype, RValue* out, int32_t messageCount,
                  const RValue* message);

// True for a function object (object kind 3).
bool JS_IsFunctionObject(const VQObjectBase* object);
// False for the primitive kinds and unset; for a struct, whether its object is
// a function object; any other kind is reported and gives false.
bool JS_IsCallable(const RValue* value);
// True for a struct value whose object is an accessor pair (object kind 2).
bool JS_IsAccessorPair(const RValue* value);

// ---- Member access. Member names are variable names; a name that no
// variable has cannot be a member.

// The own member (map only), copied bitwise without taking a reference: the
// value stays owned by the object. Unset when absent.
void JS_GetOwnProperty(VQObjectBase* object, RValue* out, const char* name);
// The first answer other than unset along the prototype chain, each object
// asked through its hook chain; borrowed as JS_GetOwnProperty. Returns out's kind.
uint32_t JS_GetProperty(VQObjectBase* object, RValue* out, const char* name);
// JS_GetProperty, with an accessor pair replaced by its getter's result
// (undefined when it has no getter). Out's old content is released; the value
// it gets is its own (references taken).
void JS_GetValue(VQObjectBase* object, RValue* out, const char* name);
// Own member through the hook chain, else along the prototype chain.
bool JS_HasProperty(VQObjectBase* object, const char* name);
// Whether a put of that name may proceed.
bool JS_CanPut(VQObjectBase* object, const char* name);
// The ordinary store: an accessor pair's setter, or an own data member.
// A refused put raises "NoMessage" when `throwFlag` is set.
void JS_Put(VQObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// Defines or redefines an own member with the value and its flags word.
// 1 when done; rejected: 2 with `throwFlag`, else 0.
int32_t JS_DefineOwnProperty(VQObjectBase* object, const char* name, RValue* value, bool throwFlag);
// out = bool: whether the member is gone.
void JS_DeleteProperty(VQObjectBase* object, RValue* out, const char* name, bool strict);
// The identity test of redefinitions.
bool JS_SameValue(const RValue* a, const RValue* b);
// 0 when value is not a struct; 2 when the function's own slot 0 holds no
// struct; else 1 when that struct is on value's prototype chain.
int32_t JS_FunctionHasInstance(VQObjectBase* function, const RValue* value);
// For a struct value: out = a copy (with references) of the member named by
// the name value's text; false when there is none or the value is no struct.
bool JS_GetMember(const RValue* structValue, const RValue* nameValue, RValue* out);

// ---- Accessor pairs.

// Runs the getter (slot 0) of the accessor pair held by `property` with the
// holder as self and other; result (released first) is undefined when there
// is no getter.
void JS_CallGetter(VQObjectBase* holder, RValue* result, const RValue* property);
// Runs the setter (slot 1) with the value as its one argument.
void JS_CallSetter(VQObjectBase* holder, RValue* value, const RValue* property);
// The last resort of an accessor function without code: its member
// "[[Call_Cpp_Builtin]]" as a pointer value holding one of these, called as
// (holder, 0, result) for a get and (holder, 0, value) for a set.
using JS_CppAccessorFunction = void (*)(VQObjectBase* holder, int32_t unused, RValue* value);

// ---- "Arguments" objects of interpreted calls.

// out (old content released) = an "Arguments" object holding copies of the
// values (max(function's "length", count) slots, the rest undefined), with
// "length" and, unless noCallee, "callee" = the function.
void JS_MakeArgumentsObject(RValue* out, VQObjectBase* function, int32_t count, const RValue* values, bool noCallee);
// Digit-only names below the slot count read the argument storage (borrowed,
// as JS_GetOwnProperty).
void Arguments_GetOwnProperty(VQObjectBase* object, RValue* out, const char* name);
// Digit-only names store into the argument storage.
void Arguments_Put(VQObjectBase* object, const RValue* value, const char* name);

// ---- Texts and objects of values.

// The native "toString" of the root prototype: "{ name : value, ... }" over
// the own members (values as they print nested, so strings are quoted), then
// the accessor members of the prototype chain.
void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// A struct value's object; a number, bool, int or a reference to an object or
// instance: the instance of that number; anything else null.
VQObjectBase* RValue_GetObject(const RValue* value);
// The first instance of an iteration over the target (-1 self, -2 other, ...).
CInstance* Instance_FindByTarget(CInstance* self, CInstance* other, int32_t target);

// ---- What the object model needs of instances. The instance layer installs
// these; until it does no number names an instance.
struct ObjectModelInstanceServices {
    int32_t (*instanceId)(VQObjectBase* instance);             // an instance's id
    CInstance* (*findForTarget)(int32_t target);               // the instance a number names, or null
    CInstance* (*firstOfTarget)(CInstance* self, CInstance* other, int32_t target);  // first of an iteration
};
void ObjectModel_SetInstanceServices(const ObjectModelInstanceServices& services);
// The id of an instance (object kind 1); -1 while no instance layer is installed.
int32_t ObjectModel_InstanceId(VQObjectBase* instance);
