// End-to-end scenarios: compiled events on a data file written by the
// data-file writer, run by the real start-up (Runner_Main) the way the game's
// code will run. Each scenario runs in a child process of its own (a runtime
// error ends a run by ending its process), which prints one "RESULT" line on
// its way out; the test matches that line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Compiled/Compiled.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Option/Options.h"
#include "Files/Path/Path.h"
#include "Files/Run/Startup.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Variable/VariableNames.h"
#include "tools/datafile/BackgroundChunkWriter.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/LayerRecordWriter.h"
#include "tools/datafile/SequenceChunkWriter.h"
#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"

using namespace pkx;

namespace {

// What a scenario's events found, printed when the run is over.
std::string g_scenarioResult;

void ScenarioNote(const std::string& text)
{
    if (!g_scenarioResult.empty()) g_scenarioResult += ' ';
    g_scenarioResult += text;
}

std::string ScenarioFixed(const Value& v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v.toReal());
    return text;
}

CInstance* ScenarioSelf(const Object& self) { return self.instance(); }

}  // namespace

PKX_VAR_NAMED(scn_label, "label");
PKX_VAR_NAMED(scn_mark, "mark");
PKX_VAR_NAMED(scn_seen, "seen");
PKX_VAR_NAMED(scn_levels, "levels");
PKX_VAR_NAMED(scn_done, "done");
PKX_VAR_NAMED(scn_solid, "solid");
PKX_VAR_NAMED(scn_hspeed, "hspeed");
PKX_VAR_NAMED(scn_x, "x");
PKX_VAR_NAMED(scn_path_position, "path_position");
PKX_VAR_NAMED(scn_event_type, "event_type");
PKX_VAR_NAMED(scn_event_number, "event_number");
PKX_BUILTIN_REF(game_end);
PKX_BUILTIN_REF(instance_exists);
PKX_BUILTIN_REF(instance_number);
PKX_VAR_NAMED(scn_application_surface, "application_surface");
PKX_BUILTIN_REF(surface_getpixel);

// ---- Another instance's variables: by id, by object, and from inside another
// instance's event.

PKX_EVENT(oScnHolder, Create, 0) { self[scn_label] = 7; }

// Runs on the holder with the asker as other: reads and writes the asker's
// variable by its object.
PKX_EVENT(oScnHolder, Other, 10)
{
    Value asker = 1;
    self[scn_seen] = asker[scn_mark];
    asker[scn_mark] = self[scn_label] + 1;
}

PKX_EVENT(oScnAsker, Create, 0) { self[scn_mark] = 3; }

PKX_EVENT(oScnAsker, Step, 0)
{
    Value holderId = 100001;
    Value holderObject = 0;
    ScenarioNote("exists=" + toString(instance_exists(holderId)));
    ScenarioNote("by-id=" + toString(Value(holderId[scn_label])));
    holderId[scn_label] = 8;
    ScenarioNote("by-object=" + toString(Value(holderObject[scn_label])));
    holderObject[scn_label] = 9;
    PerformEventSafe(CInstance_FindById(100001), ScenarioSelf(self), EVENT_OTHER, 10);
    ScenarioNote("inside-read=" + toString(Value(holderId[scn_seen])));
    ScenarioNote("inside-write=" + toString(Value(self[scn_mark])));
    ScenarioNote("holder=" + toString(Value(holderId[scn_label])));
    game_end();
}

// ---- A solid path follower running into a solid wall.

PKX_EVENT(oScnFollower, Create, 0)
{
    const int32_t path = Path_Add();
    CPath* line = Path_Find(path);
    line->SetClosed(false);
    line->AddPoint(100.0f, 100.0f, 100.0f);
    line->AddPoint(200.0f, 100.0f, 100.0f);
    self[scn_levels] = 0;
    ScenarioSelf(self)->StartPath(path, 10.0f, 1.0f, 0.0f, false, 0);
}

PKX_EVENT(oScnFollower, Collision, 0) { ScenarioNote("hit:" + ScenarioFixed(self[scn_x]) + "/" + ScenarioFixed(self[scn_path_position])); }

PKX_EVENT(oScnFollower, Step, 2)
{
    ScenarioNote(ScenarioFixed(self[scn_x]) + "/" + ScenarioFixed(self[scn_path_position]));
    if (++self[scn_levels] == 6) game_end();
}

