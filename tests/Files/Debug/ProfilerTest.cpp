#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/Profiler.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

int64_t g_now = 0;
int64_t g_advance = 0;  // added after every reading

int64_t TestClock()
{
    int64_t now = g_now;
    g_now += g_advance;
    return now;
}

int32_t CodeCount() { return 2; }
const char* CodeName(int32_t index) { return index == 0 ? "pkx_Script_fire" : nullptr; }

void SaveArea(const char* name, char* out, int32_t size) { std::snprintf(out, size_t(size), "save/%s", name); }

void Body(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string Row(const char* name, const char* perFrame, const char* perCall, const char* callsPerFrame)
{
    return Format("%-50s %-12s %-12s %s\n", name, perFrame, perCall, callsPerFrame);
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Function_FreeTable();
        Function_Register("ds_list_add", Body, 2);
        Function_Register("array_length", Body, 1);
        Profiler_SetClock(&TestClock);
        Profiler_SetCodeEntrySource(&CodeCount, &CodeName);
        Profiler_SetGameInfo("data.win", 0);
        g_now = 1000;
        g_advance = 0;
        m_path = ::testing::TempDir() + "pkx_profile_" + std::to_string(getpid()) + ".txt";
        std::remove(m_path.c_str());
    }
    void TearDown() override
    {
        Profiler_Shutdown();
        Profiler_SetClock(nullptr);
        Profiler_SetCodeEntrySource(nullptr, nullptr);
        Profiler_SetGameInfo(nullptr, 0);
        Profiler_SetSavePathResolver(nullptr);
        Profiler_SetDump(nullptr, 0);
        Function_FreeTable();
        std::remove(m_path.c_str());
    }

    static void At(int64_t now) { g_now = now; }
    static void Push(int64_t now, int32_t category, int32_t id)
    {
        At(now);
        if (g_profilerRunning) Profiler_PushNode(category, id);
    }
    static void Pop(int64_t now)
    {
        At(now);
        Profiler_EndSection();
    }

    // Two frames: the second built-in is reached on two paths in the first.
    static void RunTwoFrames()
    {
        At(1000);
        Profiler_BeginFrame();
        Profiler_BeginStep();
        Push(1100, PROFILER_CATEGORY_SECTION, PROFILE_HandleStep);
        Push(1150, PROFILER_CATEGORY_BUILTIN, 0);
        Pop(1170);
        Push(1180, PROFILER_CATEGORY_CODE, 0);
        Push(1200, PROFILER_CATEGORY_BUILTIN, 0);
        Pop(1230);
        Pop(1250);
        Pop(1300);
        Push(1300, PROFILER_CATEGORY_SECTION, 99);
        Pop(1310);
        At(1400);
        Profiler_EndStep();
        At(1500);
        Profiler_EndFrame();

        At(2000);
        Profiler_BeginFrame();
        Profiler_BeginStep();
        Push(2100, PROFILER_CATEGORY_BUILTIN, 1);
        Pop(2102);
        Push(2102, PROFILER_CATEGORY_BUILTIN, 5);  // not a registered built-in
        Pop(2102);
        Push(2102, PROFILER_CATEGORY_CODE, 1);  // a code entry without a name
        Pop(2102);
        At(2200);
        Profiler_EndStep();
        At(2300);
        Profiler_EndFrame();
    }

    std::string m_path;
};

