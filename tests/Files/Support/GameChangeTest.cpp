#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileTestSandbox.h"
#include "Files/Support/GameChange.h"
#include "support/ConsoleCapture.h"

namespace {

int g_exitCode = -1;
int g_handOvers = 0;
void RecordExit(int code) { g_exitCode = code; }
void RecordHandOver() { ++g_handOvers; }

class GameChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_exitCode = -1;
        g_handOvers = 0;
        GameChangeHooks hooks;
        hooks.handOver = RecordHandOver;
        hooks.exitProcess = RecordExit;
        GameChange_SetHooks(hooks);
        GameChange_SetHandoverTimeout(5000);
    }
    void TearDown() override { GameChange_SetHooks(GameChangeHooks{}); }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(GameChangeTest, StartsTheProgramWithAnArgumentVectorAndNoShell)
{
    // Shell syntax in the parameters stays literal: each part becomes a file.
    ASSERT_TRUE(GameChange_Launch("touch", "\"two words\" semi;colon $(whoami) `id` >redirect", box.root.c_str()));
    int status = 0;
    ASSERT_EQ(::waitpid(GameChange_LastChildId(), &status, 0), GameChange_LastChildId());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* name : {"two words", "semi;colon", "$(whoami)", "`id`", ">redirect"})
        EXPECT_TRUE(FileTestSandbox::Exists(box.root + name)) << name;
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(g_exitCode, 0);  // this process ends once the new one is running
}

TEST_F(GameChangeTest, FailureToStartKeepsThisProcessRunning)
{
    EXPECT_FALSE(GameChange_Launch("/no/such/program", "", ""));
    EXPECT_NE(console.text().find("CreateProcess() failed with error code: 0x"), std::string::npos);
    EXPECT_EQ(g_handOvers, 0);
    EXPECT_EQ(g_exitCode, -1);
}

TEST_F(GameChangeTest, WaitsNoLongerThanTheTimeOut)
{
    // The new process neither acknowledges nor ends within the time-out.
    GameChange_SetHandoverTimeout(200);
    ASSERT_TRUE(GameChange_Launch("sleep", "3", ""));
    EXPECT_EQ(g_exitCode, 0);
    EXPECT_NE(console.text().find("did not take over within 200 ms"), std::string::npos);
    ::kill(GameChange_LastChildId(), SIGKILL);
    ::waitpid(GameChange_LastChildId(), nullptr, 0);
}

TEST_F(GameChangeTest, NewProcessAcknowledgesThroughTheInheritedChannel)
{
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    char value[32];
    std::snprintf(value, sizeof value, "%x", unsigned(channel[1]));
    ::setenv(GAME_CHANGE_HANDOVER_VARIABLE, value, 1);
    GameChange_AcknowledgeHandover();
    EXPECT_EQ(std::getenv(GAME_CHANGE_HANDOVER_VARIABLE), nullptr);
    char ack = 0;
    EXPECT_EQ(::read(channel[0], &ack, 1), 1);
    EXPECT_EQ(::fcntl(channel[1], F_GETFD), -1);  // closed
    ::close(channel[0]);

    // A value that names no pipe is ignored.
    int file = ::open((box.root + "plain").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(file, 0);
    std::snprintf(value, sizeof value, "%x", unsigned(file));
    ::setenv(GAME_CHANGE_HANDOVER_VARIABLE, value, 1);
    GameChange_AcknowledgeHandover();
    EXPECT_NE(::fcntl(file, F_GETFD), -1);
    EXPECT_EQ(FileTestSandbox::Read(box.root + "plain"), "");
    ::close(file);
}

TEST_F(GameChangeTest, EmptyProgramStartsThisExecutableInTheJoinedFolder)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_TRUE(GameChange_Launch("", "--gtest_filter=-* --gtest_brief=1", ""));
    int status = 0;
    ASSERT_EQ(::waitpid(GameChange_LastChildId(), &status, 0), GameChange_LastChildId());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(console.text().find(std::string("Setting workingdir to ") + cwd + "\n"), std::string::npos);
}

}  // namespace
