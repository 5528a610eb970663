// The room order, the game-control commands and built-ins, and the run state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameControl.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/CodeChunks.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "tests/Files/Code/ObjectTestSupport.h"

namespace {

constexpr uint32_t kRoomTag = 0x1000003;

// Three rooms in the order 0, 1, 2 and room 3 made at run time (in no order).
class GameControlTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        Room_ResetTables();
        for (int32_t i = 0; i < 4; ++i) Room_Add();
        g_GameHeader.roomOrder = {0, 1, 2};
        Room_SetCurrentIndex(0);
        RunState_Init();
        g_RunnerExitCode = 0;
        RuntimeError_ClearLast();
        g_ErrorDialogsSuppressed = true;
        Function_FreeTable();
        GameControl_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_FreeTable();
        g_GameEndCode.clear();
        Code_FreeEntries();
        CompiledGame_SetInfo(nullptr);
        Room_SetCurrentIndex(-1);
        Room_ResetTables();
        g_GameHeader = GameHeader{};
        RunState_Init();
        g_RunnerExitCode = 0;
        ScriptError_ResetForTests();
        ObjectRuntimeTest::TearDown();
    }

    // Calls a built-in by name as compiled code does: the current name set and
    // room for three arguments.
    RValue Call(const char* name, std::vector<double> numbers = {})
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        const char* found = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetByIndex(id, &found, &function, &count);
        std::vector<RValue> args(3);
        for (RValue& arg : args) RValue_InitUndefined(&arg);
        for (size_t i = 0; i < numbers.size(); ++i) RValue_InitReal(&args[i], numbers[i]);
        RValue result;
        RValue_InitUndefined(&result);
        BuiltinNameScope scope(name);
        function(result, nullptr, nullptr, int32_t(numbers.size()), args.data());
        return result;
    }
};

TEST_F(GameControlTest, NextAndPreviousFollowTheOrder)
{
    struct Case {
        std::vector<int32_t> order;
        int32_t room;
        int32_t next;
        int32_t previous;
    };
    const Case cases[] = {
        {{}, 0, -1, -1},
        {{3}, 3, -1, -1},          // a single room has no neighbours
        {{3, 1, 4}, 3, 1, -1},
        {{3, 1, 4}, 1, 4, 3},
        {{3, 1, 4}, 4, -1, 1},
        {{3, 1, 4}, 7, -1, -1},    // not in the order (a room added at run time)
        {{2, 5, 2}, 2, 5, 5},      // next searches back from the end, previous forward from the second
    };
    for (const Case& c : cases) {
        g_GameHeader.roomOrder = c.order;
        SCOPED_TRACE(testing::Message() << "room " << c.room << " in an order of " << c.order.size());
        EXPECT_EQ(RoomOrder_Next(c.room), c.next);
        EXPECT_EQ(RoomOrder_Previous(c.room), c.previous);
    }
}

TEST_F(GameControlTest, FirstRoomIsTheAssetAtTheFirstPlace)
{
    g_GameHeader.roomOrder = {1, 0};
    EXPECT_TRUE(RoomOrder_IsFirstRoom(Room_Get(1)));
    EXPECT_FALSE(RoomOrder_IsFirstRoom(Room_Get(0)));
    EXPECT_FALSE(RoomOrder_IsFirstRoom(nullptr));
    g_GameHeader.roomOrder = {9};  // outside the table: only null matches
    EXPECT_TRUE(RoomOrder_IsFirstRoom(nullptr));
    EXPECT_FALSE(RoomOrder_IsFirstRoom(Room_Get(0)));
}

