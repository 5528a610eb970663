#include <gtest/gtest.h>

#include "Files/Run/CommandLine.h"

#include <string>
#include <vector>

#include "BuiltinTestSupport.h"
#include "Files/Code/Collector.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Variable/VariableAccess.h"

namespace {

// Every write the output console gets, one entry per write, so that a line
// sent in pieces can be told from one sent whole.
class OutputWrites {
public:
    OutputWrites() { g_RunnerConsole.SetOutputCallback(&OutputWrites::Record, this); }
    ~OutputWrites() { g_RunnerConsole.SetOutputCallback(nullptr, nullptr); }
    OutputWrites(const OutputWrites&) = delete;
    OutputWrites& operator=(const OutputWrites&) = delete;

    std::vector<std::string> writes;

private:
    static void Record(void* user, const char* text) { static_cast<OutputWrites*>(user)->writes.push_back(text); }
};

// The base fixture's capture keeps the other consoles' lines; the output
// console's writes are recorded one by one here.
class FunctionDebugTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Debug_RegisterBuiltins();
        g_ErrorDialogsSuppressed = true;
        FrameTimer_SetFPS(0.0);
        ResetSwitches();
        // Audio is not started here: its counts answer silently, as with "-noaudio".
        g_RunOptions.noAudio = true;
    }
    void TearDown() override
    {
        g_RunOptions.noAudio = false;
        FrameTimer_SetFPS(0.0);
        ResetSwitches();
        BuiltinTest::TearDown();
    }

    // The start values of everything these built-ins switch.
    static void ResetSwitches()
    {
        DebugOverlay_WindowMask = 0;
        DebugOverlay_CollapsedMask = 0;
        DebugOverlay_Scale = 1.0f;
        DebugOverlay_Alpha = 0.8f;
        g_RunOptions.vmTrace = false;
        g_VariableUnresolvedAsUndefined = false;
        GC_SetDeferredFreeRequested(true);
        Console_SetOutputDebugString(false);
        ErrorDialog_SetBreakOnError(false);
        GC_SetEnabled(true);
        GC_SetTimeBudget(100);
    }

    // debug_event(word) or debug_event(word, quiet).
    void DebugEvent(TestValue& result, const char* word, int quiet = -1)
    {
        Args args{Str(word)};
        if (quiet >= 0) args.Add(Bool(quiet != 0));
        Call(result, "debug_event", args);
    }

    static bool Has(const TestValue& value, const char* member)
    {
        return RValue_Kind(&value.v) == VALUE_OBJECT && JS_HasProperty(value.v.obj, member);
    }
    // A plain member value (undefined when missing); not for arrays or structs.
    static RValue Member(const TestValue& value, const char* member)
    {
        RValue out;
        RValue_InitUndefined(&out);
        if (RValue_Kind(&value.v) == VALUE_OBJECT) JS_GetOwnProperty(value.v.obj, &out, member);
        return out;
    }

    void SetSpeed(double speed, int32_t type)
    {
        TestValue result;
        Call(result, "game_set_speed", {Real(speed), Real(type)});
    }
    double GetSpeed(int32_t type) { return CallReal("game_get_speed", {Real(type)}); }

    OutputWrites m_output;
};

}  // namespace

TEST_F(FunctionDebugTest, MessagesFormatOnlyAfterAStringAndPrintOneLineOnTheOutputConsole)
{
    // Arguments: "s:" marks a text, "undefined" the undefined value, anything else a number.
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"s:a{0}b", "5"}, "a5b\n"},
        {{"s:{1}-{0}-{2}", "1", "s:two"}, "two-1-{2}\n"},
        {{"5", "s:x{0}"}, "5\n"},  // only a string first argument is a format
        {{"s:{0}"}, "{0}\n"},      // a string alone keeps its braces
        {{"2.5"}, "2.50\n"},
        {{"undefined", "s:x"}, "undefined\n"},
        {{"s:"}, "\n"},
    };
    for (const Case& c : cases) {
        m_output.writes.clear();
        Args args;
        for (const std::string& a : c.args) {
            if (a.rfind("s:", 0) == 0)
                args.Add(Str(a.substr(2)));
            else if (a == "undefined")
                args.Add(Undefined());
            else
                args.Add(Real(std::stod(a)));
        }
        TestValue result;
        Call(result, "show_debug_message", args);
        EXPECT_EQ(m_output.writes, std::vector<std::string>{c.line}) << c.args[0];
        EXPECT_EQ(TakeError(), "") << c.args[0];
    }
    EXPECT_EQ(m_console.text(), "") << "messages belong on the output console only";
}

