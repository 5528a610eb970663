// Assets looked up by name, index and reference over a writer-built data file
// loaded by both passes: the search order between kinds, the lists of
// asset_get_ids, and the string-list argument reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Path/Path.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Time/TimeLine.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Code/ValueTestSupport.h"
#include "tests/Files/Run/GameDataTestSupport.h"
#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace {

void LookupTestBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

class AssetLookupTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        Resource_RegisterBuiltins();
        Function_Register("lookup_test_builtin", &LookupTestBuiltin, 0);
        GameData_UseCompiledGame(nullptr);
        ASSERT_TRUE(ScanAndLoad(Describe())) << log;
    }
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        Room_ResetTables();
        Sprite_FreeAll();
        GameDataTest::TearDown();
        Nursery_Reset();
    }

    // An object and a sprite named "twin", a script and a room named
    // "shared", and one more of each listed kind.
    static std::vector<uint8_t> Describe()
    {
        DataFileWriter w;
        w.objects.emplace();
        for (const char* name : {"twin", "oSecond"}) {
            ObjectImageEntry object;
            object.name = name;
            w.objects->push_back(object);
        }
        DataFileWriter::Room shared, other;
        shared.name = "shared";
        other.name = "rmOther";
        w.rooms = std::vector<std::optional<DataFileWriter::Room>>{shared, other};
        w.header->roomOrder = {0, 1};
        w.scripts = std::vector<std::optional<DataFileWriter::Script>>{DataFileWriter::Script{"pkx_Script_shared", 0},
                                                                       std::nullopt};
        DataFileWriter::Path path;
        path.name = "pRoute";
        path.points = {{0, 0, 100}, {10, 0, 100}};
        w.paths = std::vector<std::optional<DataFileWriter::Path>>{std::nullopt, path};
        w.timelines = std::vector<std::optional<DataFileWriter::TimeLine>>{
            DataFileWriter::TimeLine{std::string("tlOnly"), {}}};
        TextureChunks textures;
        TextureEntryDescription entry;
        entry.width = entry.height = entry.croppedWidth = entry.croppedHeight = entry.frameWidth = entry.frameHeight = 4;
        textures.entries.push_back(entry);
        textures.AddTo(w);
        SpriteChunk sprites;
        for (const char* name : {"twin", "sOnly"}) {
            SpriteDescription s;
            s.name = name;
            s.frames = {0};
            sprites.sprites.push_back(s);
        }
        sprites.AddTo(w);
        return w.Build();
    }

    static RValue Text(const char* text)
    {
        RValue value{};
        RValue_InitString(&value, text);
        return value;
    }
    static RValue Ref(uint32_t tag, int32_t index) { return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index)); }

    // The result of a built-in on one argument.
    static void Call(TestValue& result, const char* name, RValue argument)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        RValue args[1] = {argument};
        BuiltinNameScope running(name);
        Function_Entry(id)->function(result.v, nullptr, nullptr, 1, args);
        RValue_ReleaseIfRef(&args[0]);
    }
    // asset_get_index of a name: the reference's (tag, index), or (0, -1) for real -1.
    static std::pair<uint32_t, int32_t> IndexOf(RValue argument)
    {
        TestValue result;
        Call(result, "asset_get_index", argument);
        if (RValue_Kind(&result.v) == VALUE_REAL) return {0, int32_t(result.v.real)};
        return {uint32_t(result.v.bits >> 32), int32_t(uint32_t(result.v.bits))};
    }
    static double TypeOf(RValue argument)
    {
        TestValue result;
        Call(result, "asset_get_type", argument);
        return result.v.real;
    }
    static std::vector<std::pair<uint32_t, int32_t>> Ids(int32_t kind)
    {
        TestValue result;
        Call(result, "asset_get_ids", Real(kind));
        std::vector<std::pair<uint32_t, int32_t>> ids;
        for (int32_t i = 0; i < ArrayRef_Length(result.v.arr); ++i) {
            const RValue* item = ArrayRef_ItemAt(result.v.arr, i);
            ids.emplace_back(uint32_t(item->bits >> 32), int32_t(uint32_t(item->bits)));
        }
        return ids;
    }
};

using Found = std::pair<uint32_t, int32_t>;

