#pragma once
// The two-dimensional array of runtime values behind every ds_grid.
//
// Cell (x, y) is element x + y * width: rows are contiguous. A grid whose width
// or height is 0 or negative holds no cells (its sizes read back as set).
// Searches and scans visit cells in column order: x ascending, and within a
// column y ascending.
//
// Rectangles are clamped: corners in either order, cut at the grid's edges.
// A disk (x, y, r) covers the cells (i, j) of its bounding square with
// (i - x)^2 + (j - y)^2 <= r^2.
//
// Grids belong to the main thread; no operation takes a lock.
#include <cstdint>

#include "Files/Code/Value.h"

class DS_GCProxy;

// The operations of the apply family.
constexpr int32_t GRID_OP_SET = 1;
constexpr int32_t GRID_OP_ADD = 2;
constexpr int32_t GRID_OP_MULTIPLY = 3;

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    // Every cell released, storage freed, both sizes 0, proxy released.
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Every cell released; new sizes; all cells the real 0. The proxy stays.
    void SetSize(int32_t width, int32_t height);
    // Cells inside both the old and the new sizes keep their places; new cells
    // are 0; the rest are dropped.
    void Resize(int32_t width, int32_t height);
    // Copying onto itself does nothing.
    void Copy(const CDS_Grid* source);
    // A copy of the value in every cell.
    void Clear(const RValue* value);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Contains(int32_t x, int32_t y) const
    {
        return m_cells != nullptr && x >= 0 && y >= 0 && x < m_width && y < m_height;
    }
    // The cell, or null outside the grid.
    RValue* Cell(int32_t x, int32_t y) const
    {
        return Contains(x, y) ? &m_cells[int64_t(x) + int64_t(y) * m_width] : nullptr;
    }
    // Stores a copy in the cell (the store rule); outside the grid nothing.
    void SetCell(int32_t x, int32_t y, const RValue* value);

    // Outside the grid: the console line "Grid %d, index out of bounds writing
    // [%d,%d] - size is [%d,%d]\n" and nothing else.
    void ApplyCell(int32_t operation, int32_t gridIndex, int32_t x, int32_t y, const RValue* value);
    void ApplyRegion(int32_t operation, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ApplyDisk(int32_t operation, double x, double y, double r, const RValue* value);
    // The source's rectangle onto this grid with its top-left corner at (xpos,
    // ypos); safe when the source is this grid.
    void ApplyGridRegion(int32_t operation, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t xpos, int32_t ypos);

    // Aggregates: `out` is left untouched by the maximum and minimum when the
    // range holds no cell; the sums and means start it at 0.
    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* out, double x, double y, double r) const;
    void GetDiskMin(RValue* out, double x, double y, double r) const;
    void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskSum(RValue* out, double x, double y, double r) const;
    void GetDiskMean(RValue* out, double x, double y, double r) const;

    // Searches, first match in column order.
    void ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueDiskExists(RValue* out, double x, double y, double r, const RValue* value) const;
    void ValueDiskX(RValue* out, double x, double y, double r, const RValue* value) const;
    void ValueDiskY(RValue* out, double x, double y, double r, const RValue* value) const;

    // Whole rows reordered by the column's cells (sign +1 ascending, -1
    // descending); a column outside the grid does nothing.
    void Sort(int32_t column, int32_t sign);
    // 8 x width x height iterations, each drawing x1, x2, y1, y2 and swapping
    // the two cells when they differ.
    void Shuffle();

    // Marks every cell for the collector (the proxy's marking).
    void MarkValues(VQObjectBase* owner) const;

    // Text form (DS_Text.h): a new text (memory manager; the caller frees it),
    // and the container rebuilt from one. False, with the container unchanged,
    // for a version not of this kind or a text that cannot be right.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Rows the storage holds at the current width (at least m_height); the
    // rows past m_height are all bits zero, the real 0.
    int32_t m_rowCapacity = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    void CellOp(int32_t operation, RValue* cell, const RValue* operand);
};

// A new grid entered in the grid table from a comma-separated file read from
// the save area, else the bundle area: double-quoted fields (a doubled quote
// stands for one; line ends inside quotes do not end a row), as many columns
// as the first line has fields, one row per line, each cell the field's text.
// -1 when the file is missing or empty.
int32_t LoadCSVToGrid(const char* fileName);