TEST_F(GameControlTest, RoomRequests)
{
    enum Action { GOTO, GOTO_BUILTIN, NEXT, PREVIOUS, RESTART_ROOM, RESTART_GAME };
    struct Case {
        const char* what;
        int32_t current;
        int32_t pendingBefore;
        Action action;
        int32_t argument;
        int32_t pendingAfter;
        const char* error;    // the runtime error, "" for none
        bool refusedLine;     // "Unable to change room when exiting the game"
    };
    const Case cases[] = {
        {"goto", 0, -1, GOTO, 2, 2, "", false},
        {"room_goto", 0, -1, GOTO_BUILTIN, 2, 2, "", false},
        {"a later request replaces an earlier one", 0, 1, GOTO, 2, 2, "", false},
        {"goto replaces a restart", 0, -200, GOTO, 1, 1, "", false},
        {"goto a missing room", 0, -1, GOTO, 9, -400, "Unexisting room number: 9", false},
        {"goto -1", 0, -1, GOTO, -1, -400, "Unexisting room number: -1", false},
        {"goto after game_end", 0, -100, GOTO_BUILTIN, 1, -100, "", true},
        {"goto after a stop", 0, -400, GOTO, 1, -400, "", true},
        {"next", 0, -1, NEXT, 0, 1, "", false},
        {"next in the last room", 2, -1, NEXT, 0, -400, "Moving to next room after the last room.", false},
        {"next from a room in no order", 3, -1, NEXT, 0, -400, "Unexisting room number: -1", false},
        {"next after game_end", 0, -100, NEXT, 0, -100, "", true},
        {"previous", 2, -1, PREVIOUS, 0, 1, "", false},
        {"previous in the first room", 0, -1, PREVIOUS, 0, -400, "Moving to previous room before the first room.",
         false},
        {"room_restart", 1, -1, RESTART_ROOM, 0, 1, "", false},
        {"game_restart", 1, -1, RESTART_GAME, 0, -200, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room_SetCurrentIndex(c.current);
        PendingRoom = c.pendingBefore;
        g_RunState.transitionKind = 3;
        ScriptError_ResetForTests();
        m_console.clear();
        switch (c.action) {
        case GOTO: Command_GotoRoom(c.argument); break;
        case GOTO_BUILTIN: Call("room_goto", {double(c.argument)}); break;
        case NEXT: Call("room_goto_next"); break;
        case PREVIOUS: Call("room_goto_previous"); break;
        case RESTART_ROOM: Call("room_restart"); break;
        case RESTART_GAME: Call("game_restart"); break;
        }
        EXPECT_EQ(PendingRoom, c.pendingAfter);
        EXPECT_STREQ(RuntimeError_LastMessage(), c.error);
        EXPECT_EQ(m_console.text().find("Unable to change room when exiting the game\n") != std::string::npos,
                  c.refusedLine);
        // A room request that was taken starts without a transition.
        if (c.pendingAfter >= 0) EXPECT_EQ(g_RunState.transitionKind, 0);
    }
}

TEST_F(GameControlTest, CommandsOutsideTheOrderAndBadArguments)
{
    // A room outside the order can be entered; from it the order ends.
    EXPECT_TRUE(Command_GotoRoom(3));
    EXPECT_EQ(PendingRoom, 3);
    RoomGotoNext();  // the direct entry of compiled code
    EXPECT_EQ(PendingRoom, 1);
    // An index outside the table is a bad argument: no request is made of it.
    Call("room_goto", {50});
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("room_goto argument 1 invalid reference"),
              std::string::npos)
        << RuntimeError_LastMessage();
    EXPECT_EQ(m_console.text().find("Unexisting room number"), std::string::npos);
}

TEST_F(GameControlTest, RoomNextAndPreviousGiveRoomReferences)
{
    struct Case {
        const char* name;
        double room;
        int32_t index;
    };
    const Case cases[] = {
        {"room_next", 0, 1}, {"room_next", 2, -1}, {"room_next", 3, -1},
        {"room_previous", 2, 1}, {"room_previous", 0, -1}, {"room_previous", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.room << ")");
        RValue result = Call(c.name, {c.room});
        ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_REF));
        EXPECT_EQ(uint32_t(result.bits >> 32), kRoomTag);
        EXPECT_EQ(int32_t(uint32_t(result.bits)), c.index);
    }
}

// The game-end code: counts its runs and calls game_end itself.
int32_t g_endRuns = 0;
RValue* EndCode(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_endRuns;
    GameEnd(0, nullptr);  // ignored while the game-end code runs
    return result;
}
CompiledCodeEntry g_endTable[] = {{"pkx_GlobalScript_atEnd", reinterpret_cast<CompiledFunction>(&EndCode), nullptr}};

