#pragma once
// A method or function value: a function (compiled, native or interpreted)
// with the self it is bound to and the static struct of its script.
#include "Files/Code/ObjectBase.h"
#include "Files/Code/Value.h"

class CScript;

// Object-model hooks of function objects.
using FunctionHasInstanceHook = int32_t (*)(VQObjectBase* function, const RValue* value);
using FunctionConstructHook = void (*)(RValue* out);

class CScriptRef : public VQSelfDeletingObject {
public:
    CScriptRef(int32_t slotCount, int32_t defaultSlotKind);
    ~CScriptRef() override;

    CScript* m_script = nullptr;              // an interpreted function's script record
    BuiltinFunction m_nativeEntry = nullptr;  // called with the caller's self on the context stack
    int32_t m_nativeArgCount = 0;             // a built-in's declared count: its argument array holds at least this many
    ScriptFunction m_function = nullptr;      // a compiled function
    RValue m_extra;      // unset; a struct here encloses the "Locals" frame of a call
    RValue m_boundSelf;  // unset, or a struct value when bound
    VQObjectBase* m_staticStruct = nullptr;
    FunctionHasInstanceHook m_hasInstanceHook = nullptr;
    FunctionConstructHook m_constructHook = nullptr;
    void* m_reserved = nullptr;
};