TEST_F(AssetLookupTest, NamesResolveInTheKindsFixedOrder)
{
    int32_t builtin = -1;
    ASSERT_TRUE(Function_Lookup("lookup_test_builtin", &builtin));
    EXPECT_EQ(IndexOf(Text("twin")), Found(0x1000000, 0));  // the object before the sprite
    EXPECT_EQ(TypeOf(Text("twin")), 0.0);
    EXPECT_EQ(IndexOf(Text("sOnly")), Found(0x1000001, 1));
    EXPECT_EQ(IndexOf(Text("shared")), Found(0x1000005, 100000));  // the script before the room
    EXPECT_EQ(TypeOf(Text("shared")), 5.0);
    EXPECT_EQ(IndexOf(Text("rmOther")), Found(0x1000003, 1));
    EXPECT_EQ(IndexOf(Text("pRoute")), Found(0x1000004, 1));
    EXPECT_EQ(IndexOf(Text("tlOnly")), Found(0x1000007, 0));
    EXPECT_EQ(IndexOf(Text("lookup_test_builtin")), Found(0x1000005, builtin));
    EXPECT_EQ(IndexOf(Text("nothing")), Found(0, -1));
    EXPECT_EQ(TypeOf(Text("nothing")), -1.0);

    // A reference gives its index as a number; a number is looked up by its text.
    TestValue plain;
    Call(plain, "asset_get_index", Ref(0x1000001, 1));
    ASSERT_EQ(RValue_Kind(&plain.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(plain.v.real, 1.0);
    EXPECT_EQ(IndexOf(Real(1)), Found(0, -1));
    Call(plain, "asset_get_index", Ref(0x1000001, -1));
    EXPECT_EQ(plain.v.real, 4294967295.0);
    EXPECT_EQ(TypeOf(Ref(0x4000001, 100001)), -1.0);
    EXPECT_EQ(TypeOf(Ref(0x1000003, 0)), 3.0);

    EXPECT_STREQ(Asset_GetName(0, 1), "twin");
    EXPECT_STREQ(Asset_GetName(100000, 5), "shared");
    EXPECT_STREQ(Asset_GetName(builtin, 5), "lookup_test_builtin");
    EXPECT_EQ(Asset_GetName(100001, 5), nullptr);
    EXPECT_EQ(Asset_GetName(0, 12), nullptr);
    EXPECT_EQ(Asset_GetName(0, 4), nullptr);  // the empty path slot
    EXPECT_STREQ(AssetKind_Name(12), "unknown");
    EXPECT_STREQ(AssetKind_Name(10), "animation curve");
}

TEST_F(AssetLookupTest, IdsListEachKind)
{
    std::vector<Found> objects = Ids(0);  // in the object table's hash order
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, (std::vector<Found>{{0x1000000, 0}, {0x1000000, 1}}));  // no internal object
    EXPECT_EQ(Ids(1), (std::vector<Found>{{0x1000001, 0}, {0x1000001, 1}}));
    EXPECT_EQ(Ids(3), (std::vector<Found>{{0x1000003, 0}, {0x1000003, 1}}));
    EXPECT_EQ(Ids(4), (std::vector<Found>{{0x1000004, 1}}));
    EXPECT_EQ(Ids(5), (std::vector<Found>{{0x1000005, 100000}, {0x1000005, 100001}}));  // empty slots too
    EXPECT_EQ(Ids(7), (std::vector<Found>{{0x1000007, 0}}));
    EXPECT_TRUE(Ids(12).empty());
    EXPECT_TRUE(Ids(99).empty());
    EXPECT_TRUE(Ids(2).empty());
}

TEST_F(AssetLookupTest, StringListArguments)
{
    TestArrays arrays;
    TestValue a, b;
    RValue_InitString(&a.v, "a");
    RValue_InitString(&b.v, "b");
    RValue list[1] = {arrays.Make({a.v, Real(5), b.v})};
    int32_t count = -1;
    const char** texts = ArgAsStringList(list, 0, "tag_test", &count);
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(texts[0], "a");
    EXPECT_STREQ(texts[1], "b");
    MemoryManager_Free(texts);
    RValue one[1] = {a.v};
    texts = ArgAsStringList(one, 0, "tag_test", &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(texts[0], "a");
    MemoryManager_Free(texts);

    log.clear();
    RValue empty[1] = {arrays.Make({})};
    EXPECT_EQ(ArgAsStringList(empty, 0, "tag_test", &count), nullptr);
    EXPECT_EQ(count, 0);
    RValue number[1] = {Real(3)};
    EXPECT_EQ(ArgAsStringList(number, 0, "tag_test", &count), nullptr);
    EXPECT_NE(log.find("tag_test: array parameter 1 invalid\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tag_test: parameter 1 should be string or array of strings\n"), std::string::npos) << log;
}

}  // namespace
