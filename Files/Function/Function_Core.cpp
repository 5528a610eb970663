#include "Files/Function/Function_Core.h"

#include <algorithm>
#include <cstdint>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Code/WeakRef.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/Script.h"
#include "Files/Variable/VariableAccess.h"

namespace {

// The target number that asks for an unbound method without an error.
constexpr int32_t kUnboundTarget = -16;

CScriptRef* MethodObject(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
    return value->obj->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(value->obj) : nullptr;
}

// The first instance a with-target number names, or null.
CInstance* FirstInstanceOf(int32_t target, CInstance* self, CInstance* other)
{
    InstanceIterator iterator;
    InstanceIterator_Init(&iterator, target, self, other, false);
    return iterator.Next();
}

void Bind(CScriptRef* method, VQObjectBase* bound)
{
    if (bound == nullptr) return;
    RValue_ReleaseIfRef(&method->m_boundSelf);
    RValue_InitObject(&method->m_boundSelf, bound);
    GC_WriteBarrier(method, bound);
}

// A new method value running the script, bound to `bound` (or unbound). A
// script without compiled code (none has it before loading binds it) is held
// by the method itself.
void MethodForScript(RValue& result, CScript* script, VQObjectBase* bound)
{
    Method_Create(&result, script->Function(), bound);
    if (script->Function() == nullptr) static_cast<CScriptRef*>(result.obj)->m_script = script;
}

// The script a method value runs, or null when it wraps a built-in.
CScript* ScriptOfMethod(const CScriptRef* method)
{
    if (method->m_script != nullptr) return method->m_script;
    if (method->m_function != nullptr) return Script_FindByFunction(method->m_function);
    return nullptr;
}

// The script a function number names: a script asset index below 100000, a
// script id from 100000.
CScript* ScriptOfNumber(int32_t number)
{
    if (number < 0) return nullptr;
    return Script_GetByIndex(number < FUNCTION_ID_SCRIPT_BASE ? number : number - FUNCTION_ID_SCRIPT_BASE);
}

void F_ReleaseMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Function_SetReleaseMode(ArgAsReal(args, 0) < 0.5);
}

void SetResultBool(RValue& result, bool truth)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitBool(&result, truth);
}

// method_call(method, [array], [offset], [count]).
void F_MethodCall(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 1) {
        RuntimeError("method_call : wrong number of arguments");
        return;
    }
    ArrayRef* array = nullptr;
    if (argc >= 2) {
        if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
            RuntimeError("method_call : argument 1 must be an array");
            return;
        }
        array = args[1].arr;
    }
    const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
    const int32_t offset = argc >= 3 ? ArgAsInt32(args, 2) : 0;
    const int32_t count = argc >= 4 ? ArgAsInt32(args, 3) : length;
    int64_t start = offset < 0 ? int64_t(offset) + length : int64_t(offset);
    start = std::min<int64_t>(start, length);
    if (start < 0) start = 0;
    int64_t taken = 0;
    int64_t step = 1;
    if (count >= 0) {
        taken = std::min<int64_t>(count, length - start);
    } else {
        // Downward from start; a start at the end begins at the last element,
        // so the walk never leaves the array.
        step = -1;
        if (start >= length) start = length - 1;
        taken = std::min<int64_t>(-int64_t(count), start + 1);
    }
    if (taken < 0) taken = 0;
    auto** pointers = static_cast<RValue**>(__builtin_alloca(sizeof(RValue*) * size_t(taken + 1)));
    for (int64_t i = 0; i < taken; ++i) pointers[i] = &array->items[start + i * step];
    Method_Call(self, other, &result, int32_t(taken), &args[0], pointers);
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || MethodObject(&args[0]) == nullptr) return;
    const int32_t index = Method_GetFunctionIndex(&args[0]);
    RValue_SetRef(&result, REFTYPE_TAG_SCRIPT, index);
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const CScriptRef* method = argc >= 1 ? MethodObject(&args[0]) : nullptr;
    if (method == nullptr || RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT) return;
    VQObjectBase* bound = method->m_boundSelf.obj;
    if (bound == nullptr) return;
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    if (bound->m_kind == OBJECT_KIND_INSTANCE)
        RValue_InitRef(&result, REFTYPE_TAG_INSTANCE, AsInstance(bound)->id);
    else
        RValue_InitObject(&result, bound);
}

CWeakRef* WeakRefOf(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
    return value->obj->m_kind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(value->obj) : nullptr;
}

