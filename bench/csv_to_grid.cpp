// The game's csv_to_grid script (its own pass over the bytes through the
// buffer and grid built-ins) against the runner's load_csv on the same file:
// 5,000 rows of three columns (a key, a quoted text with a separator, a number).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Files/Support/FileAreas.h"
#include "game/Game.h"
#include "support/GameHarness.h"

PKX_BUILTIN_REF_NAMED(bench_load_csv, "load_csv");

namespace {

struct Table {
    GameHarness harness{"bench_csv_to_grid_" + std::to_string(::getpid())};
    bool ready = false;

    Table()
    {
        harness.Objects({{"oThing", ""}});
        if (!harness.Start()) return;
        std::filesystem::create_directories(GetSavePrePend());
        std::ofstream out(std::filesystem::path(GetSavePrePend()) / "table.csv", std::ios::binary);
        out << "\xEF\xBB\xBF";
        for (int i = 0; i < 5000; ++i)
            out << "strKey" << i << ",\"Text number " << i << ", with a comma\"," << i * 7 << "\n";
        ready = out.good();
    }
};

Table& TheTable()
{
    static Table table;
    return table;
}

void CsvToGridScript(benchmark::State& state)
{
    Table& table = TheTable();
    if (!table.ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        pkx::Value grid = table.harness.Call("csv_to_grid", nullptr, {pkx::Value("table.csv")});
        benchmark::DoNotOptimize(grid.raw());
        game::ds_grid_destroy(grid);
    }
}
BENCHMARK(CsvToGridScript)->Unit(benchmark::kMillisecond);

void LoadCsvBuiltin(benchmark::State& state)
{
    Table& table = TheTable();
    if (!table.ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        pkx::Value grid = bench_load_csv("table.csv");
        benchmark::DoNotOptimize(grid.raw());
        game::ds_grid_destroy(grid);
    }
}
BENCHMARK(LoadCsvBuiltin)->Unit(benchmark::kMillisecond);

}  // namespace
