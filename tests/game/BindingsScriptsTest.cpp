// Key and gamepad bindings: the keyboard layouts and their labels, the
// gamepad presets and stored bindings with their read defaults, and what the
// save and reset scripts store.
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(bindTest_variable_global_set, "variable_global_set");
PKX_BUILTIN_REF_NAMED(bindTest_variable_global_get, "variable_global_get");
PKX_BUILTIN_REF_NAMED(bindTest_variable_instance_set, "variable_instance_set");
PKX_BUILTIN_REF_NAMED(bindTest_variable_instance_get, "variable_instance_get");

namespace {

const std::vector<std::string> kKeyNames = {
    "leftKey", "rightKey", "downKey", "upKey", "fireKey", "fireKey2", "thrustKey", "thrustKey2",
    "upgradeKey", "rerollKey", "banishKey", "blinkKey", "strafeKey", "strafeLeftKey", "strafeRightKey",
    "strafeBackKey", "strafeForwardKey", "construct1Key", "construct2Key", "construct3Key", "construct4Key",
    "construct5Key", "formationKey", "menuUpKey", "menuDownKey", "menuLeftKey", "menuRightKey", "menuKey",
    "confirmKey", "confirmKey2", "backKey", "toggleCombatLogKey"};
const std::vector<std::string> kPadNames = {
    "gamepadFire", "gamepadThrust", "gamepadUpgrade", "gamepadReroll", "gamepadBanish", "gamepadStabilize",
    "gamepadBlink", "gamepadStrafe", "gamepadStrafeLeft", "gamepadStrafeRight", "gamepadStrafeForward",
    "gamepadStrafeBack", "gamepadToggleConstructLeft", "gamepadToggleConstructRight", "gamepadDeployConstruct",
    "gamepadFormation", "gamepadMenuUp", "gamepadMenuDown", "gamepadMenuLeft", "gamepadMenuRight", "gamepadConfirm",
    "gamepadMenuBack", "gamepadTogglePause"};
// In table order.
const std::vector<double> kScheme0 = {37, 39, 40, 38, 83, 2, 65, 1, 32, 82, 16, 70, 16, -1, -1, -1,
                                      -1, 81, 87, 69, 82, 84, 9, 38, 40, 37, 39, 27, 13, 32, 8, -1};
const std::vector<double> kScheme1 = {65, 68, 83, 87, 32, 2, 87, 1, 13, 82, 16, 70, 16, 81, 69, -1,
                                      -1, 49, 50, 51, 52, 53, 9, 87, 83, 65, 68, 27, 13, 32, 8, -1};
const std::vector<double> kPadPreset = {32776, 32775, 32772, 32770, 32771, 32779, 32769, 32769,
                                        32773, 32774, -1,    -1,    32783, 32784, 32771, 32781,
                                        32781, 32782, 32783, 32784, 32769, 32777, 32778};

class BindingsScriptsTest : public GameScriptTest {
protected:
    static pkx::Value Global(const std::string& name) { return bindTest_variable_global_get(name); }
    static void SetGlobal(const std::string& name, const pkx::Value& v) { bindTest_variable_global_set(name, v); }
    void Settings(double scheme, double customPad, double leftStick)
    {
        SetGlobal("controlScheme", scheme);
        SetGlobal("customGamepadControls", customPad);
        SetGlobal("gamepadSteeringLeftStick", leftStick);
    }
    static std::vector<double> Globals(const std::vector<std::string>& names)
    {
        std::vector<double> values;
        for (const std::string& name : names) values.push_back(Global(name).toReal());
        return values;
    }
    static std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (int i = 1; i <= 5; ++i) labels.push_back(Global("strGUIConstruct1Key" + std::to_string(i)).toString());
        return labels;
    }
    pkx::Value IniReal(const char* section, const std::string& key)
    {
        Call("openSaveFile");
        pkx::Value v = game::ini_read_real(section, key, -12345);
        Call("closeSaveFile");
        return v;
    }
    pkx::Value Self() const { return pkx::Value(pkx::Object(self)); }
    void Run(const char* script)
    {
        Call(script);
        ASSERT_EQ(harness.LastError(), "") << script;
    }
};

TEST_F(BindingsScriptsTest, KeyboardLayoutsAndLabels)
{
    struct Case {
        double scheme;
        std::vector<double> keys;
        std::vector<std::string> labels;
    };
    std::vector<double> customEmpty = kScheme0;
    for (size_t i : {13, 14, 15, 16, 31}) customEmpty[i] = -4;
    const std::vector<Case> cases = {
        {0, kScheme0, {"Q", "W", "E", "R", "T"}},
        {1, kScheme1, {"1", "2", "3", "4", "5"}},
        {2, kScheme1, {"1", "2", "3", "4", "5"}},  // keeps the keys of the case before
        {4, customEmpty, {"", "", "", "", ""}},
    };
    WriteSaveText("save.ini", "[customKeys]\r\n");
    for (const Case& c : cases) {
        Settings(c.scheme, 0, 1);
        Run("setControls");
        EXPECT_EQ(Globals(kKeyNames), c.keys) << "scheme " << c.scheme;
        EXPECT_EQ(Labels(), c.labels) << "scheme " << c.scheme;
    }

    WriteSaveText("save.ini", "[customKeys]\r\nleftKey=\"90.000000\"\r\nfireKey=\"junk\"\r\n");
    Settings(4, 0, 1);
    Run("setControls");
    EXPECT_EQ(Global("leftKey").toReal(), 90);
    EXPECT_EQ(Global("fireKey").toReal(), 0) << "text that is no number reads as 0";
}

