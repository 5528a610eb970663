#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../Support/FileTestSandbox.h"
#include "BuiltinTestCall.h"
#include "Files/Code/ScriptError.h"
#include "Files/Run/CommandLineParameters.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

// Every name a search finds, each followed by ';'.
std::string Found(const std::string& mask, int attributes)
{
    std::string all;
    for (std::string name = Call("file_find_first", {mask, attributes}).Text(); !name.empty();
         name = Call("file_find_next").Text())
        all += name + ";";
    Call("file_find_close");
    return all;
}

class FunctionFileTest : public ::testing::Test {
protected:
    void SetUp() override { RuntimeError_ClearLast(); }
    void TearDown() override
    {
        ForgetFileBuiltins();
        CommandLine_SetParameters(0, nullptr);
        RuntimeError_ClearLast();
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(FunctionFileTest, ShippedFilesExistButCannotBeDeleted)
{
    FileTestSandbox::Write(box.bundle + "shipped.txt", "x");
    EXPECT_EQ(Call("file_exists", {"shipped.txt"}).Real(), 1.0);
    EXPECT_EQ(Call("file_exists", {"SHIPPED.TXT"}).Real(), 1.0);
    EXPECT_EQ(Call("file_delete", {"shipped.txt"}).Real(), 0.0);
    EXPECT_TRUE(FileTestSandbox::Exists(box.bundle + "shipped.txt"));

    FileTestSandbox::Write(box.save + "mine.txt", "x");
    EXPECT_EQ(Call("file_delete", {"mine.txt"}).Real(), 1.0);
    EXPECT_EQ(Call("file_exists", {"mine.txt"}).Real(), 0.0);
    EXPECT_EQ(Call("file_exists", {""}).Real(), 0.0);
}

TEST_F(FunctionFileTest, CopyGoesIntoTheSaveArea)
{
    FileTestSandbox::Write(box.bundle + "template.csv", "a,b\r\n");
    EXPECT_EQ(Call("file_copy", {"template.csv", "copies/mine.csv"}).Real(), 0.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "copies/mine.csv"), "a,b\r\n");

    // Onto itself: the file stays whole.
    EXPECT_EQ(Call("file_copy", {"copies/mine.csv", "copies/mine.csv"}).Real(), 0.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "copies/mine.csv"), "a,b\r\n");

    EXPECT_EQ(Call("file_copy", {"missing.csv", "x.csv"}).Real(), -1.0);
    EXPECT_NE(console.text().find("Unable to open source file missing.csv\n"), std::string::npos);
    std::string outside = box.root + "outside.csv";
    EXPECT_EQ(Call("file_copy", {"template.csv", outside}).Real(), -1.0);
    EXPECT_NE(console.text().find("Unable to open destination file " + outside + "\n"), std::string::npos);
    EXPECT_FALSE(FileTestSandbox::Exists(outside));
}

TEST_F(FunctionFileTest, RenameWorksInTheSaveAreaOnly)
{
    FileTestSandbox::Write(box.bundle + "shipped.txt", "x");
    EXPECT_EQ(Call("file_rename", {"shipped.txt", "moved.txt"}).Real(), 0.0);
    FileTestSandbox::Write(box.save + "a.txt", "a");
    FileTestSandbox::Write(box.save + "b.txt", "b");
    EXPECT_EQ(Call("file_rename", {"a.txt", "b.txt"}).Real(), 0.0);  // an existing file is not replaced
    EXPECT_EQ(FileTestSandbox::Read(box.save + "b.txt"), "b");
    EXPECT_EQ(Call("file_rename", {"a.txt", "c.txt"}).Real(), 1.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "c.txt"), "a");
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "a.txt"));
}

TEST_F(FunctionFileTest, FoldersAreMadeAndDestroyedInsideTheSaveArea)
{
    EXPECT_EQ(Call("directory_create", {"profiles\\one"}).Real(), 1.0);
    EXPECT_EQ(Call("directory_exists", {"profiles/one"}).Real(), 1.0);
    FileTestSandbox::Write(box.save + "profiles/one/data.bin", "x");
    ::mkdir((box.bundle + "shipped_folder").c_str(), 0777);
    EXPECT_EQ(Call("directory_exists", {"shipped_folder"}).Real(), 1.0);
    EXPECT_EQ(Call("directory_exists", {"absent"}).Real(), 0.0);

    // A link inside the tree is removed as a link; what it points to stays.
    FileTestSandbox::Write(box.root + "precious/keep.txt", "keep");
    ASSERT_EQ(::symlink((box.root + "precious").c_str(), (box.save + "profiles/one/link").c_str()), 0);
    Call("directory_destroy", {"profiles"});
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "profiles"));
    EXPECT_EQ(FileTestSandbox::Read(box.root + "precious/keep.txt"), "keep");

    // ".." cannot reach outside the save area.
    Call("directory_destroy", {"../../precious"});
    Call("directory_destroy", {"../../../../../../../" + box.root + "precious"});
    EXPECT_EQ(FileTestSandbox::Read(box.root + "precious/keep.txt"), "keep");
    EXPECT_EQ(Call("directory_create", {"../../made_outside"}).Real(), 0.0);
    EXPECT_FALSE(FileTestSandbox::Exists(box.root + "made_outside"));
}