TEST_F(ProfilerTest, DumpListsOneRowPerKeyLongestFirst)
{
    ConsoleCapture console;
    Profiler_SetDump(m_path.c_str(), 0);
    Profiler_InitFromOptions();
    EXPECT_TRUE(g_profiler.enabled);
    RunTwoFrames();
    EXPECT_FALSE(g_profiler.inFrame);

    // Two call paths to ds_list_add (key 0): two nodes in the tree.
    int sameKey = 0;
    for (size_t i = 1; i < g_profiler.nodeTable.size(); ++i) sameKey += g_profiler.nodeTable[i].key == 0u;
    EXPECT_EQ(sameKey, 2);

    Profiler_FinalDump();
    EXPECT_EQ(console.text(), "Dumping profile data to " + m_path + "\n");
    std::string expected = "data.win (Win32)\n\n" + Format("%-30s %d\n", "Frame Count:", 2) +
                           Format("%-30s %d\n", "Frame total ms:", 0) +
                           Format("%-30s %s\n", "Average frame time(ms):", "0.40") +
                           Format("%-30s %s\n", "Average step time(ms):", "0.30") + "\n" +
                           Row("CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME") +
                           Row("[DoAStep]", "0.300", "0.300", "1.000") +
                           Row("[HandleStep]", "0.100", "0.200", "0.500") +
                           Row("pkx_Script_fire", "0.035", "0.070", "0.500") +
                           Row("ds_list_add", "0.025", "0.025", "1.000") + Row("<?>", "0.005", "0.010", "0.500") +
                           Row("array_length", "0.001", "0.002", "0.500") + Row("<?>", "0.000", "0.000", "0.500") +
                           Row("<?>", "0.000", "0.000", "0.500");
    EXPECT_EQ(ReadFile(m_path), expected);

    // A dump does not reset the totals.
    Profiler_DumpToFile();
    EXPECT_EQ(ReadFile(m_path), expected);
}

TEST_F(ProfilerTest, DumpBeforeAnyFrameAndUnopenableFiles)
{
    ConsoleCapture console;
    Profiler_Init(m_path.c_str(), 0);
    Profiler_FinalDump();
    std::string text = ReadFile(m_path);
    EXPECT_EQ(text.find(Format("%-30s %d\n", "Frame Count:", 0)), 18u);
    EXPECT_NE(text.find(Format("%-30s ", "Average frame time(ms):")), std::string::npos);
    EXPECT_NE(text.find("nan"), std::string::npos);
    // The table has its heading and no rows.
    std::string heading = Row("CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    EXPECT_EQ(text.size(), text.find(heading) + heading.size());

    console.clear();
    std::string missing = ::testing::TempDir() + "pkx_no_such_dir/profile.txt";
    Profiler_Init(missing.c_str(), 0);
    Profiler_FinalDump();
    EXPECT_EQ(console.text(), "Dumping profile data to " + missing + "\n...FAILED to open file\n");
}

TEST_F(ProfilerTest, DumpsComeEveryIntervalOrOnlyAtShutdown)
{
    ConsoleCapture console;
    auto frame = [](int64_t start, int64_t end) {
        At(start);
        Profiler_BeginFrame();
        At(end);
        Profiler_EndFrame();
    };
    Profiler_Init(m_path.c_str(), 1);
    frame(1000, 1100);      // the period starts at 1100
    frame(1200, 1001100);   // exactly one second later: not yet
    EXPECT_EQ(console.text(), "");
    frame(1001200, 1001101 + 1000);
    EXPECT_EQ(console.text(), "Dumping profile data to " + m_path + "\n");
    EXPECT_NE(ReadFile(m_path).find(Format("%-30s %d\n", "Frame Count:", 3)), std::string::npos);

    console.clear();
    Profiler_Init(m_path.c_str(), 0);
    for (int i = 0; i < 5; ++i) frame(5000000 * (i + 1), 5000000 * (i + 1) + 10);
    EXPECT_EQ(console.text(), "");
    Profiler_FinalDump();
    EXPECT_EQ(console.text(), "Dumping profile data to " + m_path + "\n");

    // Without the option nothing is dumped, even at shutdown.
    console.clear();
    Profiler_InitFromOptions();
    EXPECT_FALSE(g_profiler.enabled);
    Profiler_FinalDump();
    EXPECT_EQ(console.text(), "");
}

TEST_F(ProfilerTest, BareFileNamesGoToTheSaveArea)
{
    Profiler_SetSavePathResolver(&SaveArea);
    Profiler_Init("profile.txt", 0);
    EXPECT_EQ(g_profiler.dumpFileName, "save/profile.txt");
    Profiler_Init("logs/profile.txt", 0);
    EXPECT_EQ(g_profiler.dumpFileName, "logs/profile.txt");
}

TEST_F(ProfilerTest, OwnTimeIsTakenOutOfEveryFigure)
{
    Profiler_Init(m_path.c_str(), 0);
    g_advance = 5;  // every reading of the clock costs 5 microseconds
    Profiler_BeginFrame();  // reads 1000
    Profiler_PushNode(PROFILER_CATEGORY_SECTION, PROFILE_DrawRoom);  // reads 1005 and 1010
    Profiler_PopNode();     // reads 1015: 10 elapsed, 5 of them the push's own
    Profiler_EndFrame();    // reads 1020
    ASSERT_EQ(g_profiler.nodeTable.size(), 2u);
    EXPECT_EQ(g_profiler.nodeTable[1].ticks, 5u);
    EXPECT_EQ(g_profiler.nodeTable[1].calls, 1u);
    EXPECT_EQ(g_profiler.frameTotal, 15);
    Profiler_BeginFrame();
    EXPECT_EQ(Profiler_PreviousFrameOverhead(), 5);
}

TEST_F(ProfilerTest, RunsOnlyInFramesWhileEnabledAndNotSuspended)
{
    Profiler_Init(nullptr, 0);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_profilerRunning);  // not enabled without a dump file
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    EXPECT_TRUE(g_profilerRunning);
    Profiler_PushNode(PROFILER_CATEGORY_SECTION, PROFILE_SpriteDraw);
    // Suspended while the section is open: its end does nothing and the entry
    // stays on the stack until the next frame begins.
    Profiler_SetSuspended(true);
    EXPECT_FALSE(g_profilerRunning);
    Profiler_EndSection();
    EXPECT_EQ(g_profiler.nodeStack.size(), 1u);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_profilerRunning);
    Profiler_SetSuspended(false);
    Profiler_BeginFrame();
    EXPECT_TRUE(g_profilerRunning);
    EXPECT_TRUE(g_profiler.nodeStack.empty());
    Profiler_SetEnabled(false);
    EXPECT_FALSE(g_profilerRunning);
    // A pop with nothing open does nothing.
    Profiler_PopNode();
    EXPECT_EQ(g_profiler.nodeTable[1].calls, 0u);
}