// ---- A Collision event that clears `solid` and turns back: under the
// pixel-inclusive rule the pair is not moved again.

PKX_EVENT(oScnMover, Create, 0)
{
    self[scn_levels] = 0;
    self[scn_hspeed] = 10;
}

PKX_EVENT(oScnMover, Collision, 0)
{
    ScenarioNote("hit:" + ScenarioFixed(self[scn_x]));
    self[scn_solid] = false;
    other[scn_solid] = false;
    self[scn_hspeed] = -10;
}

PKX_EVENT(oScnMover, Step, 2)
{
    ScenarioNote(ScenarioFixed(self[scn_x]));
    if (++self[scn_levels] == 5) game_end();
}

// ---- An event that performs itself: the 33rd nested dispatch is refused and
// the outer ones complete.

PKX_EVENT(oScnDeep, Step, 0)
{
    self[scn_levels] = 0;
    self[scn_done] = 0;
    PerformEventSafe(ScenarioSelf(self), ScenarioSelf(self), EVENT_OTHER, 10);
    ScenarioNote("levels=" + toString(Value(self[scn_levels])));
    ScenarioNote("done=" + toString(Value(self[scn_done])));
    ScenarioNote("depth=" + std::to_string(g_EventDepth));
    ScenarioNote("event=" + toString(Value(builtin[scn_event_type])) + "/" + toString(Value(builtin[scn_event_number])));
    game_end();
}

PKX_EVENT(oScnDeep, Other, 10)
{
    ++self[scn_levels];
    if (self[scn_levels] < 40) PerformEventSafe(ScenarioSelf(self), ScenarioSelf(self), EVENT_OTHER, 10);
    ++self[scn_done];
}

// ---- A placement that names no object.

PKX_EVENT(oScnPlaced, Step, 0)
{
    ScenarioNote("placed=" + toString(instance_number(0)));
    ScenarioNote("unnamed=" + toString(instance_exists(100002)));
    game_end();
}

// ---- What start-up prepares for the game's code.

PKX_EVENT(oScnStartup, Step, 0)
{
    ScenarioNote("global-flags=" + std::to_string(Variable_GlobalFlagCount()));
    game_end();
}

// ---- A frame drawn from loaded layers: the reader's post-draw event reads
// the application surface at the points the test names, after every layer
// has been drawn.

namespace {
std::vector<std::pair<int32_t, int32_t>> g_scenarioPoints;

// A colour as the reader notes it: six hex digits, alpha left out.
std::string Hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
    return text;
}
}  // namespace

PKX_EVENT(oScnReader, Draw, 77)
{
    for (auto [x, y] : g_scenarioPoints) {
        const Value pixel = surface_getpixel(Value(builtin[scn_application_surface]), x, y);
        ScenarioNote(Hex(uint32_t(pixel.toReal())));
    }
    game_end();
}

// ---- A room's sequence whose moment keys call scripts and whose message key
// reaches an object's broadcast-message event.

namespace {
int32_t g_sequenceSteps = 0;
}  // namespace

PKX_VAR_NAMED(scn_event_data, "event_data");
PKX_BUILTIN_REF(ds_map_find_value);

PKX_SCRIPT(seqScnMomentA)
{
    ScenarioNote("A@" + std::to_string(g_sequenceSteps));
    return Value();
}

PKX_SCRIPT(seqScnMomentB)
{
    ScenarioNote("B@" + std::to_string(g_sequenceSteps));
    return Value();
}

PKX_EVENT(oScnListener, Step, 1) { ++g_sequenceSteps; }

PKX_EVENT(oScnListener, Other, 76)
{
    const Value map = builtin[scn_event_data];
    ScenarioNote(toString(ds_map_find_value(map, "event_type")) + "/" + toString(ds_map_find_value(map, "element_id")) +
                 "/" + toString(ds_map_find_value(map, "message")) + "@" + std::to_string(g_sequenceSteps));
}

PKX_EVENT(oScnListener, Step, 2)
{
    if (g_sequenceSteps == 8) game_end();
}

