#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Function/Function_DS.h"
#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/FileTestSandbox.h"

#include "DsBuiltinFixture.h"
#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/PlatformServices.h"
#include "Platform/MemoryManager.h"

namespace {

TEST_F(DsBuiltinTest, RegistrationOrderAndCounts)
{
    // ds_set_precision and ds_exists, then the families in order, the grid
    // family (after load_csv) ending with ds_grid_to_mp_grid.
    ASSERT_EQ(Function_Count(), 138);
    EXPECT_STREQ(Function_Entry(0)->name, "ds_set_precision");
    EXPECT_STREQ(Function_Entry(1)->name, "ds_exists");
    EXPECT_STREQ(Function_Entry(Function_Count() - 1)->name, "ds_grid_to_mp_grid");
    const char* families[] = {"ds_stack_", "ds_queue_", "ds_list_", "ds_map_", "ds_priority_", "load_csv"};
    int32_t family = 0;
    for (int32_t i = 2; i < Function_Count(); ++i) {
        std::string name = Function_Entry(i)->name;
        if (name.rfind(families[family], 0) != 0 && family + 1 < 6 && name.rfind(families[family + 1], 0) == 0)
            ++family;
        if (family < 5) EXPECT_EQ(name.rfind(families[family], 0), 0u) << name;
    }
    EXPECT_EQ(family, 5);
    struct Count {
        const char* name;
        int32_t args;
    } counts[] = {{"ds_stack_push", -1},        {"ds_queue_enqueue", -1},      {"ds_list_add", -1},
                  {"ds_map_keys_to_array", -1}, {"ds_map_create", 0},          {"ds_grid_set_grid_region", 8},
                  {"ds_grid_to_mp_grid", -1},   {"ds_priority_add", 3},        {"ds_list_read", 2},
                  {"ds_grid_get_disk_mean", 4}, {"ds_grid_value_disk_x", 5},   {"ds_map_set_post", 3}};
    for (const Count& c : counts) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(c.name, &id)) << c.name;
        EXPECT_EQ(Function_Entry(id)->argCount, c.args) << c.name;
    }
}