TEST_F(FunctionDebugTest, LongMessagesGoOutIn1023BytePiecesAndOnlyTheLastEndsTheLine)
{
    struct Case {
        size_t length;
        std::vector<size_t> writeSizes;  // a line end counted in the last write
    };
    const Case cases[] = {
        {1024, {1025}},
        {1025, {1023, 3}},
        {2046, {1023, 1024}},
        {2047, {1023, 1023, 2}},
        {2500, {1023, 1023, 455}},
    };
    for (const Case& c : cases) {
        std::string text(c.length, ' ');
        for (size_t i = 0; i < c.length; ++i) text[i] = char('a' + i % 26);
        m_output.writes.clear();
        TestValue result;
        Call(result, "show_debug_message", {Str(text)});

        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& w : m_output.writes) {
            sizes.push_back(w.size());
            joined += w;
        }
        EXPECT_EQ(sizes, c.writeSizes) << c.length;
        EXPECT_EQ(joined, text + "\n") << c.length;
        for (size_t i = 0; i + 1 < m_output.writes.size(); ++i)
            EXPECT_EQ(m_output.writes[i].find('\n'), std::string::npos) << c.length << " piece " << i;
    }
}

TEST_F(FunctionDebugTest, ExtFillsPlaceholdersFromAnArrayAndPrintsNothingOnBadArguments)
{
    TestValue result;
    Call(result, "show_debug_message_ext", {Str("{0}+{1}={2}"), MakeArray({Real(1), Str("b")})});
    EXPECT_EQ(m_output.writes, std::vector<std::string>{"1+b={2}\n"});
    EXPECT_EQ(TakeError(), "");

    // Nothing of a refused call may reach the console.
    auto expectRefused = [&](Args& args, const char* error) {
        m_output.writes.clear();
        Call(result, "show_debug_message_ext", args);
        EXPECT_EQ(TakeError(), error);
        for (const std::string& w : m_output.writes)
            EXPECT_EQ(w.find("never"), std::string::npos) << "printed after an error: " << w;
    };
    Args notAString{Real(1), MakeArray({Str("never")})};
    expectRefused(notAString, "show_debug_message_ext :: argument 0 is not a string");
    Args notAnArray{Str("never {0}"), Real(1)};
    expectRefused(notAnArray, "show_debug_message_ext :: argument 1 is not an array");
    Args aStringForTheArray{Str("never {0}"), Str("never")};
    expectRefused(aStringForTheArray, "show_debug_message_ext :: argument 1 is not an array");
}

TEST_F(FunctionDebugTest, GameSpeedSetsFramesPerSecondOrMicrosecondsPerFrame)
{
    // Each step runs in order on the speed the previous steps left.
    struct Step {
        double speed;
        int32_t type;
        double fps;  // game_get_speed(0) afterwards
        const char* error;
    };
    const Step steps[] = {
        {60, 0, 60, ""},
        {16666, 1, 1000000.0 / 16666, ""},
        {30, 2, 1000000.0 / 16666, ""},  // an unknown type changes nothing
        {-1, 0, 1000000.0 / 16666, "game_set_speed() - game time can't run backwards"},
        {-5, 1, 1000000.0 / 16666, "game_set_speed() - game time can't run backwards"},
        {0, 2, 0, ""},  // 0 stops the speed whatever the type
        {40000, 1, 25, ""},
        {0, 1, 0, ""},
    };
    for (const Step& s : steps) {
        SetSpeed(s.speed, s.type);
        EXPECT_EQ(TakeError(), s.error) << s.speed << ", " << s.type;
        EXPECT_DOUBLE_EQ(g_FrameTimer.speed.load(), s.fps) << s.speed << ", " << s.type;
        EXPECT_DOUBLE_EQ(GetSpeed(0), s.fps) << s.speed << ", " << s.type;
        EXPECT_DOUBLE_EQ(GetSpeed(1), s.fps > 0 ? 1000000.0 / s.fps : 0.0) << s.speed << ", " << s.type;
    }
}

