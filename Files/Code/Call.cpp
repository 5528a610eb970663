#include "Files/Code/Call.h"

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Script/Extensions.h"
#include "Platform/MemoryManager.h"

namespace {

// The call itself, once the entry is known.
RValue* CallEntry(const BuiltinFunctionEntry* entry, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                  RValue** args)
{
    if (argc < 0) argc = 0;
    int32_t slots = entry->argCount > argc ? entry->argCount : argc;
    auto* values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(slots + 1)));
    for (int32_t i = 0; i < argc; ++i) values[i] = *args[i];
    for (int32_t i = argc; i < slots; ++i) RValue_InitUndefined(&values[i]);
    RValue_ReleaseIfRef(result);
    RValue_InitUndefined(result);
    BuiltinNameScope current(entry->name);
    entry->function(*result, self, other, argc, values);
    return result;
}

}  // namespace

RValue* Builtin_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index, RValue** args)
{
    const BuiltinFunctionEntry* entry = Function_Entry(index);
    if (entry == nullptr) {
        RuntimeError("attempting to call unresolved function with index %d", index);
        return result;
    }
    return CallEntry(entry, self, other, result, argc, args);
}

RValue* Builtin_CallNamed(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                          const char* name, RValue** args)
{
    const BuiltinFunctionEntry* entry = Function_Entry(index);
    if (entry == nullptr) {
        RuntimeError("attempting to call unresolved function %s", name != nullptr ? name : "<unknown>");
        return result;
    }
    return CallEntry(entry, self, other, result, argc, args);
}

RValue* Extension_CallFunction(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                               RValue** args)
{
    if (argc < 0) argc = 0;
    auto* values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(argc + 1)));
    for (int32_t i = 0; i < argc; ++i) {
        RValue_InitUndefined(&values[i]);
        RValue_CopyInto(&values[i], args[i]);
    }
    struct Release {
        RValue* values;
        int32_t count;
        ~Release()
        {
            for (int32_t i = 0; i < count; ++i) {
                RValue_ReleaseIfRef(&values[i]);
                RValue_InitUndefined(&values[i]);
            }
        }
    } release{values, argc};
    Extension_CallByIndex(self, other, id - FUNCTION_ID_EXTENSION_BASE, argc, values, result);
    return result;
}

void ScriptArguments_Init(ScriptArguments* arguments, int32_t argc, int32_t declared, RValue* const* args)
{
    if (argc < 0) argc = 0;
    int32_t count = argc > declared ? argc : declared;
    arguments->count = count;
    arguments->pointers = nullptr;
    if (count <= 0) return;
    auto* block = static_cast<char*>(MemoryManager_Allocate(
        uint64_t(count) * (sizeof(RValue*) + sizeof(RValue)), __FILE__, __LINE__, false));
    auto** pointers = reinterpret_cast<RValue**>(block);
    auto* values = reinterpret_cast<RValue*>(block + size_t(count) * sizeof(RValue*));
    for (int32_t i = 0; i < count; ++i) {
        if (i < argc)
            RValue_CopyConstruct(&values[i], args[i]);
        else
            RValue_InitUndefined(&values[i]);
        pointers[i] = &values[i];
    }
    arguments->pointers = pointers;
}

void ScriptArguments_Free(ScriptArguments* arguments)
{
    for (int32_t i = 0; i < arguments->count; ++i) {
        RValue_ReleaseIfRef(arguments->pointers[i]);
        RValue_InitUndefined(arguments->pointers[i]);
    }
    MemoryManager_Free(arguments->pointers);
    arguments->pointers = nullptr;
    arguments->count = 0;
}