namespace scenario_test {

constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kCollision = 4;
constexpr int32_t kOther = 7;

struct EventCode {
    int32_t type;
    int32_t number;
    const char* code;
};

ObjectImageEntry MakeObject(const char* name, const std::vector<EventCode>& events, bool solid = false,
                            int32_t sprite = -1)
{
    ObjectImageEntry object;
    object.name = name;
    object.solid = solid;
    object.sprite = sprite;
    for (const EventCode& e : events) object.events.push_back({e.type, e.number, Program_CodeIndex(e.code)});
    return object;
}

DataFileWriter::RoomPlacement Place(int32_t object, int32_t id, int32_t x, int32_t y)
{
    return DataFileWriter::RoomPlacement::At(object, id, x, y);
}

class ScenarioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("pkx_scenario_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        w.header->gameName = "Scenario";
        w.header->projectName = "Scenario";
        w.header->gameSpeed = 240.0f;
        w.header->roomOrder = {0};
        w.options = DataFileWriter::Options{};
        w.objects.emplace();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void Room(std::vector<DataFileWriter::RoomPlacement> placements)
    {
        DataFileWriter::Room room;
        room.name = "rmScenario";
        room.speed = 240;
        for (const auto& p : placements) room.creationOrder.push_back(p.instanceId);
        room.placements = std::move(placements);
        w.header->lastInstanceId = 100010;
        w.rooms = std::vector<std::optional<DataFileWriter::Room>>{room};
    }

    // In the child: the run, then the result line.
    [[noreturn]] void RunAndReport()
    {
        // The child's own copy of the game goes with it, however the run ends.
        static std::filesystem::path made;
        made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        ErrorDialog_SetFunction([](const char* text, bool) {
            std::fprintf(stderr, "DIALOG %s\n", text);
            return false;
        });
        const std::string game = (dir / "game.win").string();
        const int32_t code = Runner_Main({"runner", "-game", game});
        std::fprintf(stderr, "RESULT %s\n", g_scenarioResult.c_str());
        std::fflush(stderr);
        std::exit(code);
    }

    // Sprite 0: a 16 x 16 box sprite of one frame.
    void Run(const std::string& expected)
    {
        SpriteChunk sprites;
        sprites.sprites = {BoxSprite("sBox", 16, 16, -1)};
        sprites.AddTo(w);
        RunAsWritten(expected);
    }
    void RunAsWritten(const std::string& expected)
    {
        ASSERT_TRUE(w.WriteTo((dir / "game.win").string()));
        EXPECT_EXIT(RunAndReport(), ::testing::ExitedWithCode(0), "RESULT " + expected + "\n");
    }
    static SpriteDescription BoxSprite(const char* name, int32_t width, int32_t height, int32_t entry)
    {
        SpriteDescription box;
        box.name = name;
        box.width = width;
        box.height = height;
        box.bboxRight = width - 1;
        box.bboxBottom = height - 1;
        box.collisionKind = COLLISION_KIND_BOX;
        box.frames = {entry};
        return box;
    }

    DataFileWriter w;
    std::filesystem::path dir;
};

TEST_F(ScenarioTest, AnotherInstancesVariablesByIdByObjectAndFromItsEvents)
{
    w.objects->push_back(MakeObject("oScnHolder", {{kCreate, 0, "pkx_Object_oScnHolder_Create_0"},
                                                   {kOther, 10, "pkx_Object_oScnHolder_Other_10"}}));
    w.objects->push_back(MakeObject("oScnAsker", {{kCreate, 0, "pkx_Object_oScnAsker_Create_0"},
                                                  {kStep, 0, "pkx_Object_oScnAsker_Step_0"}}));
    Room({Place(0, 100001, 10, 10), Place(1, 100002, 50, 10)});
    Run("exists=1 by-id=7 by-object=8 inside-read=3 inside-write=10 holder=9");
}

TEST_F(ScenarioTest, SolidPathFollowerIsHeldBackOnItsPath)
{
    w.objects->push_back(MakeObject("oScnWall", {}, true, 0));
    w.objects->push_back(MakeObject("oScnFollower", {{kCreate, 0, "pkx_Object_oScnFollower_Create_0"},
                                                     {kCollision, 0, "pkx_Object_oScnFollower_Collision_0"},
                                                     {kStep, 2, "pkx_Object_oScnFollower_Step_2"}},
                                    true, 0));
    Room({Place(0, 100001, 150, 100), Place(1, 100002, 0, 0)});
    // Held at 130 (path position 0.30) from the fourth step on; without the
    // previous path position it would restart from the beginning of the path.
    Run("110.00/0.10 120.00/0.20 130.00/0.30 hit:130.00/0.30 130.00/0.30 hit:130.00/0.30 130.00/0.30 "
        "hit:130.00/0.30 130.00/0.30");
}

TEST_F(ScenarioTest, CollisionEventThatClearsSolidEndsTheSolidResponse)
{
    w.options->bits = OPTION_COLLISION_RULES;
    w.objects->push_back(MakeObject("oScnBlock", {}, true, 0));
    w.objects->push_back(MakeObject("oScnMover", {{kCreate, 0, "pkx_Object_oScnMover_Create_0"},
                                                  {kCollision, 0, "pkx_Object_oScnMover_Collision_0"},
                                                  {kStep, 2, "pkx_Object_oScnMover_Step_2"}},
                                    true, 0));
    Room({Place(0, 100001, 150, 100), Place(1, 100002, 100, 100)});
    // The fourth step meets the block at 140 and goes back to 130; with
    // neither solid any more it stays there (no second move to 120).
    Run("110.00 120.00 130.00 hit:130.00 130.00 120.00");
}

TEST_F(ScenarioTest, EventPerformingItselfStopsAtTheDepthLimitAndTheOuterLevelsComplete)
{
    w.objects->push_back(MakeObject("oScnDeep", {{kStep, 0, "pkx_Object_oScnDeep_Step_0"},
                                                 {kOther, 10, "pkx_Object_oScnDeep_Other_10"}}));
    Room({Place(0, 100001, 0, 0)});
    // The Step event is level 1: 31 user events run inside it, the 32nd is refused.
    Run("levels=31 done=31 depth=1 event=3/0");
}

TEST_F(ScenarioTest, PlacementWithoutObjectMakesNoInstanceOfObjectZero)
{
    w.objects->push_back(MakeObject("oScnPlaced", {{kStep, 0, "pkx_Object_oScnPlaced_Step_0"}}, true));
    Room({Place(0, 100001, 0, 0), Place(-1, 100002, 20, 0)});
    Run("placed=1 unnamed=0");
}

TEST_F(ScenarioTest, StartUpPreparesTheGlobalFlagBytes)
{
    w.objects->push_back(MakeObject("oScnStartup", {{kStep, 0, "pkx_Object_oScnStartup_Step_0"}}));
    Room({Place(0, 100001, 0, 0)});
    Run("global-flags=10000");
}

// ---- Layers loaded from the data file and drawn by the frame under the
// offscreen driver: a colour fill, a tilemap over an animated tileset with
// mirrored, flipped and rotated cells, a sprite element and an instance drawn
// by default; then a stretched background.

namespace frame {
// Pixels as the page stores them (red in the low byte); surface_getpixel
// answers the same colour without alpha.
constexpr uint32_t kClear = 0x00000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;
constexpr uint32_t kYellow = 0xFF00FFFFu, kMagenta = 0xFFFF00FFu, kCyan = 0xFFFFFF00u, kBlack = 0xFF000000u;
constexpr uint32_t kOrange = 0xFF0080FFu, kFill = 0xFF804020u;

// A 32 x 16 page of 8 x 8 tiles: 0 clear, 1 red, 2 green, 3 blue, 4 four
// quadrants (yellow, magenta / cyan, black), 5 orange, 6 and 7 clear.
std::vector<uint32_t> PagePixels()
{
    std::vector<uint32_t> px(32 * 16, kClear);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t tile = (y / 8) * 4 + x / 8, u = x % 8, v = y % 8;
            uint32_t c = kClear;
            switch (tile) {
            case 1: c = kRed; break;
            case 2: c = kGreen; break;
            case 3: c = kBlue; break;
            case 4: c = v < 4 ? (u < 4 ? kYellow : kMagenta) : (u < 4 ? kCyan : kBlack); break;
            case 5: c = kOrange; break;
            default: break;
            }
            px[size_t(y) * 32 + size_t(x)] = c;
        }
    return px;
}

// What tile 4 shows at quadrant (qx, qy) of a cell with the given bits:
// mirror swaps left and right, flip top and bottom, rotate turns the tile a
// quarter clockwise (after mirror and flip).
uint32_t QuadrantOf(uint32_t bits, int32_t qx, int32_t qy)
{
    if (bits & 0x40000000u) {  // the screen's (qx, qy) shows the source's (qy, 1 - qx)
        const int32_t sx = qy, sy = 1 - qx;
        qx = sx, qy = sy;
    }
    if (bits & 0x10000000u) qx = 1 - qx;
    if (bits & 0x20000000u) qy = 1 - qy;
    static const uint32_t kQuad[2][2] = {{kYellow, kMagenta}, {kCyan, kBlack}};
    return kQuad[qy][qx];
}
}  // namespace frame

