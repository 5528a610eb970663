// Save file backups: the log lines of each path, sequence numbers within one
// second, the newest backup chosen by its name, rotation down to ten, and
// names outside the pattern left alone. The date built-ins read a fixed clock.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Files/Function/Function_Date.h"
#include "tests/game/GameScriptTest.h"

namespace {

constexpr std::time_t kMay2 = 1714633509;  // 2024-05-02 07:05:09 UTC

class BackupSaveFileTest : public GameScriptTest {
protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        std::filesystem::create_directories(SavePath(""));
    }
    void TearDown() override { g_DateFixedNow = 0; }

    // The "Backup Log: " lines of one run, the elapsed-time line last.
    std::vector<std::string> Backup(std::time_t now)
    {
        g_DateFixedNow = now;
        const size_t from = harness.Log().size();
        Call("backupSaveFile");
        EXPECT_EQ(harness.LastError(), "");
        std::vector<std::string> lines;
        std::istringstream log(harness.Log().substr(from));
        for (std::string line; std::getline(log, line);)
            if (line.rfind("Backup Log: ", 0) == 0) lines.push_back(line);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            const std::string& last = lines.back();
            EXPECT_EQ(last.rfind("Backup Log: INFO: ", 0), 0u) << last;
            EXPECT_EQ(last.substr(last.size() - 8), "ms taken") << last;
            lines.pop_back();
        }
        return lines;
    }
    static std::set<std::string> Backups()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(SavePath("")))
            if (entry.path().extension() == ".bak") names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(BackupSaveFileTest, RunsAtLoadWithoutASaveFile)
{
    EXPECT_NE(harness.Log().find("Backup Log: WARNING: save.ini does not exist"), std::string::npos);
    EXPECT_EQ(Backup(kMay2), std::vector<std::string>{"Backup Log: WARNING: save.ini does not exist"});
    EXPECT_TRUE(Backups().empty());
    EXPECT_FALSE(std::filesystem::exists(SavePath("save.ini")));
}

TEST_F(BackupSaveFileTest, FirstSameSecondAndUnchanged)
{
    WriteSaveText("save.ini", "[a]\r\nb=\"1\"\r\n");
    EXPECT_EQ(Backup(kMay2), (std::vector<std::string>{
                                 "Backup Log: INFO: save.ini exists",
                                 "Backup Log: INFO: finding existing backups...",
                                 "Backup Log: INFO: 0 backups found",
                                 "Backup Log: INFO: save.ini needs backing up",
                                 "Backup Log: INFO: copying save.ini to save-20240502070509-0.bak...",
                                 "Backup Log: INFO: save-20240502070509-0.bak created",
                                 "Backup Log: INFO: save-20240502070509-0.bak matches save.ini - success",
                             }));
    EXPECT_EQ(ReadSaveText("save-20240502070509-0.bak"), ReadSaveText("save.ini"));

    EXPECT_EQ(Backup(kMay2 + 60), (std::vector<std::string>{
                                      "Backup Log: INFO: save.ini exists",
                                      "Backup Log: INFO: finding existing backups...",
                                      "Backup Log: INFO: 1 backup found",
                                      "Backup Log: INFO: save.ini matches most recent backup - no action needed",
                                  }));

    WriteSaveText("save.ini", "[a]\r\nb=\"2\"\r\n");
    const std::vector<std::string> lines = Backup(kMay2);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "Backup Log: INFO: copying save.ini to save-20240502070509-1.bak...");
    EXPECT_EQ(Backups(), (std::set<std::string>{"save-20240502070509-0.bak", "save-20240502070509-1.bak"}));
}

TEST_F(BackupSaveFileTest, NewestByNameNotByFileTime)
{
    // The newest by name holds the current text though it was written first.
    WriteSaveText("save.ini", "same");
    WriteSaveText("save-20240101000000-2.bak", "same");
    WriteSaveText("save-20240101000000-1.bak", "older");
    WriteSaveText("save-20231231235959-9.bak", "oldest");
    const std::vector<std::string> lines = Backup(kMay2);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Backup Log: INFO: 3 backups found");
    EXPECT_EQ(lines[3], "Backup Log: INFO: save.ini matches most recent backup - no action needed");
}

TEST_F(BackupSaveFileTest, RotationKeepsTenAndIgnoresOtherNames)
{
    struct Case {
        int existing;
        const char* removal;
        int deleted;
    };
    for (const Case& c : std::vector<Case>{{10, "Backup Log: INFO: deleting 1 oldest backup, so that 10 remain", 1},
                                          {12, "Backup Log: INFO: deleting 3 oldest backups, so that 10 remain", 3}}) {
        for (const auto& entry : std::filesystem::directory_iterator(SavePath("")))
            if (entry.path().extension() == ".bak") std::filesystem::remove_all(entry.path());
        std::set<std::string> kept;
        for (int i = 0; i < c.existing; ++i) {
            const std::string name = "save-202301" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "000000-0.bak";
            WriteSaveText(name, "old" + std::to_string(i));
            if (i >= c.deleted) kept.insert(name);
        }
        const std::set<std::string> strangers = {"save-old-copy.bak", "save-2024-1-2.bak", "save-1-2-3.bak",
                                                 "save-20200101000000-.bak"};
        for (const std::string& name : strangers) WriteSaveText(name, "x");
        std::filesystem::create_directories(SavePath("save-20100101000000-0.bak"));
        WriteSaveText("save.ini", "new");

        const std::vector<std::string> lines = Backup(kMay2);
        ASSERT_EQ(lines.size(), 8u) << c.existing;
        EXPECT_EQ(lines[2], "Backup Log: INFO: " + std::to_string(c.existing) + " backups found");
        EXPECT_EQ(lines[7], c.removal);
        kept.insert("save-20240502070509-0.bak");
        kept.insert(strangers.begin(), strangers.end());
        kept.insert("save-20100101000000-0.bak");
        EXPECT_EQ(Backups(), kept) << c.existing;
    }
}

}  // namespace
