// The room asset built-ins over a writer-built room holding every kind of
// layer element: room_get_info's tree and its flags, damaged tile runs, the
// views and cameras, run-time rooms and their stored instances.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameDataTestSupport.h"
#include "Files/Run/MainThread.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "tools/datafile/LayerRecordWriter.h"
#include "BuiltinTestSupport.h"

namespace {

namespace LW = LayerRecordWriter;

// A leaf value as text: numbers plain, bools as true/false, strings quoted,
// references as tag:index, int64 and int32 marked.
std::string InfoLeaf(const RValue* v)
{
    char text[64];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        if (v->real == std::floor(v->real) && std::fabs(v->real) < 1e15)
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v->real));
        else
            std::snprintf(text, sizeof text, "%g", v->real);
        return text;
    case VALUE_BOOL: return v->real != 0 ? "true" : "false";
    case VALUE_STRING: return "\"" + std::string(RValue_StringTextOrEmpty(v)) + "\"";
    case VALUE_INT64: std::snprintf(text, sizeof text, "i64:%lld", static_cast<long long>(v->v64)); return text;
    case VALUE_INT32: std::snprintf(text, sizeof text, "i32:%d", v->v32); return text;
    case VALUE_REF:
        std::snprintf(text, sizeof text, "%x:%d", uint32_t(v->bits >> 32), int32_t(uint32_t(v->bits)));
        return text;
    case VALUE_ARRAY: std::snprintf(text, sizeof text, "array(%d)", v->arr->length); return text;
    case VALUE_OBJECT: return "struct";
    default: return "kind " + std::to_string(RValue_Kind(v));
    }
}

// The value at a dotted path ("layers.0.elements.1.x"); null when missing.
const RValue* InfoAt(const RValue* root, const std::string& path)
{
    const RValue* v = root;
    size_t from = 0;
    while (v != nullptr && from <= path.size()) {
        const size_t dot = path.find('.', from);
        const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (RValue_Kind(v) == VALUE_ARRAY) {
            const int32_t i = std::stoi(key);
            v = i < v->arr->length ? &v->arr->items[i] : nullptr;
        } else if (RValue_Kind(v) == VALUE_OBJECT) {
            v = v->obj->FindProperty(key.c_str());
        } else {
            return nullptr;
        }
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return v;
}

class RoomAssetBuiltinsTest : public GameDataTest {
protected:
    void SetUp() override
    {
        MainThread_Register();
        GameDataTest::SetUp();
        LayerIds_ResetForTests();
        GameData_UseCompiledGame(nullptr);
    }
    void TearDown() override
    {
        Room_FreeAll();
        firstRoomSetUp = false;
        Code_FreeEntries();
        Function_FreeTable();
        GameDataTest::TearDown();
    }

    // Room 0: one view following object 1, two stored instances, and the
    // layers: a background, instances, assets (tile, sprite, sequence,
    // particle system, text), a 2 x 2 tilemap and an effect layer.
    void Load()
    {
        LW::Layer background;
        background.name = "Back";
        background.id = 1;
        background.kind = 1;
        background.depth = 300;
        background.background.sprite_index = 2;
        background.background.htiled = 1;
        LW::Layer instances;
        instances.name = "Inst";
        instances.id = 2;
        instances.kind = 2;
        instances.depth = 200;
        instances.instances = {100001};
        LW::Layer assets;
        assets.name = "Assets";
        assets.id = 3;
        assets.kind = 3;
        assets.depth = 100;
        LW::LegacyTile tile;
        tile.x = 8;
        tile.sprite_index = 1;
        tile.width = tile.height = 16;
        tile.colour = 0x80102030u;
        assets.tiles = {tile};
        LW::SpriteItem sprite;
        sprite.name = std::string("spr");
        sprite.index = 3;
        sprite.x = 5;
        sprite.y = 6;
        sprite.speed = 2;
        assets.sprites = {sprite};
        LW::SpriteItem sequence;
        sequence.index = 0;
        sequence.x = 7;
        sequence.frame = 2.5f;
        assets.sequences = {sequence};
        LW::ParticleItem particles;
        particles.index = 0;
        particles.x = 9;
        assets.particles = {particles};
        LW::TextItem text;
        text.text = std::string("hello");
        text.font = 0;
        text.alignment = 0x0201;
        text.wrap = 1;
        assets.texts = {text};
        LW::Layer tiles;
        tiles.name = "Tiles";
        tiles.id = 4;
        tiles.kind = 4;
        tiles.depth = 50;
        tiles.tilemap = {0, 2, 2, {}, std::vector<uint8_t>{0x83, 5, 0, 0, 0}};
        LW::Layer effect;
        effect.name = "Fx";
        effect.id = 5;
        effect.kind = 6;
        effect.depth = 10;
        effect.effectName = std::string("blur");
        effect.params = {{0, "radius", std::string("2.5")}, {0, "radius", std::string("4")}};

        DataFileWriter w;
        DataFileWriter::Room room;
        room.name = "rMain";
        room.width = 320;
        room.flags = 1;
        DataFileWriter::RoomView view;
        view.visible = true;
        view.object = 1;
        view.xport = 4;
        view.wport = 200;
        room.views = {view};
        room.placements = {DataFileWriter::RoomPlacement::At(0, 100001, 10, 20),
                           DataFileWriter::RoomPlacement::At(1, 100002, 30, 40)};
        room.writeLayers = [&](DataFileWriter::Chunk& c, const std::string& prefix) {
            LW::WriteList(c, std::vector<LW::Layer>{background, instances, assets, tiles, effect}, prefix);
        };
        w.header->roomOrder = {0};
        w.header->lastInstanceId = 100002;
        // Slot 1 is empty.
        w.rooms = std::vector<std::optional<DataFileWriter::Room>>{room, std::nullopt};
        w.objects.emplace();
        ObjectImageEntry a, b;
        a.name = "oA";
        b.name = "oB";
        w.objects->push_back(a);
        w.objects->push_back(b);
        bytes = w.Build();
        ASSERT_TRUE(ScanAndLoad(bytes)) << GameData_LoadError() << log;
        Function_FreeTable();
        Resource_RegisterBuiltins();
    }

    void Call(LocalValue& result, const char* name, std::vector<RValue> args)
    {
        CallRegistered(result.v, name, args);
    }
    double Real(const char* name, std::vector<double> numbers)
    {
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) RValue_InitReal(&args[i], numbers[i]);
        LocalValue r;
        Call(r, name, args);
        if (RValue_Kind(&r.v) == VALUE_REF) return int32_t(uint32_t(r.v.bits));
        return RValue_Kind(&r.v) == VALUE_REAL ? r.v.real : std::nan("");
    }
    void Info(LocalValue& result, std::vector<double> numbers)
    {
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (i == 0) RValue_InitReal(&args[i], numbers[i]);
            else RValue_InitBool(&args[i], numbers[i] != 0);
        }
        Call(result, "room_get_info", args);
    }
    // The tilemap element of room 0.
    CLayerTilemapElement* Tilemap()
    {
        return static_cast<CLayerTilemapElement*>(CRoom_FindLayer(Room_Get(0), 4)->elements.head);
    }

    std::vector<uint8_t> bytes;
};

