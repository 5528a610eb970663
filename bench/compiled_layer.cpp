// The compiled-code layer against the runtime calls it stands for: member
// reads and stores, compound assignment, arithmetic on values and built-in
// calls by index.
#include <benchmark/benchmark.h>

#include "Files/Code/Call.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Compiled/Compiled.h"
#include "Files/Run/MainThread.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

using namespace pkx;

namespace {

PKX_VAR(speed);
PKX_BUILTIN_REF(bench_add);

void BenchAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, args[0].real + args[1].real);
}

VQObjectBase* MakeStruct()
{
    static bool ready = false;
    if (!ready) {
        MainThread_Register();
        Function_Register("bench_add", &BenchAdd, 2);
        ready = true;
    }
    RValue made;
    RValue_InitUnset(&made);
    Struct_Create(&made);
    made.obj->SetPropertyReal("speed", 0, 7);
    return made.obj;
}

void RawMemberAdd(benchmark::State& state)
{
    VQObjectBase* object = MakeStruct();
    int32_t id = Variable_FindSlot(object, "speed");
    RValue one;
    RValue_InitReal(&one, 1);
    for (auto _ : state) {
        RValue sum;
        RValue_Add(&sum, object->FindSlotInherited(id), &one);
        Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, &sum);
        RValue_ReleaseIfRef(&sum);
    }
    benchmark::DoNotOptimize(object->FindSlot(id)->real);
}
BENCHMARK(RawMemberAdd);

void LayerMemberAdd(benchmark::State& state)
{
    Object self(MakeStruct());
    for (auto _ : state) self[speed] = self[speed] + 1;
    benchmark::DoNotOptimize(toReal(self[speed]));
}
BENCHMARK(LayerMemberAdd);

void LayerMemberCompound(benchmark::State& state)
{
    Object self(MakeStruct());
    for (auto _ : state) self[speed] += 1;
    benchmark::DoNotOptimize(toReal(self[speed]));
}
BENCHMARK(LayerMemberCompound);

void RawBuiltinCall(benchmark::State& state)
{
    MakeStruct();
    int32_t index = -1;
    Function_Lookup("bench_add", &index);
    RValue a, b, result;
    RValue_InitReal(&a, 1);
    RValue_InitReal(&b, 2);
    RValue_InitReal(&result, 0);
    RValue* args[2] = {&a, &b};
    for (auto _ : state) Builtin_Call(nullptr, nullptr, &result, 2, index, args);
    benchmark::DoNotOptimize(result.real);
}
BENCHMARK(RawBuiltinCall);

void LayerBuiltinCall(benchmark::State& state)
{
    MakeStruct();
    Value a = 1, b = 2, result;
    for (auto _ : state) result = bench_add(a, b);
    benchmark::DoNotOptimize(result.toReal());
}
BENCHMARK(LayerBuiltinCall);

}  // namespace
