#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FileTestSandbox.h"
#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"
#include "Files/Support/RunnerFolders.h"
#include "support/ConsoleCapture.h"

namespace {

class RunnerFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerFolders_SetSystemTempFolder((box.root + "tmp").c_str());
        RunnerFolders_SetCacheRoot((box.root + "cache").c_str());
        ::mkdir((box.root + "tmp").c_str(), 0777);
    }
    void TearDown() override
    {
        RunnerFolders_Forget();
        RunnerFolders_SetSystemTempFolder(nullptr);
        RunnerFolders_SetCacheRoot(nullptr);
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

long long NumberOf(const char* folder)
{
    std::string text = folder;
    text.pop_back();
    return std::atoll(text.substr(text.rfind('.') + 1).c_str());
}

TEST_F(RunnerFoldersTest, TemporaryFoldersAreNumberedAndAdmitted)
{
    EXPECT_EQ(GetTempDirectory(), nullptr);
    CreateTempDirectory();
    ASSERT_NE(GetTempDirectory(), nullptr);
    std::string first = GetTempDirectory();
    EXPECT_EQ(first.rfind(box.root + "tmp/Halvane.", 0), 0u) << first;
    EXPECT_TRUE(DirectoryExistsUTF8(first.c_str()));
    struct stat info;
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second run in the same second takes the next number.
    RunnerFolders_Forget();
    CreateTempDirectory();
    std::string second = GetTempDirectory();
    EXPECT_EQ(NumberOf(second.c_str()), NumberOf(first.c_str()) + 1);

    // Files there may be written and read although they lie outside both areas.
    std::string file = second + "scratch.bin";
    ASSERT_TRUE(WriteSaveFile(file.c_str(), "abc", 3));
    EXPECT_TRUE(BundleFileExists(file.c_str()));
    EXPECT_EQ(console.text().find("not allowing"), std::string::npos);
    // The admission stops at the folder's end.
    std::string sibling = second.substr(0, second.size() - 1) + "X/f.bin";
    EXPECT_FALSE(WriteSaveFile(sibling.c_str(), "x", 1));

    DeleteTempDirectory();
    EXPECT_EQ(GetTempDirectory(), nullptr);
    EXPECT_FALSE(FileTestSandbox::Exists(second));
    EXPECT_TRUE(FileTestSandbox::Exists(first));
}

TEST_F(RunnerFoldersTest, GameWithoutANameUsesTheRunnerName)
{
    GameIdentity_SetName(nullptr);
    CreateTempDirectory();
    ASSERT_NE(GetTempDirectory(), nullptr);
    EXPECT_EQ(std::string(GetTempDirectory()).rfind(box.root + "tmp/Kilnmark.", 0), 0u);
    EXPECT_EQ(GetCacheDirectory(), nullptr);
    DeleteTempDirectory();
}

TEST_F(RunnerFoldersTest, CacheFolderIsMadeOnceAndKept)
{
    const char* cache = GetCacheDirectory();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache), box.root + "cache/Halvane/");
    EXPECT_TRUE(DirectoryExistsUTF8(cache));
    EXPECT_EQ(GetCacheDirectory(), cache);
    EXPECT_TRUE(AllowedPathList_ContainsDirectory(&AllowedWritePaths, (box.root + "cache/Halvane/x").c_str()));
    EXPECT_TRUE(AllowedPathList_ContainsDirectory(&AllowedReadPaths, (box.root + "cache/Halvane/x").c_str()));

    RunnerFolders_Forget();
    EXPECT_STREQ(GetCacheDirectory(), (box.root + "cache/Halvane/").c_str());  // an existing folder is fine
}

TEST_F(RunnerFoldersTest, FailuresAreLogged)
{
    FileTestSandbox::Write(box.root + "cache", "a file in the way");
    EXPECT_EQ(GetCacheDirectory(), nullptr);
    EXPECT_NE(console.text().find("Unable to create cache directory " + box.root + "cache/Halvane/"), std::string::npos);

    RunnerFolders_SetSystemTempFolder((box.root + "no/such/tmp").c_str());
    CreateTempDirectory();
    EXPECT_EQ(GetTempDirectory(), nullptr);
    EXPECT_NE(console.text().find("Unable to create temporary directory"), std::string::npos);
}

TEST(FileSystemTest, FolderTreesAreMadeAndRemovedWithoutFollowingLinks)
{
    FileTestSandbox box;
    ConsoleCapture console;
    std::string deep = box.root + "a/b/c";
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive((deep + "/").c_str()));
    EXPECT_FALSE(CreateDirectoryRecursive(""));
    FileTestSandbox::Write(box.root + "file", "x");
    EXPECT_FALSE(CreateDirectoryRecursive((box.root + "file/sub").c_str()));
    EXPECT_NE(console.text().find("Error creating directory " + box.root + "file (error code"), std::string::npos);

    FileTestSandbox::Write(box.root + "keep/precious.txt", "keep");
    FileTestSandbox::Write(deep + "/data.txt", "x");
    ::chmod((deep + "/data.txt").c_str(), 0444);
    ASSERT_EQ(::symlink((box.root + "keep").c_str(), (box.root + "a/b/link").c_str()), 0);
    ASSERT_EQ(::symlink((box.root + "keep").c_str(), (box.root + "toplink").c_str()), 0);

    EXPECT_FALSE(DeleteDirectoryTree((box.root + "toplink").c_str()));  // a link is not a folder to empty
    EXPECT_FALSE(DeleteDirectoryTree((box.root + "toplink/").c_str()));
    EXPECT_TRUE(FileTestSandbox::Exists(box.root + "keep/precious.txt"));

    EXPECT_TRUE(DeleteDirectoryTree((box.root + "a/").c_str()));
    EXPECT_FALSE(FileTestSandbox::Exists(box.root + "a"));
    EXPECT_EQ(FileTestSandbox::Read(box.root + "keep/precious.txt"), "keep");
    EXPECT_FALSE(DeleteDirectoryTree((box.root + "a").c_str()));
}

TEST(FileSystemTest, AttributesAsTheGameSeesThem)
{
    FileTestSandbox box;
    FileTestSandbox::Write(box.root + "plain", "");
    FileTestSandbox::Write(box.root + ".hidden", "");
    FileTestSandbox::Write(box.root + "locked", "");
    ::chmod((box.root + "locked").c_str(), 0444);
    EXPECT_EQ(FileAttributesUTF8((box.root + "plain").c_str()), FILE_ATTR_ARCHIVE);
    EXPECT_EQ(FileAttributesUTF8((box.root + ".hidden").c_str()), FILE_ATTR_ARCHIVE | FILE_ATTR_HIDDEN);
    EXPECT_EQ(FileAttributesUTF8((box.root + "locked").c_str()), FILE_ATTR_ARCHIVE | FILE_ATTR_READONLY);
    EXPECT_EQ(FileAttributesUTF8(box.root.c_str()), FILE_ATTR_DIRECTORY);
    EXPECT_EQ(FileAttributesUTF8((box.root + "none").c_str()), -1);

    // A read-only file is not replaced by a save.
    EXPECT_FALSE(AtomicWriteFile((box.root + "locked").c_str(), "x", 1));
    EXPECT_EQ(FileTestSandbox::Read(box.root + "locked"), "");
}

}  // namespace
