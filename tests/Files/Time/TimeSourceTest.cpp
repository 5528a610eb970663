// Time sources driven through the main loop's hooks with chosen frame times:
// ids, firing in seconds and frames, early expiry, the tree operations, the
// console texts of the operations by id, configuration errors, deferred
// destruction from callbacks, and the collector keeping callbacks alive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Variable/GlobalObject.h"
#include "tests/Files/Code/CollectorTestSupport.h"

namespace {

struct Fired {
    double tag;  // the callback's first argument, -1 without one
    CInstance* self;
};
std::vector<Fired> g_fired;
// Runs inside a callback, after it was recorded.
std::function<void()> g_inCallback;

void Record(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    g_fired.push_back({argc > 0 && RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : -1.0, self});
    // A copy: the hook may replace itself.
    if (std::function<void()> hook = g_inCallback) hook();
}

// A new array of the reals.
RValue MakeTestArray(std::initializer_list<double> reals)
{
    RValue array;
    RValue_InitUnset(&array);
    array.flags = 0;
    RValue_InitNewArray(&array, int32_t(reals.size()));
    int32_t i = 0;
    for (double real : reals) RValue_SetReal(ArrayRef_ItemAt(array.arr, i++), real);
    return array;
}

class TimeSourceTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        TimeSource_ResetForTests();
        g_fired.clear();
        g_inCallback = nullptr;
        g_ErrorDialogsSuppressed = true;
        Method_CreateNative(&m_callback.v, &Record, -1);
    }
    void TearDown() override
    {
        // The sources let their callbacks go before the test's objects are destroyed.
        g_inCallback = nullptr;
        TimeSource_ResetForTests();
        ScriptError_ResetForTests();
        CollectorTest::TearDown();
    }

    // One main-loop turn with one frame, `micros` long.
    static void Frame(int64_t micros)
    {
        TimeSources_AdvanceRealTime(micros);
        TimeSources_Update(micros);
    }
    // Frames of `micros` until the count of fires grows; the frame number, or -1.
    static int32_t FramesUntilFired(int64_t micros, int32_t limit)
    {
        const size_t before = g_fired.size();
        for (int32_t frame = 1; frame <= limit; ++frame) {
            Frame(micros);
            if (g_fired.size() > before) return frame;
        }
        return -1;
    }
    // A started source below the parent.
    int32_t Started(int32_t parent, double period, int32_t units, int64_t repetitions = 1,
                    int32_t expiry = TIMESOURCE_EXPIRY_AFTER)
    {
        const int32_t id = TimeSource_Create(parent, period, units, &m_callback.v, nullptr, repetitions, expiry);
        TimeSource_Start(id);
        return id;
    }
    CConfigurableTimeSource* Source(int32_t id) { return static_cast<CConfigurableTimeSource*>(TimeSource_Lookup(id)); }

    TestValue m_callback;
};

TEST_F(TimeSourceTest, IdsStartAtThreeAndAreNeverReused)
{
    EXPECT_TRUE(TimeSource_Exists(TIMESOURCE_ID_GLOBAL));
    EXPECT_TRUE(TimeSource_Exists(TIMESOURCE_ID_GAME));
    EXPECT_FALSE(TimeSource_Exists(TIMESOURCE_ID_CALL_LATER));
    EXPECT_EQ(TimeSource_Count(), 0);
    const int32_t first = TimeSource_Create(0, 1.0, 0, &m_callback.v, nullptr, 1, 1);
    EXPECT_EQ(first, 3);
    TimeSource_Destroy(first);
    EXPECT_FALSE(TimeSource_Exists(first));
    EXPECT_EQ(TimeSource_Create(1, 1.0, 0, &m_callback.v, nullptr, 1, 1), 4);
    EXPECT_EQ(TimeSource_CallLater(1.0, 0, &m_callback.v, false), 5);
    EXPECT_EQ(TimeSource_Count(), 2);
}

