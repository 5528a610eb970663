// Saved games: a room with every saved element kind, views, cameras and
// active and deactivated instances comes back as it was; the load queue's
// rules; saves through the save area; damaged saves fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/SavedStateReader.h"
#include "Files/Code/String.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/GameSave.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "tests/Files/Room/RoomInstanceSupport.h"
#include "tests/Files/Support/FileTestSandbox.h"
#include "tests/support/ConsoleCapture.h"

namespace {

constexpr uint32_t kCells[6] = {1, 2, 0x10000003, 4, 0x20000005, 6};

class GameSaveTest : public RoomInstanceTest {
protected:
    void SetUp() override
    {
        RoomInstanceTest::SetUp();
        Variable_CreateGlobalObject(4);
        Variable_InitGlobalFlags();
        VirtualKey_CreateTable();
        Room_SetCurrentIndex(0);
    }
    void TearDown() override
    {
        SaveGame_DropPendingLoad();
        for (int32_t index : m_buffers) Buffer_Free(index);
        RoomTable_SetCurrent(nullptr);
        Room_FreeRunningRooms();
        Room_SetCurrentIndex(-1);
        VirtualKey_FreeTable();
        g_LegacyGlobals = LegacyGlobals{};
        RoomInstanceTest::TearDown();
    }

    int32_t NewBuffer()
    {
        const int32_t index = Buffer_Create(64, buffer_grow, 1);
        m_buffers.push_back(index);
        return index;
    }

    // The writer fixture: the current room in slot 0 with a layer holding a
    // background, a 3 x 2 tilemap, a sprite at frame 5 and two tiles, two
    // views, cameras in slots 0 and 5, three active and two deactivated
    // instances.
    CRoom* BuildRoom()
    {
        auto* room = new CRoom();
        Room_SetRunning(0, room);
        RoomTable_SetCurrent(room);
        room->width = 1234;
        room->caption = String_Duplicate("Arena");
        room->enableViews = 1;
        room->views[0]->visible = 1;
        room->views[0]->xview = 10.75f;
        room->views[0]->wview = -3.5f;
        room->views[0]->cameraID = 0;
        room->views[1]->visible = 1;
        room->views[1]->cameraID = 5;

        CLayer* layer = CRoom_CreateLayer(room, 100, "Scenery", LAYER_TYPE_ROOM);
        layer->xoffset = 2.5f;
        auto* background = LayerElementPool_NewOf<CLayerBackgroundElement>();
        background->settings = new LayerBackgroundSettings{};
        background->settings->sprite_index = 7;
        background->settings->htiled = 1;
        CRoom_AddLayerElement(room, layer, background, false);
        auto* tilemap = LayerElementPool_NewOf<CLayerTilemapElement>();
        tilemap->name = "Ground";
        tilemap->width = 3;
        tilemap->height = 2;
        tilemap->tiles = static_cast<uint32_t*>(MemoryManager_Allocate(sizeof kCells, __FILE__, __LINE__, true));
        std::memcpy(tilemap->tiles, kCells, sizeof kCells);
        CRoom_AddLayerElement(room, layer, tilemap, false);
        auto* sprite = LayerElementPool_NewOf<CLayerSpriteElement>();
        sprite->sprite_index = 3;
        sprite->image_index = 5.0f;
        sprite->x = 40.0f;
        CRoom_AddLayerElement(room, layer, sprite, false);
        for (int32_t i = 0; i < 2; ++i) {
            auto* tile = LayerElementPool_NewOf<CLayerTileElement>();
            tile->sprite_index = 9;
            tile->x = float(16 * i);
            CRoom_AddLayerElement(room, layer, tile, false);
        }

        for (int32_t i = 0; i < 5; ++i) m_made.push_back(CRoom_CreateInstance(room, float(i), 0, layer, 0));
        m_made[1]->Deactivate();
        m_made[3]->Deactivate();
        CRoom_ApplyActivationChanges(room);
        Instance_ClearPendingLists();

        CCamera* first = g_CameraManager.Create();
        first->viewX = 11.0f;
        first->viewMat[3] = 42.0f;
        auto* fifth = new CCamera();
        fifth->viewWidth = 320.0f;
        fifth->viewDirty = true;
        fifth->projMat[5] = -7.0f;
        g_CameraManager.InsertAt(fifth, 5);
        return room;
    }

