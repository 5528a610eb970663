#include "Files/Support/DS_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Operators.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Support/DS_Random.h"
#include "Files/Support/DS_Sort.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

// An inclusive range of cells; empty when lo > hi.
struct CellRange {
    int32_t x0, x1, y0, y1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

// The disk's bounding square, clamped in double before any conversion so that
// huge or NaN coordinates give an empty range instead of an overflow.
struct Disk {
    double x, y, r;
    CellRange range;
    bool Covers(int32_t i, int32_t j) const
    {
        double dx = double(i) - x;
        double dy = double(j) - y;
        return dx * dx + dy * dy <= r * r;
    }
};

bool IsString(const RValue* value) { return value->kind == VALUE_STRING; }

double NumberOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}

}  // namespace

// ---- Ranges.

static CellRange ClampRect(const CDS_Grid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (grid->m_cells == nullptr) return CellRange{0, -1, 0, -1};
    CellRange range;
    range.x0 = std::max(0, std::min(x1, x2));
    range.x1 = std::min(grid->m_width - 1, std::max(x1, x2));
    range.y0 = std::max(0, std::min(y1, y2));
    range.y1 = std::min(grid->m_height - 1, std::max(y1, y2));
    return range;
}

static Disk MakeDisk(const CDS_Grid* grid, double x, double y, double r)
{
    Disk disk{x, y, r, CellRange{0, -1, 0, -1}};
    if (grid->m_cells == nullptr || std::isnan(x) || std::isnan(y) || std::isnan(r)) return disk;
    double xlo = std::max(0.0, std::floor(x - r));
    double xhi = std::min(double(grid->m_width - 1), std::ceil(x + r));
    double ylo = std::max(0.0, std::floor(y - r));
    double yhi = std::min(double(grid->m_height - 1), std::ceil(y + r));
    if (!(xlo <= xhi) || !(ylo <= yhi)) return disk;
    disk.range = CellRange{int32_t(xlo), int32_t(xhi), int32_t(ylo), int32_t(yhi)};
    return disk;
}

// Visits the range in column order; the visitor returns false to stop.
template <typename Visit>
static void ForRange(const CDS_Grid* grid, const CellRange& range, Visit visit)
{
    if (range.Empty()) return;
    for (int32_t x = range.x0; x <= range.x1; ++x)
        for (int32_t y = range.y0; y <= range.y1; ++y)
            if (!visit(x, y, grid->Cell(x, y))) return;
}

template <typename Visit>
static void ForDisk(const CDS_Grid* grid, const Disk& disk, Visit visit)
{
    ForRange(grid, disk.range, [&](int32_t x, int32_t y, RValue* cell) {
        return disk.Covers(x, y) ? visit(x, y, cell) : true;
    });
}

// ---- Life and size.

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid()
{
    SetSize(0, 0);
    DS_ReleaseProxy(&m_proxy);
}

static RValue* AllocateCells(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return nullptr;
    uint64_t cells = uint64_t(width) * uint64_t(height);
    // Sizes no memory can hold are passed on saturated, so the memory manager
    // refuses them instead of a wrapped-around small block being made.
    uint64_t bytes = cells > UINT64_MAX / sizeof(RValue) ? UINT64_MAX : cells * sizeof(RValue);
    // All bits zero is the real 0.
    return static_cast<RValue*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, true));
}

void CDS_Grid::SetSize(int32_t width, int32_t height)
{
    if (m_cells != nullptr) {
        int64_t total = int64_t(m_width) * m_height;
        for (int64_t i = 0; i < total; ++i) DS_ReleaseSlot(&m_cells[i]);
        MemoryManager_Free(m_cells);
        m_cells = nullptr;
    }
    m_width = width;
    m_height = height;
    m_cells = AllocateCells(width, height);
    m_rowCapacity = m_cells != nullptr ? height : 0;
}

