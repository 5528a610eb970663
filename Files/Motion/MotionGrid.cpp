#include "Files/Motion/MotionGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Object/BoundingBox.h"
#include "Files/Object/Instance.h"
#include "Files/Path/Path.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<CGrid*> g_Grids;

// The search queue, shared by every grid and reused between searches: a ring
// of cell indices whose capacity is a power of two and only grows.
struct CellQueue {
    std::vector<int32_t> ring;
    size_t head = 0;
    size_t tail = 0;
    size_t count = 0;

    void Reset()
    {
        if (ring.empty()) ring.resize(4096);
        head = tail = count = 0;
    }
    void Push(int32_t cell)
    {
        if (count == ring.size()) {
            std::vector<int32_t> grown(ring.size() * 2);
            for (size_t i = 0; i < count; ++i) grown[i] = ring[(head + i) & (ring.size() - 1)];
            ring.swap(grown);
            head = 0;
            tail = count;
        }
        ring[tail] = cell;
        tail = (tail + 1) & (ring.size() - 1);
        ++count;
    }
    int32_t Pop()
    {
        const int32_t cell = ring[head];
        head = (head + 1) & (ring.size() - 1);
        --count;
        return cell;
    }
};

CellQueue g_Queue;

// Room coordinate to cell number, truncating towards zero.
int32_t ToCell(int32_t coordinate, int32_t origin, int32_t size)
{
    const int64_t cell = (int64_t(coordinate) - origin) / size;
    return int32_t(std::clamp<int64_t>(cell, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A float cell number truncated and kept inside the int range.
int32_t TruncCell(float value)
{
    const double v = std::trunc(double(value));
    if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

// The neighbour steps, as (dh, dv): left, right, up, down, then the diagonals
// in the search's order.
struct Step {
    int32_t dh, dv;
};
constexpr Step kStraight[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Step kSearchDiagonal[4] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
constexpr Step kWalkDiagonal[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

}  // namespace

CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_columns(columns),
      m_rows(rows),
      m_cells(nullptr),
      m_cellCount(columns * rows)
{
    m_cells = static_cast<int32_t*>(
        MemoryManager_Allocate(uint64_t(std::max(m_cellCount, 1)) * sizeof(int32_t), __FILE__, __LINE__, true));
}

CGrid::~CGrid() { MemoryManager_Free(m_cells); }

int32_t CGrid::GetCell(int32_t h, int32_t v) const { return Contains(h, v) ? m_cells[Index(h, v)] : -1; }

void CGrid::SetCell(int32_t h, int32_t v, int32_t value)
{
    if (Contains(h, v)) m_cells[Index(h, v)] = value;
}

void CGrid::ClearAll() { std::fill(m_cells, m_cells + m_cellCount, 0); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    if (m_cellCount == 0) return;
    const int32_t h1 = std::clamp(ToCell(std::min(x1, x2), m_left, m_cellWidth), 0, m_columns - 1);
    const int32_t h2 = std::clamp(ToCell(std::max(x1, x2), m_left, m_cellWidth), 0, m_columns - 1);
    const int32_t v1 = std::clamp(ToCell(std::min(y1, y2), m_top, m_cellHeight), 0, m_rows - 1);
    const int32_t v2 = std::clamp(ToCell(std::max(y1, y2), m_top, m_cellHeight), 0, m_rows - 1);
    for (int32_t h = h1; h <= h2; ++h)
        for (int32_t v = v1; v <= v2; ++v) m_cells[Index(h, v)] = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    if (instance == nullptr || m_cellCount == 0) return;
    const float m = Collision_PixelInclusive() ? 0.0f : 9.9999997e-05f;
    instance->RefreshBBoxForQuery(true);
    const float* box = instance->i_bbox;
    const int32_t h1 = std::max(0, TruncCell((box[0] + m - float(m_left)) / float(m_cellWidth)));
    const int32_t h2 = std::min(TruncCell((box[2] - m - float(m_left)) / float(m_cellWidth)), m_columns - 1);
    const int32_t v1 = std::max(0, TruncCell((box[1] + m - float(m_top)) / float(m_cellHeight)));
    const int32_t v2 = std::min(TruncCell((box[3] - m - float(m_top)) / float(m_cellHeight)), m_rows - 1);
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    const bool boxOnly =
        !precise && (instance->i_maskindex >= 0 || sprite == nullptr || sprite->collisionKind != COLLISION_KIND_ROTATED);
    for (int32_t h = h1; h <= h2; ++h) {
        for (int32_t v = v1; v <= v2; ++v) {
            int32_t& cell = m_cells[Index(h, v)];
            if (boxOnly) {
                cell = -1;
                continue;
            }
            if (cell == -1) continue;
            const float x1 = float(int64_t(m_left) + int64_t(h) * m_cellWidth);
            const float y1 = float(int64_t(m_top) + int64_t(v) * m_cellHeight);
            if (instance->CollisionRectangle(x1, y1, x1 + float(m_cellWidth) - 1.0f, y1 + float(m_cellHeight) - 1.0f,
                                             true))
                cell = -1;
        }
    }
}

bool CGrid::FindPath(CPath* path, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, bool diagonal)
{
    if (path == nullptr) return false;
    const int32_t sh = ToCell(startX, m_left, m_cellWidth), sv = ToCell(startY, m_top, m_cellHeight);
    const int32_t gh = ToCell(goalX, m_left, m_cellWidth), gv = ToCell(goalY, m_top, m_cellHeight);
    if (!Contains(sh, sv) || !Contains(gh, gv)) return false;
    if (m_cells[Index(sh, sv)] < 0 || m_cells[Index(gh, gv)] < 0) return false;

    const int32_t start = Index(sh, sv);
    const int32_t goal = Index(gh, gv);
    m_cells[start] = 1;
    g_Queue.Reset();
    g_Queue.Push(start);
    bool found = false;
    while (g_Queue.count > 0) {
        const int32_t c = g_Queue.Pop();
        if (c == goal) {
            found = true;
            break;
        }
        const int32_t n = m_cells[c];
        const int32_t h = c / m_rows, v = c % m_rows;
        const auto open = [&](int32_t dh, int32_t dv) { return Contains(h + dh, v + dv) && m_cells[Index(h + dh, v + dv)] == 0; };
        // Judged before any is marked: a straight cell marked by this pop
        // still lets its diagonals through.
        bool straightOpen[4];
        for (int k = 0; k < 4; ++k) straightOpen[k] = open(kStraight[k].dh, kStraight[k].dv);
        bool diagonalOpen[4] = {false, false, false, false};
        if (diagonal) {
            for (int k = 0; k < 4; ++k) {
                const Step s = kSearchDiagonal[k];
                const bool sideH = straightOpen[s.dh < 0 ? 0 : 1];
                const bool sideV = straightOpen[s.dv < 0 ? 2 : 3];
                diagonalOpen[k] = sideH && sideV && open(s.dh, s.dv);
            }
        }
        for (int k = 0; k < 4; ++k) {
            if (!straightOpen[k]) continue;
            const int32_t next = Index(h + kStraight[k].dh, v + kStraight[k].dv);
            m_cells[next] = n + 1;
            g_Queue.Push(next);
        }
        for (int k = 0; k < 4; ++k) {
            if (!diagonalOpen[k]) continue;
            const int32_t next = Index(h + kSearchDiagonal[k].dh, v + kSearchDiagonal[k].dv);
            m_cells[next] = n + 1;
            g_Queue.Push(next);
        }
    }
    if (found) BuildPath(path, goal, startX, startY, goalX, goalY, diagonal);
    // A search leaves the grid as it found it.
    for (int32_t i = 0; i < m_cellCount; ++i)
        if (m_cells[i] > 0) m_cells[i] = 0;
    return found;
}

void CGrid::BuildPath(CPath* path, int32_t goalCell, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                      bool diagonal) const
{
    path->Clear();
    path->SetKind(CPath::kStraight);
    path->SetClosed(false);
    path->AddPoint(float(goalX), float(goalY), 100.0f);
    int32_t h = goalCell / m_rows, v = goalCell % m_rows;
    int32_t n = m_cells[goalCell];
    const auto holds = [&](int32_t dh, int32_t dv, int32_t value) {
        return Contains(h + dh, v + dv) && m_cells[Index(h + dh, v + dv)] == value;
    };
    const auto free = [&](int32_t dh, int32_t dv) { return Contains(h + dh, v + dv) && m_cells[Index(h + dh, v + dv)] != -1; };
    while (n > 1) {
        bool stepped = false;
        for (const Step& s : kStraight) {
            if (!holds(s.dh, s.dv, n - 1)) continue;
            h += s.dh;
            v += s.dv;
            stepped = true;
            break;
        }
        if (!stepped && diagonal) {
            for (const Step& s : kWalkDiagonal) {
                if (!holds(s.dh, s.dv, n - 1) || !free(s.dh, 0) || !free(0, s.dv)) continue;
                h += s.dh;
                v += s.dv;
                stepped = true;
                break;
            }
        }
        if (!stepped) break;  // marks are breadth-first distances: never happens
        --n;
        if (n > 1)
            path->AddPoint(float(int64_t(m_left) + int64_t(h) * m_cellWidth) + float(m_cellWidth) * 0.5f,
                           float(int64_t(m_top) + int64_t(v) * m_cellHeight) + float(m_cellHeight) * 0.5f, 100.0f);
    }
    path->AddPoint(float(startX), float(startY), 100.0f);
    path->Reverse();
}

std::vector<CGrid::CellRect> CGrid::DrawRectangles() const
{
    std::vector<CellRect> rects;
    rects.reserve(size_t(m_cellCount));
    for (int32_t h = 0; h < m_columns; ++h)
        for (int32_t v = 0; v < m_rows; ++v)
            rects.push_back(CellRect{float(int64_t(m_left) + int64_t(m_cellWidth) * h), float(int64_t(m_top) + int64_t(m_cellHeight) * v),
                                     float(int64_t(m_left) + int64_t(m_cellWidth) * (h + 1)), float(int64_t(m_top) + int64_t(m_cellHeight) * (v + 1)),
                                     m_cells[Index(h, v)] < 0 ? 255u : 0x8000u});
    return rects;
}

// ---- The table.

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight)
{
    // A cell size below 1 would divide by zero when mapping coordinates, and a
    // cell count that overflows would allocate the wrong storage.
    if (cellWidth < 1 || cellHeight < 1 || columns < 0 || rows < 0) return -1;
    if (int64_t(columns) * int64_t(rows) > int64_t(std::numeric_limits<int32_t>::max())) return -1;
    auto* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    for (size_t i = 0; i < g_Grids.size(); ++i) {
        if (g_Grids[i] != nullptr) continue;
        g_Grids[i] = grid;
        return int32_t(i);
    }
    g_Grids.push_back(grid);
    return int32_t(g_Grids.size()) - 1;
}

CGrid* MotionGrid_Get(int32_t id)
{
    if (id < 0 || size_t(id) >= g_Grids.size()) return nullptr;
    return g_Grids[size_t(id)];
}

void MotionGrid_Destroy(int32_t id)
{
    CGrid* grid = MotionGrid_Get(id);
    if (grid == nullptr) return;
    delete grid;
    g_Grids[size_t(id)] = nullptr;
}

void MotionGrid_DestroyAll()
{
    for (CGrid* grid : g_Grids) delete grid;
    std::vector<CGrid*>().swap(g_Grids);
}

void MotionGrid_ClearAll(int32_t id)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->ClearAll();
}

void MotionGrid_AddCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetCell(h, v, -1);
}

void MotionGrid_ClearCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetCell(h, v, 0);
}

int32_t MotionGrid_GetCell(int32_t id, int32_t h, int32_t v)
{
    const CGrid* grid = MotionGrid_Get(id);
    return grid != nullptr ? grid->GetCell(h, v) : -1;
}

void MotionGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, -1);
}

void MotionGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, 0);
}

void MotionGrid_AddInstances(int32_t id, CInstance* instance, bool precise)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->AddInstance(instance, precise);
}

bool MotionGrid_FindPath(int32_t id, CPath* path, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                         bool diagonal)
{
    CGrid* grid = MotionGrid_Get(id);
    return grid != nullptr && grid->FindPath(path, startX, startY, goalX, goalY, diagonal);
}

void MotionGrid_Draw(int32_t id)
{
    const CGrid* grid = MotionGrid_Get(id);
    if (grid == nullptr) return;
    for (const CGrid::CellRect& r : grid->DrawRectangles())
        DrawRectangleColour(r.x1, r.y1, r.x2, r.y2, r.colour, r.colour, r.colour, r.colour, false);
}

void MotionGrid_FromDsGrid(int32_t id, int32_t dsGrid, const RValue* method)
{
    CGrid* grid = MotionGrid_Get(id);
    const CDS_Grid* source = DS_GridAt(dsGrid);
    if (grid == nullptr || source == nullptr) {
        RuntimeError("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (source->Width() != grid->Columns() || source->Height() != grid->Rows()) {
        RuntimeError("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    const bool callMethod = method != nullptr && RValue_Kind(method) == VALUE_OBJECT;
    for (int32_t y = 0; y < grid->Rows(); ++y) {
        for (int32_t x = 0; x < grid->Columns(); ++x) {
            const RValue* cell = source->Cell(x, y);
            bool forbidden;
            if (callMethod) {
                RValue args[3];
                RValue_CopyConstruct(&args[0], cell);
                RValue_InitRealFromInt(&args[1], x);
                RValue_InitRealFromInt(&args[2], y);
                RValue* pointers[3] = {&args[0], &args[1], &args[2]};
                RValue result;
                RValue_InitUndefined(&result);
                Method_TryCall(nullptr, nullptr, &result, method, 3, pointers);
                forbidden = RValue_ToBool(&result);
                RValue_Release(&result);
                RValue_Release(&args[0]);
            } else {
                forbidden = RValue_ToReal(cell) != 0.0 || std::isnan(RValue_ToReal(cell));
            }
            grid->SetCell(x, y, forbidden ? -1 : 0);
        }
    }
}

void MotionGrid_ToDsGrid(int32_t id, int32_t dsGrid)
{
    const CGrid* grid = MotionGrid_Get(id);
    CDS_Grid* target = DS_GridAt(dsGrid);
    if (grid == nullptr || target == nullptr) {
        RuntimeError("Invalid source or destination grid");
        return;
    }
    if (target->Width() != grid->Columns() || target->Height() != grid->Rows()) {
        RuntimeError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t y = 0; y < grid->Rows(); ++y) {
        for (int32_t x = 0; x < grid->Columns(); ++x) {
            RValue value;
            RValue_InitRealFromInt(&value, grid->GetCell(x, y));
            target->SetCell(x, y, &value);
        }
    }
}

int32_t MotionGrid_Counts(int32_t* highest, int32_t* allocated)
{
    int32_t count = 0;
    int32_t top = -1;
    for (size_t i = 0; i < g_Grids.size(); ++i) {
        if (g_Grids[i] == nullptr) continue;
        ++count;
        top = int32_t(i);
    }
    if (highest != nullptr) *highest = top;
    if (allocated != nullptr) *allocated = int32_t(g_Grids.size());
    return count;
}