    static int32_t Count(const CLayer* layer, uint32_t kind)
    {
        int32_t n = 0;
        for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) n += e->type == kind ? 1 : 0;
        return n;
    }
    template <typename T>
    static std::vector<T*> Elements(const CLayer* layer)
    {
        std::vector<T*> found;
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            if (e->type == T::Kind) found.push_back(static_cast<T*>(e));
        return found;
    }

    std::vector<int32_t> m_buffers;
    std::vector<CInstance*> m_made;
};

TEST_F(GameSaveTest, ARoomWithEverySavedKindComesBackAsItWasSaved)
{
    CRoom* room = BuildRoom();
    const std::vector<int32_t> active = Ids(room->activeInstances);
    const std::vector<int32_t> deactivated = Ids(room->deactivatedInstances);
    ASSERT_EQ(active.size(), 3u);
    ASSERT_EQ(deactivated.size(), 2u);
    g_LegacyGlobals.score = 4321;
    g_LegacyGlobals.captionLives = "Ships: ";

    const int32_t index = NewBuffer();
    ASSERT_TRUE(SaveGame_ToBuffer(index));

    // Things that change after the save are undone by the load.
    g_LegacyGlobals.score = 0;
    g_LegacyGlobals.captionLives.clear();
    const int32_t later = g_CameraManager.Create()->id;
    CRoom_CreateInstance(room, 0, 0, CRoom_FindLayerByName(room, "Scenery"), 0);

    ASSERT_TRUE(SaveGame_LoadBuffer(index));
    ASSERT_TRUE(SaveGame_RunPendingLoad());
    m_made.clear();

    EXPECT_EQ(g_LegacyGlobals.score, 4321);
    EXPECT_EQ(g_LegacyGlobals.captionLives, "Ships: ");
    CRoom* loaded = Room_Current();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, Room_GetRunning(0));
    EXPECT_EQ(loaded->width, 1234);
    EXPECT_STREQ(loaded->caption, "Arena");
    // Views: the rectangle truncated toward zero.
    EXPECT_EQ(loaded->views[0]->xview, 10.0f);
    EXPECT_EQ(loaded->views[0]->wview, -3.0f);
    EXPECT_EQ(loaded->views[1]->cameraID, 5);

    // Cameras: slots 0 and 5 as saved, matrices kept although marked dirty;
    // the camera made after the save is gone.
    ASSERT_NE(g_CameraManager.CameraInSlot(0), nullptr);
    EXPECT_EQ(g_CameraManager.CameraInSlot(0)->viewX, 11.0f);
    EXPECT_EQ(g_CameraManager.CameraInSlot(0)->viewMat[3], 42.0f);
    CCamera* fifth = g_CameraManager.CameraInSlot(5);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->id, 5);
    EXPECT_TRUE(fifth->viewDirty);
    EXPECT_EQ(fifth->projMat[5], -7.0f);
    EXPECT_EQ(g_CameraManager.CameraInSlot(later), nullptr);

    // Layers and elements.
    CLayer* layer = CRoom_FindLayerByName(loaded, "Scenery");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 100);
    EXPECT_EQ(layer->xoffset, 2.5f);
    EXPECT_EQ(Count(layer, LAYER_ELEMENT_BACKGROUND), 1);
    auto backgrounds = Elements<CLayerBackgroundElement>(layer);
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0]->settings->sprite_index, 7);
    EXPECT_EQ(backgrounds[0]->settings->htiled, 1);
    auto tilemaps = Elements<CLayerTilemapElement>(layer);
    ASSERT_EQ(tilemaps.size(), 1u);
    EXPECT_STREQ(tilemaps[0]->name, "Ground");
    ASSERT_EQ(tilemaps[0]->width * tilemaps[0]->height, 6);
    EXPECT_EQ(std::vector<uint32_t>(tilemaps[0]->tiles, tilemaps[0]->tiles + 6),
              std::vector<uint32_t>(kCells, kCells + 6));
    auto sprites = Elements<CLayerSpriteElement>(layer);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0]->image_index, 0.0f);  // the frame is not saved
    EXPECT_EQ(sprites[0]->x, 40.0f);
    auto tiles = Elements<CLayerTileElement>(layer);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_NE(tiles[0]->id, tiles[1]->id);
    for (CLayerTileElement* tile : tiles) EXPECT_EQ(CRoom_FindLayerElement(loaded, tile->id), tile);

    // Instances: the same lists in the same order, the deactivated ones
    // flagged, every one in the id map and on its layer.
    EXPECT_EQ(Ids(loaded->activeInstances), active);
    EXPECT_EQ(Ids(loaded->deactivatedInstances), deactivated);
    ExpectSound(loaded->activeInstances);
    ExpectSound(loaded->deactivatedInstances);
    for (CInstance* i = loaded->deactivatedInstances.head; i != nullptr; i = i->next)
        EXPECT_NE(i->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST, 0u);
    for (RoomInstanceList* list : {&loaded->activeInstances, &loaded->deactivatedInstances})
        for (CInstance* i = list->head; i != nullptr; i = i->next) {
            EXPECT_EQ(CInstance_FindById(i->id), i);
            EXPECT_EQ(CRoom_FindLayerIdOfInstance(loaded, i->id), layer->id);
        }
    EXPECT_EQ(Object_Get(0)->instances.count, 3);
    EXPECT_EQ(g_RoomLink.activeHead, loaded->activeInstances.head);
}