TEST_F(FunctionDebugTest, RegisteredWithTheirArgumentCounts)
{
    const std::pair<const char*, int32_t> expected[] = {
        {"show_debug_message", -1},   {"show_debug_message_ext", 2}, {"show_debug_overlay", -1},
        {"is_debug_overlay_open", 0}, {"show_debug_log", 1},         {"debug_event", -1},
        {"gc_collect", 0},            {"gc_enable", 1},              {"gc_is_enabled", 0},
        {"gc_get_stats", 0},          {"gc_target_frame_time", 1},   {"gc_get_target_frame_time", 1},
        {"game_set_speed", 2},        {"game_get_speed", 2},
    };
    for (const auto& [name, count] : expected) {
        const BuiltinFunctionEntry* found = nullptr;
        for (int32_t i = 0; i < Function_Count(); ++i)
            if (std::string(Function_Entry(i)->name) == name) found = Function_Entry(i);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->argCount, count) << name;
    }
}

TEST_F(FunctionDebugTest, OverlaySwitchesSetTheMasksScaleAndAlpha)
{
    TestValue result;
    Call(result, "show_debug_overlay", {Bool(true)});
    EXPECT_EQ(DebugOverlay_WindowMask, 0x40000002u);
    EXPECT_EQ(DebugOverlay_CollapsedMask, 0x40000002u);
    EXPECT_EQ(CallReal("is_debug_overlay_open", {}), 1.0);
    Call(result, "show_debug_log", {Bool(true)});
    EXPECT_EQ(DebugOverlay_WindowMask, 0x40000006u);
    Call(result, "show_debug_log", {Bool(false)});
    EXPECT_EQ(DebugOverlay_WindowMask, 0x2u) << "the log switch clears the shown bit and the Log window";
    EXPECT_EQ(CallReal("is_debug_overlay_open", {}), 0.0);

    // Expanded, scale and alpha clamped.
    Call(result, "show_debug_overlay", {Bool(true), Bool(false), Real(10), Real(-1)});
    EXPECT_EQ(DebugOverlay_WindowMask & 0x40000002u, 0x40000002u);
    EXPECT_EQ(DebugOverlay_CollapsedMask, 0x40000000u);
    EXPECT_EQ(DebugOverlay_Scale, 4.0f);
    EXPECT_EQ(DebugOverlay_Alpha, 0.0f);

    // Undefined leaves the optional settings alone; hiding keeps the collapsed mask.
    Call(result, "show_debug_overlay", {Bool(false), Undefined(), Undefined(), Real(2)});
    EXPECT_EQ(DebugOverlay_WindowMask, 0x2u);
    EXPECT_EQ(DebugOverlay_CollapsedMask, 0x40000000u);
    EXPECT_EQ(DebugOverlay_Scale, 4.0f);
    EXPECT_EQ(DebugOverlay_Alpha, 1.0f);
    Call(result, "show_debug_overlay", {Bool(true), Bool(true), Real(0.1)});
    EXPECT_EQ(DebugOverlay_CollapsedMask, 0x40000002u);
    EXPECT_EQ(DebugOverlay_Scale, 0.5f);
}

