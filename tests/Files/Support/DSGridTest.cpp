#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "Files/Support/DS_Grid.h"

namespace {

class DsGridTest : public DsTest {};

// The grid's reals row by row ("s" for a string cell).
std::string Picture(const CDS_Grid& grid)
{
    std::string out;
    for (int32_t y = 0; y < grid.Height(); ++y) {
        for (int32_t x = 0; x < grid.Width(); ++x) {
            const RValue* c = grid.Cell(x, y);
            if (RValue_Kind(c) == VALUE_STRING)
                out += RValue_StringText(c);
            else
                out += std::to_string(int(c->real));
            out += x + 1 < grid.Width() ? " " : "";
        }
        out += "|";
    }
    return out;
}

void Fill(CDS_Grid& grid)
{
    for (int32_t y = 0; y < grid.Height(); ++y)
        for (int32_t x = 0; x < grid.Width(); ++x) {
            RValue v = Real(x + 10 * y);
            grid.SetCell(x, y, &v);
        }
}

TEST_F(DsGridTest, RectanglesAreClampedWhateverTheCornerOrder)
{
    struct Case {
        int x1, y1, x2, y2;
        const char* picture;
    };
    const Case cases[] = {
        {1, 1, 2, 2, "0 0 0 0|0 1 1 0|0 1 1 0|"},
        {2, 2, 1, 1, "0 0 0 0|0 1 1 0|0 1 1 0|"},
        {2, 1, 1, 2, "0 0 0 0|0 1 1 0|0 1 1 0|"},
        {-5, 2, 1, 9, "0 0 0 0|0 0 0 0|1 1 0 0|"},
        {3, -1, 7, 0, "0 0 0 1|0 0 0 0|0 0 0 0|"},
        {4, 0, 9, 9, "0 0 0 0|0 0 0 0|0 0 0 0|"},
        {-3, -3, -1, -1, "0 0 0 0|0 0 0 0|0 0 0 0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        CDS_Grid grid(4, 3);
        RValue one = Real(1);
        grid.ApplyRegion(GRID_OP_SET, c.x1, c.y1, c.x2, c.y2, &one);
        EXPECT_EQ(Picture(grid), c.picture);
    }
}

TEST_F(DsGridTest, DisksCoverCellsWithinTheirRadius)
{
    struct Case {
        double x, y, r;
        const char* picture;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {2, 3, 0, "0 0 0 0|0 0 0 0|0 0 0 0|0 0 1 0|"},
        {2.5, 3, 0, "0 0 0 0|0 0 0 0|0 0 0 0|0 0 0 0|"},
        {1, 1, 1, "0 1 0 0|1 1 1 0|0 1 0 0|0 0 0 0|"},
        {0, 0, 1.5, "1 1 0 0|1 1 0 0|0 0 0 0|0 0 0 0|"},
        {1e300, 0, 1e300, "1 1 1 1|1 1 1 1|1 1 1 1|1 1 1 1|"},
        {-1e300, 0, 1e299, "0 0 0 0|0 0 0 0|0 0 0 0|0 0 0 0|"},
        {1, 1, 1e300, "1 1 1 1|1 1 1 1|1 1 1 1|1 1 1 1|"},
        {nan, 1, 5, "0 0 0 0|0 0 0 0|0 0 0 0|0 0 0 0|"},
        {1, 1, -1, "0 0 0 0|0 0 0 0|0 0 0 0|0 0 0 0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        CDS_Grid grid(4, 4);
        RValue one = Real(1);
        grid.ApplyDisk(GRID_OP_SET, c.x, c.y, c.r, &one);
        EXPECT_EQ(Picture(grid), c.picture);
    }
}

TEST_F(DsGridTest, AddAndMultiplyFollowTheKindsOfBothSides)
{
    TestString a("a"), b("b");
    RValue two = Real(2), three = Real(3), yes = Bool(true), i32 = Int32(4);
    struct Case {
        const char* name;
        const RValue* cell;
        int32_t op;
        const RValue* operand;
        const char* result;  // text of a string result, else the real
    };
    const Case cases[] = {
        {"text + text", &a.v, GRID_OP_ADD, &b.v, "ab"},
        {"text + number", &a.v, GRID_OP_ADD, &two, "a"},
        {"number + text", &two, GRID_OP_ADD, &b.v, "2"},
        {"text * number", &a.v, GRID_OP_MULTIPLY, &two, "a"},
        {"number * text", &two, GRID_OP_MULTIPLY, &a.v, "2"},
        {"bool + bool", &yes, GRID_OP_ADD, &yes, "2"},
        {"int32 * real", &i32, GRID_OP_MULTIPLY, &three, "12"},
        {"real + int32", &three, GRID_OP_ADD, &i32, "7"},
        {"unknown op", &three, 7, &two, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDS_Grid grid(1, 1);
        grid.SetCell(0, 0, c.cell);
        grid.ApplyCell(c.op, 0, 0, 0, c.operand);
        const RValue* cell = grid.Cell(0, 0);
        std::string got = RValue_Kind(cell) == VALUE_STRING ? RValue_StringText(cell) : std::to_string(int(cell->real));
        EXPECT_EQ(got, c.result);
        if (RValue_Kind(cell) != VALUE_STRING && c.op != 7) {
            EXPECT_EQ(cell->kind, VALUE_REAL);
        }
    }

    CDS_Grid grid(2, 2);
    grid.ApplyCell(GRID_OP_SET, 12, 2, 0, &two);
    EXPECT_EQ(TakeConsole(), "Grid 12, index out of bounds writing [2,0] - size is [2,2]\n");
    grid.ApplyCell(GRID_OP_ADD, 12, 0, -1, &two);
    EXPECT_EQ(TakeConsole(), "Grid 12, index out of bounds writing [0,-1] - size is [2,2]\n");
    EXPECT_EQ(Picture(grid), "0 0|0 0|");

    std::string longText(3000, 'x');
    TestString big(longText.c_str());
    grid.SetCell(0, 0, &big.v);
    grid.ApplyCell(GRID_OP_ADD, 0, 0, 0, &big.v);
    EXPECT_EQ(std::string(RValue_StringText(grid.Cell(0, 0))).size(), 6000u);  // nothing is cut
}

TEST_F(DsGridTest, MaximumAndMinimumKeepTheFirstInColumnOrder)
{
    CDS_Grid grid(3, 1);
    RValue one = Real(1), realThree = Real(3), int32Three = Int32(3);
    grid.SetCell(0, 0, &one);
    grid.SetCell(1, 0, &realThree);
    grid.SetCell(2, 0, &int32Three);
    TestValue out;
    grid.GetMax(&out.v, 0, 0, 2, 0);
    EXPECT_EQ(out.v.kind, VALUE_REAL);
    EXPECT_EQ(out.v.real, 3);
    grid.GetMin(&out.v, 0, 0, 2, 0);
    EXPECT_EQ(out.v.real, 1);

    RValue_SetReal(&out.v, 55);
    grid.GetMax(&out.v, 5, 5, 9, 9);  // no cell: untouched
    EXPECT_EQ(out.v.real, 55);

    TestString x("x");
    grid.SetCell(1, 0, &x.v);
    grid.GetMax(&out.v, 0, 0, 2, 0);
    EXPECT_EQ(TakeConsole(), "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    grid.GetDiskMin(&out.v, 1, 0, 1);
    EXPECT_EQ(TakeConsole(), "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    Function_SetReleaseMode(false);
    grid.GetMin(&out.v, 0, 0, 2, 0);
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(DsGridTest, SumsAndMeansOfRectanglesAndDisks)
{
    CDS_Grid grid(3, 1);
    RValue two = Real(2), six = Real(6);
    TestString four("4");
    grid.SetCell(0, 0, &two);
    grid.SetCell(1, 0, &four.v);
    grid.SetCell(2, 0, &six);
    TestValue out;
    grid.GetDiskMean(&out.v, 1, 0, 1);
    EXPECT_EQ(out.v.real, 4);  // the string is skipped
    grid.GetDiskSum(&out.v, 1, 0, 1);
    EXPECT_EQ(out.v.real, 8);
    grid.GetMean(&out.v, 0, 0, 2, 0);
    EXPECT_EQ(out.v.real, 4);  // "4" read as 4
    grid.GetSum(&out.v, 0, 0, 2, 0);
    EXPECT_EQ(out.v.real, 12);
    grid.GetMean(&out.v, 7, 7, 8, 8);
    EXPECT_EQ(out.v.real, 0);
    EXPECT_EQ(TakeError(), "");

    TestString word("word");
    grid.SetCell(1, 0, &word.v);
    grid.GetSum(&out.v, 0, 0, 2, 0);
    EXPECT_NE(TakeError(), "");  // a cell holding no number is the argument error
}

TEST_F(DsGridTest, SearchesRunColumnByColumn)
{
    CDS_Grid grid(4, 3);
    RValue seven = Real(7), missing = Real(8);
    grid.SetCell(3, 0, &seven);
    grid.SetCell(1, 2, &seven);
    TestValue out;
    grid.ValueX(&out.v, 0, 0, 3, 2, &seven);
    EXPECT_EQ(out.v.real, 1);
    grid.ValueY(&out.v, 0, 0, 3, 2, &seven);
    EXPECT_EQ(out.v.real, 2);
    grid.ValueExists(&out.v, 2, 0, 3, 1, &seven);
    EXPECT_EQ(out.v.real, 1);
    grid.ValueX(&out.v, 0, 0, 3, 2, &missing);
    EXPECT_EQ(out.v.real, -1);
    grid.ValueExists(&out.v, 0, 0, 3, 2, &missing);
    EXPECT_EQ(out.v.real, 0);
    grid.ValueDiskY(&out.v, 3, 0, 0.5, &seven);
    EXPECT_EQ(out.v.real, 0);
    grid.ValueDiskX(&out.v, 0, 0, 1, &seven);
    EXPECT_EQ(out.v.real, -1);
}

TEST_F(DsGridTest, GridRegionOntoItselfReadsEachCellBeforeOverwritingIt)
{
    for (int shift : {1, -1}) {
        SCOPED_TRACE(shift);
        CDS_Grid self(5, 4), original(5, 4), expected(5, 4);
        Fill(self);
        Fill(original);
        Fill(expected);
        self.ApplyGridRegion(GRID_OP_SET, &self, 0, 0, 4, 3, shift, shift);
        expected.ApplyGridRegion(GRID_OP_SET, &original, 0, 0, 4, 3, shift, shift);
        EXPECT_EQ(Picture(self), Picture(expected));
    }

    CDS_Grid source(3, 3), target(4, 4);
    Fill(source);
    target.ApplyGridRegion(GRID_OP_SET, &source, 2, 2, 0, 0, -1, 2);  // left column falls off
    EXPECT_EQ(Picture(target), "0 0 0 0|0 0 0 0|1 2 0 0|11 12 0 0|");
    CDS_Grid sum(2, 1);
    Fill(sum);
    sum.ApplyGridRegion(GRID_OP_ADD, &sum, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(Picture(sum), "0 1|");
    sum.ApplyGridRegion(GRID_OP_MULTIPLY, &source, 0, 1, 1, 1, INT32_MIN, INT32_MAX);  // far away: nothing
    EXPECT_EQ(Picture(sum), "0 1|");
}

TEST_F(DsGridTest, SortMovesWholeRows)
{
    CDS_Grid grid(2, 4);
    const double keys[] = {3, 1, 4, 2};
    for (int32_t y = 0; y < 4; ++y) {
        RValue k = Real(keys[y]), tag = Real(10 * y);
        grid.SetCell(0, y, &tag);
        grid.SetCell(1, y, &k);
    }
    std::string before = Picture(grid);
    grid.Sort(-1, 1);
    grid.Sort(2, 1);
    EXPECT_EQ(Picture(grid), before);
    grid.Sort(1, 1);
    EXPECT_EQ(Picture(grid), "10 1|30 2|0 3|20 4|");
    grid.Sort(1, -1);
    EXPECT_EQ(Picture(grid), "20 4|0 3|30 2|10 1|");

    CDS_Grid odd(1, 50);
    for (int32_t y = 0; y < 50; ++y) {
        RValue v = y % 3 == 0 ? Real(std::numeric_limits<double>::quiet_NaN()) : Undefined();
        odd.SetCell(0, y, &v);
    }
    odd.Sort(0, 1);  // terminates; every value still there
    int nans = 0;
    for (int32_t y = 0; y < 50; ++y) nans += RValue_Kind(odd.Cell(0, y)) == VALUE_REAL;
    EXPECT_EQ(nans, 17);
}

TEST_F(DsGridTest, CopyResizeAndClear)
{
    CDS_Grid grid(3, 3);
    Fill(grid);
    grid.Copy(&grid);
    EXPECT_EQ(Picture(grid), "0 1 2|10 11 12|20 21 22|");
    grid.Resize(2, 4);
    EXPECT_EQ(Picture(grid), "0 1|10 11|20 21|0 0|");

    CDS_Grid copy(7, 1);
    TestString text("t");
    copy.SetCell(0, 0, &text.v);
    copy.Copy(&grid);
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(Picture(copy), Picture(grid));
    EXPECT_EQ(text.v.str->m_refCount, 1);

    copy.Clear(&text.v);
    EXPECT_EQ(Picture(copy), "t t|t t|t t|t t|");
    copy.Clear(copy.Cell(1, 1));  // a cell of the grid itself
    EXPECT_EQ(text.v.str->m_refCount, 9);

    CDS_Grid empty(0, 5);
    EXPECT_EQ(empty.Height(), 5);
    EXPECT_EQ(empty.Cell(0, 0), nullptr);
    RValue one = Real(1);
    empty.ApplyRegion(GRID_OP_SET, 0, 0, 9, 9, &one);
    TestValue out;
    empty.GetSum(&out.v, 0, 0, 9, 9);
    EXPECT_EQ(out.v.real, 0);
    empty.Resize(-1, 2);
    EXPECT_EQ(empty.Width(), -1);
}

TEST_F(DsGridTest, HeightChangesKeepCellsAndDropOnlyTheRowsCut)
{
    // A row at a time, as a reader grows a grid: earlier rows keep their
    // values and every new row starts at 0.
    CDS_Grid grid(2, 1);
    TestString text("t");
    grid.SetCell(1, 0, &text.v);
    for (int32_t rows = 2; rows <= 40; ++rows) {
        grid.Resize(2, rows);
        RValue v = Real(rows);
        EXPECT_EQ(grid.Cell(0, rows - 1)->real, 0) << rows;
        grid.SetCell(0, rows - 1, &v);
    }
    EXPECT_EQ(grid.Height(), 40);
    EXPECT_STREQ(RValue_StringText(grid.Cell(1, 0)), "t");
    EXPECT_EQ(grid.Cell(0, 39)->real, 40);
    EXPECT_EQ(text.v.str->m_refCount, 2);

    // Cut rows release their values; grown back, they read 0 again.
    TestString other("u");
    grid.SetCell(1, 30, &other.v);
    grid.Resize(2, 3);
    EXPECT_EQ(other.v.str->m_refCount, 1);
    grid.Resize(2, 35);
    EXPECT_EQ(RValue_Kind(grid.Cell(1, 30)), VALUE_REAL);
    EXPECT_EQ(grid.Cell(1, 30)->real, 0);
    EXPECT_EQ(grid.Cell(0, 2)->real, 3);
    grid.Resize(2, 0);
    EXPECT_EQ(text.v.str->m_refCount, 1);
    EXPECT_EQ(grid.Cell(0, 0), nullptr);
}

TEST_F(DsGridTest, ShuffleDrawsFourNumbersPerIteration)
{
    CDS_Grid grid(2, 1);
    Fill(grid);
    std::vector<uint32_t> draws(64, 0);
    draws[0] = 0;  // x1
    draws[1] = 1;  // x2
    ScriptedDraws::Install(draws);
    grid.Shuffle();
    ASSERT_EQ(ScriptedDraws::Bounds().size(), 64u);  // 8 x 2 x 1 iterations of four draws
    EXPECT_EQ(ScriptedDraws::Bounds()[0], 2);
    EXPECT_EQ(ScriptedDraws::Bounds()[2], 1);
    EXPECT_EQ(Picture(grid), "1 0|");
}

}  // namespace