TEST_F(RoomAssetBuiltinsTest, InfoHoldsTheWholeRoom)
{
    Load();
    LocalValue info;
    Info(info, {0});
    ASSERT_EQ(RValue_Kind(&info.v), uint32_t(VALUE_OBJECT));
    const std::map<std::string, std::string> expected = {
        {"width", "320"},
        {"height", "480"},
        {"persistent", "false"},
        {"creationCode", "-1"},
        {"enableViews", "true"},
        {"physicsWorld", "false"},
        {"views", "array(8)"},
        {"views.0.visible", "true"},
        {"views.0.xport", "4"},
        {"views.0.wport", "200"},
        {"views.0.object", "1000000:1"},
        {"views.1.object", "1000000:-1"},  // following nothing
        {"instances", "array(2)"},
        {"instances.1.x", "30"},
        {"instances.1.object_index", "\"oB\""},
        {"instances.1.id", "4000001:100002"},
        {"instances.1.creation_code", "-1"},
        {"instances.1.colour", "4294967295"},
        {"layers", "array(5)"},
        {"layers.0.name", "\"Fx\""},  // depth order
        {"layers.0.effectInfo.name", "\"blur\""},
        {"layers.0.effectInfo.singleLayerOnly", "false"},
        {"layers.0.effectInfo.effectParams.0.name", "\"radius\""},
        {"layers.0.effectInfo.effectParams.0.values", "array(2)"},
        {"layers.0.effectInfo.effectParams.0.values.1", "4"},
        {"layers.0.beginScript", "-1"},
        {"layers.0.shaderID", "1000008:-1"},
        {"layers.1.elements.0.type", "5"},
        {"layers.1.elements.0.width", "2"},
        {"layers.1.elements.0.tileset_index", "100000d:0"},
        {"layers.1.elements.0.tiles", "array(4)"},
        {"layers.1.elements.0.tiles.3", "i64:5"},
        {"layers.2.name", "\"Assets\""},
        {"layers.2.elements.0.type", "7"},
        {"layers.2.elements.0.x", "8"},
        {"layers.2.elements.0.sprite_index", "1000001:1"},
        {"layers.2.elements.0.image_blend", "1056816"},
        {"layers.2.elements.1.type", "4"},
        {"layers.2.elements.1.name", "\"spr\""},
        {"layers.2.elements.1.sprite_index", "1000001:3"},
        {"layers.2.elements.1.image_speed", "2"},
        {"layers.2.elements.1.y", "6"},
        {"layers.2.elements.2.type", "8"},
        {"layers.2.elements.2.seq_id", "1000009:0"},
        {"layers.2.elements.2.head_position", "2"},  // truncated
        {"layers.2.elements.3.type", "6"},
        {"layers.2.elements.3.ps", "4000004:-1"},
        {"layers.2.elements.3.x", "9"},
        {"layers.2.elements.4.type", "9"},
        {"layers.2.elements.4.text", "\"hello\""},
        {"layers.2.elements.4.font_index", "1000006:0"},
        {"layers.2.elements.4.h_align", "1"},
        {"layers.2.elements.4.v_align", "2"},
        {"layers.2.elements.4.wrap", "true"},
        {"layers.3.elements.0.type", "2"},
        {"layers.3.elements.0.inst_id", "4000001:100001"},
        {"layers.4.elements.0.type", "1"},
        {"layers.4.elements.0.sprite_index", "1000001:2"},
        {"layers.4.elements.0.htiled", "true"},
        {"layers.4.elements.0.vtiled", "false"},
    };
    for (const auto& [path, text] : expected) {
        const RValue* v = InfoAt(&info.v, path);
        ASSERT_NE(v, nullptr) << path;
        EXPECT_EQ(InfoLeaf(v), text) << path;
    }
    // Elements without a name carry no "name" key; tile blocks none at all.
    EXPECT_EQ(InfoAt(&info.v, "layers.2.elements.2.name"), nullptr);

    // Flags leave parts out: views, then layers (and so their elements), then tiles.
    LocalValue partial;
    Info(partial, {0, 0});
    EXPECT_EQ(InfoAt(&partial.v, "views"), nullptr);
    EXPECT_NE(InfoAt(&partial.v, "layers"), nullptr);
    Info(partial, {0, 1, 1, 0});
    EXPECT_EQ(InfoAt(&partial.v, "layers"), nullptr);
    Info(partial, {0, 1, 0, 1, 1, 0});
    EXPECT_EQ(InfoAt(&partial.v, "instances"), nullptr);
    EXPECT_NE(InfoAt(&partial.v, "layers.1.elements.0.width"), nullptr);
    EXPECT_EQ(InfoAt(&partial.v, "layers.1.elements.0.tiles"), nullptr);
    Info(partial, {0, 1, 1, 1, 0});
    EXPECT_EQ(InfoAt(&partial.v, "layers.1.elements"), nullptr);

    // A missing room leaves the result alone.
    LocalValue none;
    Info(none, {7});
    EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(RoomAssetBuiltinsTest, DamagedTileRunsStayInsideTheMapAndTheData)
{
    Load();
    // The runs are put at the very end of the loaded image, so that a read past
    // them leaves the image's block.
    uint8_t* image = GameData_Image();
    const uint32_t size = GameData_Size();
    struct Case {
        const char* what;
        std::vector<uint8_t> runs;
        std::vector<int64_t> cells;
    } cases[] = {
        {"overlong repeat", {0xFF, 7, 0, 0, 0}, {7, 7, 7, 7}},
        {"truncated literal run", {0x05, 1, 0, 0, 0, 2, 0, 0}, {1, 0, 0, 0}},
        {"repeat without its word", {0x83, 9, 0}, {0, 0, 0, 0}},
        {"empty run", {0x00}, {0, 0, 0, 0}},
    };
    CLayerTilemapElement* tilemap = Tilemap();
    uint32_t* const original = tilemap->tiles;
    for (const Case& c : cases) {
        std::memcpy(image + size - c.runs.size(), c.runs.data(), c.runs.size());
        tilemap->tiles = reinterpret_cast<uint32_t*>(image + size - c.runs.size());
        LocalValue info;
        Info(info, {0});
        const RValue* tiles = InfoAt(&info.v, "layers.1.elements.0.tiles");
        ASSERT_NE(tiles, nullptr) << c.what;
        ASSERT_EQ(tiles->arr->length, 4) << c.what;
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(tiles->arr->items[i].v64, c.cells[size_t(i)]) << c.what << " " << i;
    }
    tilemap->tiles = original;
}

TEST_F(RoomAssetBuiltinsTest, ViewportsCamerasAndDuplicatedRooms)
{
    Load();
    LocalValue port;
    std::vector<RValue> args(2);
    RValue_InitReal(&args[0], 0);
    for (double view : {8.0, -1.0}) {
        RValue_InitReal(&args[1], view);
        Call(port, "room_get_viewport", args);
        ASSERT_EQ(RValue_Kind(&port.v), uint32_t(VALUE_ARRAY));
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(port.v.arr->items[i].real, 0) << view;
    }
    Real("room_set_viewport", {0, 2, 1, 10, 20, 30, 40});
    RValue_InitReal(&args[1], 2);
    Call(port, "room_get_viewport", args);
    EXPECT_EQ(port.v.arr->items[0].real, 1);
    EXPECT_EQ(port.v.arr->items[4].real, 40);
    Real("room_set_camera", {0, 3, 77});
    EXPECT_EQ(Real("room_get_camera", {0, 3}), 77);
    EXPECT_EQ(Real("room_get_camera", {0, 9}), -1);
    Real("room_set_camera", {0, 3, -1});

    // The copy's cameras are the copy's: a room end does not take them.
    const double copy = Real("room_duplicate", {0});
    EXPECT_EQ(copy, 2);
    EXPECT_STREQ(Room_GetName(int32_t(copy)), "__newroom2");
    std::vector<int32_t> cameras;
    for (const CView* view : Room_Get(int32_t(copy))->views)
        if (view != nullptr && view->cameraID != -1) cameras.push_back(view->cameraID);
    ASSERT_FALSE(cameras.empty());
    g_CameraManager.RoomEnd();
    for (int32_t id : cameras) EXPECT_NE(g_CameraManager.GetCamera(id), nullptr) << id;
    EXPECT_EQ(Real("room_duplicate", {1}), -1);  // the empty slot

    EXPECT_EQ(Real("room_set_background_colour", {0, 0xFF, 1}), 0);
    Real("room_assign", {copy, 1});
    EXPECT_STREQ(RuntimeError_LastMessage(), "Error assigning a room.");
    Real("room_set_width", {copy, 99});
    Real("room_assign", {0, copy});
    EXPECT_EQ(Room_Get(0)->width, 99);
}

TEST_F(RoomAssetBuiltinsTest, AddedRoomsAndStoredInstances)
{
    Load();
    const int32_t first = int32_t(Real("room_add", {}));
    const int32_t second = int32_t(Real("room_add", {}));
    EXPECT_EQ(second, first + 1);
    EXPECT_STREQ(Room_GetName(second), ("__newroom" + std::to_string(second)).c_str());
    EXPECT_EQ(Real("room_exists", {double(second)}), 1);
    EXPECT_EQ(Real("room_exists", {-4}), 0);

    const double a = Real("room_instance_add", {double(second), 1.9, 2.2, 1});
    const double b = Real("room_instance_add", {double(second), 3, 4, 57});  // no such object
    const double c = Real("room_instance_add", {0, 0, 0, 0});
    EXPECT_GT(a, 100002);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(Real("room_instance_add", {1, 0, 0, 0}), -1);
    LocalValue info;
    Info(info, {double(second)});
    EXPECT_EQ(InfoLeaf(InfoAt(&info.v, "instances.0.x")), "1");
    EXPECT_EQ(InfoLeaf(InfoAt(&info.v, "instances.0.object_index")), "\"oB\"");
    EXPECT_EQ(InfoLeaf(InfoAt(&info.v, "instances.1.object_index")), "\"<undefined>\"");
    EXPECT_EQ(InfoLeaf(InfoAt(&info.v, "creationCode")), "-1");
    Real("room_instance_clear", {double(second)});
    EXPECT_EQ(Room_Get(second)->PlacementCount(), 0);
    Real("room_instance_clear", {0});
    EXPECT_EQ(Room_Get(0)->PlacementCount(), 0);
}

}  // namespace
