// The queue of a saved game and the order in which its blocks are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Object/SaveGame.h"
#include "support/ConsoleCapture.h"

namespace {

std::vector<std::string> g_read;
std::string g_failAt;
int32_t g_positionAtStart = -1;

template <const char* Name>
bool Block(IBuffer* buffer)
{
    if (g_read.empty()) g_positionAtStart = buffer->position;
    g_read.push_back(Name);
    buffer->Seek(buffer_seek_relative, 1);
    return g_failAt != Name;
}
constexpr char kHeader[] = "header", kGlobals[] = "globals", kCameras[] = "cameras", kRooms[] = "rooms",
               kKeys[] = "keys";
const SaveGameReaders kReaders = {Block<kHeader>, Block<kGlobals>, Block<kCameras>, Block<kRooms>, Block<kKeys>};

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_read.clear();
        g_failAt.clear();
        g_positionAtStart = -1;
        Game_SetSaveGameReaders(&kReaders);
    }
    void TearDown() override
    {
        Game_DropPendingLoad();
        Game_SetSaveGameReaders(nullptr);
    }
    ConsoleCapture m_console;
};

TEST_F(SaveGameTest, QueuedBufferIsReadFromItsStartBlockByBlock)
{
    EXPECT_FALSE(Game_ApplyPendingLoad());  // nothing queued
    EXPECT_TRUE(g_read.empty());

    IBuffer buffer(64, buffer_fixed, 1);
    buffer.Seek(buffer_seek_start, 9);
    ASSERT_TRUE(Game_QueueLoad(&buffer, false));
    EXPECT_TRUE(Game_LoadQueued());
    EXPECT_TRUE(Game_ApplyPendingLoad());
    EXPECT_EQ(g_positionAtStart, 0);
    EXPECT_EQ(g_read, (std::vector<std::string>{"header", "globals", "cameras", "rooms", "keys"}));
    EXPECT_FALSE(Game_LoadQueued());
    EXPECT_FALSE(Game_ApplyPendingLoad());  // applied once only

    // A failing block stops the load; the blocks before it stay read.
    g_read.clear();
    g_failAt = "cameras";
    ASSERT_TRUE(Game_QueueLoad(&buffer, false));
    EXPECT_FALSE(Game_ApplyPendingLoad());
    EXPECT_EQ(g_read, (std::vector<std::string>{"header", "globals", "cameras"}));
}

TEST_F(SaveGameTest, ASecondLoadIsRefusedWhileOneIsQueued)
{
    IBuffer first(16, buffer_fixed, 1);
    ASSERT_TRUE(Game_QueueLoad(&first, false));
    // A buffer made for a file load belongs to the queue: refused, it is freed.
    EXPECT_FALSE(Game_QueueLoad(new IBuffer(16, buffer_fixed, 1), true));
    EXPECT_NE(m_console.text().find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    EXPECT_TRUE(Game_ApplyPendingLoad());

    // Applied, a file load's buffer is freed too (the leak checker watches).
    ASSERT_TRUE(Game_QueueLoad(new IBuffer(16, buffer_fixed, 1), true));
    EXPECT_TRUE(Game_ApplyPendingLoad());
    ASSERT_TRUE(Game_QueueLoad(new IBuffer(16, buffer_fixed, 1), true));
    Game_DropPendingLoad();
    EXPECT_FALSE(Game_LoadQueued());
}

TEST_F(SaveGameTest, UnreadableBlocksFailTheLoad)
{
    // The subsystems' own readers: the game state header cannot be read yet.
    Game_SetSaveGameReaders(nullptr);
    IBuffer buffer(16, buffer_fixed, 1);
    ASSERT_TRUE(Game_QueueLoad(&buffer, false));
    EXPECT_FALSE(Game_ApplyPendingLoad());
}

}  // namespace
