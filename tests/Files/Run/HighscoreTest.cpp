// The highscore table's order and its "hiscore.dat" file: the byte layout,
// damaged files and when the file is written.
#include <gtest/gtest.h>

#include <string>

#include "Files/Run/Highscore.h"
#include "Files/Support/FileSystem.h"
#include "tests/Files/Support/FileTestSandbox.h"
#include "tests/support/ConsoleCapture.h"

namespace {

std::string Word(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

class HighscoreTest : public ::testing::Test {
protected:
    void SetUp() override { Highscore_Clear(); }
    void TearDown() override { Highscore_Clear(); }
};

TEST_F(HighscoreTest, ScoresGoBelowEqualOnesAndLowerThanAllChangeNothing)
{
    for (int32_t v : {50, 40, 30, 20, 10, 9, 8, 7, 6, 5}) Highscore_Add("p", v);
    Highscore_Add("same", 30);
    EXPECT_EQ(Highscore_GetName(3), "p");
    EXPECT_EQ(Highscore_GetName(4), "same");
    EXPECT_EQ(Highscore_GetValue(10), 6);
    Highscore_Save();  // nothing to write: no save area here; clears the flag
    EXPECT_FALSE(Highscore_Changed());
    Highscore_Add("low", 6);
    EXPECT_FALSE(Highscore_Changed());
    EXPECT_EQ(Highscore_GetValue(10), 6);
}

TEST_F(HighscoreTest, TheFileHoldsPaddedNamesAndTheTotalSize)
{
    Highscore_Add("Hello", 7);
    const std::string bytes = Highscore_Serialise();
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    EXPECT_EQ(bytes.substr(4, 4), Word(uint32_t(bytes.size())));
    EXPECT_EQ(bytes.substr(8, 16), Word(5) + "Hello\xF0\xF0\xF0" + Word(7));
    EXPECT_EQ(bytes.substr(24, 16), Word(8) + "<nobody>" + Word(0));

    // An unnamed place is two zero words, and reads back as such.
    std::string unnamed = bytes.substr(0, 24) + Word(0) + Word(0) + bytes.substr(40);
    unnamed.replace(4, 4, Word(uint32_t(unnamed.size())));
    Highscore_LoadBytes(reinterpret_cast<const uint8_t*>(unnamed.data()), unnamed.size());
    EXPECT_EQ(Highscore_GetName(2), "");
    EXPECT_EQ(Highscore_GetName(3), "<nobody>");
}

TEST_F(HighscoreTest, DamagedFilesLeaveTheTableAsItWas)
{
    Highscore_Add("Ada", 900);
    const std::string good = Highscore_Serialise();
    Highscore_Clear();
    Highscore_Add("Kept", 1);
    const auto load = [](const std::string& b) {
        Highscore_LoadBytes(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    };
    load("HISX" + good.substr(4));
    EXPECT_EQ(Highscore_GetName(1), "Kept");
    load(good.substr(0, good.size() - 1));  // shorter than its size word
    EXPECT_EQ(Highscore_GetName(1), "Kept");
    // A name longer than 256 bytes ends the reading at its place.
    std::string longName = "HISC" + Word(0) + Word(3) + "Bob" + std::string(1, '\xF0') + Word(12) + Word(300) +
                           std::string(300, 'x') + Word(5);
    longName.replace(4, 4, Word(uint32_t(longName.size())));
    load(longName);
    EXPECT_EQ(Highscore_GetName(1), "Bob");
    EXPECT_EQ(Highscore_GetValue(1), 12);
    EXPECT_EQ(Highscore_GetName(2), "<nobody>");
    EXPECT_FALSE(Highscore_Changed());
}

TEST_F(HighscoreTest, SaveWritesOnlyAChangedTable)
{
    FileTestSandbox box;
    Highscore_Save();
    EXPECT_FALSE(FileExistsUTF8((box.save + "hiscore.dat").c_str()));
    Highscore_Add("Ada", 900);
    Highscore_Save();
    const std::string written = FileTestSandbox::Read(box.save + "hiscore.dat");
    EXPECT_EQ(written, Highscore_Serialise());
    Highscore_Clear();
    HighScore_Load();
    EXPECT_EQ(Highscore_GetName(1), "Ada");
    EXPECT_EQ(Highscore_GetValue(1), 900);
}

TEST_F(HighscoreTest, AFailedWriteKeepsTheTableChangedAndTheOldFile)
{
    FileTestSandbox box;
    Highscore_Add("Old", 10);
    Highscore_Save();
    const std::string old = FileTestSandbox::Read(box.save + "hiscore.dat");

    Highscore_Add("New", 20);
    FileSystem_SetAtomicWriteHook([](const char*, const char*) { return false; });
    {
        ConsoleCapture console;
        Highscore_Save();
        EXPECT_NE(console.text().find("hiscore.dat"), std::string::npos);
    }
    EXPECT_TRUE(Highscore_Changed());
    EXPECT_EQ(FileTestSandbox::Read(box.save + "hiscore.dat"), old);  // replaced only when complete
    EXPECT_EQ(Highscore_GetName(1), "New");

    // The next save (shutdown) writes it.
    FileSystem_SetAtomicWriteHook(nullptr);
    Highscore_Save();
    EXPECT_FALSE(Highscore_Changed());
    Highscore_Clear();
    HighScore_Load();
    EXPECT_EQ(Highscore_GetName(1), "New");
    EXPECT_EQ(Highscore_GetName(2), "Old");
}

}  // namespace
