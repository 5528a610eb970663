// Members of a 32-member struct read and written by name (variable_struct_get
// and variable_struct_set) and by hash (struct_get_from_hash), against the
// compiled layer's access through a resolved slot.
#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/String.h"
#include "Files/Compiled/Compiled.h"
#include "Files/Function/Function_Variable.h"
#include "Files/Run/MainThread.h"
#include "Files/Variable/VariableNames.h"

using namespace pkx;

namespace {

PKX_VAR(member16);

VQObjectBase* MakeStruct()
{
    static VQObjectBase* made = nullptr;
    if (made == nullptr) {
        MainThread_Register();
        Variable_RegisterBuiltins();
        RValue value;
        RValue_InitUnset(&value);
        Struct_Create(&value);
        made = value.obj;
        for (int32_t i = 0; i < 32; ++i) made->SetPropertyReal(("member" + std::to_string(i)).c_str(), i, 7);
    }
    return made;
}

BuiltinFunction Builtin(const char* name)
{
    int32_t id = -1;
    Function_Lookup(name, &id);
    return Function_Entry(id)->function;
}

void ByNameGet(benchmark::State& state)
{
    RValue args[2];
    RValue_InitObject(&args[0], MakeStruct());
    RValue_InitString(&args[1], "member16");
    BuiltinFunction get = Builtin("variable_struct_get");
    BuiltinNameScope name("variable_struct_get");
    for (auto _ : state) {
        RValue result;
        RValue_InitUndefined(&result);
        get(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.real);
    }
    RValue_ReleaseIfRef(&args[1]);
}
BENCHMARK(ByNameGet);

void ByNameSet(benchmark::State& state)
{
    RValue args[3];
    RValue_InitObject(&args[0], MakeStruct());
    RValue_InitString(&args[1], "member16");
    RValue_InitReal(&args[2], 5);
    BuiltinFunction set = Builtin("variable_struct_set");
    BuiltinNameScope name("variable_struct_set");
    for (auto _ : state) {
        RValue result;
        RValue_InitUndefined(&result);
        set(result, nullptr, nullptr, 3, args);
    }
    RValue_ReleaseIfRef(&args[1]);
}
BENCHMARK(ByNameSet);

void ByHashGet(benchmark::State& state)
{
    RValue args[2];
    RValue_InitObject(&args[0], MakeStruct());
    RValue_InitReal(&args[1], Variable_FindSlot(nullptr, "member16"));
    BuiltinFunction get = Builtin("struct_get_from_hash");
    BuiltinNameScope name("struct_get_from_hash");
    for (auto _ : state) {
        RValue result;
        RValue_InitUndefined(&result);
        get(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(ByHashGet);

void ResolvedSlotGet(benchmark::State& state)
{
    Object self(MakeStruct());
    for (auto _ : state) benchmark::DoNotOptimize(toReal(self[member16]));
}
BENCHMARK(ResolvedSlotGet);

void ResolvedSlotSet(benchmark::State& state)
{
    Object self(MakeStruct());
    for (auto _ : state) self[member16] = 5;
    benchmark::DoNotOptimize(toReal(self[member16]));
}
BENCHMARK(ResolvedSlotSet);

}  // namespace
