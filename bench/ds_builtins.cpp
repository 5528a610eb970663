// Table lookups of the game through the built-in call path against the
// containers themselves: ds_map_find_value (a string key in a map of 1000
// entries, under "DsMutex"), ds_list_find_value and ds_grid_get (both
// without a lock), each called through its function-table entry as a
// script's call is, next to CDS_Map::Find, CDS_List::GetItem and
// CDS_Grid::Cell with the value copied out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_DS.h"
#include "Files/Run/MainThread.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kEntries = 1000;

struct Tables {
    Tables()
    {
        MemoryManager_Init();
        MainThread_Register();
        DS_RegisterFunctions();
        map = DS_CreateMap();
        list = DS_CreateList();
        grid = DS_CreateGrid(32, 32);
        for (int32_t i = 0; i < kEntries; ++i) {
            RValue key;
            RValue_InitString(&key, ("key" + std::to_string(i)).c_str());
            RValue value;
            RValue_InitReal(&value, i);
            DS_MapAt(map)->Add(&key, &value);
            DS_ListAt(list)->Add(&value);
            DS_GridAt(grid)->SetCell(i % 32, (i / 32) % 32, &value);
            RValue_ReleaseIfRef(&key);
        }
        RValue_InitString(&probe, "key517");
    }
    int32_t map, list, grid;
    RValue probe;
};

Tables& Shared()
{
    static Tables tables;
    return tables;
}

BuiltinFunction Builtin(const char* name)
{
    int32_t id = -1;
    Function_Lookup(name, &id);
    return Function_Entry(id)->function;
}

RValue Handle(uint32_t tag, int32_t index)
{
    RValue v;
    DS_InitHandle(&v, tag, index);
    return v;
}

void CallLoop(benchmark::State& state, const char* name, RValue* args, int32_t argc)
{
    BuiltinFunction function = Builtin(name);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        function(result, nullptr, nullptr, argc, args);
        benchmark::DoNotOptimize(result.real);
        RValue_ReleaseIfRef(&result);
        RValue_InitUndefined(&result);
    }
}

void BM_MapFindValueBuiltin(benchmark::State& state)
{
    Tables& t = Shared();
    RValue args[2] = {Handle(DS_TAG_MAP, t.map), t.probe};
    CallLoop(state, "ds_map_find_value", args, 2);
}

void BM_MapFindDirect(benchmark::State& state)
{
    Tables& t = Shared();
    CDS_Map* map = DS_MapAt(t.map);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        MapEntry* entry = map->Find(&t.probe);
        RValue_Assign(&result, &entry->value);
        benchmark::DoNotOptimize(result.real);
    }
}

void BM_ListFindValueBuiltin(benchmark::State& state)
{
    Tables& t = Shared();
    RValue args[2] = {Handle(DS_TAG_LIST, t.list), RValue{}};
    RValue_InitReal(&args[1], 517);
    CallLoop(state, "ds_list_find_value", args, 2);
}

void BM_ListItemDirect(benchmark::State& state)
{
    CDS_List* list = DS_ListAt(Shared().list);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        RValue_Assign(&result, list->GetItem(517));
        benchmark::DoNotOptimize(result.real);
    }
}

void BM_GridGetBuiltin(benchmark::State& state)
{
    Tables& t = Shared();
    RValue args[3] = {Handle(DS_TAG_GRID, t.grid), RValue{}, RValue{}};
    RValue_InitReal(&args[1], 5);
    RValue_InitReal(&args[2], 16);
    CallLoop(state, "ds_grid_get", args, 3);
}

void BM_GridCellDirect(benchmark::State& state)
{
    CDS_Grid* grid = DS_GridAt(Shared().grid);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        RValue_Assign(&result, grid->Cell(5, 16));
        benchmark::DoNotOptimize(result.real);
    }
}

}  // namespace

BENCHMARK(BM_MapFindValueBuiltin);
BENCHMARK(BM_MapFindDirect);
BENCHMARK(BM_ListFindValueBuiltin);
BENCHMARK(BM_ListItemDirect);
BENCHMARK(BM_GridGetBuiltin);
BENCHMARK(BM_GridCellDirect);
