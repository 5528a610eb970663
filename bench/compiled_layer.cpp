// The compiled-code layer against the runtime calls it stands for: member
// reads and stores, compound assignment, arithmetic on values, built-in
// calls by index, and a Step event on the built-in instance variables over
// 10,000 instances (direct field accessors against the general paths).
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Call.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Compiled/Compiled.h"
#include "Files/Object/Instance.h"
#include "Files/Run/MainThread.h"
#include "Files/Variable/Variable_BuiltIn.h"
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

// ---- A Step event on built-in instance variables, 10,000 instances.

constexpr int32_t kMovers = 10000;

std::vector<CInstance*>& Movers()
{
    static std::vector<CInstance*> movers;
    if (movers.empty()) {
        MakeStruct();
        BuiltinVariables_Init();
        for (int32_t i = 0; i < kMovers; ++i) {
            auto* instance = new CInstance(float(i % 640), float(i / 640), 100001 + i, 0, false);
            instance->SetHSpeed(0.5f);
            instance->SetVSpeed(-0.25f);
            movers.push_back(instance);
        }
    }
    return movers;
}

// The same names through the general variable path: the built-in variable
// table's getters and setters.
PKX_VAR_NAMED(generalX, "x");
PKX_VAR_NAMED(generalY, "y");
PKX_VAR_NAMED(generalHSpeed, "hspeed");
PKX_VAR_NAMED(generalVSpeed, "vspeed");
PKX_VAR_NAMED(generalAngle, "image_angle");

// Members of each instance's own, as a game's moving objects keep them.
PKX_VAR_NAMED(memberDx, "dx");
PKX_VAR_NAMED(memberDy, "dy");

}  // namespace

namespace benchgame {
using namespace pkx;
using namespace pkx::instance_vars;

PKX_EVENT(oBenchMover, Step, 0)
{
    self[x] += self[hspeed];
    self[y] += self[vspeed];
    self[image_angle] += 1;
}

PKX_EVENT(oBenchMoverGeneral, Step, 0)
{
    self[generalX] += self[generalHSpeed];
    self[generalY] += self[generalVSpeed];
    self[generalAngle] += 1;
}

// Moves by the instance's own members and bounces off a 1280 x 720 room's
// edges: member reads, compound assignment on fields, comparisons.
PKX_EVENT(oBenchBouncer, Step, 0)
{
    self[x] += self[memberDx];
    self[y] += self[memberDy];
    if (self[x] < 0 || self[x] > 1248) self[memberDx] = -self[memberDx];
    if (self[y] < 0 || self[y] > 688) self[memberDy] = -self[memberDy];
}

}  // namespace benchgame

namespace {

template <void (*Step)(CInstance*, CInstance*)>
void StepEvents(benchmark::State& state)
{
    std::vector<CInstance*>& movers = Movers();
    for (auto _ : state)
        for (CInstance* instance : movers) Step(instance, nullptr);
    state.SetItemsProcessed(state.iterations() * int64_t(movers.size()));
    benchmark::DoNotOptimize(movers.front()->i_x);
}
BENCHMARK(StepEvents<&benchgame::pkx_Object_oBenchMover_Step_0>)->Name("StepOnBuiltinsDirect");
BENCHMARK(StepEvents<&benchgame::pkx_Object_oBenchMoverGeneral_Step_0>)->Name("StepOnBuiltinsGeneral");

// The runtime's own calls for the same event, for reference.
void StepOnBuiltinsRuntime(benchmark::State& state)
{
    std::vector<CInstance*>& movers = Movers();
    const int32_t ids[3][2] = {{generalX.id(), generalHSpeed.id()}, {generalY.id(), generalVSpeed.id()}, {generalAngle.id(), -1}};
    RValue one;
    RValue_InitReal(&one, 1);
    for (auto _ : state) {
        for (CInstance* instance : movers) {
            VQObjectBase* object = AsObject(instance);
            for (const auto& pair : ids) {
                RValue value, step;
                RValue_InitUndefined(&value);
                RValue_InitUndefined(&step);
                Variable_GetOnObject(object, pair[0], ARRAY_INDEX_NONE, &value, false, false);
                if (pair[1] >= 0) Variable_GetOnObject(object, pair[1], ARRAY_INDEX_NONE, &step, false, false);
                RValue_AddAssign(&value, pair[1] >= 0 ? &step : &one);
                Variable_SetOnObject(object, pair[0], ARRAY_INDEX_NONE, &value);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(movers.size()));
    benchmark::DoNotOptimize(movers.front()->i_x);
}
BENCHMARK(StepOnBuiltinsRuntime);

// The bouncing Step event over 50,000 instances, each holding dx and dy of
// its own (instances far apart in memory, as in a full room).
void StepOnMembers(benchmark::State& state)
{
    static std::vector<CInstance*> bouncers;
    if (bouncers.empty()) {
        Movers();
        for (int32_t i = 0; i < 50000; ++i) {
            auto* instance = new CInstance(float(i * 37 % 1248), float(i * 91 % 688), 200001 + i, 0, false);
            Object self(instance);
            Frame frame("bench", instance, nullptr);
            self[memberDx] = double((i % 13) - 6) * 0.75 + 0.25;
            self[memberDy] = double((i % 11) - 5) * 0.5 + 0.25;
            bouncers.push_back(instance);
        }
    }
    for (auto _ : state)
        for (CInstance* instance : bouncers) benchgame::pkx_Object_oBenchBouncer_Step_0(instance, nullptr);
    state.SetItemsProcessed(state.iterations() * int64_t(bouncers.size()));
    benchmark::DoNotOptimize(bouncers.front()->i_x);
}
BENCHMARK(StepOnMembers);

}  // namespace