TEST_F(GameControlTest, GameEndRunsTheEndCodeOnceAndTheEndStands)
{
    CompiledGameInfo info{};
    info.codeCount = 1;
    info.codeTable = g_endTable;
    CompiledGame_SetInfo(&info);
    g_GameEndCode = {0, 0};
    g_endRuns = 0;

    Call("game_end", {3});
    EXPECT_EQ(g_endRuns, 2);  // both entries of the list, once
    EXPECT_EQ(PendingRoom, -100);
    EXPECT_EQ(g_RunnerExitCode, 3);
    EXPECT_FALSE(g_RunState.gameEndCodeRunning);
    EXPECT_NE(m_console.text().find("###game_end###3\n"), std::string::npos);

    // A room request in the same frame is refused and the end stands.
    m_console.clear();
    Call("room_goto", {1});
    EXPECT_EQ(PendingRoom, -100);
    EXPECT_NE(m_console.text().find("Unable to change room when exiting the game\n"), std::string::npos);

    // A second game_end runs nothing again; the exit code is the last one given.
    m_console.clear();
    Call("game_end");
    EXPECT_EQ(g_endRuns, 2);
    EXPECT_EQ(PendingRoom, -100);
    EXPECT_EQ(g_RunnerExitCode, 3);
    EXPECT_NE(m_console.text().find("###game_end###3\n"), std::string::npos);
}

TEST_F(GameControlTest, RunStateStartValues)
{
    g_LegacyGlobals.score = 50;
    g_LegacyGlobals.lives = 2;
    g_LegacyGlobals.health = 3.0;
    g_LegacyGlobals.captionScore = "Points: ";
    g_LegacyGlobals.showLives = true;
    g_LegacyGlobals.showScoreSetByGame = true;
    g_LegacyGlobals.cursorSprite = 4;
    g_RunState.transitionKind = 2;
    g_RunState.currentView = 5;
    g_RunState.drawEventsEnabled = false;
    g_RunState.cursorFrame = 9;
    g_RunState.gameEndCodeDone = true;
    g_RunState.pendingLoadFile = "save.dat";
    RunState_Free();

    EXPECT_EQ(g_LegacyGlobals.score, 0);
    EXPECT_EQ(g_LegacyGlobals.lives, -1);
    EXPECT_EQ(g_LegacyGlobals.health, 100.0);
    EXPECT_TRUE(g_LegacyGlobals.showScore);
    EXPECT_FALSE(g_LegacyGlobals.showLives);
    EXPECT_FALSE(g_LegacyGlobals.showHealth);
    EXPECT_FALSE(g_LegacyGlobals.showScoreSetByGame);
    EXPECT_EQ(g_LegacyGlobals.captionScore, "");
    EXPECT_EQ(g_LegacyGlobals.captionLives, "");
    EXPECT_EQ(g_LegacyGlobals.captionHealth, "Health: ");
    EXPECT_EQ(g_LegacyGlobals.cursorSprite, -1);
    EXPECT_EQ(g_RunState.transitionKind, 0);
    EXPECT_EQ(g_RunState.currentView, 0);
    EXPECT_TRUE(g_RunState.drawEventsEnabled);
    EXPECT_TRUE(g_ApplicationSurface.drawEnabled);
    EXPECT_EQ(uint32_t(g_ApplicationSurface.id), 0xFEEEDEADu);
    EXPECT_EQ(g_ApplicationSurface.width, -1);
    EXPECT_EQ(g_ApplicationSurface.pendingHeight, -1);
    EXPECT_EQ(g_RunState.cursorFrame, 0);
    EXPECT_FALSE(g_RunState.gameEndCodeDone);
    EXPECT_EQ(g_RunState.pendingLoadFile, "");
}

TEST(PathIsInside, ExtractedEntriesStayInTheirFolder)
{
    struct Case {
        const char* base;
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"/save/zip", "/save/zip/a.txt", true},
        {"/save/zip", "/SAVE/Zip\\sub\\a.txt", true},  // letter case ignored, either separator
        {"/save/zip", "/save/zip", false},             // not longer than the base
        {"/save/zip", "/save/zipper/a.txt", false},    // no separator after the base
        {"/save/zip", "/save/zip/../a.txt", false},
        {"/save/zip", "/save/zip/sub/..\\a.txt", false},  // slash before, backslash after
        {"/save/zip", "/save/zip/sub/..", false},
        {"/save/zip", "/save/zip/..a/b", true},        // only a whole segment counts
        {"/save/zip", "/save/zip/a/.../b", true},
        {"/save/zip", "/other/a.txt", false},
        {"/save/zip", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(Path_IsInside(c.base, c.path), c.inside);
    }
}

}  // namespace
