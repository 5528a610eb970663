#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Debug/ErrorReport.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/SleepSettings.h"

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunConsoles_SetCapture(&m_log);
        CommandLine_ResetForTests();
    }
    void TearDown() override
    {
        CommandLine_ResetForTests();
        RunConsoles_Configure(nullptr, nullptr);
        RunConsoles_SetCapture(nullptr);
        ErrorReport_ResetForTests();
    }
    std::string m_log;
};

TEST_F(CommandLineTest, TokeniserSplitsOnControlBytesAndDropsQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"runner.exe -game \"C:/My Games/data.win\" -debug", {"runner.exe", "-game", "C:/My Games/data.win", "-debug"}},
        {"  \t runner\r\n-noaudio   ", {"runner", "-noaudio"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"x \"\" y", {"x", "", "y"}},
        {"\"/home/us\xC3\xA9r/j\xC3\xA4 \xE6\xB8\xB8\xE6\x88\x8F/data.win\"",
         {"/home/us\xC3\xA9r/j\xC3\xA4 \xE6\xB8\xB8\xE6\x88\x8F/data.win"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ParseCommandLine(c.text);
        EXPECT_EQ(CommandLineTokens, c.tokens) << c.text;
    }
}

TEST_F(CommandLineTest, QuotedPathWithSpacesAndNonAsciiReachesGame)
{
    ParseCommandLine("runner -game \"/tmp/my g\xC3\xA4me/data.win\" -output log.txt");
    ASSERT_TRUE(g_GameFilePath.has_value());
    EXPECT_EQ(*g_GameFilePath, "/tmp/my g\xC3\xA4me/data.win");
    EXPECT_EQ(g_RunOptions.outputFile.value_or(""), "log.txt");
    // parameter_count counts option arguments too; token 0 is the program.
    EXPECT_EQ(CommandLineTokens.size(), 5u);
    EXPECT_EQ(CommandLineTokens[0], "runner");
}

TEST_F(CommandLineTest, LaterOptionWins)
{
    ParseCommandLine("r -game first.win -output a.log -game second.win -output b.log -sleepmargin 4 -sleepmargin 7");
    EXPECT_EQ(g_GameFilePath.value_or(""), "second.win");
    EXPECT_EQ(g_RunOptions.outputFile.value_or(""), "b.log");
    EXPECT_EQ(SleepMargin.load(), 7);
    EXPECT_TRUE(g_RunOptions.sleepMarginGiven);

    ParseCommandLine("r -monitor 2 -monitor span");
    EXPECT_EQ(g_RunOptions.monitorMode, 2);
    ParseCommandLine("r -monitor main");
    EXPECT_EQ(g_RunOptions.monitorMode, 0);
    ParseCommandLine("r -monitor 3");
    EXPECT_EQ(g_RunOptions.monitorMode, 1);
    EXPECT_EQ(g_RunOptions.monitorIndex, 3);
}

TEST_F(CommandLineTest, MatchingIsExactAndDebugNeedsNoGameYet)
{
    ParseCommandLine("r -Debug -debugX");
    EXPECT_EQ(g_RunOptions.debugOverlayFlags, 0u);

    ParseCommandLine("r -game g.win -debug");
    EXPECT_EQ(g_RunOptions.debugOverlayFlags, 0u);

    CommandLine_ResetForTests();
    ParseCommandLine("r -debug -audiodebug");
    EXPECT_EQ(g_RunOptions.debugOverlayFlags, 0x40000012u);
    EXPECT_EQ(g_RunOptions.debugOverlayFlags2, 0x40000002u);

    // "data.win" found beside the executable counts as a known game.
    CommandLine_ResetForTests();
    g_GameFilePath = "/opt/game/data.win";
    ParseCommandLine("r -debug");
    EXPECT_EQ(g_RunOptions.debugOverlayFlags, 0u);
}

TEST_F(CommandLineTest, ArgumentsAreConsumedAndMayBeMissing)
{
    // An option's argument is the next token whatever it holds.
    ParseCommandLine("r -output -headless");
    EXPECT_EQ(g_RunOptions.outputFile.value_or(""), "-headless");
    EXPECT_FALSE(g_RunOptions.headless);

    // "-game" last sets the empty path.
    ParseCommandLine("r -game");
    ASSERT_TRUE(g_GameFilePath.has_value());
    EXPECT_EQ(*g_GameFilePath, "");

    ParseCommandLine("r -profiledump prof.csv 5");
    EXPECT_EQ(g_RunOptions.profileDumpFile.value_or(""), "prof.csv");
    EXPECT_EQ(g_RunOptions.profileDumpPeriod, 5);

    ParseCommandLine("r -sleepmargin abc");
    EXPECT_EQ(SleepMargin.load(), 0);
    ParseCommandLine("r -sleepmargin 99999999999999");
    EXPECT_EQ(SleepMargin.load(), INT32_MAX);
}

TEST_F(CommandLineTest, PerParseResetsAndKeptSettings)
{
    ParseCommandLine("r -oldexec -ext -noaudio -inawindow -record in.rec -playback in.rec -noerrors -trace");
    EXPECT_FALSE(g_RunOptions.codeExecutorOn);
    EXPECT_TRUE(g_RunOptions.noAudio && g_RunOptions.inAWindow && g_RunOptions.externalCallsIgnored);
    EXPECT_TRUE(g_RunOptions.recordInput && g_RunOptions.playbackInput);

    ParseCommandLine("-game \"x.win\"");
    EXPECT_TRUE(g_RunOptions.codeExecutorOn);
    EXPECT_FALSE(g_RunOptions.noAudio || g_RunOptions.inAWindow || g_RunOptions.externalCallsIgnored);
    EXPECT_FALSE(g_RunOptions.recordInput || g_RunOptions.playbackInput);
    // Everything else stays from the earlier pass.
    EXPECT_TRUE(g_RunOptions.noErrors && g_RunOptions.trace);
    EXPECT_EQ(g_RunOptions.recordFile.value_or(""), "in.rec");
}

TEST_F(CommandLineTest, AcceptedOptionsWithoutMeaningChangeNothing)
{
    ParseCommandLine("r -vmtrace -software -intel -vanillaGFX -compresstextures -runTest -leftx");
    const RunOptions fresh;
    EXPECT_EQ(g_RunOptions.debugOverlayFlags, fresh.debugOverlayFlags);
    EXPECT_FALSE(g_GameFilePath.has_value());
    EXPECT_EQ(CommandLineTokens.size(), 8u);
}

TEST_F(CommandLineTest, HeadlessAndSwitches)
{
    ParseCommandLine("r -headless -steam -networkdebug -nodirectinput -wallpaper -multivb -manualvsync -novb "
                     "-outputdebugstring -fullminidump -minidumpdir /tmp/d -exit next.win -dir d -vqdebugpath v");
    const RunOptions& o = g_RunOptions;
    EXPECT_TRUE(o.headless && o.steam && o.networkDebug && o.noDirectInput && o.wallpaper);
    EXPECT_TRUE(o.minidump && o.fullMinidump && o.outputDebugString);
    EXPECT_EQ(o.vertexBufferMethod, 1);
    EXPECT_TRUE(o.vertexBufferMethodGiven && o.noVertexBuffer && o.manualVSync && o.manualVSyncGiven);
    EXPECT_EQ(o.minidumpDir.value_or(""), "/tmp/d");
    EXPECT_EQ(o.exitGamePath.value_or(""), "next.win");
    EXPECT_EQ(o.dir.value_or(""), "d");
    EXPECT_EQ(o.vqdebugPath.value_or(""), "v");
}

TEST_F(CommandLineTest, ArgumentListKeepsEveryArgumentWhole)
{
    ParseCommandLineArgs({"/bin/runner", "-game", "a \"quoted\" name.win", "-output"});
    EXPECT_EQ(g_GameFilePath.value_or(""), "a \"quoted\" name.win");
    EXPECT_EQ(g_RunOptions.outputFile.value_or("x"), "");
    EXPECT_EQ(CommandLineTokens.size(), 4u);
}

}  // namespace