TEST_F(FunctionFileTest, SearchListsEachNameOnceByAttributes)
{
    FileTestSandbox::Write(box.save + "a.sav", "");
    FileTestSandbox::Write(box.save + "both.sav", "");
    FileTestSandbox::Write(box.save + ".hidden.sav", "");
    ::mkdir((box.save + "dir.sav").c_str(), 0777);
    FileTestSandbox::Write(box.bundle + "both.sav", "");
    FileTestSandbox::Write(box.bundle + "Z.SAV", "");
    FileTestSandbox::Write(box.bundle + "other.txt", "");

    EXPECT_EQ(Found("*.sav", 0), ".hidden.sav;a.sav;both.sav;Z.SAV;");
    EXPECT_EQ(Found("*.sav", 0x10), ".hidden.sav;a.sav;both.sav;dir.sav;Z.SAV;");
    EXPECT_EQ(Found("*.sav", 0x20), ".hidden.sav;a.sav;both.sav;Z.SAV;");
    EXPECT_EQ(Found("*.sav", 0x02), ".hidden.sav;");
    EXPECT_EQ(Found("*.*", 0), ".hidden.sav;a.sav;both.sav;other.txt;Z.SAV;");
    EXPECT_EQ(Found("?.sav", 0), "a.sav;Z.SAV;");
    EXPECT_EQ(Found("nothing*", 0), "");
    EXPECT_EQ(Call("file_find_next").Text(), "");

    EXPECT_EQ(Call("file_attributes", {"dir.sav", 0xFF}).Real(), 0x10);
    EXPECT_EQ(Call("file_attributes", {"a.sav", 0x37}).Real(), 0x20);
    EXPECT_EQ(Call("file_attributes", {"a.sav", 0x10}).Real(), 0.0);
    EXPECT_EQ(Call("file_attributes", {"other.txt", 0x20}).Real(), 0x20);
    EXPECT_EQ(Call("file_attributes", {"missing", 0xFF}).Real(), 0.0);
}

TEST_F(FunctionFileTest, FileNameTable)
{
    struct Case {
        const char* builtin;
        const char* name;
        const char* extra;
        const char* expected;
    } cases[] = {
        {"filename_change_ext", "a.txt", ".png", "a.png"},
        {"filename_change_ext", "a.txt", "png", "apng"},
        {"filename_change_ext", "a", "png", "a.png"},
        {"filename_change_ext", "a", "", "a"},
        {"filename_change_ext", "a", ".png", "a.png"},
        {"filename_change_ext", "dir.d\\file", ".x", "dir.x"},
        {"filename_ext", "C:\\dir.d\\file", nullptr, ".d\\file"},
        {"filename_ext", "archive.tar.gz", nullptr, ".gz"},
        {"filename_ext", "noext", nullptr, ""},
        {"filename_name", "C:\\x\\y.txt", nullptr, "y.txt"},
        {"filename_name", "a/b\\c", nullptr, "c"},
        {"filename_name", "plain", nullptr, "plain"},
        {"filename_dir", "C:\\x\\y.txt", nullptr, "C:\\x"},
        {"filename_dir", "a/b/", nullptr, "a/b"},
        {"filename_dir", "/y.txt", nullptr, ""},
        {"filename_path", "C:\\x\\y.txt", nullptr, "C:\\x\\"},
        {"filename_path", "a/b/c", nullptr, "a/b/"},
        {"filename_path", "", nullptr, ""},
        {"filename_drive", "C:\\x\\y.txt", nullptr, "C:"},
        {"filename_drive", "x\\y.txt", nullptr, ""},
        {"filename_drive", "", nullptr, ""},
        {"filename_dir", "nowhere.txt", nullptr, ""},
        {"filename_path", "nowhere.txt", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string got = c.extra != nullptr ? Call(c.builtin, {c.name, c.extra}).Text() : Call(c.builtin, {c.name}).Text();
        EXPECT_EQ(got, c.expected) << c.builtin << "(" << c.name << ")";
    }

    // A bare name that exists gives the folder it is read from.
    FileTestSandbox::Write(box.bundle + "shipped.txt", "x");
    std::string bundleFolder = box.bundle.substr(0, box.bundle.size() - 1);
    EXPECT_EQ(Call("filename_dir", {"shipped.txt"}).Text(), bundleFolder);
    EXPECT_EQ(Call("filename_path", {"shipped.txt"}).Text(), box.bundle);
    FileTestSandbox::Write(box.save + "shipped.txt", "x");
    EXPECT_EQ(Call("filename_path", {"shipped.txt"}).Text(), box.save);

    // A string without any text is an error.
    std::vector<RValue> arguments(1);
    arguments[0].str = nullptr;
    arguments[0].flags = 0;
    arguments[0].kind = VALUE_STRING;
    EXPECT_TRUE(CallRaw("filename_dir", arguments).IsUndefined());
    EXPECT_EQ(TakeError(), "null string passed to filename_dir");
    CallRaw("filename_path", arguments);
    EXPECT_EQ(TakeError(), "null string passed to filename_path");
}

TEST_F(FunctionFileTest, ParametersAndEnvironment)
{
    const char* texts[] = {"/games/runner", "-game", "data file.win"};
    CommandLine_SetParameters(3, texts);
    EXPECT_EQ(Call("parameter_count").Real(), 3.0);
    EXPECT_EQ(Call("parameter_string", {2}).Text(), "data file.win");
    EXPECT_EQ(Call("parameter_string", {-1}).Text(), "");
    EXPECT_EQ(Call("parameter_string", {3}).Text(), "");

    ::setenv("PKX_FILE_TEST_VARIABLE", "value \xC3\xA9", 1);
    EXPECT_EQ(Call("environment_get_variable", {"PKX_FILE_TEST_VARIABLE"}).Text(), "value \xC3\xA9");
    ::unsetenv("PKX_FILE_TEST_VARIABLE");
    EXPECT_EQ(Call("environment_get_variable", {"PKX_FILE_TEST_VARIABLE"}).Text(), "");
}

}  // namespace
