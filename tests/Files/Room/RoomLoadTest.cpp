#include <cstring>
#include <string>

#include "Files/Room/Room_Class.h"
#include "Files/Run/MainThread.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Code.h"
#include "tests/Files/Run/GameDataTestSupport.h"

namespace {

class RoomLoadTest : public GameDataTest {
protected:
    void SetUp() override
    {
        MainThread_Register();
        GameDataTest::SetUp();
    }
    void TearDown() override
    {
        Room_FreeAll();
        firstRoomSetUp = false;
        Code_FreeEntries();
        GameDataTest::TearDown();
    }

    // A game with the given rooms (room order: every present room in index order).
    bool Load(DataFileWriter& w, std::vector<std::optional<DataFileWriter::Room>> rooms)
    {
        for (size_t i = 0; i < rooms.size(); ++i)
            if (rooms[i].has_value()) w.header->roomOrder.push_back(uint32_t(i));
        w.rooms = std::move(rooms);
        m_bytes = w.Build();
        return ScanAndLoad(m_bytes);
    }
    uint32_t RecordAt(const DataFileWriter& w, int32_t room) const
    {
        return w.LabelOffset("ROOM:r" + std::to_string(room));
    }
    std::vector<uint8_t> m_bytes;
};

DataFileWriter::Room FullRoom()
{
    DataFileWriter::Room r;
    r.name = "rArena";
    r.caption = "The Arena";
    r.width = 1920;
    r.height = 1080;
    r.speed = 60;
    r.persistent = true;
    r.creationCodeId = 4;
    r.flags = ROOM_FLAG_VIEWS | ROOM_FLAG_CLEAR_VIEWPORT;
    DataFileWriter::RoomView v0;
    v0.visible = true;
    v0.xview = -16;
    v0.yview = 24;
    v0.wview = 960;
    v0.hview = 540;
    v0.xport = 10;
    v0.yport = 20;
    v0.wport = 1280;
    v0.hport = 720;
    v0.hborder = 100;
    v0.vborder = 80;
    v0.hspeed = 5;
    v0.vspeed = 6;
    v0.object = 3;
    DataFileWriter::RoomView v1;
    v1.xview = 1;
    r.views = {v0, v1};
    DataFileWriter::RoomPlacement p0;
    p0.x = 32;
    p0.y = -48;
    p0.objectIndex = 2;
    p0.instanceId = 100005;
    p0.creationCode = 7;
    p0.scaleX = 2.0f;
    p0.scaleY = -1.5f;
    p0.imageSpeed = 0.25f;
    p0.imageIndex = 3;
    p0.colour = 0x80FF0000u;
    p0.angle = 90.0f;
    p0.preCreationCode = -1;
    DataFileWriter::RoomPlacement p1;
    p1.instanceId = 100006;
    p1.objectIndex = -1;
    p1.creationCode = -1;
    p1.preCreationCode = 8;
    r.placements = {p0, p1};
    r.creationOrder = {100006, 100005};
    r.physicsWorld = true;
    r.gravityX = -2.5f;
    r.gravityY = 9.8f;
    r.pixToMeters = 0.1f;
    return r;
}

TEST_F(RoomLoadTest, RoomsViewsAndPlacementsMatchTheWriter)
{
    DataFileWriter w;
    DataFileWriter::Room plain;
    plain.name = "rMenu";
    plain.flags = ROOM_FLAG_NO_CLEAR_DISPLAY;
    plain.version = 1;
    ASSERT_TRUE(Load(w, {FullRoom(), std::nullopt, plain})) << log;

    EXPECT_EQ(Room_Count(), 3);
    EXPECT_EQ(Room_CountExisting(), 2);
    EXPECT_EQ(Room_Get(1), nullptr);
    EXPECT_STREQ(Room_GetName(0), "rArena");
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(2), "rMenu");
    EXPECT_FALSE(IsStaticString(Room_GetName(0)));  // a heap copy

    CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->name, "rArena");
    EXPECT_FALSE(IsStaticString(room->name));
    EXPECT_STREQ(room->caption, "The Arena");
    EXPECT_EQ(room->width, 1920);
    EXPECT_EQ(room->height, 1080);
    EXPECT_EQ(room->speed, 60);
    EXPECT_EQ(room->persistent, 1);
    EXPECT_EQ(room->enableViews, 1);
    EXPECT_EQ(room->clearViewportBackground, 1);
    EXPECT_EQ(room->clearDisplayBuffer, 1);
    ASSERT_NE(room->creationCodeText, nullptr);
    EXPECT_STREQ(room->creationCodeText, "");
    ASSERT_NE(room->creationCode, nullptr);
    EXPECT_EQ(room->creationCode->m_codeIndex, 4);
    EXPECT_EQ(room->record, reinterpret_cast<RoomRecord*>(GameData_Image() + RecordAt(w, 0)));
    EXPECT_EQ(room->physicsWorld, 1);
    EXPECT_EQ(room->physicsGravityX, -2);
    EXPECT_EQ(room->physicsGravityY, 9);
    EXPECT_FLOAT_EQ(room->physicsPixToMeters, 0.1f);

    const CView& v0 = *room->View(0);
    EXPECT_EQ(v0.visible, 1);
    EXPECT_EQ(v0.xview, -16.0f);
    EXPECT_EQ(v0.yview, 24.0f);
    EXPECT_EQ(v0.wview, 960.0f);
    EXPECT_EQ(v0.hview, 540.0f);
    EXPECT_EQ(v0.xport, 10);
    EXPECT_EQ(v0.yport, 20);
    EXPECT_EQ(v0.wport, 1280);
    EXPECT_EQ(v0.hport, 720);
    EXPECT_EQ(v0.angle, 0.0f);
    EXPECT_EQ(v0.hborder, 100);
    EXPECT_EQ(v0.vborder, 80);
    EXPECT_EQ(v0.hspeed, 5);
    EXPECT_EQ(v0.vspeed, 6);
    EXPECT_EQ(v0.object, 3);
    EXPECT_EQ(v0.surface_id, -1);
    EXPECT_EQ(room->View(1)->visible, 0);
    EXPECT_EQ(room->View(1)->xview, 1.0f);
    EXPECT_EQ(room->View(2)->wview, 640.0f);  // not in the record: defaults

    ASSERT_EQ(room->PlacementCount(), 2);
    const RoomPlacement* p0 = room->Placement(0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(p0), GameData_Image() + w.LabelOffset("ROOM:r0p0"));
    EXPECT_EQ(p0->x, 32);
    EXPECT_EQ(p0->y, -48);
    EXPECT_EQ(p0->objectIndex, 2);
    EXPECT_EQ(p0->instanceId, 100005);
    EXPECT_EQ(p0->scaleX, 2.0f);
    EXPECT_EQ(p0->scaleY, -1.5f);
    EXPECT_EQ(p0->imageSpeed, 0.25f);
    EXPECT_EQ(p0->imageIndex, 3);
    EXPECT_EQ(p0->colour, 0x80FF0000u);
    EXPECT_EQ(p0->angle, 90.0f);
    // The code ids became code-entry indices.
    ASSERT_NE(Code_GetEntry(p0->creationCode), nullptr);
    EXPECT_EQ(Code_GetEntry(p0->creationCode)->m_codeIndex, 7);
    EXPECT_EQ(Code_GetEntry(p0->preCreationCode), nullptr);
    const RoomPlacement* p1 = room->Placement(1);
    EXPECT_EQ(p1->objectIndex, -1);
    EXPECT_EQ(Code_GetEntry(p1->creationCode), nullptr);
    ASSERT_NE(Code_GetEntry(p1->preCreationCode), nullptr);
    EXPECT_EQ(Code_GetEntry(p1->preCreationCode)->m_codeIndex, 8);

    ASSERT_EQ(room->pendingCreation.count, 2);
    EXPECT_EQ(room->pendingCreation.items[0], 100006);
    EXPECT_EQ(room->pendingCreation.items[1], 100005);
    EXPECT_EQ(room->pendingCreation.capacity, 2);

    CRoom* menu = Room_Get(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->caption, nullptr);
    EXPECT_EQ(menu->clearDisplayBuffer, 0);
    EXPECT_EQ(menu->enableViews, 0);
    EXPECT_EQ(menu->creationCode, nullptr);
    EXPECT_EQ(menu->placements, nullptr);
    // The empty placement list is forgotten in the loaded data too.
    EXPECT_EQ(ImageWord(RecordAt(w, 2) + 48), 0u);
    EXPECT_NE(ImageWord(RecordAt(w, 0) + 48), 0u);
}