TEST_F(FunctionDebugTest, DebugEventWordsAreComparedOverTheirFirstCharactersAndSetTheSwitches)
{
    struct Case {
        const char* word;
        bool (*state)();
        bool expected;
    };
    auto vmTrace = [] { return g_RunOptions.vmTrace; };
    auto badRefs = [] { return g_VariableUnresolvedAsUndefined; };
    auto deferred = [] { return GC_DeferredFreeRequested(); };
    auto debugString = [] { return Console_OutputDebugString(); };
    auto breakOnError = [] { return ErrorDialog_BreakOnError(); };
    // Each row runs on the state the rows before it left.
    const Case cases[] = {
        {"VMTraceOn", vmTrace, true},
        {"VMTraceOff", vmTrace, false},
        {"VMTraceOnce", vmTrace, true},
        {"VMBadRefsIgnore", badRefs, true},
        {"VMBadRefsCrash", badRefs, false},
        {"MultithreadGCOffline", deferred, false},
        {"MultithreadGCOn", deferred, true},
        {"MultithreadGCOff", deferred, false},
        {"MultithreadGC", deferred, false},  // too short for either word
        {"OutputDebugOn", debugString, true},
        {"OutputDebugOff", debugString, false},
        {"BreakOnError", breakOnError, true},
        {"breakonerror", breakOnError, true},  // case matters; nothing switches it off
    };
    for (const Case& c : cases) {
        TestValue result;
        DebugEvent(result, c.word);
        EXPECT_EQ(c.state(), c.expected) << c.word;
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT)) << c.word;
    }
    EXPECT_EQ(m_console.text(), "");
}

TEST_F(FunctionDebugTest, DebugEventUnknownWordsGiveAnEmptyStruct)
{
    for (const char* word : {"", "Dump", "DumpM", "ResourceCount", "gg_callbac", "nonsense"}) {
        m_output.writes.clear();
        TestValue result;
        DebugEvent(result, word);
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT)) << word;
        for (const char* member : {"totalUsed", "peakUsage", "usedMem", "listCount", "roomCount"})
            EXPECT_FALSE(Has(result, member)) << word << " has " << member;
        EXPECT_EQ(m_console.text(), "") << word;
        EXPECT_TRUE(m_output.writes.empty()) << word;
    }
}

TEST_F(FunctionDebugTest, DumpMemoryMatchesOnSixCharactersAndIsQuietOnRequest)
{
    for (const char* word : {"DumpMemory", "DumpMemoryNow", "DumpMe"}) {
        m_output.writes.clear();
        TestValue result;
        DebugEvent(result, word, 1);
        EXPECT_TRUE(m_output.writes.empty()) << word;
        ASSERT_TRUE(Has(result, "peakUsage")) << word;
        RValue peak = Member(result, "peakUsage");
        EXPECT_EQ(RValue_Kind(&peak), uint32_t(VALUE_INT64)) << word;
        EXPECT_GT(peak.v64, 0) << word;

        DebugEvent(result, word);
        EXPECT_FALSE(m_output.writes.empty()) << word << ": the memory lines go to the output console";
    }
    EXPECT_EQ(m_console.text(), "");
}

TEST_F(FunctionDebugTest, ResourceCountsFillTheStructAndWriteTheirLinesUnlessQuiet)
{
    TestValue quiet;
    DebugEvent(quiet, "ResourceCounts", 1);
    EXPECT_EQ(m_console.text(), "");
    EXPECT_TRUE(m_output.writes.empty());
    for (const char* member : {"listCount", "mapArrayAllocatedSize", "mpGridMaxIndex", "bufferCount",
                               "audioEmitterMaxIndex", "partTypeCount", "surfaceCount", "partEmitterCount",
                               "timeSourceCount", "spriteCount", "pathCount", "fontCount", "roomCount",
                               "timelineCount"}) {
        RValue value = Member(quiet, member);
        EXPECT_EQ(RValue_Kind(&value), uint32_t(VALUE_REAL)) << member;
    }
    RValue highest = Member(quiet, "stackMaxIndex");
    EXPECT_EQ(highest.real, -1.0) << "an empty table has no highest index";
    EXPECT_FALSE(Has(quiet, "instanceCount")) << "no room is current";

    TestValue loud;
    DebugEvent(loud, "ResourceCounts", 0);
    const std::string text = m_console.text();
    EXPECT_EQ(text.rfind("Resource Counts\nDS Lists: 0 (Max Index -1 Allocated Size 0)\n", 0), 0u) << text;
    const char* order[] = {"DS Maps: ", "DS Queues: ", "DS Grids: ", "DS Priority: ", "DS Stacks: ",
                           "MPGrids : ", "Buffers : ", "VertexBuffers : ", "Audio Emitters : ",
                           "Particle Systems : ", "Particle Types : ", "Surfaces: ", "Particle Emitters: ",
                           "Time Sources: ", "Sprites: ", "Paths: ", "Fonts: ", "Rooms: ", "Timelines: "};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = text.find(std::string("\n") + line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in\n" << text;
        at = found + 1;
    }
}

