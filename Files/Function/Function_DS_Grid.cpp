#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/FunctionDSShared.h"
#include "Files/Function/Function_DS.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"

namespace {

using Grids = DsFamily<CDS_Grid, &DS_ArgGrid>;

void ReportReading(int32_t gridIndex, int32_t x, int32_t y, const CDS_Grid* grid)
{
    DebugConsole_Printf("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                        grid->Width(), grid->Height());
}

void ReportWriting(int32_t gridIndex, int32_t x, int32_t y, const CDS_Grid* grid)
{
    DebugConsole_Printf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                        grid->Width(), grid->Height());
}

// ds_grid_get (grid, x, y) and ds_grid_set (grid, x, y, value). Both forms
// validate the handle. The fast forms skip the console line, not the range
// test: a cell outside the grid reads as undefined and is never written.
void GridGet(RValue& result, RValue* arguments, bool report)
{
    int32_t gridIndex = -1;
    CDS_Grid* grid = DS_ArgGrid(arguments, 0, &gridIndex);
    if (grid == nullptr) return;
    int32_t x = ArgAsInt32(arguments, 1);
    int32_t y = ArgAsInt32(arguments, 2);
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        if (report) ReportReading(gridIndex, x, y, grid);
        return;
    }
    RValue_Assign(&result, cell);
}

void GridSet(RValue* arguments, bool report)
{
    int32_t gridIndex = -1;
    CDS_Grid* grid = DS_ArgGrid(arguments, 0, &gridIndex);
    if (grid == nullptr) return;
    int32_t x = ArgAsInt32(arguments, 1);
    int32_t y = ArgAsInt32(arguments, 2);
    if (!grid->Contains(x, y)) {
        if (report) ReportWriting(gridIndex, x, y, grid);
        return;
    }
    grid->SetCell(x, y, &arguments[3]);
}

void F_DsGridGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    GridGet(result, arguments, true);
}

void F_DsGridGetFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    GridGet(result, arguments, false);
}

void F_DsGridSet(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments) { GridSet(arguments, true); }

void F_DsGridSetFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments) { GridSet(arguments, false); }


void F_GridCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DS_InitHandle(&result, DS_TAG_GRID, -1);
    int32_t width = ArgAsInt32(arguments, 0);
    int32_t height = ArgAsInt32(arguments, 1);
    DsGridCreate(&result, width, height);
}

void F_GridDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = -1;
    if (DS_ArgGrid(arguments, 0, &index) != nullptr) DS_DestroyGrid(index);
}

void F_GridResize(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    int32_t width = ArgAsInt32(arguments, 1);
    int32_t height = ArgAsInt32(arguments, 2);
    grid->Resize(width, height);
}

void F_GridWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Grid* grid = DS_ArgGrid(arguments, 0)) RValue_SetReal(&result, grid->Width());
}

void F_GridHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Grid* grid = DS_ArgGrid(arguments, 0)) RValue_SetReal(&result, grid->Height());
}

void F_GridClear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Grid* grid = DS_ArgGrid(arguments, 0)) grid->Clear(&arguments[1]);
}

// ds_grid_set_pre (copy of the new value) and ds_grid_set_post (copy of the
// old cell); out-of-range cells as the checking ds_grid_set.
void GridSetReturning(RValue& result, RValue* arguments, bool previous)
{
    int32_t gridIndex = -1;
    CDS_Grid* grid = DS_ArgGrid(arguments, 0, &gridIndex);
    if (grid == nullptr) return;
    int32_t x = ArgAsInt32(arguments, 1);
    int32_t y = ArgAsInt32(arguments, 2);
    if (!grid->Contains(x, y)) {
        ReportWriting(gridIndex, x, y, grid);
        return;
    }
    if (previous) RValue_Assign(&result, grid->Cell(x, y));
    grid->SetCell(x, y, &arguments[3]);
    if (!previous) RValue_Assign(&result, &arguments[3]);
}

void F_GridSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    GridSetReturning(result, arguments, false);
}

void F_GridSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    GridSetReturning(result, arguments, true);
}

void ApplyCell(RValue* arguments, int32_t operation)
{
    int32_t gridIndex = -1;
    CDS_Grid* grid = DS_ArgGrid(arguments, 0, &gridIndex);
    if (grid == nullptr) return;
    int32_t x = ArgAsInt32(arguments, 1);
    int32_t y = ArgAsInt32(arguments, 2);
    grid->ApplyCell(operation, gridIndex, x, y, &arguments[3]);
}

void F_GridAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments) { ApplyCell(arguments, GRID_OP_ADD); }
void F_GridMultiply(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    ApplyCell(arguments, GRID_OP_MULTIPLY);
}

struct Rect {
    int32_t x1, y1, x2, y2;
};

Rect ArgRect(RValue* arguments, int32_t first)
{
    Rect r;
    r.x1 = ArgAsInt32(arguments, first);
    r.y1 = ArgAsInt32(arguments, first + 1);
    r.x2 = ArgAsInt32(arguments, first + 2);
    r.y2 = ArgAsInt32(arguments, first + 3);
    return r;
}

