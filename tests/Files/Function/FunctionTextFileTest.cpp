#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../Support/FileTestSandbox.h"
#include "BuiltinTestCall.h"
#include "Files/Code/ScriptError.h"
#include "Files/Support/TextFile.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

class FunctionTextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FindFileBuiltin("file_text_open_read");
        TextFile_ResetTable();
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        ForgetFileBuiltins();
        TextFile_ResetTable();
        RuntimeError_ClearLast();
    }
    // A handle reading the text, from a save-area file.
    int ReadHandle(const std::string& text)
    {
        FileTestSandbox::Write(box.save + "in.txt", text);
        return int(Call("file_text_open_read", {"in.txt"}).Real());
    }
    // What writing through a fresh file puts on disk.
    template <typename Body>
    std::string Written(Body body)
    {
        int handle = int(Call("file_text_open_write", {"out.txt"}).Real());
        body(handle);
        EXPECT_EQ(Call("file_text_close", {handle}).Real(), 1.0);
        return FileTestSandbox::Read(box.save + "out.txt");
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(FunctionTextFileTest, ReadsLinesAndNumbers)
{
    int h = ReadHandle("first line\r\nsecond\r\n12.5abc\nabc\nlast");
    ASSERT_GE(h, 1);
    EXPECT_EQ(Call("file_text_read_string", {h}).Text(), "first line");
    EXPECT_EQ(Call("file_text_eoln", {h}).Real(), 1.0);
    EXPECT_EQ(Call("file_text_read_string", {h}).Text(), "");  // the line end stays unread
    EXPECT_EQ(Call("file_text_readln", {h}).Text(), "\r\n");
    EXPECT_EQ(Call("file_text_readln", {h}).Text(), "second\r\n");
    EXPECT_EQ(Call("file_text_read_real", {h}).Real(), 12.5);
    EXPECT_EQ(Call("file_text_read_string", {h}).Text(), "abc");
    Call("file_text_readln", {h});
    EXPECT_EQ(Call("file_text_read_real", {h}).Real(), 0.0);
    EXPECT_EQ(Call("file_text_read_string", {h}).Text(), "abc");
    Call("file_text_readln", {h});
    EXPECT_EQ(Call("file_text_eof", {h}).Real(), 0.0);
    EXPECT_EQ(Call("file_text_readln", {h}).Text(), "last");
    EXPECT_EQ(Call("file_text_eof", {h}).Real(), 1.0);
    EXPECT_EQ(Call("file_text_eoln", {h}).Real(), 1.0);
    EXPECT_EQ(Call("file_text_readln", {h}).Text(), "");
    EXPECT_EQ(Call("file_text_read_string", {h}).Text(), "");
    EXPECT_EQ(Call("file_text_close", {h}).Real(), 0.0);  // a file read is never written back
    EXPECT_EQ(TakeError(), "");
}

TEST_F(FunctionTextFileTest, ReadRealTable)
{
    struct Case {
        const char* text;
        double value;
        const char* rest;
    } cases[] = {
        {"  \t\r\n -3.25e2 tail", -325.0, " tail"},
        {"0x10!", 16.0, "!"},
        {"+.5", 0.5, ""},
        {"1e", 1.0, "e"},
        {"-", 0.0, "-"},
        {"", 0.0, ""},
    };
    for (const Case& c : cases) {
        int h = ReadHandle(c.text);
        EXPECT_EQ(Call("file_text_read_real", {h}).Real(), c.value) << c.text;
        EXPECT_EQ(Call("file_text_read_string", {h}).Text(), c.rest) << c.text;
        Call("file_text_close", {h});
    }
    int h = ReadHandle("inf nan");
    EXPECT_TRUE(std::isinf(Call("file_text_read_real", {h}).Real()));
    EXPECT_TRUE(std::isnan(Call("file_text_read_real", {h}).value.real));
}

TEST_F(FunctionTextFileTest, SkipsAByteOrderMarkOnlyFromFiles)
{
    int h = ReadHandle("\xEF\xBB\xBFtext");
    EXPECT_EQ(Call("file_text_read_string", {h}).Text(), "text");
    int s = int(Call("file_text_open_from_string", {"\xEF\xBB\xBFtext\nmore"}).Real());
    EXPECT_EQ(Call("file_text_read_string", {s}).Text(), "\xEF\xBB\xBFtext");
    EXPECT_EQ(Call("file_text_close", {s}).Real(), 0.0);

    EXPECT_EQ(Call("file_text_open_from_string", {5}).Real(), -1.0);
    EXPECT_NE(console.text().find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

TEST_F(FunctionTextFileTest, WriteTable)
{
    EXPECT_EQ(Written([](int h) { Call("file_text_write_real", {h, 0.1}); }), "0.1 ");
    EXPECT_EQ(Written([](int h) { Call("file_text_write_real", {h, 1e20}); }), "1e+20 ");
    EXPECT_EQ(Written([](int h) { Call("file_text_write_real", {h, 1234567}); }), "1.23457e+06 ");
    EXPECT_EQ(Written([](int h) { Call("file_text_write_string", {h, "a\nb"}); }), "a\r\nb");
    EXPECT_EQ(Written([](int h) { Call("file_text_write_string", {h, "a\r\nb"}); }), "a\r\nb");
    EXPECT_EQ(Written([](int h) { Call("file_text_write_string", {h, "\n\n"}); }), "\r\n\r\n");
    EXPECT_EQ(Written([](int h) {
                  Call("file_text_write_string", {h, "x"});
                  Call("file_text_writeln", {h});
                  Call("file_text_write_string", {h, 7});
              }),
              "x\r\n7");
    EXPECT_EQ(Written([](int) {}), "");
}

TEST_F(FunctionTextFileTest, WrittenFileReachesTheDiskOnlyAtClose)
{
    FileTestSandbox::Write(box.save + "log.txt", "old");
    int h = int(Call("file_text_open_write", {"logs/../log.txt"}).Real());
    Call("file_text_write_string", {h, "new"});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "log.txt"), "old");
    EXPECT_EQ(Call("file_text_close", {h}).Real(), 1.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "log.txt"), "new");

    // Folders are made as needed.
    h = int(Call("file_text_open_write", {"deep/er/x.txt"}).Real());
    EXPECT_EQ(Call("file_text_close", {h}).Real(), 1.0);
    EXPECT_TRUE(FileTestSandbox::Exists(box.save + "deep/er/x.txt"));
}

