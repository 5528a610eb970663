#include <filesystem>
#include <fstream>
#include <memory>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Support/IniFile.h"
#include "Files/Run/SleepSettings.h"
#include "GameDataTestSupport.h"

namespace {

class OptionsTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        m_copyOnWrite = g_ArrayCopyOnWrite;
        m_strict = g_StrictNumberParsing;
    }
    void TearDown() override
    {
        g_ArrayCopyOnWrite = m_copyOnWrite;
        g_StrictNumberParsing = m_strict;
        GameDataTest::TearDown();
    }
    // Loads a file whose only chunk beside the header is OPTN.
    bool LoadOptions(const DataFileWriter::Options& options)
    {
        DataFileWriter w;
        w.options = options;
        return ScanAndLoad(w.Build());
    }
    bool m_copyOnWrite = false;
    bool m_strict = true;
};

TEST_F(OptionsTest, ChunkSetsBitsColourAndConstants)
{
    const uint64_t bits = OPTION_FULLSCREEN | OPTION_FOREGROUND_ONLY | OPTION_ABORT_ON_ERROR |
                          OPTION_ARRAY_COPY_ON_WRITE | OPTION_NUMBER_TRAILING_OK | OPTION_AUDIO_ERRORS_LOGGED |
                          OPTION_NO_SANDBOX | (1ull << 3);
    ASSERT_TRUE(LoadOptions({-1, 2, bits, 0x123456,
                             {{"@@DrawColour", "0xFF0000"},
                              {"@@SleepMargin", "7"},
                              {"@@VersionMajor", "1"},
                              {"@@VersionMinor", "2"},
                              {"@@VersionBuild", "30"},
                              {"@@VersionRevision", "4"},
                              {"difficulty", "hard"}}}))
        << log;
    const GameOptions& o = g_GameOptions;
    EXPECT_TRUE(o.fullscreenRequest);
    EXPECT_FALSE(o.showCursor);  // bit 4 clear
    EXPECT_FALSE(o.altEnterTogglesFullscreen);
    EXPECT_TRUE(o.foregroundOnly && o.abortOnEveryError && o.sandboxOff && o.arrayCopyOnWrite);
    EXPECT_TRUE(o.keptFlags[1]);
    EXPECT_TRUE(o.jsonStrict);
    EXPECT_FALSE(o.numberParsingStrict);
    EXPECT_TRUE(o.methodOtherIsSelf);
    EXPECT_FALSE(o.audioErrorsAreRuntimeErrors);
    EXPECT_EQ(o.windowColour, 0xFF123456u);
    EXPECT_EQ(o.drawColour, 16711680);
    EXPECT_EQ(o.defaultDrawColour, 16711680);
    EXPECT_EQ(SleepMargin.load(), 7);
    EXPECT_EQ(o.version[0], 1);
    EXPECT_EQ(o.version[2], 30);
    EXPECT_EQ(o.version[3], 4);
    ASSERT_EQ(o.constants.size(), 1u);
    EXPECT_EQ(o.constants[0], std::make_pair(std::string("difficulty"), std::string("hard")));
    // Settings owned by the runtime follow.
    EXPECT_TRUE(g_ArrayCopyOnWrite);
    EXPECT_FALSE(g_StrictNumberParsing);
}

TEST_F(OptionsTest, DrawColourTextInAnyBase)
{
    const std::pair<const char*, int32_t> cases[] = {{"255", 255}, {"0x10", 16}, {"010", 8}, {"red", 0}};
    for (const auto& [text, value] : cases) {
        ASSERT_TRUE(LoadOptions({-1, 2, 0, 0, {{"@@DrawColour", text}}}));
        EXPECT_EQ(g_GameOptions.drawColour, value) << text;
    }
}

TEST_F(OptionsTest, CommandLineAndWallpaperWin)
{
    ParseCommandLine("r -inawindow -sleepmargin 3 -wallpaper");
    ASSERT_TRUE(LoadOptions({-1, 2, OPTION_FULLSCREEN | OPTION_NO_SANDBOX, 0, {{"@@SleepMargin", "9"}}}));
    EXPECT_FALSE(g_GameOptions.fullscreenRequest);
    EXPECT_FALSE(g_GameOptions.sandboxOff);
    EXPECT_EQ(SleepMargin.load(), 3);
}

TEST_F(OptionsTest, OtherFormatsChangeNothing)
{
    // A non-negative marker is the old format; format number 3 is ignored.
    for (const DataFileWriter::Options& o :
         {DataFileWriter::Options{5, 2, OPTION_FOREGROUND_ONLY, 0x10, {}},
          DataFileWriter::Options{-1, 3, OPTION_FOREGROUND_ONLY, 0x10, {{"@@SleepMargin", "1"}}}}) {
        ASSERT_TRUE(LoadOptions(o)) << log;
        EXPECT_FALSE(g_GameOptions.foregroundOnly);
        EXPECT_EQ(g_GameOptions.windowColour, 0xFFFFFFu);
        EXPECT_EQ(SleepMargin.load(), 10);
    }
}

TEST_F(OptionsTest, ResetRestoresTheDefaults)
{
    ASSERT_TRUE(LoadOptions({-1, 2, OPTION_FOREGROUND_ONLY, 0x10, {{"x", "y"}}}));
    g_GameOptions.errorDialogOn = false;
    Options_Reset();
    EXPECT_FALSE(g_GameOptions.foregroundOnly);
    EXPECT_TRUE(g_GameOptions.showCursor && g_GameOptions.altEnterTogglesFullscreen && g_GameOptions.errorDialogOn);
    EXPECT_EQ(g_GameOptions.windowColour, 0xFFFFFFu);
    EXPECT_TRUE(g_GameOptions.constants.empty());
}

