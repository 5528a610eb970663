#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <cstdlib>
#include <string>

#include "FileTestSandbox.h"
#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

namespace {

const char* kRefused = "Error! not allowing file operation with filename '";

std::string Cwd()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

std::string SaveResolved(const char* name)
{
    std::string out;
    ResolveSavePath(out, name);
    return out;
}

std::string BundleResolved(const char* name)
{
    std::string out;
    ResolveBundlePath(out, name);
    return out;
}

// Sets an environment variable for a scope, putting the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

class FileAreasTest : public ::testing::Test {
protected:
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(FileAreasTest, SaveFolderFollowsTheGameNameAndTheRoamingBit)
{
    ScopedEnv data("XDG_DATA_HOME", box.root + "data");
    ScopedEnv config("XDG_CONFIG_HOME", box.root + "config");
    FileAreas_SetSaveFolder(nullptr);
    EXPECT_EQ(SaveResolved("save.ini"), box.root + "data/Halvane/save.ini");
    EXPECT_NE(console.text().find("SavePrePend = " + box.root + "data/Halvane/\n"), std::string::npos);

    FileAreas_SetSaveFolder(nullptr);
    GameIdentity_SetOptionFlags(GAME_OPTION_ROAMING_SAVE);
    EXPECT_EQ(SaveResolved("save.ini"), box.root + "config/Halvane/save.ini");

    // Without XDG variables the home folder's usual places are used.
    ScopedEnv home("HOME", box.root + "home");
    ::unsetenv("XDG_DATA_HOME");
    FileAreas_SetSaveFolder(nullptr);
    GameIdentity_SetOptionFlags(0);
    EXPECT_STREQ(GetSavePrePend(), (box.root + "home/.local/share/Halvane/").c_str());

    FileAreas_SetSaveFolder(nullptr);
    GameIdentity_SetName(nullptr);
    EXPECT_STREQ(GetSavePrePend(), "");
}

TEST_F(FileAreasTest, AProjectNameNamesOneFolderInsideTheDataFolder)
{
    ScopedEnv data("XDG_DATA_HOME", box.root + "data");
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"../../etc", ".._.._etc/"},  // one folder, no climbing out
        {"..", "_/"},
        {".", "_/"},
        {"a/b\\c", "a_b_c/"},
    };
    for (const auto& c : cases) {
        GameIdentity_SetName(c.name);
        FileAreas_SetSaveFolder(nullptr);
        EXPECT_EQ(std::string(GetSavePrePend()), box.root + "data/" + c.folder) << c.name;
    }
    GameIdentity_SetName("Halvane");
}

TEST_F(FileAreasTest, SaveResolverKeepsEveryNameInsideTheSaveArea)
{
    std::string cwd = Cwd();
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"save.ini", box.save + "save.ini"},
        {"sub\\deep\\x.txt", box.save + "sub/deep/x.txt"},
        {"./a/../b.txt", box.save + "b.txt"},
        {cwd + "/logs/run.txt", box.save + "logs/run.txt"},       // under the working folder
        {box.bundle + "shipped.csv", box.save + "shipped.csv"},  // under the game's folder
        {box.save + "direct.bin", box.save + "direct.bin"},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveResolved(c.name.c_str()), c.expected) << c.name;
    EXPECT_EQ(console.text().find(kRefused), std::string::npos);

    // ".." never climbs out: the result is inside the save folder or refused.
    for (const char* name : {"../escape.txt", "../../../../../../etc/passwd", "a/../../../x", "..\\..\\x"}) {
        std::string out = SaveResolved(name);
        EXPECT_TRUE(out.empty() || Path_IsInsideDirectory(box.save.c_str(), out.c_str())) << name << " -> " << out;
    }
}

