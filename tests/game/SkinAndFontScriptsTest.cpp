// Custom skin selection over a fixture skin folder of small PNG files, and
// the fonts made per language, large-text setting and interface scale.
#include <filesystem>
#include <string>
#include <vector>

#include "support/ImageFixtures.h"
#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(skinTest_variable_global_set, "variable_global_set");
PKX_BUILTIN_REF_NAMED(skinTest_variable_global_get, "variable_global_get");
PKX_BUILTIN_REF_NAMED(skinTest_sprite_exists, "sprite_exists");
PKX_BUILTIN_REF_NAMED(skinTest_sprite_get_width, "sprite_get_width");
PKX_BUILTIN_REF_NAMED(skinTest_sprite_get_xoffset, "sprite_get_xoffset");
PKX_BUILTIN_REF_NAMED(skinTest_font_exists, "font_exists");
PKX_BUILTIN_REF_NAMED(skinTest_font_get_size, "font_get_size");

namespace {

class SkinAndFontScriptsTest : public GameScriptTest {
protected:
    static pkx::Value Global(const std::string& name) { return skinTest_variable_global_get(name); }
    static void SetGlobal(const std::string& name, const pkx::Value& v) { skinTest_variable_global_set(name, v); }
    void Run(const char* script)
    {
        Call(script);
        ASSERT_EQ(harness.LastError(), "") << script;
    }
    static void WritePng(const std::string& name, uint32_t w, uint32_t h)
    {
        const imagefx::Bytes png = imagefx::EncodeRGBA(w, h, imagefx::Bytes(size_t(w) * h * 4, 0xFF));
        WriteSaveText(name, std::string(png.begin(), png.end()));
    }
};

class SkinScriptsTest : public SkinAndFontScriptsTest {
protected:
    void SetUp() override
    {
        SkinAndFontScriptsTest::SetUp();
        WriteSaveText("custom_skins/custom_skins.csv",
                      "name,ship,force,drone,dir,dist\n"
                      "Red,red.png,redForce.png,redDrone.png,-30,12\n"
                      "# a comment\n"
                      "Blue,\"blue.png\",missing.png,notAnImage.png,x,\n"
                      "Green,green.png\n");
        WritePng("custom_skins/red.png", 5, 4);
        WritePng("custom_skins/redForce.png", 8, 8);
        WritePng("custom_skins/redDrone.png", 2, 2);
        WritePng("custom_skins/blue.png", 6, 6);
        WritePng("custom_skins/green.png", 3, 3);
        WriteSaveText("custom_skins/notAnImage.png", "plain text");
        SetGlobal("strSettingsCustomSkinsCustom", "Custom:");
        SetGlobal("strSettingsCustomSkinsDefault", "Default");
        for (const char* held : {"customSkinSprite", "customSkinForceSprite", "customSkinDroneSprite"})
            SetGlobal(held, -1);
        SetGlobal("customSkinSize", 1);
    }
    void Choose(double skin, double count)
    {
        SetGlobal("customSkin", skin);
        SetGlobal("customSkinCount", count);
        Run("setSkinData");
    }
    static std::vector<pkx::Value> Held()
    {
        return {Global("customSkinSprite"), Global("customSkinForceSprite"), Global("customSkinDroneSprite")};
    }
};

TEST_F(SkinScriptsTest, ChoosingAndFallingBack)
{
    EXPECT_EQ(Call("getSkinCount").toReal(), 3);
    EXPECT_EQ(Call("getSkinData", 0, 4).toReal(), -30);
    EXPECT_TRUE(Call("getSkinData", 1, 4).isUndefined()) << "a number column that is no number";
    EXPECT_TRUE(Call("getSkinData", 1, 5).isUndefined());
    EXPECT_TRUE(Call("getSkinData", 5, 0).isUndefined());

    Choose(1, 3);
    EXPECT_EQ(Global("customSkinString").toString(), "Custom: Red");
    std::vector<pkx::Value> red = Held();
    for (const pkx::Value& sprite : red) EXPECT_TRUE(skinTest_sprite_exists(sprite).toBool());
    EXPECT_EQ(skinTest_sprite_get_width(red[0]).toReal(), 5);
    EXPECT_EQ(skinTest_sprite_get_xoffset(red[0]).toReal(), 2) << "centred, half of an odd size truncated";
    EXPECT_TRUE(harness.Messages().empty());

    // The last skin (the count's own number), with only a ship image: no messages.
    Choose(3, 3);
    EXPECT_EQ(Global("customSkinString").toString(), "Custom: Green");
    std::vector<pkx::Value> green = Held();
    EXPECT_TRUE(skinTest_sprite_exists(green[0]).toBool());
    EXPECT_EQ(green[1].toReal(), -1);
    EXPECT_EQ(green[2].toReal(), -1);
    for (const pkx::Value& sprite : red) EXPECT_FALSE(skinTest_sprite_exists(sprite).toBool()) << "old skin deleted";
    EXPECT_TRUE(harness.Messages().empty());

    // A missing file and a file that is no image: a message each, the ship still loads.
    Choose(2, 3);
    EXPECT_EQ(Global("customSkinString").toString(), "Custom: Blue");
    ASSERT_EQ(harness.Messages().size(), 2u);
    EXPECT_EQ(harness.Messages()[0],
              "Loading custom skin force sprite\n(data row 2, column 3)\ncustom_skins/missing.png\nFile does not exist");
    EXPECT_EQ(harness.Messages()[1], "Loading custom skin drone sprite\n(data row 2, column 4)\n"
                                     "custom_skins/notAnImage.png\nFile could not be loaded as a sprite image");
    std::vector<pkx::Value> blue = Held();
    EXPECT_TRUE(skinTest_sprite_exists(blue[0]).toBool());
    EXPECT_EQ(blue[1].toReal(), -1);
    EXPECT_FALSE(skinTest_sprite_exists(green[0]).toBool());

    // Back to the built-in look.
    SetGlobal("customSkinSize", 1.7);
    Choose(0, 3);
    for (const pkx::Value& sprite : Held()) EXPECT_EQ(sprite.toReal(), -1);
    EXPECT_FALSE(skinTest_sprite_exists(blue[0]).toBool());
    EXPECT_EQ(Global("customSkinSize").toReal(), 1);
    EXPECT_EQ(Global("customSkinString").toString(), "Default");
}

TEST_F(SkinScriptsTest, OutOfRangeChoicesFallBack)
{
    struct Case {
        pkx::Value skin;
        double count;
    };
    for (const Case& c : std::vector<Case>{{3, 0}, {3, -1}, {4, 3}, {-1, 3}, {"two", 3}}) {
        Choose(0, 0);
        SetGlobal("customSkin", c.skin);
        SetGlobal("customSkinCount", c.count);
        Run("setSkinData");
        EXPECT_EQ(Global("customSkin").toReal(), 0) << c.skin.toString() << " of " << c.count;
        EXPECT_EQ(Global("customSkinString").toString(), "Default");
    }
}

class FontScriptsTest : public SkinAndFontScriptsTest {
protected:
    void SetUp() override
    {
        SkinAndFontScriptsTest::SetUp();
        std::filesystem::create_directories(SavePath(""));
        const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        for (const char* name : {"Gidole-Regular.otf", "Ailerons-Typeface.otf", "NotoSansKR-Medium.otf"})
            std::filesystem::copy_file(sans, SavePath(name), std::filesystem::copy_options::overwrite_existing);
        for (const char* font : kFonts) SetGlobal(font, -1);
        SetGlobal("fontConsole_base_size", 28);
        SetBase({38, 48, 56, 64, 100, 120});
        SetGlobal("fontName", "Gidole-Regular.otf");
        SetGlobal("fontTitleName", "Ailerons-Typeface.otf");
        SetGlobal("fontConsoleName", "Gidole-Regular.otf");
        SetGlobal("font_extra_size", 0);
        SetGlobal("guiScale", 1);
    }
    static void SetBase(const std::vector<double>& sizes)
    {
        const char* names[] = {"fontSmall_base_size", "fontMedium_base_size", "fontLarge_base_size",
                               "fontXLarge_base_size", "fontXXLarge_base_size", "fontTitle_base_size"};
        for (size_t i = 0; i < 6; ++i) SetGlobal(names[i], sizes[i]);
    }
    static double Size(const char* font) { return skinTest_font_get_size(Global(font)).toReal(); }
    static int Existing(const std::vector<pkx::Value>& fonts)
    {
        int n = 0;
        for (const pkx::Value& f : fonts) n += skinTest_font_exists(f).toBool() ? 1 : 0;
        return n;
    }
    static std::vector<pkx::Value> Interface()
    {
        std::vector<pkx::Value> fonts;
        for (size_t i = 1; i < 13; ++i) fonts.push_back(Global(kFonts[i]));
        return fonts;
    }
    static constexpr const char* kFonts[] = {"font100",     "fontConsole", "fontSmallAlt", "fontSmall", "fontMedium",
                                             "fontLarge",   "fontXLarge",  "fontXXLarge",  "fontHeading",
                                             "fontTitle",   "fontBoss",    "fontStart",    "fontChallenge"};
};

TEST_F(FontScriptsTest, SizesByLanguageScaleAndLargeText)
{
    Run("loadFonts");
    Run("loadScaledFonts");
    EXPECT_EQ(Size("fontSmall"), 19);
    EXPECT_EQ(Size("fontTitle"), 48);
    EXPECT_EQ(Size("fontBoss"), 72);
    EXPECT_EQ(Size("fontConsole"), 14);
    EXPECT_EQ(Size("font100"), 100);

    SetGlobal("font_extra_size", 13);
    Run("loadFonts");
    Run("loadScaledFonts");
    EXPECT_EQ(Size("fontSmall"), 26) << "25.5 goes up";
    EXPECT_EQ(Size("fontSmallAlt"), 22);
    EXPECT_EQ(Size("fontConsole"), 14);
    EXPECT_EQ(Size("font100"), 113);

    // Korean at scale 1.5 without large text.
    SetGlobal("font_extra_size", 0);
    SetGlobal("guiScale", 1.5);
    SetBase({33, 42, 49, 56, 88, 105});
    SetGlobal("fontName", "NotoSansKR-Medium.otf");
    SetGlobal("fontTitleName", "NotoSansKR-Medium.otf");
    Run("loadScaledFonts");
    EXPECT_EQ(Size("fontTitle"), 63);
    EXPECT_EQ(Size("fontHeading"), 43);
}

TEST_F(FontScriptsTest, RemakingLeavesTwelveAndUndefinedScaleSkips)
{
    Run("loadScaledFonts");
    const std::vector<pkx::Value> first = Interface();
    EXPECT_EQ(Existing(first), 12);
    Run("loadScaledFonts");
    EXPECT_EQ(Existing(first), 0) << "the first twelve are deleted";
    EXPECT_EQ(Existing(Interface()), 12);

    SetGlobal("guiScale", pkx::undefined);
    const std::vector<pkx::Value> before = Interface();
    Run("loadScaledFonts");
    Run("loadFonts");
    EXPECT_NE(harness.Log().find("skipping scaled fonts because gui scale is undefined"), std::string::npos);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Interface()[i].toReal(), before[i].toReal());
    EXPECT_TRUE(skinTest_font_exists(Global("font100")).toBool());
}

TEST_F(FontScriptsTest, MissingTitleFontLeavesMinusOne)
{
    SetGlobal("fontTitleName", "NoSuchFont.otf");
    Run("loadScaledFonts");
    EXPECT_EQ(Global("fontBoss").toReal(), -1);
    EXPECT_EQ(Global("fontTitle").toReal(), -1);
    EXPECT_TRUE(skinTest_font_exists(Global("fontSmall")).toBool());
}

}  // namespace