TEST_F(GameSaveTest, OnlyTheCurrentRoomsInstancesEnterTheIdMap)
{
    BuildRoom();
    auto* other = new CRoom();
    Room_SetRunning(2, other);
    other->persistent = 1;
    CInstance* away = CRoom_CreateInstance(other, 0, 0, CRoom_CreateLayer(other, 5, "Far", LAYER_TYPE_ROOM), 0);
    ASSERT_NE(away, nullptr);
    const int32_t awayId = away->id;
    const int32_t index = NewBuffer();
    ASSERT_TRUE(SaveGame_ToBuffer(index));
    ASSERT_TRUE(SaveGame_LoadBuffer(index));
    ASSERT_TRUE(SaveGame_RunPendingLoad());
    m_made.clear();
    EXPECT_EQ(Room_RunningCount(), 3);
    EXPECT_EQ(Room_GetRunning(1), nullptr);
    CRoom* far = Room_GetRunning(2);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->persistent, 1);
    EXPECT_EQ(Ids(far->activeInstances), std::vector<int32_t>{awayId});
    EXPECT_EQ(CInstance_FindById(awayId), nullptr);
    EXPECT_EQ(CRoom_FindLayerIdOfInstance(far, awayId), -1);
    EXPECT_EQ(Object_Get(0)->instances.count, 3);  // the current room's active ones
}