void CDS_Grid::Resize(int32_t width, int32_t height)
{
    // Rows are contiguous, so a change of height alone keeps every cell in
    // place. A reader growing a grid a row at a time would otherwise move the
    // whole grid on every row; spare rows make that growth linear.
    if (m_cells != nullptr && width == m_width && height > 0) {
        if (height <= m_height) {
            const int64_t first = int64_t(width) * height, end = int64_t(width) * m_height;
            for (int64_t i = first; i < end; ++i) DS_ReleaseSlot(&m_cells[i]);
            std::memset(static_cast<void*>(&m_cells[first]), 0, size_t(end - first) * sizeof(RValue));
            m_height = height;
            return;
        }
        if (height <= m_rowCapacity) {
            m_height = height;
            return;
        }
        const int64_t rows = std::max<int64_t>(height, std::min<int64_t>(INT32_MAX, int64_t(m_height) + m_height / 2));
        RValue* grown = AllocateCells(width, int32_t(rows));
        if (grown == nullptr) return;  // refused by the memory manager
        std::memcpy(static_cast<void*>(grown), m_cells, size_t(int64_t(width) * m_height) * sizeof(RValue));
        MemoryManager_Free(m_cells);
        m_cells = grown;
        m_height = height;
        m_rowCapacity = int32_t(rows);
        return;
    }
    RValue* cells = AllocateCells(width, height);
    if (cells == nullptr && width > 0 && height > 0) return;  // refused by the memory manager
    if (m_cells != nullptr) {
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x) {
                RValue* old = &m_cells[int64_t(x) + int64_t(y) * m_width];
                if (cells != nullptr && x < width && y < height)
                    cells[int64_t(x) + int64_t(y) * width] = *old;  // the value moves
                else
                    DS_ReleaseSlot(old);
            }
        MemoryManager_Free(m_cells);
    }
    m_cells = cells;
    m_width = width;
    m_height = height;
    m_rowCapacity = cells != nullptr ? height : 0;
}

void CDS_Grid::Copy(const CDS_Grid* source)
{
    if (source == this || source == nullptr) return;
    SetSize(source->m_width, source->m_height);
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_GRID, this);
    if (m_cells == nullptr || source->m_cells == nullptr) return;
    int64_t total = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < total; ++i) DS_StoreOver(m_proxy, &m_cells[i], &source->m_cells[i]);
}

void CDS_Grid::Clear(const RValue* value)
{
    if (m_cells == nullptr) return;
    DS_EnsureProxy(&m_proxy, DS_KIND_GRID, this, value);
    RValue held;
    RValue_CopyConstruct(&held, value);  // the value may be one of the cells
    int64_t total = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < total; ++i) DS_StoreOver(m_proxy, &m_cells[i], &held);
    RValue_ReleaseIfRef(&held);
}

void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value)
{
    RValue* cell = Cell(x, y);
    if (cell == nullptr) return;
    DS_EnsureProxy(&m_proxy, DS_KIND_GRID, this, value);
    DS_StoreOver(m_proxy, cell, value);
}

// ---- Cell operations.

void CDS_Grid::CellOp(int32_t operation, RValue* cell, const RValue* operand)
{
    switch (operation) {
    case GRID_OP_SET:
        DS_EnsureProxy(&m_proxy, DS_KIND_GRID, this, operand);
        DS_StoreOver(m_proxy, cell, operand);
        return;
    case GRID_OP_ADD:
        if (IsString(cell) && IsString(operand)) {
            // The whole of both texts: nothing is cut however long they are.
            std::string joined = RValue_StringTextOrEmpty(cell);
            joined += RValue_StringTextOrEmpty(operand);
            RValue_AssignString(cell, joined.c_str());
            return;
        }
        if (RValue_Kind(cell) == VALUE_OBJECT || RValue_Kind(operand) == VALUE_OBJECT || IsString(cell) ||
            IsString(operand))
            return;
        {
            double sum = NumberOf(cell) + NumberOf(operand);
            RValue_SetReal(cell, sum);
        }
        return;
    case GRID_OP_MULTIPLY:
        if (IsString(cell) || IsString(operand)) return;
        {
            double product = NumberOf(cell) * NumberOf(operand);
            RValue_SetReal(cell, product);
        }
        return;
    default:
        return;
    }
}

