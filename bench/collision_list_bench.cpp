// collision_circle_list over rooms of 1,000 and 10,000 instances, its hits
// appended in the order found against nearest first: what ordering adds.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Run/CollisionQueries.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "bench/InstanceBenchRoom.h"

namespace {

// A circle over most of the room, every instance as a target; the hit count.
int64_t CircleList(float size, int32_t function, int32_t list, bool ordered)
{
    DS_ListAt(list)->Clear();
    RValue args[8];
    const double values[8] = {size * 0.5, size * 0.5, size * 0.45, -3, 0, 0, double(list), ordered ? 1.0 : 0.0};
    for (int32_t i = 0; i < 8; ++i) RValue_InitReal(&args[i], values[i]);
    RValue result;
    RValue_InitUndefined(&result);
    BuiltinNameScope scope("collision_circle_list");
    Function_Entry(function)->function(result, nullptr, nullptr, 8, args);
    if (RValue_Kind(&result) != VALUE_REAL) std::abort();
    return int64_t(result.real);
}

void RunCircleList(benchmark::State& state, bool ordered)
{
    BenchRoom room(int32_t(state.range(0)));
    Function_FreeTable();
    CollisionQueries_RegisterBuiltins();
    int32_t function = -1;
    Function_Lookup("collision_circle_list", &function);
    const int32_t list = DS_CreateList();
    int64_t hits = 0;
    for (auto _ : state) {
        hits = CircleList(room.Size(), function, list, ordered);
        benchmark::ClobberMemory();
    }
    // Hits appended per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * hits);
    DS_DestroyList(list);
    Function_FreeTable();
}

void BM_CircleListUnordered(benchmark::State& state) { RunCircleList(state, false); }
void BM_CircleListOrdered(benchmark::State& state) { RunCircleList(state, true); }

BENCHMARK(BM_CircleListUnordered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CircleListOrdered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