TEST_F(GameSaveTest, TheQueueKeepsAFileLoadAndLetsABufferLoadBeReplaced)
{
    FileTestSandbox box;
    ConsoleCapture console;
    BuildRoom();
    g_LegacyGlobals.score = 1;
    ASSERT_TRUE(SaveGame_ToFile("first.sav"));
    g_LegacyGlobals.score = 2;
    ASSERT_TRUE(SaveGame_ToFile("second.sav"));
    g_LegacyGlobals.score = 3;
    const int32_t index = NewBuffer();
    ASSERT_TRUE(SaveGame_ToBuffer(index));
    const std::string warning = "WARNING: Load game being ignored due to load game already queued\n";

    // game_load twice: only the first file loads.
    EXPECT_TRUE(SaveGame_LoadFile("first.sav"));
    EXPECT_FALSE(SaveGame_LoadFile("second.sav"));
    EXPECT_NE(console.text().find(warning), std::string::npos);
    // game_load then game_load_buffer: refused too.
    console.clear();
    EXPECT_FALSE(SaveGame_LoadBuffer(index));
    EXPECT_NE(console.text().find(warning), std::string::npos);
    ASSERT_TRUE(SaveGame_RunPendingLoad());
    m_made.clear();
    EXPECT_EQ(g_LegacyGlobals.score, 1);
    EXPECT_FALSE(SaveGame_RunPendingLoad());  // nothing queued any more

    // game_load_buffer then game_load: the file takes the buffer's place.
    EXPECT_TRUE(SaveGame_LoadBuffer(index));
    EXPECT_TRUE(SaveGame_LoadFile("second.sav"));
    ASSERT_TRUE(SaveGame_RunPendingLoad());
    EXPECT_EQ(g_LegacyGlobals.score, 2);

    // Missing file, null name and no buffer only warn.
    console.clear();
    EXPECT_FALSE(SaveGame_LoadFile("missing.sav"));
    EXPECT_FALSE(SaveGame_LoadFile(nullptr));
    EXPECT_FALSE(SaveGame_LoadBuffer(9999));
    EXPECT_NE(console.text().find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_NE(console.text().find("not found\n"), std::string::npos);
    EXPECT_NE(console.text().find("WARNING: No buffer available for 9999\n"), std::string::npos);
    EXPECT_FALSE(SaveGame_LoadQueued());
}

TEST_F(GameSaveTest, ALoadReadsFromTheStartAndASaveWithoutRoomLoadsWithoutRoom)
{
    ConsoleCapture console;
    // Written at position 4: read from 0, the version check fails.
    const int32_t shifted = NewBuffer();
    GetIBuffer(shifted)->Seek(buffer_seek_start, 4);
    ASSERT_TRUE(SaveGame_ToBuffer(shifted));
    ASSERT_TRUE(SaveGame_LoadBuffer(shifted));
    EXPECT_FALSE(SaveGame_RunPendingLoad());
    EXPECT_NE(SaveGame_LastVersion(), 854);

    Room_SetCurrentIndex(-1);
    const int32_t empty = NewBuffer();
    ASSERT_TRUE(SaveGame_ToBuffer(empty));
    ASSERT_TRUE(SaveGame_LoadBuffer(empty));
    EXPECT_TRUE(SaveGame_RunPendingLoad());
    EXPECT_EQ(Room_Current(), nullptr);
}

// ---- Damaged saves.

// A save whose camera and room blocks the case writes itself.
std::vector<uint8_t> CraftedSave(const std::function<void(SavedStateWriter&)>& cameras,
                                 const std::function<void(SavedStateWriter&)>& rooms)
{
    IBuffer buffer(64, buffer_grow, 1);
    SavedStateWriter out(&buffer);
    SaveGame_WriteRunState(&buffer);
    Variable_SaveGlobals(&buffer);
    cameras(out);
    rooms(out);
    VirtualKey_Write(&buffer);
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.position);
}

void NoCameras(SavedStateWriter& out) { out.S32(0); }

// A room record up to its layer count.
void RoomHead(SavedStateWriter& out)
{
    out.Text("caption");
    for (int32_t v : {640, 480, 30}) out.S32(v);
    out.Flag(false);
    out.Text("");
    out.Flag(false);
    for (int32_t view = 0; view < 8; ++view) {
        out.Flag(false);
        for (int32_t i = 0; i < 8; ++i) out.S32(0);
        out.F32(0.0f);
        for (int32_t i = 0; i < 7; ++i) out.S32(-1);
    }
}

// One room slot, current, whose record the case finishes.
std::function<void(SavedStateWriter&)> OneRoom(const std::function<void(SavedStateWriter&)>& rest)
{
    return [rest](SavedStateWriter& out) {
        for (int32_t v : {1, 100000, 0, 1}) out.S32(v);
        RoomHead(out);
        rest(out);
    };
}

// A layer record up to its background count.
void LayerHead(SavedStateWriter& out)
{
    out.S32(7);
    out.Text("L");
    out.S32(0);
    for (int32_t i = 0; i < 4; ++i) out.F32(0.0f);
    out.Flag(true);
    out.Flag(false);
    for (int32_t v : {-1, -1, -1, -1}) out.S32(v);
}

