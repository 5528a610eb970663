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
#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/SpriteChunkWriter.h"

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
        SpriteDescription box;
        box.name = "sBox";
        box.width = box.height = 16;
        box.bboxRight = box.bboxBottom = 15;
        box.collisionKind = COLLISION_KIND_BOX;
        box.frames = {-1};
        SpriteChunk sprites;
        sprites.sprites = {box};
        sprites.AddTo(w);
        ASSERT_TRUE(w.WriteTo((dir / "game.win").string()));
        EXPECT_EXIT(RunAndReport(), ::testing::ExitedWithCode(0), "RESULT " + expected + "\n");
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

}  // namespace scenario_test
