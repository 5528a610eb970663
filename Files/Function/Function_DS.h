#pragma once
// Registration of the ds_* built-ins, the settings they share (precision,
// existence test, release-mode grid accessors) and the grid entries that
// compiled code calls without the built-in dispatcher.
#include <cstdint>

struct RValue;

// Registers every data-structure built-in, one family after another:
// ds_set_precision and ds_exists, then the stack, queue, list, map, priority
// and grid families.
void DS_RegisterFunctions();
// The families.
void DsGeneral_RegisterFunctions();
void DsGrid_RegisterFunctions();

// Points the table entries "ds_grid_get" and "ds_grid_set" at their checking
// forms (true) or their fast forms (false).
void DS_SelectGridAccessors(bool checking);

// Direct entries of compiled code.
//
// The result becomes the new grid's handle; a negative size is the runtime
// error "ds_grid_create :: invalid ds_grid size (%d, %d)" and the result is the
// empty grid handle.
RValue* DsGridCreate(RValue* result, int32_t width, int32_t height);
// With run-time checks on, an index naming no live grid is the runtime error
// "Data structure with index does not exist." and a cell outside the grid the
// "reading"/"writing" console line. With checks off the same cases are
// answered quietly: the read gives undefined, the write changes nothing.
RValue* DsGridGet(RValue* result, int32_t gridIndex, int32_t x, int32_t y);
void DsGridSet(int32_t gridIndex, int32_t x, int32_t y, const RValue* value);
