#include <gtest/gtest.h>

#include <string>

#include "../Support/FileTestSandbox.h"
#include "BuiltinTestCall.h"
#include "Files/Code/ScriptError.h"
#include "Files/Function/Function_Ini.h"
#include "Files/Support/IniFile.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

class FunctionIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ini_Shutdown();
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        ForgetFileBuiltins();
        Ini_Shutdown();
        RuntimeError_ClearLast();
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(FunctionIniTest, ReadsAndWritesThroughTheOpenIni)
{
    Call("ini_open", {"save.ini"});
    Call("ini_write_real", {"Settings", "volume", 1});
    Call("ini_write_string", {"Settings", "name", "pilot"});
    EXPECT_EQ(Call("ini_read_string", {"Settings", "volume", ""}).Text(), "1.000000");
    EXPECT_EQ(Call("ini_read_real", {"Settings", "volume", 0}).Real(), 1.0);
    EXPECT_EQ(Call("ini_read_real", {"Settings", "name", 5}).Real(), 0.0);  // not a number
    EXPECT_EQ(Call("ini_read_real", {"Settings", "missing", 7.5}).Real(), 7.5);
    EXPECT_EQ(Call("ini_read_string", {"Settings", "missing", 1}).Text(), "1");
    EXPECT_EQ(Call("ini_read_string", {"Settings", "missing", "fallback"}).Text(), "fallback");
    EXPECT_EQ(Call("ini_key_exists", {"Settings", "name"}).Real(), 1.0);
    EXPECT_EQ(Call("ini_key_exists", {"Settings", "nope"}).Real(), 0.0);
    EXPECT_EQ(Call("ini_section_exists", {"Settings"}).Real(), 1.0);
    Call("ini_key_delete", {"Settings", "name"});
    EXPECT_EQ(Call("ini_key_exists", {"Settings", "name"}).Real(), 0.0);
    Call("ini_write_real", {"Other", "x", 2});
    Call("ini_section_delete", {"Other"});
    EXPECT_EQ(Call("ini_section_exists", {"Other"}).Real(), 0.0);

    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "save.ini"));  // nothing on disk before the close
    EXPECT_EQ(Call("ini_close").Text(), "[Settings]\r\nvolume=\"1.000000\"\r\n");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[Settings]\r\nvolume=\"1.000000\"\r\n");
    EXPECT_EQ(TakeError(), "");
}

TEST_F(FunctionIniTest, KeyWithoutValueAndQuotedValues)
{
    FileTestSandbox::Write(box.save + "save.ini", "[s]\r\nempty=\r\nq=\"a;b\"  rest\r\n");
    Call("ini_open", {"save.ini"});
    EXPECT_EQ(Call("ini_key_exists", {"s", "empty"}).Real(), 0.0);
    EXPECT_EQ(Call("ini_read_string", {"s", "q", ""}).Text(), "a;b");
    Call("ini_write_string", {"s", "said", "he said \"no\""});
    Call("ini_close");
    Call("ini_open", {"save.ini"});
    EXPECT_EQ(Call("ini_read_string", {"s", "said", ""}).Text(), "he said ");
}

TEST_F(FunctionIniTest, EmptyNameKeepsThePreviousIniOpenAndUnwritten)
{
    Call("ini_open", {"save.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    Call("ini_open", {""});
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "save.ini"));
    EXPECT_EQ(Call("ini_read_string", {"s", "k", ""}).Text(), "v");
    // Opening another one writes the first out.
    Call("ini_open", {"other.ini"});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "[s]\r\nk=\"v\"\r\n");
}

TEST_F(FunctionIniTest, IniFromStringIsNeverWritten)
{
    Call("ini_open_from_string", {"[s]\nk=1\n"});
    Call("ini_write_string", {"s", "j", "2"});
    EXPECT_EQ(Call("ini_close").Text(), "[s]\r\nk=\"1\"\r\nj=\"2\"\r\n");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "save.ini"), "");
    EXPECT_FALSE(FileTestSandbox::Exists(box.save));
}

TEST_F(FunctionIniTest, NoIniOpenReportsAndReadRealStillGivesTheDefault)
{
    EXPECT_EQ(Call("ini_close").Text(), "");
    EXPECT_EQ(TakeError(), "");

    struct Case {
        const char* builtin;
        const char* message;
    } cases[] = {
        {"ini_read_string", "Trying to read from undefined INI file"},
        {"ini_key_exists", "Trying to read from undefined INI file"},
        {"ini_section_exists", "Trying to read from undefined INI file"},
        {"ini_write_string", "Trying to write to undefined INI file"},
        {"ini_write_real", "Trying to write to undefined INI file"},
        {"ini_key_delete", "Trying to change undefined INI file"},
        {"ini_section_delete", "Trying to change undefined INI file"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Call(c.builtin, {"s", "k", "v"}).IsUndefined()) << c.builtin;
        EXPECT_EQ(TakeError(), c.message) << c.builtin;
    }
    EXPECT_EQ(Call("ini_read_real", {"s", "k", 4}).Real(), 4.0);
    EXPECT_EQ(TakeError(), "Trying to read from undefined INI file");
    EXPECT_EQ(IniReadReal("s", "k", 9), 9.0);
    IniWriteReal("s", "k", 1);
    EXPECT_EQ(TakeError(), "Trying to write to undefined INI file");
}

TEST_F(FunctionIniTest, DirectEntriesShareTheOpenIni)
{
    IniOpen("save.ini");
    IniWriteReal("Stats", "runs", 3);
    EXPECT_EQ(IniReadReal("Stats", "runs", 0), 3.0);
    EXPECT_EQ(Call("ini_read_string", {"Stats", "runs", ""}).Text(), "3.000000");
}

}  // namespace