TEST_F(FunctionTextFileTest, AppendToAShippedFileCopiesItIntoTheSaveArea)
{
    FileTestSandbox::Write(box.bundle + "notes.txt", "shipped\r\n");
    int h = int(Call("file_text_open_append", {"notes.txt"}).Real());
    ASSERT_GE(h, 1);
    Call("file_text_write_string", {h, "added"});
    EXPECT_EQ(Call("file_text_close", {h}).Real(), 1.0);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "notes.txt"), "shipped\r\nadded");
    EXPECT_EQ(FileTestSandbox::Read(box.bundle + "notes.txt"), "shipped\r\n");

    h = int(Call("file_text_open_append", {"notes.txt"}).Real());
    Call("file_text_write_string", {h, "!"});
    Call("file_text_close", {h});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "notes.txt"), "shipped\r\nadded!");
}

TEST_F(FunctionTextFileTest, OpenFailuresAreLogged)
{
    EXPECT_EQ(Call("file_text_open_read", {"missing.txt"}).Real(), -1.0);
    EXPECT_NE(console.text().find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
    // A name outside the save area is refused at open, not at close.
    std::string outside = box.root + "outside.txt";
    EXPECT_EQ(Call("file_text_open_write", {outside}).Real(), -1.0);
    EXPECT_EQ(Call("file_text_open_write", {"../../outside.txt"}).Real(), -1.0);  // ".." cannot leave
    EXPECT_FALSE(FileTestSandbox::Exists(outside));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(FunctionTextFileTest, HandlesAndDirectionsAreChecked)
{
    int r = ReadHandle("x");
    int w = int(Call("file_text_open_write", {"w.txt"}).Real());
    Call("file_text_write_string", {r, "x"});
    EXPECT_EQ(TakeError(), "File not opened for writing.");
    Call("file_text_read_string", {w});
    EXPECT_EQ(TakeError(), "File is not opened for reading.");
    for (int bad : {0, 32, -1}) {
        Call("file_text_eof", {bad});
        EXPECT_EQ(TakeError(), "File is not opened for reading.") << bad;
        Call("file_text_writeln", {bad});
        EXPECT_EQ(TakeError(), "File not opened for writing.") << bad;
        EXPECT_EQ(Call("file_text_close", {bad}).Real(), 0.0);
        EXPECT_EQ(TakeError(), "Trying to close text file that has not been opened.") << bad;
    }
    EXPECT_EQ(Call("file_text_close", {5}).Real(), 0.0);  // a free slot in range closes quietly
    EXPECT_EQ(TakeError(), "");
}

TEST_F(FunctionTextFileTest, ThirtyOneFilesAtMost)
{
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Call("file_text_open_from_string", {"x"}).Real(), double(i));
    EXPECT_EQ(Call("file_text_open_from_string", {"x"}).Real(), -1.0);
    EXPECT_EQ(TakeError(), "Cannot open another file (maximum exceeded).");
    Call("file_text_close", {7});
    EXPECT_EQ(Call("file_text_open_from_string", {"x"}).Real(), 7.0);
}

TEST_F(FunctionTextFileTest, FilesStillOpenAtShutdownAreWritten)
{
    int h = int(Call("file_text_open_write", {"unclosed.txt"}).Real());
    Call("file_text_write_string", {h, "kept"});
    ReadHandle("reading");
    TextFile_CloseAll();
    EXPECT_EQ(FileTestSandbox::Read(box.save + "unclosed.txt"), "kept");
    EXPECT_EQ(TextFile_Slot(h)->state, TEXT_FILE_FREE);
}

}  // namespace