struct Disk {
    double x, y, r;
};

Disk ArgDisk(RValue* arguments, int32_t first)
{
    Disk d;
    d.x = ArgAsReal(arguments, first);
    d.y = ArgAsReal(arguments, first + 1);
    d.r = ArgAsReal(arguments, first + 2);
    return d;
}

void ApplyRegion(RValue* arguments, int32_t operation)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    Rect r = ArgRect(arguments, 1);
    grid->ApplyRegion(operation, r.x1, r.y1, r.x2, r.y2, &arguments[5]);
}

void F_GridSetRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyRegion(a, GRID_OP_SET); }
void F_GridAddRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyRegion(a, GRID_OP_ADD); }
void F_GridMultiplyRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyRegion(a, GRID_OP_MULTIPLY); }

void ApplyDisk(RValue* arguments, int32_t operation)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    Disk d = ArgDisk(arguments, 1);
    grid->ApplyDisk(operation, d.x, d.y, d.r, &arguments[4]);
}

void F_GridSetDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyDisk(a, GRID_OP_SET); }
void F_GridAddDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyDisk(a, GRID_OP_ADD); }
void F_GridMultiplyDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyDisk(a, GRID_OP_MULTIPLY); }

void ApplyGridRegion(RValue* arguments, int32_t operation)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    CDS_Grid* source = DS_ArgGrid(arguments, 1);
    if (source == nullptr) return;
    Rect r = ArgRect(arguments, 2);
    int32_t xpos = ArgAsInt32(arguments, 6);
    int32_t ypos = ArgAsInt32(arguments, 7);
    grid->ApplyGridRegion(operation, source, r.x1, r.y1, r.x2, r.y2, xpos, ypos);
}

void F_GridSetGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyGridRegion(a, GRID_OP_SET); }
void F_GridAddGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { ApplyGridRegion(a, GRID_OP_ADD); }
void F_GridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    ApplyGridRegion(a, GRID_OP_MULTIPLY);
}

using RegionQuery = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RegionSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

template <RegionQuery query>
void F_GridRegion(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    Rect r = ArgRect(arguments, 1);
    (grid->*query)(&result, r.x1, r.y1, r.x2, r.y2);
}

template <DiskQuery query>
void F_GridDisk(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    Disk d = ArgDisk(arguments, 1);
    (grid->*query)(&result, d.x, d.y, d.r);
}

template <RegionSearch search>
void F_GridRegionSearch(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    Rect r = ArgRect(arguments, 1);
    (grid->*search)(&result, r.x1, r.y1, r.x2, r.y2, &arguments[5]);
}

template <DiskSearch search>
void F_GridDiskSearch(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    Disk d = ArgDisk(arguments, 1);
    (grid->*search)(&result, d.x, d.y, d.r, &arguments[4]);
}

void F_GridShuffle(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Grid* grid = DS_ArgGrid(arguments, 0)) grid->Shuffle();
}

void F_GridSort(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Grid* grid = DS_ArgGrid(arguments, 0);
    if (grid == nullptr) return;
    int32_t column = ArgAsInt32(arguments, 1);
    grid->Sort(column, ArgAsBool(arguments, 2) ? 1 : -1);
}

// The ds grid comes first, the motion grid second; the motion grid reports
// bad handles and a size mismatch itself.
void F_GridToMpGrid(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* arguments)
{
    const int32_t dsGrid = int32_t(ArgAsReal(arguments, 0));
    const int32_t motionGrid = int32_t(ArgAsReal(arguments, 1));
    const RValue* method = nullptr;
    if (argc >= 3) {
        method = ArgAsCallable(arguments, 2, self, other);
        if (method == nullptr) return;
    }
    MotionGrid_FromDsGrid(motionGrid, dsGrid, method);
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DS_InitHandle(&result, DS_TAG_GRID, -1);
    if (RValue_Kind(&arguments[0]) != VALUE_STRING) {
        RuntimeError("load_csv - parameter should be a filename");
        return;
    }
    DS_InitHandle(&result, DS_TAG_GRID, LoadCSVToGrid(RValue_StringTextOrEmpty(&arguments[0])));
}

}  // namespace