void CDS_Grid::ApplyCell(int32_t operation, int32_t gridIndex, int32_t x, int32_t y, const RValue* value)
{
    RValue* cell = Cell(x, y);
    if (cell == nullptr) {
        DebugConsole_Printf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                            m_width, m_height);
        return;
    }
    CellOp(operation, cell, value);
}

void CDS_Grid::ApplyRegion(int32_t operation, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    ForRange(this, ClampRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
        CellOp(operation, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyDisk(int32_t operation, double x, double y, double r, const RValue* value)
{
    ForDisk(this, MakeDisk(this, x, y, r), [&](int32_t, int32_t, RValue* cell) {
        CellOp(operation, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyGridRegion(int32_t operation, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t xpos, int32_t ypos)
{
    if (source == nullptr || source->m_cells == nullptr || m_cells == nullptr) return;
    CellRange from = ClampRect(source, x1, y1, x2, y2);
    if (from.Empty()) return;
    // Offsets from a source cell to its destination, in 64 bits: positions far
    // outside the grid must not overflow.
    int64_t dx = int64_t(xpos) - from.x0;
    int64_t dy = int64_t(ypos) - from.y0;
    int64_t sx0 = from.x0, sx1 = from.x1, sy0 = from.y0, sy1 = from.y1;
    if (xpos < 0) sx0 -= xpos;
    if (ypos < 0) sy0 -= ypos;
    sx1 = std::min(sx1, int64_t(m_width) - 1 - dx);
    sy1 = std::min(sy1, int64_t(m_height) - 1 - dy);
    if (sx0 > sx1 || sy0 > sy1) return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_GRID, this);
    // Visit so that, on one grid, each source cell is read before it is
    // overwritten: backwards along an axis on which the destination lies ahead.
    bool xBack = dx > 0;
    bool yBack = dy > 0;
    int64_t columns = sx1 - sx0 + 1;
    int64_t rows = sy1 - sy0 + 1;
    for (int64_t c = 0; c < columns; ++c) {
        int64_t sx = xBack ? sx1 - c : sx0 + c;
        for (int64_t r = 0; r < rows; ++r) {
            int64_t sy = yBack ? sy1 - r : sy0 + r;
            RValue* from = source->Cell(int32_t(sx), int32_t(sy));
            RValue* to = Cell(int32_t(sx + dx), int32_t(sy + dy));
            if (from != nullptr && to != nullptr) CellOp(operation, to, from);
        }
    }
}

// ---- Aggregates.

namespace {

// Keeps the best cell of a scan: later cells replace it when the comparison of
// the best and the cell says so; equal cells keep the first in column order.
struct ExtremeScan {
    bool maximum;
    bool checks;
    const RValue* best = nullptr;
    bool mixed = false;
    void Visit(const RValue* cell)
    {
        if (best == nullptr) {
            best = cell;
            return;
        }
        if (checks && IsString(best) != IsString(cell)) mixed = true;
        int32_t order = RValue_Compare(best, cell, DsPrecision, COMPARE_EQUALITY);
        // For the maximum the not-comparable answer counts as "before".
        if (maximum ? order < 0 : order > 0) best = cell;
    }
    void Finish(RValue* out, const char* name) const
    {
        if (mixed) DebugConsole_Printf("Warning:: %s called on grid with mix of strings and numerical values\n", name);
        if (best != nullptr) RValue_Assign(out, best);
    }
};

}  // namespace

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    ExtremeScan scan{true, Function_ChecksOn()};
    ForRange(this, ClampRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
        scan.Visit(cell);
        return true;
    });
    scan.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    ExtremeScan scan{false, Function_ChecksOn()};
    ForRange(this, ClampRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
        scan.Visit(cell);
        return true;
    });
    scan.Finish(out, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(RValue* out, double x, double y, double r) const
{
    ExtremeScan scan{true, Function_ChecksOn()};
    ForDisk(this, MakeDisk(this, x, y, r), [&](int32_t, int32_t, RValue* cell) {
        scan.Visit(cell);
        return true;
    });
    scan.Finish(out, "ds_grid_get_disk_max");
}

void CDS_Grid::GetDiskMin(RValue* out, double x, double y, double r) const
{
    ExtremeScan scan{false, Function_ChecksOn()};
    ForDisk(this, MakeDisk(this, x, y, r), [&](int32_t, int32_t, RValue* cell) {
        scan.Visit(cell);
        return true;
    });
    scan.Finish(out, "ds_grid_get_disk_min");
}

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    RValue_SetReal(out, 0.0);
    double sum = 0.0;
    ForRange(this, ClampRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
        sum += ArgAsReal(cell, 0);
        return true;
    });
    RValue_SetReal(out, sum);
}

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    RValue_SetReal(out, 0.0);
    double sum = 0.0;
    int64_t count = 0;
    ForRange(this, ClampRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
        sum += ArgAsReal(cell, 0);
        ++count;
        return true;
    });
    if (count > 0) RValue_SetReal(out, sum / double(count));
}

void CDS_Grid::GetDiskSum(RValue* out, double x, double y, double r) const
{
    RValue_SetReal(out, 0.0);
    double sum = 0.0;
    ForDisk(this, MakeDisk(this, x, y, r), [&](int32_t, int32_t, RValue* cell) {
        if (cell->kind == VALUE_REAL) sum += cell->real;
        return true;
    });
    RValue_SetReal(out, sum);
}

void CDS_Grid::GetDiskMean(RValue* out, double x, double y, double r) const
{
    RValue_SetReal(out, 0.0);
    double sum = 0.0;
    int64_t count = 0;
    ForDisk(this, MakeDisk(this, x, y, r), [&](int32_t, int32_t, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->real;
            ++count;
        }
        return true;
    });
    if (count > 0) RValue_SetReal(out, sum / double(count));
}