TEST_F(ScenarioTest, LoadedLayersDrawIntoTheApplicationSurface)
{
    using LW = LayerRecordWriter::Layer;
    g_scenarioPoints.clear();
    TextureChunks textures;
    TexturePageDescription page;
    page.image = RawImage(32, 16, frame::PagePixels());
    textures.pages = {page};
    // 0: the whole page (the tileset), 1: tile 5 (sprite 0), 2: tiles 1 and 2 (sprite 1).
    textures.entries = {{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, 0}, {8, 8, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                        {8, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0}};
    textures.AddTo(w);
    SpriteChunk sprites;
    sprites.sprites = {BoxSprite("sScnOrange", 8, 8, 1), BoxSprite("sScnStripes", 16, 8, 2)};
    sprites.AddTo(w);
    // Tile 1 animates red then green (ten seconds a frame); tile 2 shows
    // image 0 in both frames, which is nothing; tile 3 shows the quadrants.
    BackgroundDescription tileset;
    tileset.name = "tsScn";
    tileset.entry = 0;
    tileset.tileWidth = tileset.tileHeight = 8;
    tileset.columns = 4;
    tileset.framesPerTile = 2;
    tileset.tileCount = 4;
    tileset.frameLength = 10000000;
    tileset.frames = {0, 0, 1, 2, 0, 0, 4, 4};
    BackgroundChunk backgrounds;
    backgrounds.backgrounds = {tileset};
    backgrounds.AddTo(w);

    w.objects->push_back(MakeObject("oScnReader", {{8, 77, "pkx_Object_oScnReader_Draw_77"}}));
    w.objects->push_back(MakeObject("oScnShow", {}, false, 0));
    const uint32_t M = 0x10000000u, F = 0x20000000u, R = 0x40000000u;
    const std::vector<uint32_t> cells = {1, 2, 3, 3 | M, 3 | F, 3 | R, 0, 1};

    LW instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.kind = 2;
    instances.instances = {100001, 100002};
    LW assets;
    assets.name = "Assets";
    assets.id = 2;
    assets.kind = 3;
    assets.depth = 100;
    LayerRecordWriter::SpriteItem item;
    item.index = 0;
    item.x = item.y = 40;
    assets.sprites = {item};
    LW tiles;
    tiles.name = "Tiles";
    tiles.id = 3;
    tiles.kind = 4;
    tiles.depth = 200;
    tiles.tilemap = {0, 4, 2, cells, std::nullopt};
    LW fill;
    fill.name = "Fill";
    fill.id = 4;
    fill.kind = 1;
    fill.depth = 400;
    fill.background.sprite_index = -1;
    fill.background.colour = frame::kFill;
    Room({Place(0, 100001, 0, 0), Place(1, 100002, 48, 16)});
    w.rooms->at(0)->width = w.rooms->at(0)->height = 64;
    w.header->windowWidth = w.header->windowHeight = 64;
    w.rooms->at(0)->writeLayers = [=](DataFileWriter::Chunk& c, const std::string& prefix) {
        LayerRecordWriter::WriteList(c, std::vector<LW>{instances, assets, tiles, fill}, prefix);
    };

    // Expected colours at the centre of each quadrant of each cell, then the
    // sprite element, the instance and two points of bare fill.
    std::string expected;
    auto expect = [&](int32_t x, int32_t y, uint32_t colour) {
        g_scenarioPoints.push_back({x, y});
        expected += (expected.empty() ? "" : " ") + Hex(colour);
    };
    for (int32_t cell = 0; cell < 8; ++cell)
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t x = (cell % 4) * 8 + (q % 2) * 4 + 2, y = (cell / 4) * 8 + (q / 2) * 4 + 2;
            const uint32_t tile = cells[size_t(cell)] & 0x7FFFFu;
            uint32_t colour = frame::kFill;
            if (tile == 1) colour = frame::kRed;
            if (tile == 3) colour = frame::QuadrantOf(cells[size_t(cell)], q % 2, q / 2);
            expect(x, y, colour);
        }
    expect(44, 44, frame::kOrange);
    expect(52, 20, frame::kOrange);
    expect(36, 36, frame::kFill);
    expect(60, 60, frame::kFill);
    RunAsWritten(expected);
}

