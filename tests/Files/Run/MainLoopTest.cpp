// The main loop's pacing, clocks and frames-per-second counter, on an injected clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/Frame.h"
#include "Files/Run/RoomChange.h"
#include "tests/Files/Run/RunTestSupport.h"
#include "Files/Run/FrameStats.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/Startup.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Code/Method.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Platform/JobManager.h"
#include "tests/Files/Code/ObjectTestSupport.h"

namespace {

// The test clock: time moves only when the loop sleeps or a test advances it.
int64_t g_now = 0;
std::vector<int64_t> g_sleeps;
int64_t g_frameWork = 0;  // microseconds each frame's Step phase takes
int32_t s_timeSourceCalls = 0;

int64_t TestNow() { return g_now; }
void TestSleep(int64_t micros, bool precise)
{
    EXPECT_TRUE(precise);
    g_sleeps.push_back(micros);
    g_now += micros;
}
void FrameTakesTime(FramePhase phase)
{
    if (phase == FramePhase::Step) g_now += g_frameWork;
}

class MainLoopTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        RunConsoles_SetCapture(&log);
        savedJobs = g_JobManager;
        g_JobManager = nullptr;
        g_now = 5000000;
        g_sleeps.clear();
        g_frameWork = 0;
        RunnerClock_Set(TestNow, TestSleep);
        MainLoop_Reset();
        Frame_SetPhaseObserver(FrameTakesTime);
        g_RoomLink = RoomLink{};
        g_RoomLink.exists = true;
    }
    void TearDown() override
    {
        Frame_SetPhaseObserver(nullptr);
        RunnerClock_Set(nullptr, nullptr);
        EndRunForTests();  // the rooms a run started go with it
        MainLoop_Reset();
        g_RoomLink = RoomLink{};
        g_GameRunning = false;
        g_JobManager = savedJobs;
        GameHeader_Reset();
        ScriptError_ResetForTests();
        RunConsoles_SetCapture(nullptr);
        ObjectRuntimeTest::TearDown();
    }
    // Starts the run in a game whose first room is 0, at the given speed.
    void StartRun(double speed)
    {
        g_GameHeader.roomOrder = {0};
        Run_Start();
        // Tests count vertical blanks as a renderer that waits for them would.
        g_FramePacing.vblankCountingDisabled = false;
        FrameTimer_SetFPS(speed);
    }

    std::string log;
    JobManager* savedJobs = nullptr;
};

TEST_F(MainLoopTest, PacingDecisionsFollowTheTimingMethod)
{
    struct Case {
        const char* what;
        int32_t method;
        bool pacingOn, vblankDisabled, vsync;
        float refresh;
        bool timed;
        int32_t speed;
        int64_t spent;
        int64_t wait;
        int32_t swapInterval;
        bool waits;
    };
    // The previous swap interval is 7, so a case that leaves it alone shows it.
    const Case cases[] = {
        {"60 on 60 Hz, vsync: the present paces", 1, true, false, true, 60.0f, true, 60, 0, 0, 1, true},
        {"30 on 60 Hz: every second refresh", 1, true, false, true, 60.0f, true, 30, 0, 0, 2, true},
        {"60 on 120 Hz", 1, true, false, true, 120.0f, true, 60, 0, 0, 2, true},
        {"60 on 144 Hz keeps sleeping", 1, true, false, true, 144.0f, true, 60, 0, 16666, 1, true},
        {"60 on 59.94 Hz rounds to one refresh", 1, true, false, false, 59.94f, true, 60, 0, 0, 1, true},
        {"24 on 60 Hz: half-way, sleeps", 1, true, false, false, 60.0f, true, 24, 1000, 40666, 0, true},
        {"5 refreshes per frame is too many", 1, true, false, true, 60.0f, true, 12, 0, 83333, 1, true},
        {"no vsync and no speed", 1, true, false, false, 60.0f, false, 60, 0, 0, 0, true},
        {"vertical-blank counting disabled", 1, true, true, true, 60.0f, true, 60, 6000, 10666, 7, true},
        {"sleep method", 0, true, false, true, 60.0f, true, 60, 6000, 10666, 7, true},
        {"a late frame waits nothing", 0, true, false, false, 60.0f, true, 60, 50000, 0, 7, true},
        {"below one frame a second: at most a second", 0, true, false, false, 60.0f, true, 0, 0, 1000000, 7, true},
        {"system timing: no wait at all", 2, true, false, true, 60.0f, true, 30, 0, 0, 7, false},
        {"pacing off: no wait at all", 1, false, false, true, 60.0f, true, 30, 0, 0, 7, false},
    };
    for (const Case& c : cases) {
        FramePacing pacing;
        pacing.timingMethod = c.method;
        pacing.pacingOn = c.pacingOn;
        pacing.vblankCountingDisabled = c.vblankDisabled;
        pacing.vsyncWanted = c.vsync;
        pacing.refreshRate = c.refresh;
        pacing.swapInterval = 7;
        const PacingDecision d = FramePacing_Decide(pacing, c.timed, c.speed, c.spent);
        EXPECT_EQ(d.wait, c.wait) << c.what;
        EXPECT_EQ(d.swapInterval, c.swapInterval) << c.what;
        EXPECT_EQ(d.waits, c.waits) << c.what;
    }
}

