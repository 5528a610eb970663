#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Files/Code/ScriptError.h"
#include "Files/Run/AtFileRename.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Run/Startup.h"
#include "Files/Runner/GameHeader.h"

namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunConsoles_SetCapture(&log);
        CommandLine_ResetForTests();
        dir = fs::temp_directory_path() / ("pkx_startup_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
        CommandLine_ResetForTests();
        GameHeader_Reset();
        RunnerPaths_ResetPerPass();
        SetSchedulerResolution(0);
        RunConsoles_SetCapture(nullptr);
    }
    void Touch(const fs::path& p, const char* text = "x")
    {
        std::ofstream f(p);
        f << text;
    }
    std::string Read(const fs::path& p)
    {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string log;
    fs::path dir;
};

TEST_F(StartupTest, AtNamesBecomeFolders)
{
    Touch(dir / "x@y.txt", "moved");
    Touch(dir / "a@b@c.png");
    Touch(dir / "plain.txt");
    EXPECT_EQ(RenameAtFiles(dir.string()), 2);
    EXPECT_EQ(Read(dir / "x" / "y.txt"), "moved");
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "c.png"));
    EXPECT_FALSE(fs::exists(dir / "x@y.txt"));
    EXPECT_TRUE(fs::exists(dir / "plain.txt"));
}

TEST_F(StartupTest, AtRenameStaysInsideTheGameFolder)
{
    const fs::path outside = dir / "outside";
    const fs::path game = dir / "game";
    fs::create_directories(outside);
    fs::create_directories(game);
    for (const char* name : {"..@escape.txt", ".@dot.txt", "a@@b.txt", "@lead.txt", "trail@", "ok@..@up.txt"})
        Touch(game / name);
    Touch(game / ".hidden@x.txt");
    Touch(game / "ro@x.txt");
    fs::permissions(game / "ro@x.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A link to a folder outside must not be entered, a linked file not moved.
    fs::create_directory_symlink(outside, game / "link");
    Touch(game / "link@inside.txt");
    Touch(outside / "target.txt");
    fs::create_symlink(outside / "target.txt", game / "sym@file.txt");
    // An existing file is never replaced.
    fs::create_directories(game / "e");
    Touch(game / "e" / "f.txt", "old");
    Touch(game / "e@f.txt", "new");

    EXPECT_EQ(RenameAtFiles(game.string()), 0);
    for (const char* name : {"..@escape.txt", ".@dot.txt", "a@@b.txt", "@lead.txt", "trail@", "ok@..@up.txt",
                             ".hidden@x.txt", "ro@x.txt", "link@inside.txt", "sym@file.txt", "e@f.txt"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(game / name))) << name;
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    EXPECT_FALSE(fs::exists(outside / "inside.txt"));
    EXPECT_EQ(Read(game / "e" / "f.txt"), "old");
    EXPECT_NE(log.find("Not moving 'ok@..@up.txt'"), std::string::npos) << log;
    EXPECT_NE(log.find("Not moving 'link@inside.txt'"), std::string::npos) << log;
}

TEST_F(StartupTest, RestartCommandLineNamesTheNextGame)
{
    g_RunOptions.exitGamePath = "/games/other game/data.win";
    PrepareRestartCommandLine();
    EXPECT_TRUE(g_RestartRequested);
    EXPECT_EQ(g_CommandLineText, "-game \"/games/other game/data.win\"");
    EXPECT_FALSE(g_RunOptions.exitGamePath.has_value());
    ParseCommandLine(g_CommandLineText.c_str());
    EXPECT_EQ(g_GameFilePath.value_or(""), "/games/other game/data.win");

    // Without "-exit" nothing happens.
    g_RestartRequested = false;
    PrepareRestartCommandLine();
    EXPECT_FALSE(g_RestartRequested);
}

TEST_F(StartupTest, SchedulerResolutionReleasesTheEarlierPeriod)
{
    SleepMargin.store(10);
    SetSchedulerResolution(2);
    EXPECT_EQ(GetSchedulerResolution(), 2);
    EXPECT_EQ(SleepMargin.load(), 2);
    SetSchedulerResolution(20);
    EXPECT_NE(log.find("Setting scheduler resolution to 2\nUnsetting previous scheduler resolution of 2\n"
                       "Setting scheduler resolution to 20\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(SleepMargin.load(), 10);
    SetSchedulerResolution(0);
    EXPECT_EQ(GetSchedulerResolution(), -1);
}

TEST_F(StartupTest, GameDirectoryAndAbsolutePaths)
{
    RunnerPaths_SetGameFile("/a/b/data.win");
    EXPECT_EQ(GetGameDirectory(), "/a/b/");
    RunnerPaths_SetGameFile("C:\\games\\data.win");
    EXPECT_EQ(GetGameDirectory(), "C:\\games\\");
    EXPECT_EQ(Path_MakeAbsolute("/x/./y/../data.win"), "/x/data.win");
    EXPECT_EQ(Path_MakeAbsolute(""), "");
    EXPECT_EQ(Path_MakeAbsolute("data.win"), (fs::current_path() / "data.win").string());
}

TEST_F(StartupTest, SharedRunnerBlockDefaultsAndPublishing)
{
    SharedRunnerBlock_Init();
    const uint8_t* block = SharedRunnerBlock_Get();
    int32_t words[17];
    std::memcpy(words, block, sizeof words);
    const int32_t expected[17] = {640, 480, 640, 480, 0, 0, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1, 1};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(words[i], expected[i]) << i;
    for (uint32_t i = 68; i < SHARED_RUNNER_BLOCK_SIZE; ++i) EXPECT_EQ(block[i], 0) << i;
    if (SharedRunnerBlock_IsShared()) {
        SharedRunnerBlock_Publish();
        const char* value = std::getenv("KILNMARK_RUNNER_BLOCK_HANDLE");
        ASSERT_NE(value, nullptr);
        EXPECT_GT(std::strtoull(value, nullptr, 16), 0u);
        SharedRunnerBlock_Unpublish();
        EXPECT_EQ(std::getenv("KILNMARK_RUNNER_BLOCK_HANDLE"), nullptr);
    }
}

}  // namespace