TEST_F(DsBuiltinTest, PrecisionAndExistence)
{
    TestValue result;
    Call("ds_set_precision", &result.v, {Real(-0.5)});
    EXPECT_EQ(DsPrecision, 0.5);

    DS_CreateList();
    DS_CreateList();
    RValue listHandle{};
    DS_InitHandle(&listHandle, DS_TAG_LIST, 1);
    RValue mapHandle{};
    DS_InitHandle(&mapHandle, DS_TAG_MAP, 1);
    Call("ds_exists", &result.v, {listHandle, Real(2)});
    EXPECT_EQ(result.v.kind, VALUE_BOOL);
    EXPECT_EQ(result.v.real, 1);
    Call("ds_exists", &result.v, {mapHandle, Real(2)});
    EXPECT_EQ(result.v.real, 0);
    Call("ds_exists", &result.v, {Real(1), Real(2)});
    EXPECT_EQ(result.v.real, 1);
    Call("ds_exists", &result.v, {Undefined(), Real(2)});
    EXPECT_EQ(result.v.kind, VALUE_BOOL);
    EXPECT_EQ(result.v.real, 0);
    Call("ds_exists", &result.v, {Real(1), Real(9)});
    EXPECT_EQ(result.v.real, 0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(DsBuiltinTest, GridAccessorsCheckingAndFast)
{
    int32_t index = DS_CreateGrid(2, 3);
    RValue grid = GridHandle(index);
    TestValue result;
    Call("ds_grid_set", &result.v, {grid, Real(1), Real(2), Real(42)});
    Call("ds_grid_get", &result.v, {grid, Real(1), Real(2)});
    EXPECT_EQ(result.v.real, 42);

    Call("ds_grid_get", &result.v, {grid, Real(2), Real(0)});
    EXPECT_EQ(result.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(TakeConsole(), "Grid 0, index out of bounds reading [2,0] - size is [2,3]\n");
    Call("ds_grid_get", &result.v, {grid, Real(-1), Real(0)});
    EXPECT_EQ(TakeConsole(), "Grid 0, index out of bounds reading [-1,0] - size is [2,3]\n");
    Call("ds_grid_set", &result.v, {grid, Real(0), Real(3), Real(7)});
    EXPECT_EQ(TakeConsole(), "Grid 0, index out of bounds writing [0,3] - size is [2,3]\n");

    // Release mode: the fast forms still test the range, quietly.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            DS_SelectGridAccessors(false);
        else
            Function_SetReleaseMode(false);
        SCOPED_TRACE(pass);
        Call("ds_grid_get", &result.v, {grid, Real(5), Real(-9)});
        EXPECT_EQ(result.v.kind, VALUE_UNDEFINED);
        Call("ds_grid_set", &result.v, {grid, Real(1000000), Real(1000000), Real(7)});
        Call("ds_grid_set", &result.v, {grid, Real(0), Real(0), Real(8)});
        Call("ds_grid_get", &result.v, {grid, Real(0), Real(0)});
        EXPECT_EQ(result.v.real, 8);
        EXPECT_EQ(TakeConsole(), "");
        DS_SelectGridAccessors(true);
        Function_SetReleaseMode(true);
    }

    // Both forms validate the handle.
    DS_SelectGridAccessors(false);
    EXPECT_EQ(FirstError([&] { Call("ds_grid_get", &result.v, {GridHandle(5), Real(0), Real(0)}); }),
              "ds_grid_get argument 1 invalid reference to (ds_grid) - requested 5 max is 1");
}

TEST_F(DsBuiltinTest, DirectGridEntries)
{
    TestValue handle;
    DsGridCreate(&handle.v, 0, 5);
    EXPECT_EQ(handle.v.bits, (uint64_t(DS_TAG_GRID) << 32) | 0u);
    DsGridCreate(&handle.v, -1, 5);
    EXPECT_EQ(TakeError(), "ds_grid_create :: invalid ds_grid size (-1, 5)");
    TakeConsole();
    EXPECT_EQ(handle.v.bits, (uint64_t(DS_TAG_GRID) << 32) | 0xFFFFFFFFu);
    DsGridCreate(&handle.v, 3, 3);
    int32_t index = int32_t(uint32_t(handle.v.bits));
    EXPECT_EQ(index, 1);

    TestString text("cell");
    DsGridSet(index, 2, 2, &text.v);
    TestValue out;
    DsGridGet(&out.v, index, 2, 2);
    EXPECT_STREQ(RValue_StringText(&out.v), "cell");
    DsGridGet(&out.v, index, 3, 0);
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(TakeConsole(), "Grid 1, index out of bounds reading [3,0] - size is [3,3]\n");
    DS_DestroyGrid(0);
    DsGridGet(&out.v, 0, 0, 0);
    EXPECT_EQ(TakeError(), "Data structure with index does not exist.");
    TakeConsole();

    Function_SetReleaseMode(false);
    DsGridGet(&out.v, 0, 0, 0);  // a destroyed grid
    DsGridGet(&out.v, index, -1, 0);
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    DsGridSet(99, 0, 0, &text.v);
    DsGridSet(index, 0, 7, &text.v);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(TakeConsole(), "");
    EXPECT_EQ(text.v.str->m_refCount, 2);  // only the cell (2, 2) holds it
}

TEST_F(DsBuiltinTest, LoadCsvReadsQuotedFieldsIntoAGridOfStrings)
{
    FileTestSandbox sandbox;
    FileTestSandbox::Write(sandbox.bundle + "table.csv",
                           "\xEF\xBB\xBFname,text\r\n"
                           "a,\"x, \"\"quoted\"\"\"\n"
                           "b,\"two\nlines\"\n"
                           "c\n");
    TestValue result;
    TestString name("table.csv");
    Call("load_csv", &result.v, {name.v});
    ASSERT_EQ(result.v.kind, VALUE_REF);
    int32_t index = int32_t(uint32_t(result.v.bits));
    EXPECT_EQ(uint32_t(result.v.bits >> 32), DS_TAG_GRID);
    CDS_Grid* grid = DS_GridAt(index);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Width(), 2);
    EXPECT_EQ(grid->Height(), 4);
    EXPECT_STREQ(RValue_StringText(grid->Cell(0, 0)), "name");
    EXPECT_STREQ(RValue_StringText(grid->Cell(1, 1)), "x, \"quoted\"");
    EXPECT_STREQ(RValue_StringText(grid->Cell(1, 2)), "two\nlines");
    EXPECT_STREQ(RValue_StringText(grid->Cell(0, 3)), "c");
    EXPECT_EQ(grid->Cell(1, 3)->kind, VALUE_REAL);  // a short row leaves its cells 0

    // The save area wins over the bundle.
    FileTestSandbox::Write(sandbox.save + "table.csv", "saved\n");
    Call("load_csv", &result.v, {name.v});
    EXPECT_EQ(DS_GridAt(int32_t(uint32_t(result.v.bits)))->Height(), 1);

    TestString missing("missing.csv");
    Call("load_csv", &result.v, {missing.v});
    EXPECT_EQ(int32_t(uint32_t(result.v.bits)), -1);
    FileTestSandbox::Write(sandbox.bundle + "empty.csv", "");
    TestString empty("empty.csv");
    Call("load_csv", &result.v, {empty.v});
    EXPECT_EQ(int32_t(uint32_t(result.v.bits)), -1);

    // A long first line over many empty ones: 20,001 x 20,000 cells from 40 KB.
    FileTestSandbox::Write(sandbox.bundle + "wide.csv", std::string(20000, ',') + std::string(20000, '\n'));
    TestString wide("wide.csv");
    Call("load_csv", &result.v, {wide.v});
    EXPECT_EQ(int32_t(uint32_t(result.v.bits)), -1);
    EXPECT_NE(TakeConsole().find("load_csv - wide.csv would make a grid of 20001 x 20000 cells"), std::string::npos);

    Call("load_csv", &result.v, {Real(3)});
    EXPECT_EQ(TakeError(), "load_csv - parameter should be a filename");
    EXPECT_EQ(result.v.bits, (uint64_t(DS_TAG_GRID) << 32) | 0xFFFFFFFFu);
}

}  // namespace