// ---- Searches.

namespace {

enum class Answer { Exists, X, Y };

void StartAnswer(RValue* out, Answer answer) { RValue_SetReal(out, answer == Answer::Exists ? 0.0 : -1.0); }

bool Matches(const RValue* cell, const RValue* value)
{
    return RValue_Compare(cell, value, DsPrecision, COMPARE_EQUALITY) == 0;
}

void SetAnswer(RValue* out, Answer answer, int32_t x, int32_t y)
{
    RValue_SetReal(out, answer == Answer::Exists ? 1.0 : answer == Answer::X ? double(x) : double(y));
}

}  // namespace

static void SearchRect(const CDS_Grid* grid, RValue* out, Answer answer, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, const RValue* value)
{
    StartAnswer(out, answer);
    ForRange(grid, ClampRect(grid, x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* cell) {
        if (!Matches(cell, value)) return true;
        SetAnswer(out, answer, x, y);
        return false;
    });
}

static void SearchDisk(const CDS_Grid* grid, RValue* out, Answer answer, double xm, double ym, double r,
                       const RValue* value)
{
    StartAnswer(out, answer);
    ForDisk(grid, MakeDisk(grid, xm, ym, r), [&](int32_t x, int32_t y, RValue* cell) {
        if (!Matches(cell, value)) return true;
        SetAnswer(out, answer, x, y);
        return false;
    });
}

void CDS_Grid::ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    SearchRect(this, out, Answer::Exists, x1, y1, x2, y2, value);
}

void CDS_Grid::ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    SearchRect(this, out, Answer::X, x1, y1, x2, y2, value);
}

void CDS_Grid::ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    SearchRect(this, out, Answer::Y, x1, y1, x2, y2, value);
}

void CDS_Grid::ValueDiskExists(RValue* out, double x, double y, double r, const RValue* value) const
{
    SearchDisk(this, out, Answer::Exists, x, y, r, value);
}

void CDS_Grid::ValueDiskX(RValue* out, double x, double y, double r, const RValue* value) const
{
    SearchDisk(this, out, Answer::X, x, y, r, value);
}

void CDS_Grid::ValueDiskY(RValue* out, double x, double y, double r, const RValue* value) const
{
    SearchDisk(this, out, Answer::Y, x, y, r, value);
}

// ---- Reordering.

