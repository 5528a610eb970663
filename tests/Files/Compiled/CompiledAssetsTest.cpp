// Assets named by compiled code, resolved by the real load of a writer-built
// data file, and the asset-lookup and object built-ins the game calls.
#include "Files/Compiled/Compiled.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/InstanceCommands.h"
#include "tests/Files/Run/GameDataTestSupport.h"

namespace assettest {
using namespace pkx;
using namespace pkx::literals;

PKX_ASSET(object, oA);
PKX_ASSET(object, oB);
PKX_ASSET(object, oNotInTheData);
PKX_ASSET(room, rmAssets);
PKX_BUILTIN_REF(instance_create_depth);
PKX_BUILTIN_REF(object_exists);
PKX_BUILTIN_REF(object_get_name);
PKX_BUILTIN_REF(asset_get_index);
PKX_BUILTIN_REF(asset_get_type);

}  // namespace assettest

namespace {

using namespace assettest;

class CompiledAssetsTest : public GameDataTest {
protected:
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        Room_ResetTables();  // the rooms let go of their instances before these are freed
        GameDataTest::TearDown();
    }

    static DataFileWriter TwoObjects()
    {
        DataFileWriter w;
        w.objects.emplace();
        for (const char* name : {"oA", "oB"}) {
            ObjectImageEntry object;
            object.name = name;
            w.objects->push_back(object);
        }
        DataFileWriter::Room room;
        room.name = "rmAssets";
        w.rooms = std::vector<std::optional<DataFileWriter::Room>>{room};
        w.header->roomOrder = {0};
        return w;
    }
};

TEST_F(CompiledAssetsTest, NamesResolveAtLoadAndTheUnknownAreReported)
{
    InstanceCommands_RegisterBuiltins();
    Resource_RegisterBuiltins();
    GameData_UseCompiledGame(nullptr);
    ASSERT_TRUE(ScanAndLoad(TwoObjects().Build())) << log;

    EXPECT_EQ(oA.index(), 0);
    EXPECT_EQ(oB.index(), 1);
    EXPECT_EQ(rmAssets.index(), 0);
    EXPECT_EQ(oNotInTheData.index(), -1);
    EXPECT_NE(log.find("Unresolved asset names of the compiled code: "), std::string::npos) << log;
    EXPECT_NE(log.find("object oNotInTheData"), std::string::npos) << log;
    EXPECT_EQ(log.find("object oA"), std::string::npos) << log;

    Value a = object(oA);
    EXPECT_EQ(a.kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(a.raw()->bits, uint64_t(0x1000000) << 32);
    EXPECT_EQ(object(1).raw()->bits, (uint64_t(0x1000000) << 32) | 1);
    EXPECT_EQ(room(rmAssets).raw()->bits, uint64_t(0x1000003) << 32);

    RoomTable_SetCurrent(Room_Get(0));
    Frame frame("test", nullptr, nullptr);
    Value made = instance_create_depth(0, 0, 0, object(oB));
    ASSERT_EQ(made.kind(), uint32_t(VALUE_REF));
    CInstance* instance = CInstance_FindById(int32_t(uint32_t(made.raw()->bits)));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->i_objectindex, 1);
    // A declared asset reads as its reference wherever a value goes.
    EXPECT_EQ(toString(object_get_name(oB)), "oB");
    EXPECT_TRUE(toBool(object_exists(oA)));
    EXPECT_FALSE(toBool(object_exists(oNotInTheData)));
    EXPECT_FALSE(toBool(object_exists(-1)));
    EXPECT_EQ(toString(object_get_name(7)), "<undefined>");
}

TEST_F(CompiledAssetsTest, AssetLookupByName)
{
    Resource_RegisterBuiltins();
    GameData_UseCompiledGame(nullptr);
    ASSERT_TRUE(ScanAndLoad(TwoObjects().Build())) << log;
    Frame frame("test", nullptr, nullptr);
    struct Case {
        const char* name;
        double type;
        uint64_t bits;  // of the reference, 0: real -1
    } cases[] = {
        {"oB", 0, (uint64_t(0x1000000) << 32) | 1},
        {"rmAssets", 3, uint64_t(0x1000003) << 32},
        {"sprite_exists", 5, uint64_t(0x1000005) << 32},  // the first built-in entered
        {"nothing", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value found = asset_get_index(Value(c.name));
        if (c.bits == 0) {
            EXPECT_EQ(found.toReal(), -1.0);
        } else {
            ASSERT_EQ(found.kind(), uint32_t(VALUE_REF));
            EXPECT_EQ(found.raw()->bits, c.bits);
            // A reference gives its index back as a number.
            EXPECT_EQ(asset_get_index(found).toReal(), double(uint32_t(c.bits)));
        }
        EXPECT_EQ(asset_get_type(Value(c.name)).toReal(), c.type);
    }
    EXPECT_STREQ(AssetKind_Name(12), "unknown");
    EXPECT_STREQ(AssetKind_Name(13), "tile set");
}

}  // namespace