TEST_F(BindingsScriptsTest, GamepadPresetsAndStoredBindings)
{
    Settings(0, 0, 1);
    Run("setControls");
    EXPECT_EQ(Globals(kPadNames), kPadPreset);
    EXPECT_EQ(Global("gamepadAxisHorizontal").toReal(), 32785);
    EXPECT_EQ(Global("gamepadAxisVertical").toReal(), 32786);

    // Right-stick steering: stabilize by the right stick, from the presets and as the read default.
    std::vector<double> rightStick = kPadPreset;
    rightStick[5] = 32780;
    Settings(0, 0, 0);
    Run("setControls");
    EXPECT_EQ(Globals(kPadNames), rightStick);
    EXPECT_EQ(Global("gamepadAxisHorizontal").toReal(), 32787);
    EXPECT_EQ(Global("gamepadAxisVertical").toReal(), 32788);

    // Custom bindings on, with a file lacking most keys: the absent defaults.
    WriteSaveText("save.ini", "[customGamepad]\r\ngamepadFire=\"32770.000000\"\r\n");
    Settings(0, 1, 0);
    Run("setControls");
    std::vector<double> absent = rightStick;
    absent[0] = 32770;
    absent[12] = 32773;
    absent[13] = 32774;
    EXPECT_EQ(Globals(kPadNames), absent);
}

TEST_F(BindingsScriptsTest, SavingNeedsAChange)
{
    Settings(0, 0, 1);
    Run("setControls");
    for (const std::string& name : kKeyNames) bindTest_variable_instance_set(Self(), name, 99);
    for (const std::string& name : kPadNames) bindTest_variable_instance_set(Self(), name, 32770);
    bindTest_variable_instance_set(Self(), "controlsChanged", false);
    Run("saveKeyboardControls");
    Run("saveGamepadControls");
    EXPECT_EQ(Globals(kKeyNames), kScheme0);
    EXPECT_EQ(Globals(kPadNames), kPadPreset);
    EXPECT_EQ(Global("controlScheme").toReal(), 0);
    EXPECT_FALSE(std::filesystem::exists(SavePath("save.ini")));
}

TEST_F(BindingsScriptsTest, SaveKeyboardStoresEveryKeyInOrder)
{
    Settings(0, 0, 1);
    Run("setControls");
    for (size_t i = 0; i < kKeyNames.size(); ++i) bindTest_variable_instance_set(Self(), kKeyNames[i], double(100 + i));
    bindTest_variable_instance_set(Self(), "controlsChanged", true);
    Run("saveKeyboardControls");
    EXPECT_EQ(Global("controlScheme").toReal(), 4);
    EXPECT_EQ(Global("upKey").toReal(), 103);

    std::string expected = "[settings]\r\ncontrolScheme=\"4.000000\"\r\n[customKeys]\r\n";
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        expected += kKeyNames[i] + "=\"" + std::to_string(100 + i) + ".000000\"\r\n";
    EXPECT_EQ(ReadSaveText("save.ini"), expected);

    // Read back through the custom layout.
    for (const std::string& name : kKeyNames) SetGlobal(name, 0);
    Run("setControls");
    EXPECT_EQ(Global("backKey").toReal(), 130);
}

TEST_F(BindingsScriptsTest, SaveAndResetGamepad)
{
    WriteSaveText("save.ini", "[customGamepad]\r\ngamepadMenuUp=\"7.000000\"\r\ngamepadMenuLeft=\"8.000000\"\r\n");
    Settings(0, 0, 0);
    Run("setControls");
    for (const std::string& name : kPadNames) bindTest_variable_instance_set(Self(), name, 32772);
    bindTest_variable_instance_set(Self(), "controlsChanged", true);
    Run("saveGamepadControls");
    EXPECT_EQ(Global("customGamepadControls").toReal(), 1);
    EXPECT_EQ(Global("gamepadAxisHorizontal").toReal(), 32787);
    EXPECT_EQ(IniReal("customGamepad", "gamepadMenuUp").toReal(), 32772);
    EXPECT_EQ(IniReal("settings", "gamepadSteeringLeftStick").toReal(), 0);
    EXPECT_EQ(IniReal("settings", "customGamepadControls").toReal(), 1);

    Run("resetGamepadControls");
    std::vector<double> reset = kPadPreset;
    reset[5] = 32780;  // the stick steered with before the reset
    EXPECT_EQ(Globals(kPadNames), reset);
    EXPECT_EQ(Global("gamepadSteeringLeftStick").toReal(), 1);
    EXPECT_EQ(Global("customGamepadControls").toReal(), 0);
    EXPECT_EQ(Global("gamepadAxisHorizontal").toReal(), 32787) << "the axes wait for setGamepadStick";
    EXPECT_EQ(IniReal("settings", "gamepadSteeringLeftStick").toReal(), 1);
    EXPECT_EQ(IniReal("settings", "customGamepadControls").toReal(), 0);
    EXPECT_EQ(IniReal("customGamepad", "gamepadFire").toReal(), 32776);
    EXPECT_EQ(IniReal("customGamepad", "gamepadStabilize").toReal(), 32780);
    for (const char* menu : {"gamepadMenuUp", "gamepadMenuDown", "gamepadMenuLeft", "gamepadMenuRight"})
        EXPECT_EQ(IniReal("customGamepad", menu).toReal(), 32772) << menu << " is kept as stored";
    // The screen's working copy follows the restored bindings.
    for (size_t i = 0; i < kPadNames.size(); ++i)
        EXPECT_EQ(bindTest_variable_instance_get(Self(), kPadNames[i]).toReal(), reset[i]) << kPadNames[i];
}

}  // namespace
