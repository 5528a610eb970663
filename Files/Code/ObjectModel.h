#pragma once
// The script object model: the root "Object" prototype, plain objects, native
// function objects and the member hooks of structs.
//
// Least form: what objects, weak references and exceptions need to be made in
// their final shape: the root prototype with its "toString" function object,
// plain objects, native function objects, and the table of struct hooks the
// object model installs (all null until it does). The hooks' bodies, accessor
// pairs, "Arguments", "Error" objects and the default struct text come with
// the object model.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ObjectBase.h"

class CScriptRef;

struct StructPropertyHooks {
    PropertyGetOwnHook getOwn;
    PropertyDeleteHook deleteProperty;
    PropertyDefineOwnHook defineOwn;
};
// The hooks every struct gets; null until the object model installs them.
extern StructPropertyHooks g_StructPropertyHooks;

// The root "Object" prototype, made on first use.
VQObjectBase* JS_InitRootPrototypes();
// The root prototype, or null while it does not exist.
VQObjectBase* JS_RootPrototype();
// Forgets the root prototype (shutdown drops it; the collector frees it).
void JS_DropRootPrototype();

// out = a new plain object of class "Object" whose prototype is the root prototype.
void JS_NewObject(RValue* out);
// A new function object of class "Function" whose native entry is `native`,
// with "length" = argument count.
CScriptRef* JS_MakeNativeFunction(BuiltinFunction native, int32_t argumentCount, bool constructor);

// The native "toString" of the root prototype.
// Least form: leaves the result undefined; the object model writes the text.
void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
