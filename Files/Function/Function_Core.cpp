#include "Files/Function/Function_Core.h"

#include <cstdint>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/Script.h"
#include "Files/Variable/VariableAccess.h"

namespace {

// The self argument 0 names: undefined binds none, a struct binds itself,
// anything else is an instance target.
bool BindTarget(const RValue* target, CInstance* self, CInstance* other, VQObjectBase** bound)
{
    *bound = nullptr;
    uint32_t kind = RValue_Kind(target);
    if (kind == VALUE_UNDEFINED) return true;
    if (kind == VALUE_OBJECT) {
        *bound = target->obj;
        return true;
    }
    int32_t id = RValue_ToInt32(target);
    CInstance* instance = id == TARGET_SELF ? self : id == TARGET_OTHER ? other : Instance_FindForTarget(id);
    if (instance == nullptr) {
        RuntimeError("Unable to find instance for id %d", id);
        return false;
    }
    *bound = AsObject(instance);
    return true;
}

// A new method value for the function of `source` (a method value), bound to `bound`.
void CopyFunction(RValue& result, const CScriptRef* source, VQObjectBase* bound)
{
    if (source->m_function != nullptr) {
        Method_Create(&result, source->m_function, bound);
        return;
    }
    Method_CreateEmpty(&result);
    auto* method = static_cast<CScriptRef*>(result.obj);
    method->m_nativeEntry = source->m_nativeEntry;
    method->m_nativeArgCount = source->m_nativeArgCount;
    method->m_script = source->m_script;
    method->m_staticStruct = source->m_staticStruct;
    method->m_flags |= source->m_flags & OBJECT_FLAG_CONSTRUCTOR;
    if (bound != nullptr) {
        RValue_InitObject(&method->m_boundSelf, bound);
        GC_WriteBarrier(method, bound);
    }
    if (method->m_staticStruct != nullptr) GC_WriteBarrier(method, method->m_staticStruct);
}

void F_ReleaseMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Function_SetReleaseMode(ArgAsReal(args, 0) < 0.5);
}

}  // namespace

void F_Method(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* bound = nullptr;
    if (!BindTarget(&args[0], self, other, &bound)) return;
    const RValue* function = &args[1];
    if (Value_IsMethod(function)) {
        CopyFunction(result, static_cast<const CScriptRef*>(function->obj), bound);
        return;
    }
    uint32_t kind = RValue_Kind(function);
    bool numberLike = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                      (kind == VALUE_REF && uint32_t(function->bits >> 32) == REFTYPE_TAG_SCRIPT);
    int32_t index = numberLike ? RValue_ToInt32(function) : -1;
    if (numberLike && index >= 0 && index < Function_Count()) {
        if (bound == nullptr) {
            RValue_SetObject(&result, Method_SharedBuiltin(index));
            return;
        }
        Method_CreateNative(&result, Function_Entry(index)->function, Function_Entry(index)->argCount);
        auto* method = static_cast<CScriptRef*>(result.obj);
        RValue_InitObject(&method->m_boundSelf, bound);
        GC_WriteBarrier(method, bound);
        return;
    }
    if (numberLike && index >= FUNCTION_ID_SCRIPT_BASE) {
        if (CScript* script = Script_GetByIndex(index - FUNCTION_ID_SCRIPT_BASE)) {
            Method_Create(&result, script->Function(), bound);
            return;
        }
    }
    RuntimeError("%s :: argument %d is neither a method or a function", Builtin_CurrentName(), 1);
}

void Core_RegisterBuiltins()
{
    Function_Register("method", &F_Method, 2);
    Function_Register("pkx_release_mode", &F_ReleaseMode, 1);
    Function_Register("debug_get_callstack", &debug_get_callstack, -1);
    Builtin_SetCallableServices(&Function_IsCallableIndex, &F_Method);
}
