// The game's extension package, as its data file describes it, bound to the
// platform-services library: the game's calls by name, leaderboard results as
// asynchronous events, and achievements kept from one run to the next.
#include <gtest/gtest.h>

#include "Files/Code/Function.h"
#include "Files/Support/FileAreas.h"
#include "tests/Files/Extension/ExtensionTestSupport.h"
#include "tools/gamedata/GameDescription.h"

namespace {

using namespace gamedata;

class PlatformServicesTest : public ExtensionTest {
protected:
    void SetUp() override
    {
        ExtensionTest::SetUp();
        m_oldSave = GetSavePrePend();
        FileAreas_SetSaveFolder(m_save.path.c_str());
        Description d;
        std::string error;
        ASSERT_TRUE(ReadDescription(PKX_GAME_ASSETS_DIR, d, error)) << error;
        DataFileWriter w = MakeDataFile(d, ProgramCodeNames());
        m_image = w.Build();
        m_extn = *w.Find("EXTN");
    }
    void TearDown() override
    {
        FileAreas_SetSaveFolder(m_oldSave.c_str());
        ExtensionTest::TearDown();
    }

    // One run of the game: the data file's first pass binds the package.
    void StartRun()
    {
        Extension_ResetLibraries();
        ASSERT_TRUE(ReadChunk(m_extn.payloadAt, m_extn.length)) << GameData_LoadError();
        ConsoleCapture console;
        Extension_BindLibraries();
        ASSERT_EQ(console.text(), "");
    }

    // A call by name, as game code makes it.
    static double Game(const char* name, const std::vector<ExtArg>& args = {})
    {
        int32_t index = -1;
        EXPECT_TRUE(Function_Lookup(name, &index)) << name;
        EXPECT_GE(index, 500000) << name;
        return CallReal(index - 500000, args);
    }

    TempFolder m_save{"platform_save"};
    std::string m_oldSave;
    DataFileWriter::Placed m_extn{};
};

TEST_F(PlatformServicesTest, LeaderboardRoundTrip)
{
    StartRun();
    Game("steam_update");
    EXPECT_EQ(Game("steam_initialised"), 1.0);
    EXPECT_EQ(Game("steam_is_user_logged_on"), 1.0);
    EXPECT_EQ(Game("steam_stats_ready"), 1.0);
    EXPECT_EQ(Game("steam_utils_is_steam_running_on_steam_deck"), 0.0);
    const double created = Game("steam_create_leaderboard", {T("endlessLeaderboard20"), N(2), N(1)});
    Game("steam_upload_score", {T("endlessLeaderboard20"), N(123456)});
    Game("steam_upload_score", {T("endlessLeaderboard20"), N(1000)});  // the best score stays
    const double top = Game("steam_download_scores", {T("endlessLeaderboard20"), N(1), N(10)});
    const double around = Game("steam_download_scores_around_user", {T("endlessLeaderboard20"), N(-4), N(5)});
    const double empty = Game("steam_download_scores", {T("draftLeaderboard"), N(1), N(10)});
    EXPECT_NE(top, around);

    const double user = Game("steam_get_user_steam_id");
    char userText[64];
    std::snprintf(userText, sizeof userText, "%.17g", user);
    const std::string entries = std::string("{\"entries\":[{\"rank\":1,\"score\":123456,\"userID\":") + userText;

    int downloads = 0;
    for (const Posted& e : PostedEvents()) {
        EXPECT_EQ(e.subType, 69);
        EXPECT_EQ(e.values.at("status"), "0");
        const double id = std::stod(e.values.at("id"));
        if (id == created) {
            EXPECT_EQ(e.values.at("event_type"), "create_leaderboard");
        }
        if (id == top || id == around) {
            ++downloads;
            EXPECT_EQ(e.values.at("event_type"), "leaderboard_download");
            EXPECT_EQ(e.values.at("entries").rfind(entries, 0), 0u) << e.values.at("entries");
        }
        if (id == empty) {
            EXPECT_EQ(e.values.at("entries"), "{\"entries\":[]}");
        }
    }
    EXPECT_EQ(downloads, 2);

    // The calls that only show something answer without effect.
    EXPECT_EQ(Game("steam_is_overlay_activated"), 0.0);
    EXPECT_EQ(Game("steam_send_screenshot", {T("shot.png"), N(640), N(480)}), 0.0);
    EXPECT_EQ(Game("steam_show_floating_gamepad_text_input", {N(0), N(0), N(0), N(640), N(240)}), 0.0);
    EXPECT_EQ(Game("steam_dismiss_floating_gamepad_text_input"), 0.0);
}

TEST_F(PlatformServicesTest, AchievementsLastFromRunToRun)
{
    StartRun();
    EXPECT_EQ(Game("steam_get_achievement", {T("ACH_FIRST_BOSS")}), 0.0);
    Game("steam_set_achievement", {T("ACH_FIRST_BOSS")});
    EXPECT_EQ(Game("steam_get_achievement", {T("ACH_FIRST_BOSS")}), 1.0);

    StartRun();
    EXPECT_EQ(Game("steam_get_achievement", {T("ACH_FIRST_BOSS")}), 1.0);
    EXPECT_EQ(Game("steam_get_achievement", {T("ACH_ENDLESS")}), 0.0);
}

}  // namespace
