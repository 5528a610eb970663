// Language choice from the override and the system locale, the localisation
// tables turned into global texts, and what switching languages sets.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(langTest_variable_global_set, "variable_global_set");
PKX_BUILTIN_REF_NAMED(langTest_variable_global_get, "variable_global_get");
PKX_BUILTIN_REF_NAMED(langTest_variable_global_exists, "variable_global_exists");

namespace {

const std::string kBom = "\xEF\xBB\xBF";

class LanguageScriptsTest : public GameScriptTest {
protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        saved = std::getenv("LC_ALL") != nullptr ? std::getenv("LC_ALL") : "";
        hadLocale = std::getenv("LC_ALL") != nullptr;
        // What start-up sets before the first masterText.
        SetGlobal("controlScheme", 0);
        SetGlobal("languageOverride", 0);
        SetGlobal("font_extra_size", 0);
        SetGlobal("guiScale", pkx::undefined);
        SetGlobal("fontConsole_base_size", 28);
        for (const char* font : {"font100", "fontConsole", "fontSmallAlt", "fontSmall", "fontMedium", "fontLarge",
                                 "fontXLarge", "fontXXLarge", "fontHeading", "fontTitle", "fontBoss", "fontStart",
                                 "fontChallenge"})
            SetGlobal(font, -1);
        WriteSaveText("localization.csv", kBom + "key,text\nHello,Hello\nOnlyEnglish,Only\n");
    }
    void TearDown() override
    {
        if (hadLocale)
            setenv("LC_ALL", saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    static pkx::Value Global(const std::string& name) { return langTest_variable_global_get(name); }
    static void SetGlobal(const std::string& name, const pkx::Value& v) { langTest_variable_global_set(name, v); }
    static bool Exists(const std::string& name) { return langTest_variable_global_exists(name).toBool(); }
    void Run(const char* script, double override)
    {
        SetGlobal("languageOverride", override);
        Call(script);
        ASSERT_EQ(harness.LastError(), "");
    }

    std::string saved;
    bool hadLocale = false;
};

TEST_F(LanguageScriptsTest, ChoiceFromLocaleAndOverride)
{
    struct Case {
        const char* locale;
        double override;
        const char* language;
    };
    for (const Case& c : std::vector<Case>{{"zh_TW.UTF-8", 0, "tchinese"},
                                           {"zh_HK", 0, "tchinese"},
                                           {"zh_CN.UTF-8", 0, "schinese"},
                                           {"en_BR.UTF-8", 0, "brazilian"},
                                           {"pt_PT.UTF-8", 0, "english"},
                                           {"de_DE.UTF-8", 0, "german"},
                                           {"C", 0, "english"},
                                           {"fr_FR.UTF-8", 10, "spanish"},
                                           {"fr_FR.UTF-8", 11, "german"},
                                           {"fr_FR.UTF-8", 12, "english"},
                                           {"fr_FR.UTF-8", 2.5, "english"},
                                           {"fr_FR.UTF-8", 4, "tchinese"}}) {
        setenv("LC_ALL", c.locale, 1);
        SetGlobal("languageOverride", c.override);
        EXPECT_EQ(Call("chooseLanguage").toString(), c.language) << c.locale << " " << c.override;
    }
}

TEST_F(LanguageScriptsTest, TableRows)
{
    WriteSaveText("german.csv", kBom +
                                    "First,Erste\n"
                                    "bad-key,x\n"
                                    "bad key,x\n"
                                    ",empty key\n"
                                    "Num_42,0042\n"
                                    "007,seven\n"
                                    "Twice,one\n"
                                    "Twice,two\n"
                                    "Multi,\"a\nb\"\n"
                                    "Escaped,c\\nd\n"
                                    "Blank,\n");
    Call("getLocFromFile", "german.csv");
    EXPECT_EQ(harness.LastError(), "");
    EXPECT_EQ(Global("strFirst").toString(), "Erste") << "other tables are read from their first line";
    EXPECT_FALSE(Exists("strbad-key"));
    EXPECT_FALSE(Exists("strbad key"));
    EXPECT_EQ(Global("strNum_42").toString(), "42");
    EXPECT_EQ(Global("str7").toString(), "seven");
    EXPECT_EQ(Global("strTwice").toString(), "two");
    EXPECT_EQ(Global("strMulti").toString(), "a\nb");
    EXPECT_EQ(Global("strEscaped").toString(), "c\nd");
    EXPECT_EQ(Global("strBlank").toString(), "");
    EXPECT_NE(harness.Log().find("Using localization file: german.csv"), std::string::npos);

    Call("getLocFromFile", "localization.csv", 1);
    EXPECT_FALSE(Exists("strkey")) << "the English table's first line is skipped";
    EXPECT_EQ(Global("strHello").toString(), "Hello");

    const size_t shown = harness.Messages().size();
    Call("getLocFromFile", "missing.csv");
    EXPECT_EQ(harness.LastError(), "");
    ASSERT_EQ(harness.Messages().size(), shown + 1);
    EXPECT_EQ(harness.Messages().back(), "Could not load file missing.csv");
}

TEST_F(LanguageScriptsTest, MasterTextAndSwitches)
{
    WriteSaveText("french.csv", kBom + "Hello,Bonjour\nOnlyFrench,Seul\n");
    WriteSaveText("spanish.csv", kBom + "Hello,Hola\n");
    WriteSaveText("changelog.txt", "v1\nfixed things");

    Run("masterText", 2);
    EXPECT_EQ(Global("language").toString(), "french");
    EXPECT_EQ(Global("languageString").toString(), "Français");
    EXPECT_EQ(Global("strHello").toString(), "Bonjour");
    EXPECT_EQ(Global("strOnlyEnglish").toString(), "Only");
    EXPECT_TRUE(Global("wideLanguage").toBool());
    EXPECT_EQ(Global("strChangelogContent").toString(), "v1\nfixed things");
    EXPECT_EQ(Global("strEmpty").toString(), "");
    EXPECT_EQ(Global("strGUIConstruct1Key1").toString(), "Q");
    EXPECT_EQ(Global("fontConsoleName").toString(), "Gidole-Regular.otf");
    EXPECT_NE(harness.Log().find("Current language (selected): french"), std::string::npos);

    Run("masterText", 10);
    EXPECT_EQ(Global("strHello").toString(), "Hola");
    EXPECT_EQ(Global("strOnlyFrench").toString(), "Seul") << "nothing resets the texts";
    EXPECT_FALSE(Global("wideLanguage").toBool());

    // Japanese (no table: the English texts stay) raises the page size; French keeps it.
    pkx::builtin[game::font_texture_page_size] = 1024;
    Run("masterText", 6);
    EXPECT_EQ(Global("strHello").toString(), "Hello");
    EXPECT_EQ(pkx::Value(pkx::builtin[game::font_texture_page_size]).toReal(), 2048);
    EXPECT_EQ(Global("fontXXLarge_base_size").toReal(), 90);
    EXPECT_EQ(Global("fontName").toString(), "03SmartFontUI.ttf");
    Run("masterText", 2);
    EXPECT_EQ(pkx::Value(pkx::builtin[game::font_texture_page_size]).toReal(), 2048);
    EXPECT_EQ(Global("fontTitle_base_size").toReal(), 120);
    EXPECT_EQ(Global("fontTitleName").toString(), "Ailerons-Typeface.otf");
}

// The tables, builds and changelog the game ships, read by the game's own
// scripts: every row lands, the header line does not, and the labels the
// code sets itself survive.
TEST_F(LanguageScriptsTest, TheShippedTablesLoad)
{
    auto shipped = [](const std::string& name) {
        std::ifstream in(std::string(PKX_GAME_ASSETS_DIR) + "/included/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const char* name : {"localization.csv", "german.csv", "changelog.txt"}) {
        ASSERT_FALSE(shipped(name).empty()) << name;
        WriteSaveText(name, shipped(name));
    }
    Run("masterText", 11);
    EXPECT_EQ(Global("language").toString(), "german");
    EXPECT_EQ(Global("strModTitleEfficiency").toString(), "ModTitleEfficiency");
    EXPECT_EQ(Global("strSettingsCustomSkinsCustom").toString(), "SettingsCustomSkinsCustom");
    EXPECT_FALSE(Exists("strkey")) << "the English header line is skipped";
    EXPECT_EQ(Global("strGUIConstruct1Key1").toString(), "Q");
    EXPECT_EQ(Global("strChangelogContent").toString(), shipped("changelog.txt"));
    EXPECT_EQ(harness.Log().find("CAUTION"), std::string::npos) << harness.Log();
}

}  // namespace