std::vector<double> ReadAll(IBuffer& buffer, const std::vector<int32_t>& types)
{
    buffer.Seek(buffer_seek_start, 0);
    std::vector<double> values;
    for (int32_t type : types) {
        RValue value{};
        buffer.Read(type, &value);
        values.push_back(RValue_ToReal(&value));
    }
    return values;
}

TEST_F(ProfilerTest, DebuggerRecordCarriesTheTreeAndResetsTheTotals)
{
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    {
        IBuffer inFrame;
        Profiler_BeginFrame();
        Profiler_WriteDebugData(&inFrame);
        EXPECT_EQ(inFrame.usedSize, 4);
        EXPECT_EQ(ReadAll(inFrame, {buffer_s32}), std::vector<double>{0});
        Profiler_EndFrame();
    }
    RunTwoFrames();
    size_t nodes = g_profiler.nodeTable.size();
    ASSERT_EQ(nodes, 10u);  // the root, DoAStep and eight below

    IBuffer record;
    Profiler_WriteDebugData(&record);
    EXPECT_EQ(record.usedSize, int32_t(4 + 3 * 4 + 4 + nodes * 20 + 4));
    std::vector<int32_t> types = {buffer_s32, buffer_f32, buffer_f32, buffer_f32, buffer_s32};
    // The root and the first node below it.
    for (int i = 0; i < 2; ++i) types.insert(types.end(), {buffer_u32, buffer_u32, buffer_u32, buffer_s32, buffer_s32});
    std::vector<double> values = ReadAll(record, types);
    // The frame count is 3: the empty frame above counted too.
    std::vector<double> expected = {3, 0.8, 0.6, 1.0, 10, 0, 0, 0, 1, -1, 600021, 2, 600, 2, -1};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-6) << i;
    record.Seek(buffer_seek_start, record.usedSize - 4);
    RValue last{};
    record.Read(buffer_u32, &last);
    EXPECT_EQ(RValue_ToReal(&last), 0.0);  // no per-frame stream

    EXPECT_EQ(g_profiler.frameCount, 0);
    EXPECT_EQ(g_profiler.frameTotal, 0);
    EXPECT_EQ(g_profiler.nodeTable.size(), 1u);
}

}  // namespace
