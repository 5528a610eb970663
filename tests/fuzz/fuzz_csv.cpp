// CSV files read into grids by load_csv.
#include <cstddef>
#include <cstdint>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    Fuzz_WriteBundleFile("table.csv", data, size);
    int32_t index = LoadCSVToGrid("table.csv");
    if (index >= 0) {
        CDS_Grid* grid = DS_GridAt(index);
        // Every cell of the grid is readable.
        if (grid != nullptr && grid->Width() > 0 && grid->Height() > 0)
            (void)grid->Cell(grid->Width() - 1, grid->Height() - 1);
        DS_DestroyGrid(index);
    }
    Objects_DestroyAllForTests();
    return 0;
}
