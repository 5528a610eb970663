#include "Files/Code/CallConstruct.h"

#include "Files/Code/ReservedBuiltins.h"

#include "Files/Code/Array.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Script/Script.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"

namespace {

// Restores the pending constructor count however the call ends.
class PendingConstructorScope {
public:
    PendingConstructorScope() : m_saved(g_PendingConstructorCount) { g_PendingConstructorCount = 1; }
    ~PendingConstructorScope() { g_PendingConstructorCount = m_saved; }
    PendingConstructorScope(const PendingConstructorScope&) = delete;
    PendingConstructorScope& operator=(const PendingConstructorScope&) = delete;

private:
    int32_t m_saved;
};

// The global variable that holds a constructor script, made on first use.
const RValue* ScriptConstructor(int32_t scriptId, CInstance* self, CInstance* other, LocalValue* made)
{
    VQObjectBase* global = g_GlobalObject;
    int32_t slot = Variable_FindOrAddSlot(global, Script_GetName(scriptId));
    RValue* member = global != nullptr ? global->FindSlot(slot) : nullptr;
    if (member != nullptr && RValue_Kind(member) != VALUE_UNSET) return member;
    BuiltinFunction method = Builtin_MethodFunction();
    if (method == nullptr) return &made->v;
    RValue arguments[2];
    RValue_InitUndefined(&arguments[0]);
    arguments[1].flags = 0;
    RValue_InitReal(&arguments[1], double(scriptId));
    {
        BuiltinNameScope name("method");
        method(made->v, self, other, 2, arguments);
    }
    if (global != nullptr) global->SetSlotValue(slot, &made->v, 7);
    return &made->v;
}

CScript* ScriptOf(const CScriptRef* function)
{
    if (function->m_script != nullptr) return function->m_script;
    return function->m_function != nullptr ? Script_FindByFunction(function->m_function) : nullptr;
}

}  // namespace

void NewPKXObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    JS_NewObject(&result);
    VQObjectBase* object = result.obj;

    LocalValue made;
    const RValue* constructor = &made.v;
    if (argc >= 1 && RValue_Kind(&args[0]) == VALUE_OBJECT) {
        constructor = &args[0];
    } else if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    } else {
        int32_t id = RValue_ToInt32(&args[0]);
        if (id >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(id)) constructor = ScriptConstructor(id, self, other, &made);
    }

    if (RValue_Kind(constructor) != VALUE_OBJECT || constructor->obj == nullptr ||
        constructor->obj->m_kind != OBJECT_KIND_SCRIPTREF) {
        RuntimeError("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor->obj);
    if ((function->m_flags & OBJECT_FLAG_CONSTRUCTOR) == 0)
        RuntimeError("target function for 'new' must be a constructor");

    if (function->m_staticStruct != nullptr) {
        object->m_prototype = function->m_staticStruct;
        GC_WriteBarrier(object, object->m_prototype);
    }
    ContextStackScope holder(object);
    CInstance* callOther = self;
    if (RValue_Kind(&function->m_boundSelf) == VALUE_OBJECT) callOther = AsInstance(function->m_boundSelf.obj);
    GC_WriteBarrier(function, object);
    if (CScript* script = ScriptOf(function)) {
        object->m_className = script->m_name;
        if (object->m_prototype != nullptr) object->m_prototype->m_className = script->m_name;
    }

    int32_t count = argc - 1;
    RValue* rest = args + 1;
    PendingConstructorScope pending;
    LocalValue discarded;
    if (function->m_function != nullptr) {
        auto** pointers = static_cast<RValue**>(__builtin_alloca(sizeof(RValue*) * size_t(count + 1)));
        for (int32_t i = 0; i < count; ++i) pointers[i] = &rest[i];
        function->m_function(AsInstance(object), callOther, &discarded.v, count, pointers);
        return;
    }
    auto* copies = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(count + 1)));
    struct Release {
        RValue* values;
        int32_t n;
        ~Release()
        {
            for (int32_t i = 0; i < n; ++i) RValue_ReleaseIfRef(&values[i]);
        }
    } release{copies, 0};
    for (int32_t i = 0; i < count; ++i, ++release.n) {
        RValue_InitUndefined(&copies[i]);
        RValue_CopyInto(&copies[i], &rest[i]);
    }
    Method_RunFunctionObject(AsInstance(object), callOther, &discarded.v, function, count, copies);
}

void NewPKXArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitUndefined(&result);
    RValue_InitNewArray(&result, 0);
    int64_t savedStamp = g_ArrayCurrentOwnerStamp;
    g_ArrayCurrentOwnerStamp = 0;
    struct RestoreStamp {
        int64_t stamp;
        ~RestoreStamp() { g_ArrayCurrentOwnerStamp = stamp; }
    } restore{savedStamp};
    ContextStackScope holder(AsObject(self));
    // From the last to the first, so that the array is sized once.
    for (int32_t i = argc - 1; i >= 0; --i) RValueArray_StoreElement(&result, &args[i], self, i);
}

void CallConstruct_Register()
{
    Function_Register("@@NewPKXObject@@", &NewPKXObject, 0);
    Function_Register("@@NewPKXArray@@", &NewPKXArray, 0);
}
