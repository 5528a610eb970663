#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Run/MainThread.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

// Runs fn with file descriptor fd sent to a file, and returns what was written.
template <typename Fn>
std::string Redirected(int fd, Fn fn)
{
    std::string path = TempPath("redirect.txt");
    std::fflush(nullptr);
    int saved = dup(fd);
    FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), fd);
    fn();
    std::fflush(nullptr);
    dup2(saved, fd);
    close(saved);
    std::fclose(file);
    std::string text = ReadFile(path);
    std::remove(path.c_str());
    return text;
}

class ConsoleTest : public ::testing::Test {
protected:
    void TearDown() override { Console_ResetForTests(); }
};

TEST_F(ConsoleTest, PrintfIsCutAt1024Bytes)
{
    ConsoleCapture capture;
    std::string longText(3000, 'x');
    DebugConsole_Printf("%s", longText.c_str());
    EXPECT_EQ(capture.text().size(), 1023u);
    capture.clear();
    g_RunnerConsole.Output("%s", std::string(5000, 'y').c_str());
    EXPECT_EQ(capture.text().size(), 4095u);
}

TEST_F(ConsoleTest, NullFormatWritesALineEnd)
{
    ConsoleCapture capture;
    DebugConsole().Output(nullptr);
    EXPECT_EQ(capture.text(), "\n");
}

TEST_F(ConsoleTest, StandardOutputGetsLineEndPairsAsOneLineEnd)
{
    std::string out = Redirected(STDOUT_FILENO, [] { g_RunnerConsole.Output("a\r\nb\n\rc\rd\n\ne"); });
    EXPECT_EQ(out, "a\nb\nc\rd\n\ne");
}

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnLogFile)
{
    ConsoleCapture capture;
    std::string output = TempPath("output.log");
    std::string debugOutput = TempPath("debugoutput.log");
    // Before "-debugoutput" the verbose console writes nothing anywhere.
    VerboseConsole().Output("early %d\n", 1);
    EXPECT_TRUE(VerboseConsole().IsSilent());

    Console_SetOutputFile(output.c_str());
    Console_SetDebugOutputFile(debugOutput.c_str());
    EXPECT_FALSE(StartupLog().IsSilent());
    g_RunnerConsole.Output("runner %d\n", 1);
    g_DebugConsole.Output("debug %d\n", 2);
    g_VerboseConsole.Output("verbose %d\n", 3);
    g_RunnerConsole.Output("runner %d\n", 4);

    EXPECT_EQ(ReadFile(output), "runner 1\nrunner 4\n");
    EXPECT_EQ(ReadFile(debugOutput), "debug 2\nverbose 3\n");
    // Files are appended to, never replaced.
    Console_SetOutputFile(nullptr);
    g_RunnerConsole.Output("not logged\n");
    Console_SetOutputFile(output.c_str());
    g_RunnerConsole.Output("again\n");
    EXPECT_EQ(ReadFile(output), "runner 1\nrunner 4\nagain\n");
    std::remove(output.c_str());
    std::remove(debugOutput.c_str());
}

TEST_F(ConsoleTest, DebugStringOutputGoesToStandardError)
{
    ConsoleCapture capture;
    std::string quiet = Redirected(STDERR_FILENO, [] { g_DebugConsole.Output("one\n"); });
    EXPECT_EQ(quiet, "");
    Console_SetOutputDebugString(true);
    std::string loud = Redirected(STDERR_FILENO, [] { g_DebugConsole.Output("two %s\n", "2"); });
    EXPECT_EQ(loud, "two 2\n");
}

