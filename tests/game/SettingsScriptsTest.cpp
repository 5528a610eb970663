// Settings load and save: defaults, repairs of unusable stored values, the
// Steam Deck's forced values, the saved key order and the window position.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(settingsTest_display_get_width, "display_get_width");
PKX_BUILTIN_REF_NAMED(settingsTest_display_get_height, "display_get_height");
PKX_BUILTIN_REF_NAMED(settingsTest_window_get_width, "window_get_width");
PKX_BUILTIN_REF_NAMED(settingsTest_window_get_x, "window_get_x");
PKX_BUILTIN_REF_NAMED(settingsTest_window_get_y, "window_get_y");
PKX_BUILTIN_REF_NAMED(settingsTest_variable_global_set, "variable_global_set");
PKX_BUILTIN_REF_NAMED(settingsTest_variable_global_get, "variable_global_get");

namespace {

class SettingsScriptsTest : public GameScriptTest {
protected:
    static void WriteSave(const std::string& text) { WriteSaveText("save.ini", text); }
    static std::string ReadSave() { return ReadSaveText("save.ini"); }
    static pkx::Value Global(const char* name) { return settingsTest_variable_global_get(name); }
    static void SetGlobal(const char* name, const pkx::Value& value) { settingsTest_variable_global_set(name, value); }
    void Load(bool deck = false)
    {
        SetGlobal("steamDeck", deck);
        SetGlobal("defaultLargeText", false);
        Call("loadSettings");
        ASSERT_EQ(harness.LastError(), "");
    }
};

TEST_F(SettingsScriptsTest, NoFileGivesEveryDefault)
{
    Load();
    struct Default {
        const char* name;
        double value;
    };
    for (const Default& d : std::vector<Default>{
             {"languageOverride", 0}, {"largeText", 0}, {"volume", 10}, {"volumeSFX", 10}, {"volumeMusic", 10},
             {"mute", 0}, {"controlScheme", 0}, {"directionalControlScheme", 0}, {"showControls", 1},
             {"speedrunMode", 0}, {"assistMode", 0}, {"disableUpgradeChaining", 0}, {"autoDrone", 1},
             {"autoMine", 0}, {"autoTurret", 0}, {"displayEnemyHull", 1}, {"showDamageNumbers", 0},
             {"showHealingNumbers", 0}, {"showSelfDamageNumbers", 0}, {"toggleAutoFiring", 0},
             {"dailyChallengeDay", -1}, {"borderedAiming", 0}, {"hideCursor", 0}, {"disableMouseAim", 0},
             {"windowedMode", 0}, {"borderlessWindow", 1}, {"windowedWidthAspect", 1920},
             {"windowedHeightAspect", 1080}, {"enableVSync", 0}, {"reduceVFX", 0}, {"disableKaleidoscope", 0},
             {"customSkin", 0}, {"ataraxiaReminders", 0}, {"backgroundDetail", 3}, {"asteroidBrightness", 0},
             {"enhancedVisibility", 0}, {"disableShake", 0}, {"disableFlash", 0}, {"customControls", 0},
             {"customGamepadControls", 0}, {"screenShotNumber", 1}, {"gamepadSteeringLeftStick", 1},
             {"finalBossDefeated", 0}})
        EXPECT_EQ(Global(d.name).toReal(), d.value) << d.name;

    // Centred on the display for a 1920 x 1080 window (portrait: 1080 wide).
    const double w = settingsTest_display_get_width().toReal(), h = settingsTest_display_get_height().toReal();
    const double extentW = w < h ? 1080 : 1920, extentH = w < h ? 1920 : 1080;
    EXPECT_EQ(Global("windowXPos").toReal(), double(int64_t(w - extentW) / 2));
    EXPECT_EQ(Global("windowYPos").toReal(), double(int64_t(h - extentH) / 2));
    EXPECT_FALSE(std::filesystem::exists(SavePath("save.ini"))) << "a load writes nothing";
}

TEST_F(SettingsScriptsTest, StoredValuesAndRepairs)
{
    WriteSave(
        "[settings]\r\nvolume=\"nan\"\r\nvolumeSFX=\"-inf\"\r\nvolumeMusic=\"4.000000\"\r\ndirectionalControlScheme="
        "\"2.000000\"\r\nwindowXPos=\"10000\"\r\nwindowYPos=\"10000\"\r\ncustomSkin=\"5\"\r\nbackgroundDetail=\"7\"\r\n"
        "[account]\r\nday=\"1234\"\r\n");
    WriteSaveText("custom_skins/custom_skins.csv",
                  "name,ship,force,drone\n# a comment\n\nred,a.png,b.png,c.png\n// old\nblue,d.png,e.png,f.png\n");
    SetGlobal("gameModEndless", true);
    Load();
    EXPECT_EQ(Global("volume").toReal(), 10);
    EXPECT_EQ(Global("volumeSFX").toReal(), 10);
    EXPECT_EQ(Global("volumeMusic").toReal(), 4);
    EXPECT_EQ(Global("gamepadSteeringLeftStick").toReal(), 0);
    EXPECT_EQ(Global("customSkin").toReal(), 2);
    EXPECT_EQ(Global("backgroundDetail").toReal(), 7) << "no range limit";
    EXPECT_EQ(Global("dailyChallengeDay").toReal(), 1234);
    EXPECT_FALSE(Global("gameModEndless").toBool());
    EXPECT_NE(Global("windowXPos").toReal(), 10000);
    EXPECT_NE(Global("windowYPos").toReal(), 10000);

    // Endless survives once the final boss has fallen.
    WriteSave("[finalBoss]\r\nfinalBossDefeated=\"1.000000\"\r\n");
    SetGlobal("gameModEndless", true);
    Load();
    EXPECT_TRUE(Global("gameModEndless").toBool());
}

TEST_F(SettingsScriptsTest, SteamDeckForcesAndKeepsItsKeys)
{
    const std::string stored =
        "[settings]\r\nlargeText=\"0.000000\"\r\nhideCursor=\"1.000000\"\r\nwindowedMode=\"1.000000\"\r\n"
        "windowXPos=\"5.000000\"\r\n";
    WriteSave(stored);
    SetGlobal("windowXPos", 77);
    Load(true);
    EXPECT_TRUE(Global("largeText").toBool());
    EXPECT_FALSE(Global("hideCursor").toBool());
    EXPECT_FALSE(Global("windowedMode").toBool());
    EXPECT_FALSE(Global("borderlessWindow").toBool());
    EXPECT_EQ(Global("windowedWidthAspect"), settingsTest_display_get_width());
    EXPECT_EQ(Global("windowXPos").toReal(), 77) << "position neither read nor tested";

    Call("saveSettings");
    const std::string saved = ReadSave();
    EXPECT_EQ(saved.rfind(stored, 0), 0u) << saved;
    for (const char* key : {"borderlessWindow=", "windowYPos=", "borderedAiming=", "disableMouseAim="})
        EXPECT_EQ(saved.find(key), std::string::npos) << key;
    EXPECT_NE(saved.find("volume=\"10.000000\""), std::string::npos);
}

TEST_F(SettingsScriptsTest, SaveWritesKeysInOrder)
{
    Load();
    SetGlobal("toggleAutoFiring", true);
    Call("saveSettings");
    const std::string saved = ReadSave();
    std::vector<std::string> keys;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
        if (line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
    const std::vector<std::string> expected = {
        "languageOverride", "largeText", "volume", "volumeSFX", "volumeMusic", "mute", "controlScheme",
        "directionalControlScheme", "showControls", "speedrunMode", "assistMode", "disableUpgradeChaining",
        "autoDrone", "autoMine", "autoTurret", "displayEnemyHull", "showDamageNumbers", "showHealingNumbers",
        "showSelfDamageNumbers", "windowedMode", "borderlessWindow", "windowedWidthAspect", "windowedHeightAspect",
        "windowXPos", "windowYPos", "enableVSync", "customSkin", "ataraxiaReminders", "borderedAiming",
        "disableShake", "disableFlash", "backgroundDetail", "reduceVFX", "asteroidBrightness", "enhancedVisibility",
        "disableKaleidoscope", "customControls", "customGamepadControls", "disableMouseAim", "hideCursor",
        "gamepadSteeringLeftStick", "toggleAutoFiring"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(saved.rfind("[settings]\r\nlanguageOverride=\"0.000000\"\r\n", 0), 0u);
    EXPECT_NE(saved.find("toggleAutoFiring=\"1.000000\"\r\n"), std::string::npos);
    EXPECT_NE(saved.find("showControls=\"1.000000\"\r\n"), std::string::npos);

    // A second load sees what was saved.
    SetGlobal("volume", 3);
    Load();
    EXPECT_EQ(Global("volume").toReal(), 10);
}

TEST_F(SettingsScriptsTest, WindowPositionStoresTheGlobalsUnlessWindowed)
{
    Load();
    if (settingsTest_window_get_width().toReal() <= 0) GTEST_SKIP() << "no window with a size here";
    EXPECT_TRUE(Call("window_has_size").toBool());
    WriteSave("[settings]\r\nvolume=\"3.000000\"\r\n");
    SetGlobal("windowedMode", false);
    SetGlobal("windowXPos", 12);
    SetGlobal("windowYPos", 34);
    Call("saveWindowPosition");
    EXPECT_EQ(ReadSave(), "[settings]\r\nvolume=\"3.000000\"\r\nwindowXPos=\"12.000000\"\r\nwindowYPos=\"34.000000\"\r\n");
    EXPECT_EQ(Call("window_get_width_safe"), settingsTest_window_get_width());

    SetGlobal("windowedMode", true);
    Call("saveWindowPosition");
    EXPECT_EQ(Global("windowXPos"), settingsTest_window_get_x());
    EXPECT_EQ(Global("windowYPos"), settingsTest_window_get_y());
}

}  // namespace