TEST_F(FileAreasTest, RefusedPathsAreLoggedUnlessTheUserPickedThem)
{
    std::string outside = box.root + "elsewhere/picked.txt";
    EXPECT_EQ(SaveResolved(outside.c_str()), "");
    EXPECT_NE(console.text().find(kRefused + outside + "'.\n"), std::string::npos);
    EXPECT_FALSE(WriteSaveFile(outside.c_str(), "x", 1));
    EXPECT_FALSE(FileTestSandbox::Exists(outside));

    console.clear();
    AllowedPathList_Add(&AllowedWritePaths, outside.c_str(), false);
    EXPECT_EQ(SaveResolved(outside.c_str()), outside);
    EXPECT_EQ(console.text(), "");

    // A picked file under the game's folder is still redirected, with a warning.
    std::string inGame = box.bundle + "picked.txt";
    AllowedPathList_Add(&AllowedWritePaths, inGame.c_str(), false);
    EXPECT_EQ(SaveResolved(inGame.c_str()), box.save + "picked.txt");
    EXPECT_NE(console.text().find("Warning! Save location - redirected to: '" + box.save + "picked.txt'\n"),
              std::string::npos);

    std::string out = "unchanged";
    EXPECT_EQ(ResolveSavePath(out, ""), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ResolveBundlePath(out, nullptr), -1);
    char small[8] = "x";
    EXPECT_EQ(ResolveSavePath(small, sizeof small, "a-name-too-long-for-eight-bytes"), 0);
    EXPECT_STREQ(small, "");
}

TEST_F(FileAreasTest, RunnerFoldersUnderTheWorkingFolderStayWhereTheyAre)
{
    // The working folder is a home folder holding the runner's cache.
    std::string previous = Cwd();
    ASSERT_EQ(::chdir(box.root.c_str()), 0);
    std::string cache = box.root + "home/.cache/Halvane/";
    AllowedPathList_Add(&AllowedReadPaths, cache.c_str(), true);
    AllowedPathList_Add(&AllowedWritePaths, cache.c_str(), true);
    EXPECT_EQ(SaveResolved((cache + "x.bin").c_str()), cache + "x.bin");
    EXPECT_EQ(BundleResolved((cache + "x.bin").c_str()), cache + "x.bin");
    // Anything else under the working folder is still moved into the areas.
    EXPECT_EQ(SaveResolved((box.root + "home/other.bin").c_str()), box.save + "home/other.bin");
    EXPECT_EQ(BundleResolved((box.root + "home/other.bin").c_str()), box.bundle + "home/other.bin");
    EXPECT_EQ(console.text().find("redirected"), std::string::npos);
    ASSERT_EQ(::chdir(previous.c_str()), 0);
}

TEST_F(FileAreasTest, SandboxOffAcceptsAbsolutePathsAsTheyAre)
{
    FileSandboxDisabled = true;
    std::string outside = box.root + "elsewhere/free.txt";
    EXPECT_EQ(SaveResolved(outside.c_str()), outside);
    EXPECT_EQ(BundleResolved(outside.c_str()), outside);
    EXPECT_EQ(console.text(), "");
}

TEST_F(FileAreasTest, BundleResolverMapsIntoTheBundleAndIgnoresLetterCase)
{
    FileTestSandbox::Write(box.bundle + "Data/Readme.TXT", "shipped");
    EXPECT_EQ(BundleResolved("Data/Readme.TXT"), box.bundle + "Data/Readme.TXT");
    EXPECT_EQ(BundleResolved("data\\readme.txt"), box.bundle + "Data/Readme.TXT");
    EXPECT_EQ(BundleResolved("DATA/new.txt"), box.bundle + "Data/new.txt");  // a new name keeps its spelling
    EXPECT_EQ(BundleResolved("nothing/at/all.txt"), box.bundle + "nothing/at/all.txt");
    EXPECT_EQ(BundleResolved((Cwd() + "/x.png").c_str()), box.bundle + "x.png");
    EXPECT_EQ(BundleResolved((box.root + "elsewhere.txt").c_str()), "");
    EXPECT_EQ(console.text(), "");  // the bundle resolver refuses silently
    EXPECT_TRUE(BundleFileExists("DATA/README.txt"));
}