TEST_F(TimeSourceTest, AHalfSecondSourceFiresOnceItsTimeHasPassedThenStops)
{
    const int32_t id = Started(TIMESOURCE_ID_GLOBAL, 0.5, TIMESOURCE_UNITS_SECONDS);
    EXPECT_EQ(TimeSource_GetPeriod(id), 0.5);
    EXPECT_EQ(TimeSource_GetState(id), int32_t(TIMESOURCE_STATE_ACTIVE));
    EXPECT_EQ(FramesUntilFired(100000, 10), 5);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].self, AsInstance(g_GlobalObject));
    EXPECT_EQ(TimeSource_GetState(id), int32_t(TIMESOURCE_STATE_STOPPED));
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 0);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 1);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0.0);
    EXPECT_EQ(FramesUntilFired(100000, 20), -1);

    // Started again through its parent, a finished source fires once more
    // and stops again; started on its own it begins its repetitions afresh.
    TimeSource_Start(TIMESOURCE_ID_GAME);  // not its parent: nothing changes
    EXPECT_EQ(TimeSource_GetState(id), int32_t(TIMESOURCE_STATE_STOPPED));
    const int32_t parent = TimeSource_Create(0, 100.0, 0, &m_callback.v, nullptr, 1, 1);
    const int32_t child = Started(parent, 0.5, TIMESOURCE_UNITS_SECONDS);
    EXPECT_EQ(FramesUntilFired(100000, 10), 5);
    EXPECT_EQ(TimeSource_GetState(child), int32_t(TIMESOURCE_STATE_STOPPED));
    TimeSource_Start(parent);
    EXPECT_EQ(FramesUntilFired(1000, 1), 1);
    EXPECT_EQ(TimeSource_GetState(child), int32_t(TIMESOURCE_STATE_STOPPED));
    EXPECT_EQ(TimeSource_GetRepsCompleted(child), 2);
    TimeSource_Start(id);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 1);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0.5);
}

TEST_F(TimeSourceTest, NearestExpiryFiresInTheFrameClosestToTheEnd)
{
    // Frames of 0.03 s: after 33 frames 0.99 s have passed; 0.01 s remain,
    // less than the 0.02 s the next frame would overshoot by.
    const int32_t nearest = Started(0, 1.0, TIMESOURCE_UNITS_SECONDS, -1, TIMESOURCE_EXPIRY_NEAREST);
    EXPECT_EQ(FramesUntilFired(30000, 40), 33);
    EXPECT_EQ(Source(nearest)->GetElapsed(), -10000);
    TimeSource_Destroy(nearest);

    const int32_t after = Started(0, 1.0, TIMESOURCE_UNITS_SECONDS, -1, TIMESOURCE_EXPIRY_AFTER);
    EXPECT_EQ(FramesUntilFired(30000, 40), 34);
    EXPECT_EQ(Source(after)->GetElapsed(), 20000);

    // Ten periods in one frame: one fire, the rest modulo the period.
    const int32_t burst = Started(0, 0.1, TIMESOURCE_UNITS_SECONDS, -1);
    TimeSource_Destroy(after);
    g_fired.clear();
    Frame(1050000);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(Source(burst)->GetElapsed(), 50000);
}

