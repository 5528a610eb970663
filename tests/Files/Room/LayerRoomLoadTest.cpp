#include <string>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/MainThread.h"
#include "Files/Script/Code.h"
#include "tools/datafile/LayerRecordWriter.h"
#include "tests/Files/Run/GameDataTestSupport.h"

namespace {

namespace LW = LayerRecordWriter;

class LayerRoomLoadTest : public GameDataTest {
protected:
    void SetUp() override
    {
        MainThread_Register();
        GameDataTest::SetUp();
        LayerIds_ResetForTests();
    }
    void TearDown() override
    {
        Room_FreeAll();
        firstRoomSetUp = false;
        Code_FreeEntries();
        Layer_SetTargetRoomIndex(-1);
        GameDataTest::TearDown();
    }
};

TEST_F(LayerRoomLoadTest, TheRoomChunkLoadsEachRoomsLayersAndRoomTeardownReturnsThem)
{
    LW::Layer instances;
    instances.name = "Instances";
    instances.id = 3;
    instances.kind = 2;
    instances.instances = {100001, 100002};
    LW::Layer tiles;
    tiles.name = "Tiles";
    tiles.id = 9;
    tiles.kind = 4;
    tiles.depth = 100;
    tiles.tilemap = {1, 3, 1, {5, 5, 6}, std::nullopt};
    LW::Layer backdrop;
    backdrop.name = "Backdrop";
    backdrop.id = 4;
    backdrop.kind = 1;
    backdrop.depth = 500;

    DataFileWriter w;
    DataFileWriter::Room first;
    first.name = "rOne";
    first.writeLayers = [&](DataFileWriter::Chunk& c, const std::string& prefix) {
        LW::WriteList(c, std::vector<LW::Layer>{tiles, instances}, prefix);
    };
    DataFileWriter::Room second;
    second.name = "rTwo";
    second.writeLayers = [&](DataFileWriter::Chunk& c, const std::string& prefix) {
        LW::WriteList(c, std::vector<LW::Layer>{backdrop}, prefix);
    };
    w.header->roomOrder = {0, 1};
    w.rooms = std::vector<std::optional<DataFileWriter::Room>>{first, second};
    std::vector<uint8_t> bytes = w.Build();
    ASSERT_TRUE(ScanAndLoad(bytes)) << GameData_LoadError() << log;

    CRoom* one = Room_Get(0);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->layers.count, 2);
    EXPECT_STREQ(one->layers.head->name, "Instances");
    EXPECT_EQ(CRoom_FindLayerIdOfInstance(one, 100002), 3);
    auto* tilemap = static_cast<CLayerTilemapElement*>(CRoom_FindLayer(one, 9)->elements.head);
    uint32_t cells[3] = {0, 0, 0};
    Tilemap_DecodeStaticCells(reinterpret_cast<const uint8_t*>(tilemap->tiles), cells, 3);
    EXPECT_EQ(cells[1], 5u);
    EXPECT_EQ(cells[2], 6u);
    CRoom* two = Room_Get(1);
    ASSERT_EQ(two->layers.count, 1);
    EXPECT_NE(static_cast<CLayerBackgroundElement*>(two->layers.head->elements.head)->settings, nullptr);
    EXPECT_EQ(Layer_LoadedIdFloor(), 9);
    EXPECT_TRUE(LayerPools_Ready());

    // The layer built-ins may act on a room asset.
    Layer_SetTargetRoomIndex(1);
    EXPECT_EQ(Layer_GetTargetRoom(), two);

    int32_t freeLayers = LayerPool_Figures(0).freeCount;
    Room_FreeAll();
    EXPECT_EQ(LayerPool_Figures(0).freeCount, freeLayers + 3);
}

}  // namespace