void DsGrid_RegisterFunctions()
{
    Function_Register("load_csv", F_LoadCsv, 1, true);
    Function_Register("ds_grid_create", F_GridCreate, 2, true);
    Function_Register("ds_grid_destroy", F_GridDestroy, 1, true);
    Function_Register("ds_grid_copy", Grids::Copy, 2, true);
    Function_Register("ds_grid_resize", F_GridResize, 3, true);
    Function_Register("ds_grid_width", F_GridWidth, 1, true);
    Function_Register("ds_grid_height", F_GridHeight, 1, true);
    Function_Register("ds_grid_clear", F_GridClear, 2, true);
    Function_Register("ds_grid_set", F_DsGridSet, 4, true);
    Function_Register("ds_grid_set_pre", F_GridSetPre, 4, true);
    Function_Register("ds_grid_set_post", F_GridSetPost, 4, true);
    Function_Register("ds_grid_add", F_GridAdd, 4, true);
    Function_Register("ds_grid_multiply", F_GridMultiply, 4, true);
    Function_Register("ds_grid_set_region", F_GridSetRegion, 6, true);
    Function_Register("ds_grid_add_region", F_GridAddRegion, 6, true);
    Function_Register("ds_grid_multiply_region", F_GridMultiplyRegion, 6, true);
    Function_Register("ds_grid_set_disk", F_GridSetDisk, 5, true);
    Function_Register("ds_grid_add_disk", F_GridAddDisk, 5, true);
    Function_Register("ds_grid_multiply_disk", F_GridMultiplyDisk, 5, true);
    Function_Register("ds_grid_set_grid_region", F_GridSetGridRegion, 8, true);
    Function_Register("ds_grid_add_grid_region", F_GridAddGridRegion, 8, true);
    Function_Register("ds_grid_multiply_grid_region", F_GridMultiplyGridRegion, 8, true);
    Function_Register("ds_grid_get", F_DsGridGet, 3, true);
    Function_Register("ds_grid_get_sum", F_GridRegion<&CDS_Grid::GetSum>, 5, true);
    Function_Register("ds_grid_get_max", F_GridRegion<&CDS_Grid::GetMax>, 5, true);
    Function_Register("ds_grid_get_min", F_GridRegion<&CDS_Grid::GetMin>, 5, true);
    Function_Register("ds_grid_get_mean", F_GridRegion<&CDS_Grid::GetMean>, 5, true);
    Function_Register("ds_grid_get_disk_sum", F_GridDisk<&CDS_Grid::GetDiskSum>, 4, true);
    Function_Register("ds_grid_get_disk_max", F_GridDisk<&CDS_Grid::GetDiskMax>, 4, true);
    Function_Register("ds_grid_get_disk_min", F_GridDisk<&CDS_Grid::GetDiskMin>, 4, true);
    Function_Register("ds_grid_get_disk_mean", F_GridDisk<&CDS_Grid::GetDiskMean>, 4, true);
    Function_Register("ds_grid_value_exists", F_GridRegionSearch<&CDS_Grid::ValueExists>, 6, true);
    Function_Register("ds_grid_value_x", F_GridRegionSearch<&CDS_Grid::ValueX>, 6, true);
    Function_Register("ds_grid_value_y", F_GridRegionSearch<&CDS_Grid::ValueY>, 6, true);
    Function_Register("ds_grid_value_disk_exists", F_GridDiskSearch<&CDS_Grid::ValueDiskExists>, 5, true);
    Function_Register("ds_grid_value_disk_x", F_GridDiskSearch<&CDS_Grid::ValueDiskX>, 5, true);
    Function_Register("ds_grid_value_disk_y", F_GridDiskSearch<&CDS_Grid::ValueDiskY>, 5, true);
    Function_Register("ds_grid_shuffle", F_GridShuffle, 1, true);
    Function_Register("ds_grid_sort", F_GridSort, 3, true);
    Function_Register("ds_grid_write", Grids::Write, 1, true);
    Function_Register("ds_grid_read", Grids::Read, 2, true);
    Function_Register("ds_grid_to_mp_grid", F_GridToMpGrid, -1, true);
    Function_RegisterCheckedVariant("ds_grid_set", F_DsGridSet, F_DsGridSetFast);
    Function_RegisterCheckedVariant("ds_grid_get", F_DsGridGet, F_DsGridGetFast);
}

void DS_SelectGridAccessors(bool checking)
{
    Function_ReplaceByName("ds_grid_set", checking ? F_DsGridSet : F_DsGridSetFast);
    Function_ReplaceByName("ds_grid_get", checking ? F_DsGridGet : F_DsGridGetFast);
}

// ---- Direct entries.

RValue* DsGridCreate(RValue* result, int32_t width, int32_t height)
{
    RValue_ReleaseIfRef(result);
    DS_InitHandle(result, DS_TAG_GRID, -1);
    if (width < 0 || height < 0) {
        RuntimeError("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return result;
    }
    DS_InitHandle(result, DS_TAG_GRID, DS_CreateGrid(width, height));
    return result;
}

RValue* DsGridGet(RValue* result, int32_t gridIndex, int32_t x, int32_t y)
{
    RValue_ReleaseIfRef(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    bool checks = Function_ChecksOn();
    CDS_Grid* grid = DS_GridAt(gridIndex);
    if (grid == nullptr) {
        if (checks) RuntimeError("Data structure with index does not exist.");
        return result;
    }
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        if (checks) ReportReading(gridIndex, x, y, grid);
        return result;
    }
    RValue_Assign(result, cell);
    return result;
}

void DsGridSet(int32_t gridIndex, int32_t x, int32_t y, const RValue* value)
{
    bool checks = Function_ChecksOn();
    CDS_Grid* grid = DS_GridAt(gridIndex);
    if (grid == nullptr) {
        if (checks) RuntimeError("Data structure with index does not exist.");
        return;
    }
    if (!grid->Contains(x, y)) {
        if (checks) ReportWriting(gridIndex, x, y, grid);
        return;
    }
    grid->SetCell(x, y, value);
}