TEST_F(ScenarioTest, AStretchedBackgroundCoversTheRoom)
{
    TextureChunks textures;
    TexturePageDescription page;
    page.image = RawImage(32, 16, frame::PagePixels());
    textures.pages = {page};
    textures.entries = {{8, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0}};
    textures.AddTo(w);
    SpriteChunk sprites;
    sprites.sprites = {BoxSprite("sScnStripes", 16, 8, 0)};
    sprites.AddTo(w);
    w.objects->push_back(MakeObject("oScnReader", {{8, 77, "pkx_Object_oScnReader_Draw_77"}}));
    LayerRecordWriter::Layer instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.kind = 2;
    instances.instances = {100001};
    LayerRecordWriter::Layer back;
    back.name = "Back";
    back.id = 2;
    back.kind = 1;
    back.depth = 100;
    back.background.sprite_index = 0;
    back.background.stretch = 1;
    Room({Place(0, 100001, 0, 0)});
    w.rooms->at(0)->width = w.rooms->at(0)->height = 64;
    w.header->windowWidth = w.header->windowHeight = 64;
    w.rooms->at(0)->writeLayers = [=](DataFileWriter::Chunk& c, const std::string& prefix) {
        LayerRecordWriter::WriteList(c, std::vector<LayerRecordWriter::Layer>{instances, back}, prefix);
    };
    g_scenarioPoints = {{4, 4}, {28, 60}, {36, 4}, {60, 60}};
    RunAsWritten(Hex(frame::kRed) + " " + Hex(frame::kRed) + " " + Hex(frame::kGreen) + " " +
                 Hex(frame::kGreen));
}