TEST_F(MainLoopTest, TurnsSleepWhatIsLeftOfTheFrameAndNeverCatchUp)
{
    g_FramePacing.timingMethod = TIMING_METHOD_SLEEP;
    StartRun(60.0);

    g_frameWork = 4000;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MainLoopStep(), 60);
    // The first turn waits a whole frame (nothing was spent yet); then each
    // waits the frame less the 4 ms the previous frame took.
    EXPECT_EQ(g_sleeps, (std::vector<int64_t>{16666, 12666, 12666}));

    // A frame that took three frames: the next turn does not wait, and the one
    // after waits a normal frame again rather than running extra frames.
    g_sleeps.clear();
    g_frameWork = 50000;
    MainLoopStep();
    g_frameWork = 0;
    MainLoopStep();
    MainLoopStep();
    EXPECT_EQ(g_sleeps, (std::vector<int64_t>{12666, 0, 16666}));
}

TEST_F(MainLoopTest, VerticalBlankPacingPresentsWithTheSwapInterval)
{
    g_FramePacing.vsyncWanted = true;
    StartRun(30.0);
    EXPECT_EQ(MainLoopStep(), 30);
    EXPECT_EQ(g_FramePacing.swapInterval, 2);
    EXPECT_EQ(g_sleeps, (std::vector<int64_t>{0}));

    // System timing: nothing waits, not even for zero microseconds.
    g_sleeps.clear();
    Display_SetTimingMethod(TIMING_METHOD_SYSTEM);
    Display_SetTimingMethod(7);  // ignored
    EXPECT_EQ(Display_GetTimingMethod(), TIMING_METHOD_SYSTEM);
    MainLoopStep();
    EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(MainLoopTest, FpsCountsTheFramesOfTheLastWholeSecond)
{
    g_FramePacing.timingMethod = TIMING_METHOD_SLEEP;
    g_now = 5200000;
    StartRun(50.0);
    EXPECT_EQ(MainLoop_GetFps(), 0);
    const int64_t frames = MainLoop_FrameCount();
    // 20 ms a frame: frames start at 5.22 s, 5.24 s, ... The 39 of them before
    // 6 s are counted once the frame at 6 s crosses into the next second.
    for (int i = 0; i < 39; ++i) {
        MainLoopStep();
        EXPECT_EQ(MainLoop_GetFps(), 0) << g_now;
    }
    MainLoopStep();
    EXPECT_EQ(g_now, 6000000);
    EXPECT_EQ(MainLoop_GetFps(), 39);
    EXPECT_EQ(g_FrameStats.framesLastSecond, 39);
    EXPECT_EQ(MainLoop_FrameCount() - frames, 40);
}

TEST_F(MainLoopTest, SpeedZeroRunsFramesBackToBackAndReportsTheRealRate)
{
    g_FramePacing.timingMethod = TIMING_METHOD_SLEEP;
    StartRun(0.0);
    g_frameWork = 10000;
    EXPECT_EQ(MainLoopStep(), 60);
    MainLoopStep();
    EXPECT_EQ(g_sleeps, (std::vector<int64_t>{0, 0}));
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(), 100.0);

    // The timer moves by the nominal frame length while a speed is set.
    FrameTimer_SetFPS(40.0);
    const int64_t tick = g_FrameTimer.lastTick.load();
    FrameTimer_Update();
    EXPECT_EQ(g_FrameTimer.lastTick.load() - tick, 25000);
    EXPECT_EQ(g_FrameTimer.frameLength.load(), 25000);
}

