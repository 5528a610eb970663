#pragma once
// Motion planning grids: a rectangle of the room cut into equal cells, each
// free (0) or forbidden (-1), and a breadth-first search between two points
// through free cells that writes its way into a path asset. Grid ids are
// slots of one table; a destroyed grid's slot is reused by the next create.
#include <cstdint>
#include <vector>

class CInstance;
class CPath;
struct RValue;

class CGrid {
public:
    // The caller checks the sizes (MotionGrid_Create).
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    bool Contains(int32_t h, int32_t v) const { return h >= 0 && v >= 0 && h < m_columns && v < m_rows; }
    // -1 outside the grid.
    int32_t GetCell(int32_t h, int32_t v) const;
    void SetCell(int32_t h, int32_t v, int32_t value);
    void ClearAll();
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    void AddInstance(CInstance* instance, bool precise);
    bool FindPath(CPath* path, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, bool diagonal);
    // Each cell's rectangle and whether it is forbidden, in cell order.
    struct CellRect {
        float x1, y1, x2, y2;
        uint32_t colour;
    };
    std::vector<CellRect> DrawRectangles() const;

private:
    int32_t Index(int32_t h, int32_t v) const { return v + h * m_rows; }
    void BuildPath(CPath* path, int32_t goalCell, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                   bool diagonal) const;

    int32_t m_left;
    int32_t m_top;
    int32_t m_cellWidth;
    int32_t m_cellHeight;
    int32_t m_columns;
    int32_t m_rows;
    int32_t* m_cells;
    int32_t m_cellCount;
};

// A new grid with every cell free, or -1 when a cell size is below 1, a cell
// count is negative or the cells would not fit in memory.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t id);
// Every grid deleted, the table freed (game end).
void MotionGrid_DestroyAll();
// Null for a bad id.
CGrid* MotionGrid_Get(int32_t id);
void MotionGrid_ClearAll(int32_t id);
void MotionGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MotionGrid_ClearCell(int32_t id, int32_t h, int32_t v);
// -1 outside the grid or for a bad id.
int32_t MotionGrid_GetCell(int32_t id, int32_t h, int32_t v);
void MotionGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddInstances(int32_t id, CInstance* instance, bool precise);
bool MotionGrid_FindPath(int32_t id, CPath* path, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                         bool diagonal);
// Every cell as a filled rectangle (colour 255 forbidden, 0x8000 free), as
// CGrid::DrawRectangles lays them out, with the draw alpha.
void MotionGrid_Draw(int32_t id);
// ds_grid_to_mp_grid: the ds grid's cells (or, with a method value, its
// answers for value, x, y) forbid or free the cells. Runtime errors for bad
// ids or sizes that differ.
void MotionGrid_FromDsGrid(int32_t id, int32_t dsGrid, const RValue* method);
// mp_grid_to_ds_grid: each ds cell receives the cell's value.
void MotionGrid_ToDsGrid(int32_t id, int32_t dsGrid);
// Existing grids; *highest the highest id in use (-1 when none), *allocated
// the table's length.
int32_t MotionGrid_Counts(int32_t* highest, int32_t* allocated);