TEST_F(ScenarioTest, SequenceMomentsAndMessagesReachTheGameInStepOrderAcrossALoop)
{
    using Key = SequenceKeyDescription;
    auto at = [](float frame, Key key) {
        SequenceKeyframeDescription k;
        k.frame = frame;
        k.length = 1.0f;
        k.keys = {std::move(key)};
        return k;
    };
    w.scripts = std::vector<std::optional<DataFileWriter::Script>>{
        DataFileWriter::Script{"pkx_Script_seqScnMomentA", uint32_t(Program_CodeIndex("pkx_Script_seqScnMomentA"))},
        DataFileWriter::Script{"pkx_Script_seqScnMomentB", uint32_t(Program_CodeIndex("pkx_Script_seqScnMomentB"))},
    };
    // Four frames, looping, one frame a step.
    SequenceDescription ending;
    ending.name = "seqScnEnding";
    ending.length = 4;
    ending.loopmode = 1;
    ending.playbackSpeed = 1.0f;
    ending.playbackSpeedType = 1;
    Key first, second, message;
    first.moment = std::string("seqScnMomentA");
    second.moment = std::string("seqScnMomentB");
    message.messages = {std::string("hello")};
    ending.momentKeyframes = {at(1, first), at(3, second)};
    ending.messageKeyframes = {at(2, message)};
    SequenceChunks chunks;
    chunks.sequences = std::vector<std::optional<SequenceDescription>>{ending};
    chunks.AddTo(w);

    w.objects->push_back(MakeObject("oScnListener", {{kStep, 1, "pkx_Object_oScnListener_Step_1"},
                                                     {kOther, 76, "pkx_Object_oScnListener_Other_76"},
                                                     {kStep, 2, "pkx_Object_oScnListener_Step_2"}}));
    LayerRecordWriter::Layer instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {100001};
    LayerRecordWriter::Layer assets;
    assets.name = "Assets";
    assets.id = 2;
    assets.kind = 3;
    LayerRecordWriter::SpriteItem sequence;
    sequence.index = 0;
    assets.sequences = {sequence};
    Room({Place(0, 100001, 0, 0)});
    w.rooms->at(0)->writeLayers = [=](DataFileWriter::Chunk& c, const std::string& prefix) {
        LayerRecordWriter::WriteList(c, std::vector<LayerRecordWriter::Layer>{instances, assets}, prefix);
    };
    // A key at frame f is crossed by the step that moves the head from f to
    // f + 1; the wrap from 3 back to 0 takes in the key at 3.
    Run("A@2 sequence event/[0-9]+/hello@3 B@4 A@6 sequence event/[0-9]+/hello@7 B@8");
}

}  // namespace scenario_test