TEST_F(RoomLoadTest, RecordVersionDecidesTheCreationOrder)
{
    for (int16_t version : {1, 3, 4, 7}) {
        SCOPED_TRACE(version);
        Room_FreeAll();
        DataFileWriter w;
        DataFileWriter::Room r;
        r.version = version;
        r.creationOrder = {100001, 100002, 100003};
        ASSERT_TRUE(Load(w, {r})) << log;
        EXPECT_EQ(Room_Get(0)->pendingCreation.count, version >= 4 ? 3 : 0);
    }
}

TEST_F(RoomLoadTest, PhysicsNeedsHeaderVersionSix)
{
    for (uint8_t headerVersion : {5, 6}) {
        SCOPED_TRACE(int(headerVersion));
        Room_FreeAll();
        GameHeader_Reset();
        DataFileWriter w;
        w.header->version = headerVersion;
        DataFileWriter::Room r;
        r.physicsWorld = true;
        r.gravityY = 9.8f;
        r.pixToMeters = 0.5f;
        ASSERT_TRUE(Load(w, {r})) << log;
        const CRoom* room = Room_Get(0);
        EXPECT_EQ(room->physicsWorld, headerVersion >= 6 ? 1 : 0);
        EXPECT_EQ(room->physicsGravityY, headerVersion >= 6 ? 9 : 0);
        EXPECT_EQ(room->physicsPixToMeters, headerVersion >= 6 ? 0.5f : 0.0f);
    }
}

TEST_F(RoomLoadTest, OnlyEightViewsAreRead)
{
    DataFileWriter w;
    DataFileWriter::Room r;
    for (int32_t i = 0; i < 10; ++i) {
        DataFileWriter::RoomView v;
        v.xport = i;
        r.views.push_back(v);
    }
    ASSERT_TRUE(Load(w, {r})) << log;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) EXPECT_EQ(Room_Get(0)->View(i)->xport, i);
}

// The layer list is written by the caller's callback where the record points.
TEST_F(RoomLoadTest, TheLayerCallbackWritesWhereTheRecordPoints)
{
    DataFileWriter w;
    DataFileWriter::Room r;
    std::string prefix;
    r.writeLayers = [&prefix](DataFileWriter::Chunk& c, const std::string& labelPrefix) {
        prefix = labelPrefix;
        // A count of 0: the layer loader reads no record; the words after it
        // still show where the writer put the list.
        c.U32(0).OffsetOf(labelPrefix + "0").Label(labelPrefix + "0").U32(0xABCD).U8(1);
    };
    DataFileWriter::Room plain;
    ASSERT_TRUE(Load(w, {plain, r})) << log;
    EXPECT_EQ(prefix, "r1L");
    const uint32_t list = ImageWord(RecordAt(w, 1) + 92);
    EXPECT_EQ(list, w.LabelOffset("ROOM:r1layers"));
    EXPECT_EQ(ImageWord(list), 0u);
    EXPECT_EQ(ImageWord(ImageWord(list + 4)), 0xABCDu);
    EXPECT_EQ(ImageWord(RecordAt(w, 1) + 96) % 4, 0u);  // the sequence list stays aligned
    EXPECT_EQ(ImageWord(ImageWord(RecordAt(w, 0) + 92)), 0u);  // no callback: an empty list
}

TEST_F(RoomLoadTest, BackgroundsAndTilesAreReportedAndTheRoomStillLoads)
{
    DataFileWriter w;
    DataFileWriter::Room r;
    r.backgroundCount = 1;
    r.width = 800;
    // Ignore: the game goes on after each report.
    ErrorDialog_SetFunction([](const char*, bool) { return false; });
    DataFileWriter::Room tiled;
    tiled.tileCount = 2;
    tiled.height = 900;
    ASSERT_TRUE(Load(w, {r, tiled})) << log;
    EXPECT_NE(log.find("ERROR!!! :: "), std::string::npos) << log;
    EXPECT_NE(log.find("Background found"), std::string::npos) << log;
    EXPECT_NE(log.find("Room tiles found"), std::string::npos) << log;
    EXPECT_EQ(Room_Get(0)->width, 800);
    EXPECT_EQ(Room_Get(1)->height, 900);
}