// ---- Secure map files and buffers: the machine-bound prefix, the round trip
// of a map with nested structures, and every refused input.

namespace {

class SecureMapTest : public DsBuiltinTest {
protected:
    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        Json_RegisterFunctions();
        UseMachine("4f1c0e3b8a9d4e2f9a7b6c5d4e3f2a1b");
    }
    void TearDown() override
    {
        Platform_SetMachineIdPath(nullptr);
        Buffer_FreeAll();
        DsBuiltinTest::TearDown();
    }
    // The machine identifier file says `id` ("" leaves it unreadable).
    void UseMachine(const std::string& id)
    {
        const std::string path = box.root + "machine-id";
        if (id.empty()) {
            ::unlink(path.c_str());
        } else {
            FileTestSandbox::Write(path, id + "\n");
        }
        Platform_SetMachineIdPath(path.c_str());
    }
    int32_t Decode(const char* text)
    {
        TestString value(text);
        TestValue result;
        Call("json_decode", &result.v, {value.v});
        return int32_t(uint32_t(result.v.bits));
    }
    static std::string JsonOf(int32_t map)
    {
        char* text = nullptr;
        DsMap_ToJsonText(map, &text);
        std::string json = text != nullptr ? text : "<no map>";
        MemoryManager_Free(text);
        return json;
    }
    static std::string Prefix()
    {
        char* prefix = DS_MakeSecurePrefix();
        std::string text = prefix;
        MemoryManager_Free(prefix);
        return text;
    }
    static std::string Base64(const std::string& bytes)
    {
        std::string out(bytes.size() * 2 + 8, '\0');
        base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), out.data(),
                      int32_t(out.size()));
        return out.c_str();
    }
    // The map handle a load gives: its index, after checking its tag.
    static int32_t MapIndex(const TestValue& result)
    {
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_REF);
        EXPECT_EQ(uint32_t(result.v.bits >> 32), DS_TAG_MAP);
        return int32_t(uint32_t(result.v.bits));
    }
    int32_t LoadFile(const char* name)
    {
        TestString file(name);
        TestValue result;
        Call("ds_map_secure_load", &result.v, {file.v});
        return MapIndex(result);
    }
    void SaveFile(int32_t map, const char* name)
    {
        TestString file(name);
        TestValue result;
        Call("ds_map_secure_save", &result.v, {Handle(DS_TAG_MAP, map), file.v});
        EXPECT_EQ(RValue_ToReal(&result.v), 0.0);
    }

    FileTestSandbox box;
};

TEST_F(SecureMapTest, MapWithNestedStructuresRoundTrips)
{
    const int32_t map = Decode(R"({ "name": "pilot", "score": 12.5, "list": [ 1, "two", { "k": "v" } ],
                                    "inner": { "deep": [ ] } })");
    SaveFile(map, "saves/secure.dat");
    const std::string written = FileTestSandbox::Read(box.save + "saves/secure.dat");
    ASSERT_GT(written.size(), 80u);
    EXPECT_EQ(written.substr(0, 80), Prefix());
    EXPECT_EQ(written.substr(0, 80).find_first_not_of("0123456789abcdef"), std::string::npos);

    const int32_t loaded = LoadFile("saves/secure.dat");
    ASSERT_GE(loaded, 0);
    EXPECT_NE(loaded, map);
    EXPECT_EQ(JsonOf(loaded), JsonOf(map));

    // Another machine does not read it; an unreadable identifier is a
    // machine of its own.
    UseMachine("00000000000000000000000000000000");
    EXPECT_EQ(LoadFile("saves/secure.dat"), -1);
    UseMachine("");
    SaveFile(map, "unbound.dat");
    EXPECT_EQ(JsonOf(LoadFile("unbound.dat")), JsonOf(map));
    UseMachine("4f1c0e3b8a9d4e2f9a7b6c5d4e3f2a1b");
    EXPECT_EQ(LoadFile("unbound.dat"), -1);
}