void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc != 1) {
        RuntimeError("incorrect number of arguments to weak_ref_create");
        return;
    }
    VQObjectBase* target = nullptr;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT)
        target = args[0].obj;
    else
        target = AsObject(FirstInstanceOf(RValue_ToInt32(&args[0]), self, other));
    if (target == nullptr) {
        RuntimeError("invalid argument passed to weak_ref_create");
        return;
    }
    auto* weakRef = new CWeakRef();
    WeakRef_Point(weakRef, target);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitObject(&result, weakRef);
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        RuntimeError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (const CWeakRef* weakRef = WeakRefOf(&args[0])) SetResultBool(result, weakRef->m_target != nullptr);
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || argc > 3) {
        RuntimeError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        RuntimeError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    const ArrayRef* array = args[0].arr;
    if (array == nullptr || array->items == nullptr) {
        RuntimeError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    const int32_t length = array->length;
    const int32_t offset = argc >= 2 ? ArgAsInt32(args, 1) : 0;
    int64_t count = argc >= 3 ? ArgAsInt32(args, 2) : length;
    const int64_t start = std::max(offset, 0);
    if (offset < 0) count += offset;
    if (start >= length) return;
    count = std::min<int64_t>(count, length - start);
    if (count <= 0) return;
    bool undefinedForGood = false;
    bool anyAlive = false;
    for (int64_t i = start; i < start + count; ++i) {
        const CWeakRef* weakRef = WeakRefOf(&array->items[i]);
        if (weakRef == nullptr)
            undefinedForGood = true;
        else if (weakRef->m_target != nullptr)
            anyAlive = true;
    }
    if (!undefinedForGood) SetResultBool(result, anyAlive);
}

}  // namespace

void F_Method(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* bound = nullptr;
    const uint32_t selfKind = RValue_Kind(&args[0]);
    if (selfKind == VALUE_OBJECT) {
        bound = args[0].obj;
    } else if (selfKind != VALUE_UNDEFINED) {
        const int32_t id = RValue_ToInt32(&args[0]);
        bound = AsObject(FirstInstanceOf(id, self, other));
        if (bound == nullptr && id != kUnboundTarget) {
            RuntimeError("Unable to find instance for id %d", id);
            return;
        }
    }
    const RValue* function = &args[1];
    if (RValue_Kind(function) == VALUE_OBJECT) {
        CScriptRef* source = MethodObject(function);
        if (source == nullptr) return;
        CScript* script = ScriptOfMethod(source);
        if (script == nullptr) {
            // A method that wraps a built-in is returned as it is.
            RValue_ReleaseIfRef(&result);
            result.flags = 0;
            RValue_InitObject(&result, source);
            return;
        }
        MethodForScript(result, script, bound);
        return;
    }
    const int32_t number = RValue_ToInt32(function);
    if (bound == nullptr) {
        if (CScriptRef* cached = MethodCache_Find(number)) {
            RValue_ReleaseIfRef(&result);
            result.flags = 0;
            RValue_InitObject(&result, cached);
            return;
        }
    }
    if (number == -1) return;
    const int32_t builtin = number & 0xFFFFFF;
    if (builtin < Function_Count()) {
        const BuiltinFunctionEntry* entry = Function_Entry(builtin);
        CScriptRef* method = JS_MakeNativeFunction(entry->function, entry->argCount, false);
        method->m_nativeArgCount = entry->argCount;
        RValue_ReleaseIfRef(&result);
        result.flags = 0;
        RValue_InitObject(&result, method);
        if (bound != nullptr)
            Bind(method, bound);
        else
            MethodCache_Store(number, method);
        return;
    }
    if ((number & 0x1000000) != 0) return;
    CScript* script = ScriptOfNumber(number);
    if (script == nullptr) return;
    MethodForScript(result, script, bound);
    if (bound == nullptr && RValue_Kind(&result) == VALUE_OBJECT)
        MethodCache_Store(number, static_cast<CScriptRef*>(result.obj));
}

void Core_RegisterBuiltins()
{
    Function_Register("method", &F_Method, 2);
    Function_Register("method_call", &F_MethodCall, -1);
    Function_Register("method_get_index", &F_MethodGetIndex, 1);
    Function_Register("method_get_self", &F_MethodGetSelf, 1);
    Function_Register("weak_ref_create", &F_WeakRefCreate, 1);
    Function_Register("weak_ref_alive", &F_WeakRefAlive, 1);
    Function_Register("weak_ref_any_alive", &F_WeakRefAnyAlive, -1);
    Function_Register("pkx_release_mode", &F_ReleaseMode, 1);
    Function_Register("debug_get_callstack", &debug_get_callstack, -1);
    Builtin_SetCallableServices(&Function_IsCallableIndex, &F_Method);
}
