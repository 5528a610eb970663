#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FileTestSandbox.h"
#include "Files/Support/IniFile.h"
#include "support/ConsoleCapture.h"

namespace {

std::unique_ptr<IniFile> Parse(const std::string& text) { return std::unique_ptr<IniFile>(IniFile::FromText(text.c_str())); }

// The value of a key, "<absent>" when there is none.
std::string Value(IniFile& ini, const char* section, const char* key)
{
    IniKey* found = ini.FindKey(section, key);
    return found != nullptr ? found->value : "<absent>";
}

TEST(IniParseTest, ReadsTheTextFormat)
{
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"comment after value", "[s]\nkey = some value   ; note\n", "s", "key", "some value"},
        {"quoted value keeps ; and drops the rest", "[s]\nkey=\"a;b\"   other text\n", "s", "key", "a;b"},
        {"apostrophes quote too", "[s]\nkey='x \"y\"' z\n", "s", "key", "x \"y\""},
        {"unclosed quote runs to the line end", "[s]\nkey=\"open\r\nnext=1\n", "s", "key", "open"},
        {"key with '=' only does not exist", "[s]\nkey=\nnext=1\n", "s", "key", "<absent>"},
        {"empty value before a comment does not exist", "[s]\nkey= ; c\n", "s", "key", "<absent>"},
        {"keys before the first header are ignored", "key=1\n[s]\nother=2\n", "s", "key", "<absent>"},
        {"comment line with LF only", "[s]\n; comment\nkey=1\n", "s", "key", "1"},
        {"hash comments", "[s]\n# comment\r\nkey=1 # more\r\n", "s", "key", "1"},
        {"byte-order mark", "\xEF\xBB\xBF[s]\nkey=1\n", "s", "key", "1"},
        {"CR-only line ends", "[s]\rkey=1\rnext=2\r", "s", "next", "2"},
        {"tab and space around the name", "[s]\n\tkey \t= v\n", "s", "key", "v"},
        {"empty key name", "[s]\n=v\n", "s", "", "v"},
        {"first value of a repeated key wins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
        {"section names are verbatim", "[ spaced ]\nk=1\n", " spaced ", "k", "1"},
        {"a line without '=' joins the next key's name", "[s]\nstray\nk=1\n", "s", "stray\nk", "1"},
        {"no closing bracket ends the parse", "[s]\nk=1\n[broken\nj=2\n", "s", "j", "<absent>"},
        {"value at the end without a line end", "[s]\nk=last", "s", "k", "last"},
    };
    for (const Case& c : cases) {
        auto ini = Parse(c.text);
        EXPECT_EQ(Value(*ini, c.section, c.key), c.value) << c.what;
        EXPECT_FALSE(ini->IsDirty()) << c.what;
    }
}

TEST(IniParseTest, RepeatedSectionKeepsTheFirstOnesKeys)
{
    auto ini = Parse("[a]\nx=1\n[b]\ny=2\n[a]\nx=9\nz=3\n[b]\nw=4\n");
    EXPECT_EQ(Value(*ini, "a", "x"), "1");
    EXPECT_EQ(Value(*ini, "a", "z"), "<absent>");
    EXPECT_EQ(Value(*ini, "b", "w"), "<absent>");
    EXPECT_EQ(ini->Serialise(), "[a]\r\nx=\"1\"\r\n[b]\r\ny=\"2\"\r\n");
    EXPECT_EQ(Parse("no sections at all")->Serialise(), "");
    EXPECT_EQ(Parse("\xEF\xBB[s]\nk=1\n")->Serialise(), "[s]\r\nk=\"1\"\r\n");
}

TEST(IniWriteTest, WritesInCreationOrderAndRoundTripsByteForByte)
{
    auto ini = Parse("");
    ini->WriteValue("Settings", "volume", "0.800000");
    ini->WriteValue("Settings", "language", "en");
    ini->WriteValue("Bindings", "fire", "32");
    ini->WriteValue("Account", "name", "pilot one");
    ini->WriteValue("Settings", "fullscreen", "");
    ini->WriteValue("Empty", "x", "1");
    ini->DeleteKey("Empty", "x");
    ini->WriteValue("Settings", "language", "de");  // a changed key keeps its place
    const std::string expected =
        "[Settings]\r\nvolume=\"0.800000\"\r\nlanguage=\"de\"\r\nfullscreen=\"\"\r\n"
        "[Bindings]\r\nfire=\"32\"\r\n"
        "[Account]\r\nname=\"pilot one\"\r\n"
        "[Empty]\r\n";
    std::string text = ini->Serialise();
    EXPECT_EQ(text, expected);

    // Read back, changed and written again: the same bytes.
    auto again = Parse(text);
    again->WriteValue("Settings", "volume", "0.800000");
    EXPECT_TRUE(again->IsDirty());
    EXPECT_EQ(again->Serialise(), expected);
}