TEST_F(GameSaveTest, DamagedSavesFailTheLoadCleanly)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const auto room = [](const std::function<void(SavedStateWriter&)>& rest) { return CraftedSave(NoCameras, OneRoom(rest)); };
    // One layer holding one tilemap of that size, with eight cell words.
    const auto tilemapRoom = [&room](int32_t width, int32_t height) {
        return room([width, height](SavedStateWriter& o) {
            o.S32(1);
            LayerHead(o);
            o.S32(0);
            o.S32(1);
            o.S32(0);
            o.Text("T");
            o.F32(0);
            o.F32(0);
            o.S32(width);
            o.S32(height);
            o.F32(0);
            for (int32_t i = 0; i < 8; ++i) o.U32(1);
        });
    };
    const std::vector<Case> cases = {
        {"negative camera slots", CraftedSave([](SavedStateWriter& o) { o.S32(-5); }, [](SavedStateWriter& o) { o.S32(0); })},
        {"huge camera slots", CraftedSave([](SavedStateWriter& o) { o.S32(0x7FFFFFFF); }, [](SavedStateWriter& o) { o.S32(0); })},
        {"camera id 2^31-1", CraftedSave(
                                 [](SavedStateWriter& o) {
                                     o.S32(1);
                                     o.S32(1);
                                     o.S32(0x7FFFFFFF);
                                     for (int32_t i = 0; i < 111; ++i) o.S32(0);
                                 },
                                 [](SavedStateWriter& o) { o.S32(0); })},
        {"huge room slots", CraftedSave(NoCameras, [](SavedStateWriter& o) { for (int32_t v : {0x7FFFFFFF, 1, 0}) o.S32(v); })},
        {"negative room slots", CraftedSave(NoCameras, [](SavedStateWriter& o) { for (int32_t v : {-1, 1, 0}) o.S32(v); })},
        {"huge layer count", room([](SavedStateWriter& o) { o.S32(0x40000000); })},
        {"negative layer count", room([](SavedStateWriter& o) { o.S32(-3); })},
        {"huge background count", room([](SavedStateWriter& o) {
             o.S32(1);
             LayerHead(o);
             o.S32(0x7FFFFFF0);
         })},
        {"65536 x 65536 tilemap", tilemapRoom(65536, 65536)},
        {"negative tilemap width", tilemapRoom(-2, 3)},
        {"huge instance count", room([](SavedStateWriter& o) {
             o.S32(0);
             o.S32(0x7FFFFFFF);
         })},
        {"instance of no object", room([](SavedStateWriter& o) {
             o.S32(0);
             o.S32(1);
             for (int32_t v : {100001, 0, 777}) o.S32(v);
             for (int32_t i = 0; i < 60; ++i) o.S32(0);
         })},
        {"text without end", room([](SavedStateWriter& o) {
             o.S32(1);
             o.S32(7);
             for (int32_t i = 0; i < 3; ++i) o.Buffer()->WriteBytes("xyz", 1, 3);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        IBuffer buffer(const_cast<uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()), buffer_fixed, 1, false);
        ASSERT_TRUE(SaveGame_QueueBuffer(&buffer));
        EXPECT_FALSE(SaveGame_RunPendingLoad());
        EXPECT_NE(console.text().find("Saved game is damaged"), std::string::npos) << console.text();
    }

    // A good save cut short at every fourth byte fails at the block it ends in.
    BuildRoom();
    IBuffer whole(64, buffer_grow, 1);
    SaveGame_Write(&whole);
    const std::vector<uint8_t> good(whole.data, whole.data + whole.position);
    ConsoleCapture quiet;
    for (size_t length = 0; length < good.size(); length += 4) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        cut.push_back(0);
        IBuffer buffer(cut.data(), int32_t(length), buffer_fixed, 1, false);
        ASSERT_TRUE(SaveGame_QueueBuffer(&buffer));
        EXPECT_FALSE(SaveGame_RunPendingLoad()) << "cut at " << length;
    }
    m_made.clear();
}

}  // namespace
