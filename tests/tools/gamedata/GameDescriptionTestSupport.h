#pragma once
// The game's asset description as the tests read it, and the loader fixture
// its data file is read back through.
#include <gtest/gtest.h>

#include <string>

#include "Files/Graphics/TexturePage.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/MainThread.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Run/GameDataTestSupport.h"
#include "tools/gamedata/GameDescription.h"

namespace gamedatatest {

inline gamedata::Description ReadGame()
{
    gamedata::Description d;
    std::string error;
    EXPECT_TRUE(gamedata::ReadDescription(PKX_GAME_ASSETS_DIR, d, error)) << error;
    return d;
}

// The runner's loader with the tables a game data file fills, emptied after.
class GameDataLoadTest : public GameDataTest {
protected:
    void SetUp() override
    {
        MainThread_Register();
        GameDataTest::SetUp();
    }
    void TearDown() override
    {
        Room_FreeAll();
        Sprite_FreeAll();
        Texture_FreeAll();
        GameDataTest::TearDown();
    }
};

}  // namespace gamedatatest