TEST_F(RoomLoadTest, DamagedRoomChunksFailTheLoad)
{
    struct Case {
        const char* what;
        uint32_t at;  // label of the word to damage
        uint32_t value;
    };
    DataFileWriter w;
    DataFileWriter::Room r = FullRoom();
    ASSERT_TRUE(Load(w, {r})) << log;
    const uint32_t room = RecordAt(w, 0);
    const uint32_t roomChunk = w.Find("ROOM")->payloadAt;
    const Case cases[] = {
        {"room offset past the end", roomChunk + 4, 0xFFFFFF00u},
        {"misaligned room record", roomChunk + 4, room + 2},
        {"room count past the chunk", roomChunk, 1000},
        {"view list past the end", room + 44, 0xFFFFFFF0u},
        {"huge view count", w.LabelOffset("ROOM:r0views"), 0x40000000u},
        {"placement past the end", w.LabelOffset("ROOM:r0places") + 4, 0xFFFFFFF0u},
        {"name past the end", room, 0xFFFFFFF0u},
        {"creation order past the end", w.LabelOffset("ROOM:r0order"), 0x10000000u},
    };
    const std::vector<uint8_t> good = m_bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room_FreeAll();
        Code_FreeEntries();
        GameData_Free();
        std::vector<uint8_t> bad = good;
        WriteLE32(bad.data() + c.at, c.value);
        EXPECT_FALSE(ScanAndLoad(bad));
        EXPECT_NE(log.find("ROOM"), std::string::npos) << log;
        log.clear();
    }
}

TEST_F(RoomLoadTest, PlacementsAddedByScriptsMoveIntoABlockOfTheRoomsOwn)
{
    DataFileWriter w;
    w.header->lastInstanceId = 100010;
    ASSERT_TRUE(Load(w, {FullRoom(), FullRoom()})) << log;
    CRoom* room = Room_Get(0);
    const int32_t pendingBefore = room->pendingCreation.count;

    const int32_t id = room->AddPlacement(12.9f, -7.9f, 4);
    EXPECT_EQ(id, 100011);
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100011u);
    ASSERT_EQ(room->PlacementCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(IsStaticString(room->Placement(i))) << i;
    EXPECT_EQ(room->Placement(0)->instanceId, 100005);
    EXPECT_EQ(room->Placement(0)->colour, 0x80FF0000u);
    EXPECT_EQ(room->Placement(1)->instanceId, 100006);
    const RoomPlacement* added = room->Placement(2);
    EXPECT_EQ(added->x, 12);
    EXPECT_EQ(added->y, -7);
    EXPECT_EQ(added->objectIndex, 4);
    EXPECT_EQ(added->instanceId, 100011);
    // No code, not the game's code entry 0.
    EXPECT_EQ(added->creationCode, -1);
    EXPECT_EQ(added->preCreationCode, -1);
    EXPECT_EQ(added->scaleX, 1.0f);
    EXPECT_EQ(added->imageSpeed, 1.0f);
    EXPECT_EQ(added->colour, 0xFFFFFFFFu);
    // The first room of the room order, before it was set up: the new
    // instance joins the creation order.
    ASSERT_EQ(room->pendingCreation.count, pendingBefore + 1);
    EXPECT_EQ(room->pendingCreation.items[pendingBefore], 100011);

    // Another room, or after the first room was set up: it does not.
    CRoom* second = Room_Get(1);
    second->AddPlacement(0, 0, 1);
    EXPECT_EQ(second->pendingCreation.count, 2);
    firstRoomSetUp = true;
    EXPECT_EQ(room->AddPlacement(1, 1, 1), 100013);
    EXPECT_EQ(room->pendingCreation.count, pendingBefore + 1);
    EXPECT_EQ(room->PlacementCount(), 4);
    EXPECT_EQ(room->Placement(2)->instanceId, 100011);

    room->ClearPlacements();
    EXPECT_EQ(room->placements, nullptr);
    EXPECT_EQ(room->PlacementCount(), 0);
    EXPECT_EQ(room->AddPlacement(5, 5, 0), 100014);
    EXPECT_EQ(room->PlacementCount(), 1);
}

// ---- The registry.