TEST_F(MainLoopTest, AStoppedGamePacesOnceAndRunsNoFrame)
{
    std::vector<FramePhase> phases;
    static std::vector<FramePhase>* seen;
    seen = &phases;
    Frame_SetPhaseObserver([](FramePhase p) { seen->push_back(p); });
    g_GameRunning = false;
    EXPECT_EQ(MainLoopStep(), 60);
    EXPECT_EQ(phases, (std::vector<FramePhase>{FramePhase::TimingWait}));
}

TEST_F(MainLoopTest, AQuitDuringTheFramePresentsItAndEndsTheLoop)
{
    std::vector<FramePhase> phases;
    static std::vector<FramePhase>* seen;
    seen = &phases;
    StartRun(60.0);
    // The message pump sees the quit message while the frame runs.
    Frame_SetPhaseObserver([](FramePhase p) {
        seen->push_back(p);
        if (p == FramePhase::Step) g_GameRunning = false;
    });
    EXPECT_EQ(MainLoopStep(), 60);
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases[phases.size() - 2], FramePhase::Present);
    EXPECT_EQ(phases.back(), FramePhase::RoomChange);
    phases.clear();
    MainLoopStep();
    EXPECT_EQ(phases, (std::vector<FramePhase>{FramePhase::TimingWait}));
}

TEST_F(MainLoopTest, WaitingForTheDebuggerRunsNoFrameAndResizesCountDown)
{
    std::vector<FramePhase> phases;
    static std::vector<FramePhase>* seen;
    seen = &phases;
    StartRun(60.0);
    Frame_SetPhaseObserver([](FramePhase p) { seen->push_back(p); });

    g_WaitingForDebugger = true;
    g_WindowResizeCountdown = 3;
    MainLoopStep();
    EXPECT_EQ(phases, (std::vector<FramePhase>{FramePhase::TimingWait, FramePhase::AudioTick}));
    EXPECT_EQ(g_WindowResizeCountdown, 3);

    // One step down per frame, then it stays at 0.
    g_WaitingForDebugger = false;
    for (int32_t expected : {2, 1, 0, 0}) {
        MainLoopStep();
        EXPECT_EQ(g_WindowResizeCountdown, expected);
    }
}

TEST_F(MainLoopTest, TrimmingPoolsChecksTheClockEveryEighthObject)
{
    static int calls;
    calls = 0;
    // Every clock reading is 10 µs later than the one before.
    RunnerClock_Set([] { return int64_t(10 * calls++); }, TestSleep);
    const auto pool = [](int n) {
        for (int i = 0; i < n; ++i) {
            VQObjectBase* object = new VQObjectBase(0, VALUE_UNSET);
            object->m_kind = OBJECT_KIND_ACCESSOR;
            ObjectPool_Push(object);
        }
    };
    const auto pooled = [] {
        int n = 0;
        for (VQObjectBase* o = ObjectPool_Head(OBJECT_KIND_ACCESSOR); o != nullptr; o = o->m_poolNext) ++n;
        return n;
    };
    ObjectPool_Clear();
    pool(20);
    // Readings: 0 at the start, 10 after 8 objects (within 15), 20 after 16
    // (over): 4 objects stay for later. Left: 15 + 0 - 30, so nothing.
    EXPECT_EQ(TrimObjectPools(15), 0);
    EXPECT_EQ(pooled(), 4);
    // A large budget empties every pool and returns what is left of it.
    calls = 0;
    EXPECT_EQ(TrimObjectPools(1000), 1000 - 10);
    EXPECT_EQ(pooled(), 0);
}

TEST_F(MainLoopTest, PreparingTheGameSetsItsSpeedAndLegacyValues)
{
    g_GameHeader.gameSpeed = 45.0f;
    g_LegacyGlobals.score = 10;
    g_LegacyGlobals.lives = 3;
    g_DrawnFrameCount = 5;
    Game_Prepare();
    EXPECT_EQ(FrameTimer_GetFPS(), 45.0);
    EXPECT_EQ(g_LegacyGlobals.score, 0);
    EXPECT_EQ(g_LegacyGlobals.lives, -1);
    EXPECT_EQ(g_DrawnFrameCount, 0);
    Runtime_InitLegacyGlobals();
}

