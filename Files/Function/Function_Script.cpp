#include "Files/Function/Function_Script.h"

#include <algorithm>
#include <cstdint>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Script/Script.h"

namespace {

// The function index the first argument names (-1 when none).
int32_t ResolveFunction(const RValue* args, bool quiet)
{
    if (Value_IsMethod(&args[0])) return Method_GetFunctionIndex(&args[0]);
    return ArgAsRefIndexBounded(args, 0, REFTYPE_TAG_SCRIPT, Script_Count(), nullptr, true, quiet);
}

// Calls a resolved function with `argc` values. Built-ins go through the
// table's call path, which fills arguments up to the registered count with
// undefined, so a built-in never reads past what it was given.
void CallFunction(RValue& result, CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args)
{
    if (argc < 0) argc = 0;
    const int32_t savedAllowance = g_PendingConstructorCount;
    g_PendingConstructorCount = 1;
    if (id >= 0 && id < Function_Count()) {
        Script_Call(id, self, other, argc, &result, args);
    } else if (id < FUNCTION_ID_SCRIPT_BASE || !Script_Exists(id - FUNCTION_ID_SCRIPT_BASE)) {
        RuntimeError("Trying to execute non-existing script.");
    } else {
        LocalValue answer;
        RValue_InitUndefined(&answer.v);
        Script_CallUnwrapped(id, self, other, argc, &answer.v, args);
        RValue_ReleaseIfRef(&result);
        result = answer.v;
        RValue_InitUndefined(&answer.v);
    }
    g_PendingConstructorCount = savedAllowance;
}

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t id = ArgAsRefIndexBounded(args, 0, REFTYPE_TAG_SCRIPT, Script_Count(), nullptr, true, true);
    if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitReal(&result, Script_Exists(id) ? 1.0 : 0.0);
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (JS_IsCallable(&args[0])) {
        if (!Value_IsMethod(&args[0])) return;
        auto* method = static_cast<CScriptRef*>(args[0].obj);
        const char* name = Method_GetScriptName(method);
        if (name != nullptr) SetResultText(&result, name);
        return;
    }
    const int32_t id = ResolveFunction(args, false);
    const char* name = "<unknown>";
    if (id < 0)
        name = "<undefined>";
    else if (id < FUNCTION_ID_SCRIPT_BASE && id < Function_Count())
        name = Function_Entry(id)->name;
    else if (id >= FUNCTION_ID_SCRIPT_BASE)
        name = Script_GetName(id);
    SetResultText(&result, name);
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    // With no function at all there is nothing to call.
    if (argc < 1) return;
    const int32_t saved = g_PendingConstructorCount;
    g_PendingConstructorCount = 1;
    const int32_t id = ResolveFunction(args, false);
    g_PendingConstructorCount = saved;
    CallFunction(result, self, other, id, argc - 1, args + 1);
}

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 1) return;
    const RValue* items = nullptr;
    int32_t length = 0;
    if (argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY) {
        const ArrayRef* array = args[1].arr;
        if (array != nullptr && array->items != nullptr) {
            items = array->items;
            length = array->length;
        }
    }
    if (argc >= 3) {
        const int32_t offset = ArgAsInt32(args, 2);
        if (offset < 0 || offset > length) {
            RuntimeError("array base offset %d is out of range 0..%d", offset, length);
            return;
        }
        if (items != nullptr) items += offset;
        length -= offset;
    }
    if (argc >= 4) length = std::min(ArgAsInt32(args, 3), length);
    if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_ARRAY) {
        RuntimeError("script_execute_ext : argument 2 is not an array");
        return;
    }
    // A negative count calls with no arguments.
    if (length < 0) length = 0;
    const int32_t saved = g_PendingConstructorCount;
    g_PendingConstructorCount = 1;
    const int32_t id = ResolveFunction(args, false);
    g_PendingConstructorCount = saved;
    auto* copies = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(length + 1)));
    for (int32_t i = 0; i < length; ++i) {
        RValue_InitUndefined(&copies[i]);
        RValue_CopyInto(&copies[i], &items[i]);
    }
    CallFunction(result, self, other, id, length, copies);
    for (int32_t i = 0; i < length; ++i) RValue_ReleaseIfRef(&copies[i]);
}

}  // namespace

void Script_RegisterBuiltins()
{
    Function_Register("script_exists", &F_ScriptExists, 1);
    Function_Register("script_get_name", &F_ScriptGetName, 1);
    Function_Register("script_execute", &F_ScriptExecute, -1);
    Function_Register("script_execute_ext", &F_ScriptExecuteExt, -1);
}