TEST_F(RoomLoadTest, AddAndDuplicateNumberTheirRoomsAfterTheTable)
{
    DataFileWriter w;
    std::vector<std::optional<DataFileWriter::Room>> rooms(12);
    for (size_t i = 0; i < rooms.size(); ++i) {
        rooms[i] = DataFileWriter::Room();
        rooms[i]->name = "r" + std::to_string(i);
    }
    ASSERT_TRUE(Load(w, rooms)) << log;
    EXPECT_EQ(Room_Add(), 12);
    EXPECT_STREQ(Room_GetName(12), "__newroom12");
    CRoom* added = Room_Get(12);
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added->record, nullptr);
    EXPECT_EQ(added->record->speed, 30u);
    EXPECT_NE(added->record->placementList, 0u);
    EXPECT_NE(added->record->tileList, 0u);
    EXPECT_EQ(added->creationCodeText, nullptr);
    EXPECT_EQ(Room_Duplicate(3), 13);
    EXPECT_STREQ(Room_GetName(13), "__newroom13");
    EXPECT_EQ(Room_Get(13)->ownsRecord, 1);
    EXPECT_EQ(Room_Duplicate(40), -1);
    EXPECT_EQ(Room_Duplicate(-1), -1);
    EXPECT_EQ(Room_Count(), 14);
    // Placements added to a room made at run time are its own.
    EXPECT_GT(added->AddPlacement(1, 2, 0), 0);
    EXPECT_EQ(added->PlacementCount(), 1);
}

TEST_F(RoomLoadTest, Lookups)
{
    DataFileWriter w;
    DataFileWriter::Room a;
    a.name = "rSame";
    DataFileWriter::Room b;
    b.name = "rOther";
    DataFileWriter::Room unnamed;
    unnamed.name = std::nullopt;
    ASSERT_TRUE(Load(w, {std::nullopt, a, unnamed, b, a})) << log;
    EXPECT_EQ(Room_Get(-1), nullptr);
    EXPECT_EQ(Room_Get(Room_Count()), nullptr);
    EXPECT_FALSE(Room_Exists(0));
    EXPECT_TRUE(Room_Exists(2));
    EXPECT_EQ(Room_FindByName("rSame"), 1);
    EXPECT_EQ(Room_FindByName("rsame"), -1);
    EXPECT_EQ(Room_FindByName("rOther"), 3);
    EXPECT_EQ(Room_FindByName(""), -1);
    EXPECT_STREQ(Room_GetName(2), "<undefined>");
    EXPECT_STREQ(Room_GetName(99), "<undefined>");
    std::vector<int32_t> ids{-5};
    Room_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{-5, 1, 2, 3, 4}));
    EXPECT_EQ(Room_First(), 1);
    EXPECT_EQ(Room_Last(), 4);
}

TEST_F(RoomLoadTest, AssignReplacesTheRoomOnlyWhenBothExist)
{
    DataFileWriter w;
    ASSERT_TRUE(Load(w, {FullRoom(), std::nullopt, FullRoom()})) << log;
    CRoom* before = Room_Get(0);
    EXPECT_FALSE(Room_Assign(0, 5));
    EXPECT_FALSE(Room_Assign(0, 1));
    EXPECT_FALSE(Room_Assign(1, 0));
    EXPECT_FALSE(Room_Assign(-1, 0));
    EXPECT_EQ(Room_Get(0), before);
    EXPECT_TRUE(Room_Assign(0, 2));
    EXPECT_NE(Room_Get(0), nullptr);
    EXPECT_TRUE(Room_Assign(2, 2));
    EXPECT_NE(Room_Get(2), nullptr);
}

TEST_F(RoomLoadTest, ResetAndFreeEmptyTheTables)
{
    DataFileWriter w;
    ASSERT_TRUE(Load(w, {FullRoom(), FullRoom()})) << log;
    auto* running = new CRoom();
    Room_SetRunning(1, running);
    RoomTable_SetCurrent(running);
    Room_SetCurrentIndex(1);
    EXPECT_EQ(Room_GetRunning(1), running);
    Room_FreeAll();
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_EQ(Room_CurrentIndex(), -1);
    EXPECT_EQ(Room_RunningCount(), 0);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Room_First(), -1);

    Room_Add();
    Room_ResetTables();
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Room_Add(), 0);
}

}  // namespace