TEST_F(MainLoopTest, GameSpeedBuiltinsAndTheirErrors)
{
    GameSpeed_Set(30.0, 0);
    EXPECT_EQ(GameSpeed_Get(0), 30.0);
    EXPECT_NEAR(GameSpeed_Get(1), 33333.33, 0.01);
    GameSpeed_Set(20000.0, 1);
    EXPECT_EQ(FrameTimer_GetFPS(), 50.0);
    GameSpeed_Set(30.0, 2);  // unknown type: nothing
    EXPECT_EQ(FrameTimer_GetFPS(), 50.0);
    GameSpeed_Set(0.0, 0);
    EXPECT_EQ(GameSpeed_Get(1), 0.0);
    g_ErrorDialogsSuppressed = true;
    GameSpeed_Set(-1.0, 0);
    EXPECT_STREQ(RuntimeError_LastMessage(), "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(g_FrameTimer.speed.load(), 0.0);
    RuntimeError_ClearLast();

    Display_SetSleepMargin(-4);
    EXPECT_EQ(Display_GetSleepMargin(), 0);
    Display_SetSleepMargin(10);
}

TEST_F(MainLoopTest, StartingTheGameEntersTheFirstRoomOrStopsWithoutOne)
{
    g_GameHeader.roomOrder = {3, 1};
    Run_Start();
    EXPECT_TRUE(g_GameRunning);
    // The renderer's present paces by vertical blanks until it reports otherwise.
    EXPECT_FALSE(g_FramePacing.vblankCountingDisabled);
    for (const char* line : {"Done g_EffectsManager.Init()\n", "Done RenderStateManager\n", "Done ObjectLists\n",
                             "Done Extension_Initialize\n", "About to startroom\n",
                             "**********************************.\nEntering main loop.\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }

    // An end request made before the first room: the game stops there.
    log.clear();
    g_GameRunning = false;
    PendingRoom = -100;
    Run_Start();
    EXPECT_FALSE(g_GameRunning);
    EXPECT_NE(log.find("Game ended before loading first room\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("About to startroom"), std::string::npos) << log;

    // No room at all: nothing to run.
    log.clear();
    PendingRoom = -1;
    g_GameHeader.roomOrder.clear();
    Run_Start();
    EXPECT_FALSE(g_GameRunning);
    EXPECT_NE(log.find("No room to start: the room order is empty\n"), std::string::npos) << log;
}

// Real time reaches the global source and the call-later root once per turn,
// the frames' delta time reaches the game source, and the end of the game
// takes the call-later sources with it.
TEST_F(MainLoopTest, TimeSourcesFollowTheLoopsClock)
{
    g_FramePacing.timingMethod = TIMING_METHOD_SLEEP;
    StartRun(60.0);
    TimeSource_ResetForTests();
    // The root container keeps the sources' callbacks through the frames' collections.
    GC_SetLoadingGameData(true);
    GC_SetGenerationIndexes();
    GC_RememberObject(GC_Generation(4), Variable_CreateGlobalObject(4));
    GC_SetLoadingGameData(false);
    g_frameWork = 3000;
    // Each turn hands on the real time since the previous turn began.
    const int64_t firstTurn = g_now;
    MainLoopStep();

    TestValue callback;
    Method_CreateNative(&callback.v, [](RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++s_timeSourceCalls; }, 0);
    s_timeSourceCalls = 0;
    const int32_t real = TimeSource_Create(TIMESOURCE_ID_GLOBAL, 100.0, 0, &callback.v, nullptr, 1, 1);
    const int32_t game = TimeSource_Create(TIMESOURCE_ID_GAME, 100.0, 0, &callback.v, nullptr, 1, 1);
    const int32_t frames = TimeSource_Create(TIMESOURCE_ID_GAME, 2.0, 1, &callback.v, nullptr, -1, 1);
    for (int32_t id : {real, game, frames}) TimeSource_Start(id);
    TimeSource_CallLater(1.0, 1, &callback.v, true);

    int64_t deltas = 0;
    int64_t lastTurn = 0;
    for (int32_t turn = 0; turn < 4; ++turn) {
        lastTurn = g_now;
        MainLoopStep();
        deltas += g_DeltaTime;
    }
    EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Lookup(real))->GetElapsed(), lastTurn - firstTurn);
    EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Lookup(game))->GetElapsed(), deltas);
    EXPECT_EQ(s_timeSourceCalls, 2 + 4);  // every second frame, and every frame

    EndRunForTests();
    EXPECT_EQ(TimeSource_CallLaterRoot()->GetChildCount(), 0u);
    EXPECT_TRUE(TimeSource_Exists(real));
    TimeSource_ResetForTests();
}

}  // namespace