TEST_F(FunctionDebugTest, GetUsedMemReadsTheProcessMemory)
{
    TestValue result;
    DebugEvent(result, "GetUsedMem");
    RValue used = Member(result, "usedMem");
    ASSERT_EQ(RValue_Kind(&used), uint32_t(VALUE_INT64));
    EXPECT_GT(used.v64, 1024 * 1024);
}

TEST_F(FunctionDebugTest, CollectorSwitchesAndBudget)
{
    TestValue result;
    Call(result, "gc_enable", {Bool(false)});
    EXPECT_FALSE(GC_IsEnabled());
    EXPECT_EQ(CallReal("gc_is_enabled", {}), 0.0);
    Call(result, "gc_enable", {Real(1)});
    EXPECT_EQ(CallReal("gc_is_enabled", {}), 1.0);

    for (const auto& [given, budget] : std::vector<std::pair<double, int64_t>>{{-5, 0}, {250, 250}, {0, 0}}) {
        Call(result, "gc_target_frame_time", {Real(given)});
        Call(result, "gc_get_target_frame_time", {});
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_INT64)) << given;
        EXPECT_EQ(result.v.v64, budget) << given;
    }
}

TEST_F(FunctionDebugTest, CollectorStatsHaveTheirMembersAndCountLiveObjectsByGeneration)
{
    for (int i = 0; i < 3; ++i) NewStruct();
    TestValue stats;
    Call(stats, "gc_get_stats", {});
    for (const char* member : {"objects_touched", "objects_collected", "traversal_time", "collection_time", "gc_frame",
                               "generation_collected", "num_generations"}) {
        RValue value = Member(stats, member);
        EXPECT_EQ(RValue_Kind(&value), uint32_t(VALUE_REAL)) << member;
    }
    EXPECT_EQ(Member(stats, "num_generations").real, 5.0);
    TestValue counts;
    JS_GetOwnProperty(stats.v.obj, &counts.v, "num_objects_in_generation");
    ASSERT_EQ(RValue_Kind(&counts.v), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(counts.v.arr), 5);
    double live = 0;
    for (int32_t g = 0; g < 5; ++g) live += ArrayRef_ItemAt(counts.v.arr, g)->real;
    EXPECT_GE(live, 3.0) << "the structs made above are live";
}

TEST_F(FunctionDebugTest, DumpInstancesAndTheInstanceCountFollowTheCurrentRoom)
{
    CRoom* room = new CRoom();
    RoomTable_SetCurrent(room);
    CInstance* first = new CInstance(0.0f, 0.0f, 100001, -1, false);
    CInstance* second = new CInstance(0.0f, 0.0f, 100002, -1, false);
    room->activeInstances.Append(first);
    room->activeInstances.Append(second);

    TestValue result;
    DebugEvent(result, "DumpInstances");
    EXPECT_EQ(m_console.text(), "Instance 0 of unknown type \nInstance 1 of unknown type \n");
    DebugEvent(result, "ResourceCounts", 1);
    EXPECT_EQ(Member(result, "instanceCount").real, 2.0);

    room->activeInstances.Unlink(first);
    room->activeInstances.Unlink(second);
    RoomTable_SetCurrent(nullptr);
    delete room;
}
