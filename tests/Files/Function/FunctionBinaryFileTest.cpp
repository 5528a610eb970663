#include <gtest/gtest.h>

#include <string>

#include "../Support/FileTestSandbox.h"
#include "BuiltinTestCall.h"
#include "Files/Code/ScriptError.h"
#include "Files/Support/BinaryFile.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

int Open(const std::string& name, int mode) { return int(Call("file_bin_open", {name, mode}).Real()); }

class FunctionBinaryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FindFileBuiltin("file_bin_open");
        BinaryFile_ResetTable();
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        ForgetFileBuiltins();
        BinaryFile_ResetTable();
        RuntimeError_ClearLast();
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(FunctionBinaryFileTest, ReadsBytesAndKeepsThePositionForSize)
{
    FileTestSandbox::Write(box.save + "data.bin", std::string("\x01\xFF\x7F", 3));
    int h = Open("data.bin", 0);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(Call("file_bin_read_byte", {h}).Real(), 1.0);
    EXPECT_EQ(Call("file_bin_size", {h}).Real(), 3.0);
    EXPECT_EQ(Call("file_bin_position", {h}).Real(), 1.0);
    EXPECT_EQ(Call("file_bin_read_byte", {h}).Real(), 255.0);
    Call("file_bin_seek", {h, 2});
    EXPECT_EQ(Call("file_bin_read_byte", {h}).Real(), 127.0);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Call("file_bin_read_byte", {h}).Real(), 0.0);
    EXPECT_EQ(TakeError(), "Error reading byte.");
    Call("file_bin_write_byte", {h, 9});  // a file opened to read is not written
    EXPECT_EQ(Call("file_bin_size", {h}).Real(), 3.0);
    EXPECT_EQ(Call("file_bin_close", {h}).Real(), 0.0);
}

TEST_F(FunctionBinaryFileTest, WritesReachTheDiskAtClose)
{
    FileTestSandbox::Write(box.save + "out.bin", "old contents");
    int h = Open("out.bin", 1);
    EXPECT_EQ(Call("file_bin_size", {h}).Real(), 0.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "out.bin"), "old contents");  // emptied only at close
    Call("file_bin_write_byte", {h, 300});
    Call("file_bin_write_byte", {h, -1});
    Call("file_bin_read_byte", {h});
    EXPECT_EQ(TakeError(), "Error reading byte.");  // mode 1 cannot read
    EXPECT_EQ(Call("file_bin_close", {h}).Real(), 1.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "out.bin"), std::string("\x2C\xFF", 2));

    // Seeking past the end and writing fills the gap with zeros.
    h = Open("gap.bin", 1);
    Call("file_bin_seek", {h, 3});
    Call("file_bin_write_byte", {h, 65});
    Call("file_bin_close", {h});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "gap.bin"), std::string("\0\0\0A", 4));
}

TEST_F(FunctionBinaryFileTest, ReadWriteModeKeepsContentsAndCreatesMissingFiles)
{
    int h = Open("fresh/new.bin", 2);
    ASSERT_GE(h, 1);
    EXPECT_EQ(Call("file_bin_size", {h}).Real(), 0.0);
    EXPECT_EQ(Call("file_bin_close", {h}).Real(), 1.0);
    EXPECT_TRUE(FileTestSandbox::Exists(box.save + "fresh/new.bin"));

    // A shipped file changed in place lands in the save area; the bundle keeps its copy.
    FileTestSandbox::Write(box.bundle + "level.dat", "abc");
    h = Open("level.dat", 2);
    EXPECT_EQ(Call("file_bin_read_byte", {h}).Real(), double('a'));
    Call("file_bin_write_byte", {h, 'X'});
    EXPECT_EQ(Call("file_bin_close", {h}).Real(), 1.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "level.dat"), "aXc");
    EXPECT_EQ(FileTestSandbox::Read(box.bundle + "level.dat"), "abc");
}

TEST_F(FunctionBinaryFileTest, RewriteWritesBackThenStartsOver)
{
    int h = Open("r.bin", 2);
    Call("file_bin_write_byte", {h, 1});
    Call("file_bin_write_byte", {h, 2});
    Call("file_bin_rewrite", {h});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "r.bin"), std::string("\x01\x02", 2));
    EXPECT_EQ(Call("file_bin_position", {h}).Real(), 0.0);
    Call("file_bin_write_byte", {h, 3});
    Call("file_bin_close", {h});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "r.bin"), std::string("\x03", 1));
}

TEST_F(FunctionBinaryFileTest, MissingFileAndBadHandles)
{
    EXPECT_EQ(Open("nowhere.bin", 0), -1);
    EXPECT_NE(console.text().find("Error opening binary file nowhere.bin\n"), std::string::npos);
    EXPECT_EQ(TakeError(), "");

    for (int bad : {0, 32, 3}) {
        for (const char* builtin : {"file_bin_position", "file_bin_size", "file_bin_seek", "file_bin_read_byte",
                                    "file_bin_write_byte"}) {
            Call(builtin, {bad, 0});
            EXPECT_EQ(TakeError(), "File is not opened.") << builtin << " " << bad;
        }
        Call("file_bin_rewrite", {bad});
        EXPECT_EQ(TakeError(), "Trying to rewrite unopened file.");
        EXPECT_EQ(Call("file_bin_close", {bad}).Real(), 0.0);
        EXPECT_EQ(TakeError(), "Trying to close unopened file.");
    }
}

TEST_F(FunctionBinaryFileTest, ThirtyOneFilesAtMost)
{
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Open("f" + std::to_string(i), 1), i);
    EXPECT_EQ(Open("one-too-many", 1), -1);
    EXPECT_EQ(TakeError(), "Cannot open another file (maximum exceeded).");
}

TEST_F(FunctionBinaryFileTest, FilesStillOpenAtShutdownAreWritten)
{
    int h = Open("pending.bin", 1);
    Call("file_bin_write_byte", {h, 42});
    BinaryFile_CloseAll();
    EXPECT_EQ(FileTestSandbox::Read(box.save + "pending.bin"), "*");
    EXPECT_EQ(BinaryFile_Slot(h), nullptr);
}

}  // namespace