TEST_F(TimeSourceTest, FramePeriodsCountFramesAndLowPeriodsAreClipped)
{
    const int32_t three = Started(TIMESOURCE_ID_GAME, 3.0, TIMESOURCE_UNITS_FRAMES, -1);
    std::string frames;
    for (int32_t frame = 1; frame <= 9; ++frame) {
        const size_t before = g_fired.size();
        Frame(16666);
        if (g_fired.size() > before) frames += std::to_string(frame) + " ";
    }
    EXPECT_EQ(frames, "3 6 9 ");
    TimeSource_Destroy(three);

    struct Case {
        double period;
        int32_t units;
        int64_t stored;
        const char* warning;
    };
    const Case cases[] = {
        {2.7, TIMESOURCE_UNITS_FRAMES, 2, "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"},
        {0.5, TIMESOURCE_UNITS_FRAMES, 1, "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n"},
        {0.0, TIMESOURCE_UNITS_SECONDS, 1, "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n"},
        {std::nan(""), TIMESOURCE_UNITS_SECONDS, 1, ""},
        {1e300, TIMESOURCE_UNITS_SECONDS, 9223372036854774784LL, ""},
        {2.0, TIMESOURCE_UNITS_FRAMES, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        m_console.clear();
        const int32_t id = TimeSource_Create(0, c.period, c.units, &m_callback.v, nullptr, -1, 1);
        EXPECT_EQ(Source(id)->GetPeriod(), c.stored);
        EXPECT_EQ(m_console.text(), c.warning);
        TimeSource_Destroy(id);
    }

    // 2.7 frames fire every second frame.
    Started(TIMESOURCE_ID_GAME, 2.7, TIMESOURCE_UNITS_FRAMES, -1);
    g_fired.clear();
    for (int32_t frame = 0; frame < 6; ++frame) Frame(16666);
    EXPECT_EQ(g_fired.size(), 3u);
}

TEST_F(TimeSourceTest, OperationsByIdRefuseWhatTheyDoNotApplyTo)
{
    const int32_t parent = TimeSource_Create(TIMESOURCE_ID_GAME, 1.0, 0, &m_callback.v, nullptr, 1, 1);
    const int32_t child = TimeSource_Create(parent, 1.0, 0, &m_callback.v, nullptr, -1, 1);
    const int32_t later = TimeSource_CallLater(1.0, 0, &m_callback.v, false);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    const std::string missing = "Error: Index 99 does not correspond to an existing time source\n";
    const Case cases[] = {
        {"destroy a parent", [&] { TimeSource_Destroy(parent); },
         "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n"},
        {"destroy a built-in", [&] { TimeSource_Destroy(1); }, "Error: Cannot destroy a built-in time source\n"},
        {"destroy a missing id", [&] { TimeSource_Destroy(99); }, missing.c_str()},
        {"pause the global source", [&] { TimeSource_Pause(0); },
         "Error: Cannot change the state of a stateless built-in time source\n"},
        {"start the global source", [&] { TimeSource_Start(0); },
         "Error: Cannot change the state of a stateless built-in time source\n"},
        {"stop the game source", [&] { TimeSource_Stop(1); }, "Error: Cannot stop a built-in time source\n"},
        {"reset the game source", [&] { TimeSource_Reset(1); }, "Error: Cannot reset a built-in time source\n"},
        {"reconfigure the global source", [&] { TimeSource_Reconfigure(0, 1.0, 0, &m_callback.v, nullptr, 1, 1); },
         "Error: Cannot reset a built-in time source\n"},
        {"getters of built-ins say nothing", [&] {
             EXPECT_EQ(TimeSource_GetPeriod(0), -1.0);
             EXPECT_EQ(TimeSource_GetUnits(1), -1);
             EXPECT_EQ(TimeSource_GetParent(1), -1);
             EXPECT_EQ(TimeSource_GetState(0), -1);
         },
         ""},
        {"a missing id", [&] { EXPECT_EQ(TimeSource_GetState(99), -1); }, missing.c_str()},
        {"cancel a registered source", [&] { TimeSource_CancelCall(parent); },
         "Error: Index 3 does not correspond to an existing time source\n"},
        {"cancel the call-later root", [&] { TimeSource_CancelCall(2); }, "Error: Cannot destroy a built-in time source\n"},
        {"a call-later source is not registered", [&] { TimeSource_Pause(later); },
         "Error: Index 5 does not correspond to an existing time source\n"},
        {"stop a source that never started", [&] {
             TimeSource_Stop(child);
             EXPECT_EQ(TimeSource_GetState(child), int32_t(TIMESOURCE_STATE_INITIAL));
         },
         ""},
        {"exists says nothing", [&] { EXPECT_FALSE(TimeSource_Exists(99)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.clear();
        c.call();
        EXPECT_EQ(m_console.text(), c.text);
    }
    EXPECT_TRUE(TimeSource_Exists(parent));
    EXPECT_EQ(TimeSource_GetParent(child), parent);
    EXPECT_EQ(TimeSource_GetParent(parent), TIMESOURCE_ID_GAME);

    // Pausing the game source pauses what is active below it; resuming
    // resumes what is paused, also what was paused on its own.
    TimeSource_Start(parent);
    TimeSource_Pause(child);
    TimeSource_Pause(TIMESOURCE_ID_GAME);
    EXPECT_EQ(TimeSource_GetState(TIMESOURCE_ID_GAME), int32_t(TIMESOURCE_STATE_PAUSED));
    EXPECT_EQ(TimeSource_GetState(parent), int32_t(TIMESOURCE_STATE_PAUSED));
    TimeSource_Resume(TIMESOURCE_ID_GAME);
    EXPECT_EQ(TimeSource_GetState(TIMESOURCE_ID_GAME), int32_t(TIMESOURCE_STATE_ACTIVE));
    EXPECT_EQ(TimeSource_GetState(child), int32_t(TIMESOURCE_STATE_ACTIVE));
    // Stop stops a started tree; reset makes it initial with fresh counters.
    TimeSource_Stop(parent);
    EXPECT_EQ(TimeSource_GetState(child), int32_t(TIMESOURCE_STATE_STOPPED));
    TimeSource_Reset(parent);
    EXPECT_EQ(TimeSource_GetState(child), int32_t(TIMESOURCE_STATE_INITIAL));

    // Destroying the tree deletes both and forgets both ids.
    TimeSource_DestroyTree(parent);
    EXPECT_FALSE(TimeSource_Exists(parent));
    EXPECT_FALSE(TimeSource_Exists(child));
    EXPECT_EQ(TimeSource_Game()->GetChildCount(), 0u);
    // The tree of a built-in source: its children go, the source stays.
    TimeSource_Create(0, 1.0, 0, &m_callback.v, nullptr, 1, 1);
    TimeSource_DestroyTree(TIMESOURCE_ID_GLOBAL);
    EXPECT_EQ(TimeSource_Global()->GetChildCount(), 0u);
    EXPECT_TRUE(TimeSource_Exists(TIMESOURCE_ID_GLOBAL));
    EXPECT_EQ(TimeSource_Count(), 1);  // the call-later source
}

TEST_F(TimeSourceTest, CallLaterSourcesFireAndGoOrAreCancelled)
{
    const int32_t once = TimeSource_CallLater(0.05, TIMESOURCE_UNITS_SECONDS, &m_callback.v, false);
    const int32_t looping = TimeSource_CallLater(2.0, TIMESOURCE_UNITS_FRAMES, &m_callback.v, true);
    const int32_t cancelled = TimeSource_CallLater(1.0, TIMESOURCE_UNITS_FRAMES, &m_callback.v, false);
    EXPECT_FALSE(TimeSource_Exists(once));
    TimeSource_CancelCall(cancelled);
    EXPECT_EQ(TimeSource_CallLaterRoot()->GetChildCount(), 2u);
    for (int32_t frame = 0; frame < 6; ++frame) Frame(10000);
    // Once at 0.05 s (then gone), and every second frame.
    EXPECT_EQ(g_fired.size(), 4u);
    EXPECT_EQ(TimeSource_CallLaterRoot()->FindById(uint32_t(once)), nullptr);
    EXPECT_NE(TimeSource_CallLaterRoot()->FindById(uint32_t(looping)), nullptr);

    // The end of a game deletes what hangs below the call-later root only.
    const int32_t kept = TimeSource_Create(0, 1.0, 0, &m_callback.v, nullptr, 1, 1);
    TimeSources_EndGame();
    EXPECT_EQ(TimeSource_CallLaterRoot()->GetChildCount(), 0u);
    EXPECT_TRUE(TimeSource_Exists(kept));
    TimeSource_DestroyAll();
    EXPECT_FALSE(TimeSource_Exists(kept));
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourceTest, CallbacksMayDestroyTheirOwnSourceOrTree)
{
    // Destroying the firing source from its callback completes after the
    // callback; the source is gone in the same frame.
    const int32_t self = Started(0, 1.0, TIMESOURCE_UNITS_FRAMES, -1);
    g_inCallback = [&] {
        TimeSource_Destroy(self);
        EXPECT_FALSE(TimeSource_Exists(self));
        EXPECT_EQ(TimeSource_Global()->GetChildCount(), 1u);  // still there, marked
    };
    Frame(1000);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(TimeSource_Global()->GetChildCount(), 0u);

    // A child's callback destroys its parent's tree and makes a new source,
    // which is first looked at in the next frame.
    const int32_t parent = Started(0, 100.0, TIMESOURCE_UNITS_FRAMES, -1);
    const int32_t child = Started(parent, 1.0, TIMESOURCE_UNITS_FRAMES, -1);
    int32_t made = -1;
    g_inCallback = [&] {
        g_inCallback = nullptr;
        TimeSource_DestroyTree(parent);
        made = Started(0, 1.0, TIMESOURCE_UNITS_FRAMES, 1);
    };
    g_fired.clear();
    Frame(1000);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_FALSE(TimeSource_Exists(parent));
    EXPECT_FALSE(TimeSource_Exists(child));
    ASSERT_EQ(TimeSource_Global()->GetChildCount(), 1u);
    EXPECT_EQ(TimeSource_Global()->GetChildren()[0]->GetId(), uint32_t(made));
    Frame(1000);
    EXPECT_EQ(g_fired.size(), 2u);

    // A call-later source cancelled from its own callback.
    const int32_t later = TimeSource_CallLater(1.0, TIMESOURCE_UNITS_FRAMES, &m_callback.v, true);
    g_inCallback = [&] { TimeSource_CancelCall(later); };
    g_fired.clear();
    Frame(1000);
    Frame(1000);
    EXPECT_EQ(g_fired.size(), 1u);  // once, then cancelled
    EXPECT_EQ(TimeSource_CallLaterRoot()->GetChildCount(), 0u);
}

TEST_F(TimeSourceTest, ConfigurationErrorsAndArguments)
{
    TestValue notCallable, notArray, array;
    RValue_InitReal(&notCallable.v, 5.5);
    RValue_InitReal(&notArray.v, 1.0);
    array.v = MakeTestArray({1.5, 2.5});
    struct Case {
        int32_t units;
        const RValue* callback;
        const RValue* arguments;
        int64_t repetitions;
        int32_t expiry;
        const char* error;
    };
    const Case cases[] = {
        {2, &m_callback.v, nullptr, 1, 1, "Illegal time source unit type: 2"},
        {0, &notCallable.v, nullptr, 1, 1, "Time source callback must be a method or function"},
        {0, &m_callback.v, &notArray.v, 1, 1, "Time source callback arguments must be an array"},
        {0, &m_callback.v, nullptr, 0, 1, "Illegal time source repetition value: 0"},
        {0, &m_callback.v, nullptr, -2, 1, "Illegal time source repetition value: -2"},
        {0, &m_callback.v, nullptr, 1, 2, "Illegal time source expiry type: 2"},
    };
    const int32_t kept = TimeSource_Create(0, 0.25, 0, &m_callback.v, &array.v, 3, 1);
    // With errors raised as exceptions, a failed create makes no source and a
    // failed reconfigure keeps the settings.
    VariableNames_SetTablesExistForTests(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_THROW(TimeSource_Create(0, 1.0, c.units, c.callback, c.arguments, c.repetitions, c.expiry),
                     VQPKXException);
        EXPECT_STREQ(RuntimeError_LastMessage(), c.error);
        EXPECT_THROW(TimeSource_Reconfigure(kept, 1.0, c.units, c.callback, c.arguments, c.repetitions, c.expiry),
                     VQPKXException);
    }
    VariableNames_SetTablesExistForTests(false);
    EXPECT_EQ(TimeSource_Global()->GetChildCount(), 1u);
    EXPECT_EQ(TimeSource_GetPeriod(kept), 0.25);
    EXPECT_EQ(TimeSource_GetRepsRemaining(kept), 3);

    // The arguments are a copy: later changes to the array do not reach the callback.
    RValue_SetReal(ArrayRef_ItemAt(array.v.arr, 0), 9.0);
    TimeSource_Start(kept);
    Frame(250000);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].tag, 1.5);

    // Reported without aborting, configuration goes on with the values given.
    g_ErrorReportsSuppressed = true;
    const int32_t made = TimeSource_Create(0, 1.0, 0, &m_callback.v, nullptr, 1, 5);
    EXPECT_TRUE(g_ErrorPending);
    EXPECT_TRUE(TimeSource_Exists(made));
}

TEST_F(TimeSourceTest, TheCollectorKeepsCallbacksAndArgumentsWhileASourceHoldsThem)
{
    CWeakRef* methodWatch = nullptr;
    int32_t id = -1;
    {
        TestValue method, arguments;
        Method_CreateNative(&method.v, &Record, -1);
        arguments.v = MakeTestArray({7.0});
        id = TimeSource_Create(0, 1.0, TIMESOURCE_UNITS_FRAMES, &method.v, &arguments.v, -1, 1);
        methodWatch = Watch(method.v.obj);
    }
    GC_CollectFull();
    EXPECT_FALSE(Freed(methodWatch));
    TimeSource_Start(id);
    Frame(1000);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].tag, 7.0);

    // Reconfigured with another callback, the first one may go and the new
    // one stays.
    TestValue second;
    Method_CreateNative(&second.v, &Record, -1);
    TimeSource_Reconfigure(id, 1.0, TIMESOURCE_UNITS_FRAMES, &second.v, nullptr, -1, 1);
    TimeSource_Start(id);
    GC_CollectFull();
    EXPECT_TRUE(Freed(methodWatch));
    Frame(1000);
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[1].tag, -1.0);
}

}  // namespace
