// csv_to_grid: the grid a file's bytes give (cells, padding, numbers, quotes,
// line ends, escapes, byte-order mark, UTF-8, cut-off sequences) and the
// failures that give undefined.
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(csvTest_ds_grid_width, "ds_grid_width");

namespace {

using Rows = std::vector<std::vector<std::string>>;

class CsvToGridTest : public GameScriptTest {
protected:
    static constexpr const char* kBom = "\xEF\xBB\xBF";

    // The grid of a file as text rows; a number cell reads "#<value>".
    template <typename... A>
    Rows Read(const std::string& bytes, A... args)
    {
        WriteSaveText("table.csv", bytes);
        pkx::Value grid = Call("csv_to_grid", "table.csv", args...);
        EXPECT_FALSE(grid.isUndefined()) << harness.LastError();
        Rows rows;
        if (grid.isUndefined()) return rows;
        const int32_t w = csvTest_ds_grid_width(grid).toInt(), h = game::ds_grid_height(grid).toInt();
        for (int32_t r = 0; r < h; ++r) {
            rows.emplace_back();
            for (int32_t c = 0; c < w; ++c) {
                pkx::Value cell = game::ds_grid_get(grid, c, r);
                rows.back().push_back(cell.isString() ? cell.toString() : "#" + cell.toString());
            }
        }
        game::ds_grid_destroy(grid);
        return rows;
    }
};

TEST_F(CsvToGridTest, GridShapes)
{
    struct Case {
        const char* name;
        std::string bytes;
        Rows expected;
    };
    const std::string bom = kBom;
    const std::vector<Case> cases = {
        {"empty file", "", {{""}}},
        {"byte-order mark only", bom, {{""}}},
        {"short last line padded", bom + "a,b\nc", {{"a", "b"}, {"c", ""}}},
        {"final line feed gives an empty row", bom + "a,b\n", {{"a", "b"}, {"", ""}}},
        {"wider later line pads earlier rows", bom + "a\nb,c,d\ne", {{"a", "", ""}, {"b", "c", "d"}, {"e", "", ""}}},
        {"blank line inside", bom + "a,b\n\nc,d", {{"a", "b"}, {"", ""}, {"c", "d"}}},
        {"trailing separator at the end is lost", bom + "x,y,", {{"x", "y"}}},
        {"trailing quoted empty cell at the end is lost", bom + "x,y,\"\"", {{"x", "y"}}},
        {"CR LF reads as LF", bom + "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}, {"", ""}}},
        {"lone CR outside quotes is dropped", bom + "a\rb", {{"ab"}}},
        {"numbers", bom + "007,-5,2.5,\"12\",1 2", {{"#7", "-5", "2.5", "12", "1 2"}}},
        {"quotes hold separators and line feeds", bom + "a\"b,c\"d,\"x\ny\"", {{"ab,cd", "x\ny"}}},
        {"doubled quote and an empty quoted cell", bom + "\"\",\"say \"\"hi\"\"\"", {{"", "say \"hi\""}}},
        {"CR LF inside quotes is one LF", bom + "\"a\r\nb\",\"c\rd\"", {{"a\nb", "c\rd"}}},
        {"backslash n is a line feed", bom + "a\\nb,\"c\\nd\",e\\\\nf", {{"a\nb", "c\nd", "e\\\nf"}}},
        {"quote never closed", bom + "a,\"b,c\nd", {{"a", "b,c\nd"}}},
        {"UTF-8 two, three and four bytes", bom + "\xC3\xA9,\xE6\x97\xA5,\xF0\x9F\x98\x80", {{"é", "日", "😀"}}},
        {"no byte-order mark still parses", "a,1", {{"a", "#1"}}},
        {"cut two-byte sequence at the end is dropped", bom + "a,b\xC3", {{"a", "b"}}},
        {"cut four-byte sequence at the end is dropped", bom + "a\n\xF0\x9F", {{"a"}, {""}}},
        {"stray continuation byte reads as its own code", bom + "\x85", {{"\xC2\x85"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.expected) << c.name;
}

TEST_F(CsvToGridTest, Arguments)
{
    const std::string bom = kBom;
    EXPECT_EQ(Read(bom + "1;'a;b';'it''s'\n", pkx::undefined, ";", "'"), (Rows{{"#1", "a;b", "it's"}, {"", "", ""}}));
    EXPECT_EQ(Read(bom + "007,x", true), (Rows{{"007", "x"}})) << "text only";
    EXPECT_EQ(Read(bom + "\"a\r\nb\"", false, ",", "\"", true), (Rows{{"a\r\nb"}})) << "CR kept in quotes";
}

TEST_F(CsvToGridTest, CautionWithoutByteOrderMark)
{
    Read("a,b");
    EXPECT_NE(harness.Log().find("CAUTION: csv_to_grid: table.csv: CSV file might not be UTF-8 encoded (no BOM)"),
              std::string::npos);
    const size_t before = harness.Log().size();
    Read(std::string(kBom) + "a,b");
    Read("ab");  // too short for the test
    EXPECT_EQ(harness.Log().find("CAUTION", before), std::string::npos);
}

TEST_F(CsvToGridTest, FailuresGiveUndefinedAndAMessage)
{
    WriteSaveText("table.csv", "a,b");
    struct Case {
        std::vector<pkx::Value> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"table.csv", false, ",,"}, "Delimiters must be one character"},
        {{"table.csv", false, ""}, "Delimiters must be one character"},
        {{"table.csv", false, ",", "''"}, "Delimiters must be one character"},
        {{"missing.csv"}, "Could not load file missing.csv"},
    };
    for (const Case& c : cases) {
        const size_t shown = harness.Messages().size();
        pkx::Value result;
        if (c.args.size() == 1)
            result = Call("csv_to_grid", c.args[0]);
        else if (c.args.size() == 3)
            result = Call("csv_to_grid", c.args[0], c.args[1], c.args[2]);
        else
            result = Call("csv_to_grid", c.args[0], c.args[1], c.args[2], c.args[3]);
        EXPECT_TRUE(result.isUndefined()) << c.message;
        ASSERT_EQ(harness.Messages().size(), shown + 1) << c.message;
        EXPECT_EQ(harness.Messages().back(), c.message);
    }
}

}  // namespace