TEST_F(FileAreasTest, ShippedFileIsReadUntilTheGameWritesItsOwnCopy)
{
    FileTestSandbox::Write(box.bundle + "scores.txt", "shipped");
    EXPECT_FALSE(SaveFileExists("scores.txt"));
    EXPECT_TRUE(BundleFileExists("scores.txt"));
    std::string path;
    ASSERT_TRUE(ResolveExistingPath(path, "scores.txt", false));
    EXPECT_EQ(path, box.bundle + "scores.txt");
    int32_t size = -1;
    char* data = LoadBundleFile("scores.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size_t(size)), "shipped");
    MemoryManager_Free(data);

    ASSERT_TRUE(WriteSaveFile("scores.txt", "mine", 4));
    EXPECT_TRUE(SaveFileExists("scores.txt"));
    ASSERT_TRUE(ResolveExistingPath(path, "scores.txt", false));
    EXPECT_EQ(path, box.save + "scores.txt");
    EXPECT_EQ(FileTestSandbox::Read(path), "mine");
    EXPECT_EQ(FileTestSandbox::Read(box.bundle + "scores.txt"), "shipped");

    EXPECT_FALSE(ResolveExistingPath(path, "absent.txt", false));
    ASSERT_TRUE(ResolveExistingPath(path, "absent.txt", true));
    EXPECT_EQ(path, box.save + "absent.txt");
}

TEST_F(FileAreasTest, LoadingAnEmptyFileGivesOnlyTheTerminator)
{
    ASSERT_TRUE(WriteSaveFile("empty.bin", nullptr, 0));
    int32_t size = -1;
    char* data = LoadSaveFile("empty.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(data[0], '\0');
    MemoryManager_Free(data);

    size = 77;
    EXPECT_EQ(LoadSaveFile("missing.bin", &size), nullptr);
    EXPECT_EQ(size, 77);
    ::mkdir((box.save + "folder").c_str(), 0777);
    EXPECT_FALSE(SaveFileExists("folder"));  // a folder is not a file
    EXPECT_EQ(LoadSaveFile("folder", &size), nullptr);
}

// The names in a folder, sorted, each followed by ';'.
std::string Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' || (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + ";";
    return text;
}

bool RefuseRename(const char*, const char*) { return false; }
bool DieBeforeRename(const char*, const char*) { std::_Exit(3); }

TEST_F(FileAreasTest, InterruptedSaveLeavesTheOldFile)
{
    ASSERT_TRUE(WriteSaveFile("save.ini", "[old]\r\n", 7));

    FileSystem_SetAtomicWriteHook(RefuseRename);
    EXPECT_FALSE(WriteSaveFile("save.ini", "[new]\r\nk=\"v\"\r\n", 14));
    FileSystem_SetAtomicWriteHook(nullptr);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[old]\r\n");
    EXPECT_EQ(Names(box.save), "save.ini;");  // the abandoned temporary file is gone

    // The process dies after writing the new text and before renaming it.
    std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            FileSystem_SetAtomicWriteHook(DieBeforeRename);
            WriteSaveFile("save.ini", "[new]\r\n", 7);
        },
        ::testing::ExitedWithCode(3), "");
    ::testing::FLAGS_gtest_death_test_style = style;
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[old]\r\n");

    ASSERT_TRUE(WriteSaveFile("save.ini", "[new]\r\n", 7));
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[new]\r\n");
}

TEST_F(FileAreasTest, AllowListsCompareWholeComponents)
{
    AllowedPathList list;
    AllowedPathList_Add(&list, "/x/cache/", true);
    AllowedPathList_Add(&list, "/x/A.txt", false);
    struct Case {
        const char* path;
        bool contains;
        bool containsDirectory;
    } cases[] = {
        {"/x/cache/a.bin", true, true},
        {"/x/cache/deep/b.bin", true, true},
        {"/x/cacheX/a.bin", false, false},
        {"/x/Cache/a.bin", false, false},  // directories keep letter case
        {"/x/cache/../etc/passwd", false, false},
        {"\\x\\cache\\a.bin", true, true},
        {"/X/a.TXT", true, false},  // files ignore it
        {"/x/A.txt.bak", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllowedPathList_Contains(&list, c.path), c.contains) << c.path;
        EXPECT_EQ(AllowedPathList_ContainsDirectory(&list, c.path), c.containsDirectory) << c.path;
    }
    AllowedPathList_Clear(&list);
}

TEST_F(FileAreasTest, InsideDirectoryTable)
{
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/x/cache", "/x/cache/a", true},      {"/x/cache/", "/x/cache/a/b", true},
        {"/x/cache", "/x/cacheX", false},      {"/x/cache", "/x/cache", false},
        {"/x/cache", "/x/cache/../y", false},  {"/x/cache", "/x/cache/./a/../b", true},
        {"/", "/anything", true},              {"", "/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Path_IsInsideDirectory(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

TEST(PathNormaliseTest, FoldsStepsAndSeparators)
{
    EXPECT_EQ(Path_Normalise("/base", "a\\b/../c//d/."), "/base/a/c/d");
    EXPECT_EQ(Path_Normalise("/base", "/abs/x"), "/abs/x");
    EXPECT_EQ(Path_Normalise("/", "../../.."), "/");
    EXPECT_EQ(Path_Normalise(nullptr, "rel/../x"), "x");
    EXPECT_EQ(Path_Normalise(nullptr, "/dir/"), "/dir");
}

}  // namespace