TEST_F(SecureMapTest, EmptyMapIsThePrefixAndTheBase64OfItsText)
{
    TestValue made;
    Call("ds_map_create", &made.v, {});
    SaveFile(int32_t(uint32_t(made.v.bits)), "empty.dat");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "empty.dat"), Prefix() + Base64(std::string("{ }\0", 4)));
    EXPECT_EQ(Base64(std::string("{ }\0", 4)), "eyB9AA==");

    // A map index that names no map is the handle's own error.
    TestString file("bad.dat");
    TestValue result;
    Call("ds_map_secure_save", &result.v, {Handle(DS_TAG_MAP, 57), file.v});
    EXPECT_NE(TakeError().find("ds_map_secure_save argument 1 invalid reference to (ds_map)"), std::string::npos);
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "bad.dat"));
}

TEST_F(SecureMapTest, RefusedFilesGiveTheEmptyMapHandle)
{
    const std::string prefix = Prefix();
    std::string edited = prefix + Base64(std::string("{ \"a\": 1 }\0", 11));
    edited[37] = edited[37] == 'a' ? 'b' : 'a';
    struct Case {
        const char* what;
        std::string bytes;
        int32_t loads;  // 1: a map, 0: the empty handle
    };
    const std::vector<Case> cases = {
        {"a changed prefix character", edited, 0},
        {"a short file", prefix.substr(0, 50), 0},
        {"the prefix alone", prefix, 0},
        {"a body that is not JSON", prefix + Base64(std::string("hello\0", 6)), 0},
        {"a body that is a JSON array", prefix + Base64(std::string("[ 1 ]\0", 6)), 0},
        {"a body that is not base64", prefix + "!!!!", 0},
        {"a body without its zero byte", prefix + Base64("{ \"a\": 1 }"), 1},
        {"a body with text after its zero byte", prefix + Base64(std::string("{ }\0garbage", 11)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileTestSandbox::Write(box.save + "case.dat", c.bytes);
        const int32_t index = LoadFile("case.dat");
        EXPECT_EQ(index >= 0, c.loads == 1);
        // The same bytes in a buffer are read the same way.
        const int32_t buffer = Buffer_Create(int32_t(c.bytes.size()), buffer_fixed, 1);
        GetIBuffer(buffer)->WriteBytes(c.bytes.data(), 1, int32_t(c.bytes.size()));
        GetIBuffer(buffer)->position = 0;
        TestValue result;
        Call("ds_map_secure_load_buffer", &result.v, {Real(buffer)});
        EXPECT_EQ(MapIndex(result) >= 0, c.loads == 1);
    }
    EXPECT_EQ(LoadFile("missing.dat"), -1);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(SecureMapTest, BufferFormsWriteAtThePositionAndReadFromIt)
{
    const int32_t map = Decode(R"({ "hp": 3, "tags": [ "a", "b" ] })");
    const int32_t buffer = Buffer_Create(16, buffer_grow, 1);
    GetIBuffer(buffer)->WriteBytes("head", 1, 4);
    TestValue written;
    RValue reference{};
    Buffer_InitRef(&reference, buffer);
    Call("ds_map_secure_save_buffer", &written.v, {Handle(DS_TAG_MAP, map), reference});
    EXPECT_EQ(RValue_ToReal(&written.v), 0.0);
    GetIBuffer(buffer)->position = 4;
    TestValue result;
    Call("ds_map_secure_load_buffer", &result.v, {reference});
    EXPECT_EQ(JsonOf(MapIndex(result)), JsonOf(map));

    // A buffer index outside the table: the empty handle and no message; a
    // bad index to write to: the buffer error and -1.
    TestValue outside;
    Call("ds_map_secure_load_buffer", &outside.v, {Real(400)});
    EXPECT_EQ(MapIndex(outside), -1);
    EXPECT_EQ(TakeError(), "");
    TestValue failed;
    Call("ds_map_secure_save_buffer", &failed.v, {Handle(DS_TAG_MAP, map), Real(400)});
    EXPECT_EQ(RValue_ToReal(&failed.v), -1.0);
    EXPECT_EQ(TakeError(), "Illegal Buffer Index 400");
}

}  // namespace
