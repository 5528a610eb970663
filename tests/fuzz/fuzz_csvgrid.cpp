// Localisation tables and other CSV files read by the game's csv_to_grid
// script (its own UTF-8 decoding, quotes and escapes), run headless through
// the game harness. Every cell of the grid it gives is read.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "Files/Support/FileAreas.h"
#include "game/Game.h"
#include "support/GameHarness.h"

PKX_BUILTIN_REF_NAMED(fuzz_ds_grid_width, "ds_grid_width");

namespace {

// One started game for the whole run; its folders go when the program ends.
GameHarness* Started()
{
    static GameHarness harness("fuzz_csvgrid_" + std::to_string(::getpid()));
    static const bool started = [] {
        // No display or sound device: the tests' drivers.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        harness.Objects({{"oThing", ""}});
        const bool ok = harness.Start();
        if (!ok) std::fprintf(stderr, "the game did not start:\n%s\n", harness.Log().c_str());
        Fuzz_SilenceConsoles();
        return ok;
    }();
    return started ? &harness : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    GameHarness* harness = Started();
    if (harness == nullptr) __builtin_trap();
    static const std::filesystem::path file = [] {
        std::filesystem::create_directories(GetSavePrePend());
        return std::filesystem::path(GetSavePrePend()) / "table.csv";
    }();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    pkx::Value grid = harness->Call("csv_to_grid", nullptr, {pkx::Value("table.csv")});
    if (grid.isUndefined()) __builtin_trap();  // the file exists: a grid always comes back
    const int32_t w = fuzz_ds_grid_width(grid).toInt(), h = game::ds_grid_height(grid).toInt();
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            pkx::Value cell = game::ds_grid_get(grid, c, r);
            if (!cell.isString() && !cell.isNumber()) __builtin_trap();
        }
    game::ds_grid_destroy(grid);
    return 0;
}