TEST(IniWriteTest, QuotesAreNotEscaped)
{
    auto ini = Parse("");
    ini->WriteValue("s", "k", "say \"hi\"");
    std::string text = ini->Serialise();
    EXPECT_EQ(text, "[s]\r\nk=\"say \"hi\"\"\r\n");
    EXPECT_EQ(Value(*Parse(text), "s", "k"), "say ");
}

TEST(IniWriteTest, DeletesReportWhatTheyRemoved)
{
    auto ini = Parse("[s]\nk=1\n");
    EXPECT_FALSE(ini->DeleteKey("s", "missing"));
    EXPECT_FALSE(ini->DeleteSection("missing"));
    EXPECT_FALSE(ini->IsDirty());
    EXPECT_TRUE(ini->DeleteKey("s", "k"));
    EXPECT_TRUE(ini->IsDirty());
    EXPECT_TRUE(ini->DeleteSection("s"));
    EXPECT_FALSE(ini->WriteValue(nullptr, "k", "v"));
    EXPECT_FALSE(ini->WriteValue("s", nullptr, "v"));
}

class IniFileTest : public ::testing::Test {
protected:
    void TearDown() override { Ini_Shutdown(); }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(IniFileTest, FlushCommandWritesAtOnceOnlyForNow)
{
    IniFile ini("save.ini", false, false);
    ini.WriteValue("s", "k", "1");
    ini.WriteValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "now");
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "save.ini"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    ini.WriteValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[s]\r\nk=\"1\"\r\n");
    EXPECT_FALSE(ini.IsDirty());
}

TEST_F(IniFileTest, ShippedIniIsReadFromTheBundleAndWrittenToTheSaveArea)
{
    FileTestSandbox::Write(box.bundle + "defaults.ini", "[s]\nk=shipped\n");
    Ini_Open("defaults.ini");
    ASSERT_NE(Ini_Current(), nullptr);
    EXPECT_EQ(Value(*Ini_Current(), "s", "k"), "shipped");
    Ini_Current()->WriteValue("s", "k", "mine");
    EXPECT_EQ(Ini_Close(), "[s]\r\nk=\"mine\"\r\n");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "defaults.ini"), "[s]\r\nk=\"mine\"\r\n");
    EXPECT_EQ(FileTestSandbox::Read(box.bundle + "defaults.ini"), "[s]\nk=shipped\n");

    Ini_Open("defaults.ini");  // the save-area copy now wins
    EXPECT_EQ(Value(*Ini_Current(), "s", "k"), "mine");
    // The start-up form reads only the bundle.
    IniFile options("defaults.ini", true, true);
    EXPECT_EQ(Value(options, "s", "k"), "shipped");
}

TEST_F(IniFileTest, ChangedIniIsWrittenAtShutdown)
{
    Ini_Open("save.ini");
    Ini_Current()->WriteValue("Progress", "level", "12.000000");
    Ini_Shutdown();
    EXPECT_EQ(Ini_Current(), nullptr);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[Progress]\r\nlevel=\"12.000000\"\r\n");
}

TEST_F(IniFileTest, FailedWriteKeepsTheChangesAndLogs)
{
    // The save folder cannot be made: a plain file stands where it should be.
    FileTestSandbox::Write(box.root + "save", "in the way");
    IniFile ini("save.ini", false, false);
    ini.WriteValue("s", "k", "1");
    EXPECT_FALSE(ini.WriteIfChanged());
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_NE(console.text().find("Failed to write INI file save.ini"), std::string::npos);

    ::unlink((box.root + "save").c_str());
    EXPECT_TRUE(ini.WriteIfChanged());
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[s]\r\nk=\"1\"\r\n");
}

}  // namespace
