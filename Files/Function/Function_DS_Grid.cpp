#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/Function_DS.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"

namespace {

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
    Function_Register("ds_grid_set", F_DsGridSet, 4, true);
    Function_Register("ds_grid_get", F_DsGridGet, 3, true);
    Function_RegisterCheckedVariant("ds_grid_set", F_DsGridSet, F_DsGridSetFast);
    Function_RegisterCheckedVariant("ds_grid_get", F_DsGridGet, F_DsGridGetFast);
    Function_Register("load_csv", F_LoadCsv, 1, true);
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