TEST_F(OptionsTest, IniKeys)
{
    const std::unique_ptr<IniFile> ini(IniFile::FromText(
        "; options\r\n"
        "[DEFAULT]\r\n"
        "OrientLandscape = True\r\n"
        "OrientPortrait=TRUE\r\n"
        "OrientLandscapeFlipped=\"False\"\r\n"
        "OrientPortraitFlipped=5\r\n"
        "Debug=1\r\n"
        "Trace=0\r\n"
        "[Windows]\r\n"
        "VertexBufferMethod=3\r\n"
        "AlternateSyncMethod=1\r\n"
        "SleepMargin=-5\r\n"));
    Options_ReadIni(ini.get());
    const GameOptions& o = g_GameOptions;
    EXPECT_TRUE(o.orientations[0]);   // landscape
    EXPECT_FALSE(o.orientations[1]);  // "TRUE" is not "True": its number, 0
    EXPECT_FALSE(o.orientations[2]);  // landscape flipped
    EXPECT_TRUE(o.orientations[3]);   // portrait flipped
    EXPECT_TRUE(o.debugSwitch);
    EXPECT_EQ(g_RunOptions.debugOverlayFlags, 0x40000002u);
    EXPECT_FALSE(g_RunOptions.trace);
    EXPECT_EQ(g_RunOptions.vertexBufferMethod, 0);  // 3 changes nothing
    EXPECT_FALSE(g_RunOptions.noVertexBuffer);
    EXPECT_TRUE(g_RunOptions.manualVSync);
    EXPECT_EQ(SleepMargin.load(), 0);
}

TEST_F(OptionsTest, IniGivesWayToTheCommandLine)
{
    ParseCommandLine("r -sleepmargin 3 -multivb -manualvsync");
    const std::unique_ptr<IniFile> ini(IniFile::FromText(
        "[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod=0\nSleepMargin=12\n[DEFAULT]\nTrace=1\n"));
    Options_ReadIni(ini.get());
    EXPECT_EQ(SleepMargin.load(), 3);
    EXPECT_EQ(g_RunOptions.vertexBufferMethod, 1);
    EXPECT_FALSE(g_RunOptions.noVertexBuffer);
    EXPECT_TRUE(g_RunOptions.manualVSync);
    EXPECT_TRUE(g_RunOptions.trace);

    CommandLine_ResetForTests();
    const std::unique_ptr<IniFile> vb(IniFile::FromText("[Windows]\nVertexBufferMethod=2\n"));
    Options_ReadIni(vb.get());
    EXPECT_TRUE(g_RunOptions.noVertexBuffer);
}

TEST_F(OptionsTest, PreGraphicsCallsRunForEverySectionThatAsks)
{
    const std::unique_ptr<IniFile> ini(IniFile::FromText(
        "[one]\nPreGraphicsInitFile=libone.so\nPreGraphicsInitArg=fast\n"
        "[two]\nother=1\n"
        "[three]\nPreGraphicsInitFile=libthree.so\n"));
    Options_ReadPreGraphicsIni(ini.get());
    // Neither library lies beside the program: each section's list is reported.
    const size_t one = log.find("Failed to initialized extension, tried files: libone.so.\n");
    const size_t three = log.find("Failed to initialized extension, tried files: libthree.so.\n");
    EXPECT_NE(one, std::string::npos) << log;
    EXPECT_NE(three, std::string::npos) << log;
    EXPECT_LT(one, three);
}

TEST_F(OptionsTest, MissingIniLeavesTheDefaults)
{
    Options_ReadIni(nullptr);
    EXPECT_TRUE(g_GameOptions.orientations[0] && g_GameOptions.orientations[1]);
    EXPECT_EQ(SleepMargin.load(), 10);
    EXPECT_FALSE(g_GameOptions.debugSwitch);
}

TEST_F(OptionsTest, LoaderReadsTheIniBesideTheGame)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pkx_options_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    DataFileWriter w;
    ASSERT_TRUE(w.WriteTo((dir / "game.win").string()));
    {
        // The start-up file follows the INI file rules: a comment may follow a
        // value, a repeated section's keys are lost, section names are taken
        // verbatim (" DEFAULT " is another section) and "key=" makes no key.
        std::ofstream ini(dir / "options.ini");
        ini << "[Windows]\nSleepMargin=4 ; four\n"
               "[Windows]\nSleepMargin=9\n"
               "[ DEFAULT ]\nTrace=1\n"
               "[DEFAULT]\nDebug=\nTrace=0 # off\n";
    }
    g_GameFilePath = (dir / "game.win").string();
    ASSERT_TRUE(RunnerLoadGame()) << log;
    EXPECT_EQ(SleepMargin.load(), 4);
    EXPECT_FALSE(g_RunOptions.trace);
    IniFile* read = GameData_OptionsIni();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->FindValue("Windows", "SleepMargin"), "4");
    EXPECT_STREQ(read->FindValue(" DEFAULT ", "Trace"), "1");
    EXPECT_STREQ(read->FindValue("DEFAULT", "Trace"), "0");
    EXPECT_EQ(read->FindKey("DEFAULT", "Debug"), nullptr);
    EXPECT_NE(log.find("Checking if INIFile exists at " + (dir / "options.ini").string()), std::string::npos) << log;
    EXPECT_NE(log.find("INIFile " + (dir / "options.ini").string() + " Exists, loading....\n"), std::string::npos);
    EXPECT_NE(GameData_OptionsIni(), nullptr);
    EXPECT_NE(log.find("Loaded File " + (dir / "game.win").string() + "("), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