void CDS_Grid::Sort(int32_t column, int32_t sign)
{
    if (m_cells == nullptr || column < 0 || column >= m_width) return;
    std::vector<int32_t> rows(static_cast<size_t>(m_height));
    for (int32_t j = 0; j < m_height; ++j) rows[size_t(j)] = j;
    // Rows are ordered first; cells move only once every comparison has run.
    DS_MergeSort(rows.data(), m_height, [this, column, sign](int32_t a, int32_t b) {
        return RValue_Compare(Cell(column, a), Cell(column, b), DsPrecision, COMPARE_EQUALITY) * sign < 0;
    });
    size_t rowBytes = sizeof(RValue) * size_t(m_width);
    std::vector<RValue> old(m_cells, m_cells + int64_t(m_width) * m_height);
    for (int32_t j = 0; j < m_height; ++j)
        std::memcpy(static_cast<void*>(&m_cells[int64_t(j) * m_width]), &old[size_t(rows[size_t(j)]) * size_t(m_width)],
                    rowBytes);
}

void CDS_Grid::Shuffle()
{
    if (m_cells == nullptr) return;
    int64_t iterations = int64_t(8) * m_width * m_height;
    for (int64_t i = 0; i < iterations; ++i) {
        int32_t xa = int32_t(DS_RandomIntBelow(m_width));
        int32_t xb = int32_t(DS_RandomIntBelow(m_width));
        int32_t ya = int32_t(DS_RandomIntBelow(m_height));
        int32_t yb = int32_t(DS_RandomIntBelow(m_height));
        if (xa == xb && ya == yb) continue;
        RValue* a = Cell(xa, ya);
        RValue* b = Cell(xb, yb);
        RValue held = *a;
        *a = *b;
        *b = held;
    }
}

void CDS_Grid::MarkValues(VQObjectBase* owner) const
{
    if (m_cells == nullptr) return;
    int64_t total = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < total; ++i) GC_QueueMarkValue(&m_cells[i], owner);
}

// ---- CSV files.

namespace {

using CsvRow = std::vector<std::string>;

std::vector<CsvRow> ParseCsv(const char* text, size_t length)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    bool rowStarted = false;
    size_t i = 0;
    // A leading UTF-8 byte-order mark is not part of the first field.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) i = 3;
    auto endRow = [&]() {
        row.push_back(field);
        field.clear();
        rows.push_back(row);
        row.clear();
        rowStarted = false;
    };
    for (; i < length; ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < length && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        rowStarted = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
            endRow();
        } else {
            field += c;
        }
    }
    if (rowStarted || quoted || !field.empty() || !row.empty()) endRow();
    return rows;
}

}  // namespace

int32_t LoadCSVToGrid(const char* fileName)
{
    if (fileName == nullptr) return -1;
    int32_t size = 0;
    char* data = LoadSaveFile(fileName, &size);
    if (data == nullptr) data = LoadBundleFile(fileName, &size);
    if (data == nullptr) return -1;
    const size_t length = size_t(size > 0 ? size : 0);
    std::vector<CsvRow> rows = ParseCsv(data, length);
    MemoryManager_Free(data);
    if (rows.empty()) return -1;
    int32_t width = int32_t(rows[0].size());
    int32_t height = int32_t(rows.size());
    // The grid is as wide as the first line and as high as the file has
    // lines, so a long first line over many short ones asks for far more cells
    // than the text holds (40 KB of commas and line ends would be 6 GB). A
    // grid is refused beyond four cells per byte of text, or 2^20 cells where
    // that is more, which leaves room for any table with ragged rows.
    const uint64_t cells = uint64_t(width) * uint64_t(height);
    if (cells > std::max<uint64_t>(uint64_t(length) * 4, uint64_t(1) << 20)) {
        DebugConsole_Printf("load_csv - %s would make a grid of %d x %d cells, more than its text can fill\n",
                            fileName, width, height);
        return -1;
    }
    int32_t index = DS_CreateGrid(width, height);
    CDS_Grid* grid = DS_GridAt(index);
    if (grid == nullptr) return -1;
    for (int32_t y = 0; y < height; ++y) {
        const CsvRow& row = rows[size_t(y)];
        for (int32_t x = 0; x < width && x < int32_t(row.size()); ++x) {
            RValue* cell = grid->Cell(x, y);
            if (cell == nullptr) continue;
            RValue_InitString(cell, row[size_t(x)].c_str());  // the cell held the real 0
        }
    }
    return index;
}