TEST_F(ConsoleTest, CaptureKeepsLinesUntilTakenAndDropsWhatDoesNotFit)
{
    ConsoleCapture capture;
    EXPECT_FALSE(Console_CaptureExists());
    g_RunnerConsole.Output("before\n");
    Console_SetCaptureEnabled(true);
    EXPECT_TRUE(Console_CaptureExists());
    g_RunnerConsole.Output("one\n");
    g_DebugConsole.Output("two\n");
    EXPECT_EQ(Console_TakeCapture(), "one\ntwo\n");
    EXPECT_EQ(Console_TakeCapture(), "");

    // 32766 bytes at most; a line that would pass that is dropped whole.
    std::string block(4000, 'b');
    for (int i = 0; i < 8; ++i) g_RunnerConsole.Output("%s", block.c_str());
    g_RunnerConsole.Output("%s", std::string(766, 'c').c_str());
    g_RunnerConsole.Output("%s", "d");
    g_RunnerConsole.Output("%s", std::string(3000, 'e').c_str());
    std::string kept = Console_TakeCapture();
    EXPECT_EQ(kept.size(), 32766u);
    EXPECT_EQ(kept.find('d'), std::string::npos);
    EXPECT_EQ(kept.back(), 'c');

    Console_SetCaptureEnabled(false);
    g_RunnerConsole.Output("after\n");
    EXPECT_EQ(Console_TakeCapture(), "");
    // Every line still reached the callback.
    EXPECT_NE(capture.text().find("before\n"), std::string::npos);
    EXPECT_NE(capture.text().find("after\n"), std::string::npos);
}

void ReprintingCallback(void* user, const char* text)
{
    auto* seen = static_cast<std::string*>(user);
    *seen += text;
    // A callback may print again on the same thread.
    if (std::string(text) == "outer\n") g_DebugConsole.Output("inner\n");
}

TEST_F(ConsoleTest, CallbackMayPrintAgain)
{
    ConsoleCapture capture;
    std::string seen;
    g_RunnerConsole.SetOutputCallback(&ReprintingCallback, &seen);
    g_RunnerConsole.Output("outer\n");
    g_RunnerConsole.SetOutputCallback(nullptr, nullptr);
    EXPECT_EQ(seen, "outer\n");
    EXPECT_EQ(capture.text(), "inner\n");
}

// Several threads print at once to every console, with capture, a callback and
// a log file on: every line arrives whole, once, everywhere.
TEST_F(ConsoleTest, ConcurrentWritersKeepEveryLineWhole)
{
    ConsoleCapture capture;
    std::string output = TempPath("threads.log");
    Console_SetOutputFile(output.c_str());
    Console_SetDebugOutputFile(output.c_str());
    Console_SetCaptureEnabled(true);
    constexpr int kThreads = 6;
    constexpr int kLines = 60;
    std::vector<std::thread> writers;
    std::string captured;
    std::thread reader([&] {
        for (int i = 0; i < 50; ++i) captured += Console_TakeCapture();
    });
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            TConsole* consoles[] = {&g_RunnerConsole, &g_DebugConsole, &g_VerboseConsole};
            for (int i = 0; i < kLines; ++i) consoles[i % 3]->Output("thread %d line %d end\n", t, i);
        });
    }
    for (std::thread& writer : writers) writer.join();
    reader.join();
    captured += Console_TakeCapture();

    auto countWhole = [](const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        int whole = 0;
        while (std::getline(lines, line)) {
            int t = -1, i = -1;
            char tail[8] = {};
            EXPECT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, tail), 3) << line;
            EXPECT_STREQ(tail, "end");
            ++whole;
        }
        return whole;
    };
    EXPECT_EQ(countWhole(captured), kThreads * kLines);
    EXPECT_EQ(countWhole(ReadFile(output)), kThreads * kLines);
    EXPECT_EQ(countWhole(capture.text()), kThreads * kLines);
    std::remove(output.c_str());
}

TEST(MainThread, CheckOffTheMainThreadWritesTheSafetyLine)
{
    ConsoleCapture capture;
    MainThread_Register();
    MainThread_Check("here");
    EXPECT_EQ(capture.text(), "");
    std::thread([] { MainThread_Check("GC_WriteBarrier"); }).join();
    EXPECT_EQ(capture.text(),
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nGC_WriteBarrier\n");
}

}  // namespace
