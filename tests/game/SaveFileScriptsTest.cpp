// The save file's bracket and its typed values: truth values, lists and
// object references, with older object numbers converted.
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(saveTest_ds_list_create, "ds_list_create");
PKX_BUILTIN_REF_NAMED(saveTest_ds_list_add, "ds_list_add");
PKX_BUILTIN_REF_NAMED(saveTest_ds_list_size, "ds_list_size");
PKX_BUILTIN_REF_NAMED(saveTest_ds_list_find_value, "ds_list_find_value");
PKX_BUILTIN_REF_NAMED(saveTest_ds_list_write, "ds_list_write");
PKX_BUILTIN_REF_NAMED(saveTest_ini_open, "ini_open");
PKX_BUILTIN_REF_NAMED(saveTest_ini_close, "ini_close");
PKX_BUILTIN_REF_NAMED(saveTest_ini_read_real, "ini_read_real");
PKX_BUILTIN_REF_NAMED(saveTest_ini_write_real, "ini_write_real");

namespace {

const pkx::Value kUndefined;

class SaveFileScriptsTest : public GameScriptTest {
protected:
    void SetUp() override
    {
        std::vector<GameHarness::ObjectSpec> objects = StandardObjects();
        for (const char* name : {"gAssault", "mRancor"}) objects.push_back({name, ""});
        harness.Objects(objects);
        ASSERT_TRUE(harness.Start()) << harness.Log();
        self = harness.Create("oThing", 0, 0);
        ASSERT_NE(self, nullptr);
    }
    static void WriteSave(const std::string& text) { WriteSaveText("save.ini", text); }
    static std::string ReadSave() { return ReadSaveText("save.ini"); }
    static pkx::Value Object(const char* name) { return pkx::object(GameHarness::ObjectIndex(name)); }
    size_t LogCount(const std::string& needle)
    {
        size_t count = 0;
        for (size_t at = harness.Log().find(needle); at != std::string::npos; at = harness.Log().find(needle, at + 1))
            ++count;
        return count;
    }
};

TEST_F(SaveFileScriptsTest, TruthValues)
{
    Call("openSaveFile");
    Call("ini_write_bool", "s", "on", true);
    Call("ini_write_bool", "s", "off", 0.2);
    Call("closeSaveFile");
    EXPECT_EQ(ReadSave(), "[s]\r\non=\"1.000000\"\r\noff=\"0.000000\"\r\n");

    WriteSave("[s]\r\nhigh=\"0.6\"\r\nhalf=\"0.5\"\r\nword=\"yes\"\r\nnan=\"nan\"\r\n");
    struct Case {
        const char* key;
        pkx::Value fallback;
        bool expected;
    };
    Call("openSaveFile");
    for (const Case& c : std::vector<Case>{{"on", false, false},  // the file was replaced
                                           {"high", false, true},
                                           {"half", true, false},
                                           {"word", true, false},
                                           {"nan", true, false},
                                           {"absent", true, true},
                                           {"absent", 0, false},
                                           {"absent", 0.7, true},
                                           {"absent", kUndefined, false}}) {
        const pkx::Value got = Call("ini_read_bool", "s", c.key, c.fallback);
        EXPECT_EQ(got.kind(), VALUE_BOOL) << c.key;
        EXPECT_EQ(got.toBool(), c.expected) << c.key;
    }
    Call("closeSaveFile");
    EXPECT_EQ(harness.LastError(), "");
}

TEST_F(SaveFileScriptsTest, ListsRefillOrStayUntouched)
{
    pkx::Value stored = saveTest_ds_list_create();
    for (int v : {4, 5, 6}) saveTest_ds_list_add(stored, v);
    Call("openSaveFile");
    Call("ini_write_list", "s", "list", stored);
    Call("closeSaveFile");

    pkx::Value mine = saveTest_ds_list_create();
    for (int v : {1, 2, 3, 4, 5}) saveTest_ds_list_add(mine, v);
    Call("openSaveFile");
    EXPECT_EQ(Call("ini_read_list", "s", "absent", mine), mine);
    EXPECT_EQ(saveTest_ds_list_size(mine).toInt(), 5);
    EXPECT_EQ(Call("ini_read_list", "s", "list", mine), mine);
    ASSERT_EQ(saveTest_ds_list_size(mine).toInt(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(saveTest_ds_list_find_value(mine, i).toInt(), 4 + i);
    Call("closeSaveFile");

    // A text that is no list, or one whose count runs past its end, leaves the list empty.
    const std::string text = saveTest_ds_list_write(stored).toString();
    for (const std::string& bad : {std::string("ZZZZ"), text.substr(0, 16), text.substr(0, text.size() - 4)}) {
        WriteSave("[s]\r\nlist=\"" + bad + "\"\r\n");
        Call("openSaveFile");
        Call("ini_read_list", "s", "list", mine);
        Call("closeSaveFile");
        EXPECT_EQ(saveTest_ds_list_size(mine).toInt(), 0) << bad;
        saveTest_ds_list_add(mine, 9);
    }
}

TEST_F(SaveFileScriptsTest, ObjectsByNameAndOldNumbers)
{
    Call("openSaveFile");
    Call("ini_write_object", "gear", "body", Object("gAssault"));
    Call("closeSaveFile");
    EXPECT_NE(ReadSave().find("body=\"gAssault\""), std::string::npos);

    WriteSave(ReadSave() + "mod=\"210\"\r\nold=\"58\"\r\nrenamed=\"gShip\"\r\nnone=\"\"\r\nbogus=\"mNothing\"\r\n");
    Call("openSaveFile");
    EXPECT_EQ(Call("ini_read_object", "gear", "body", -1), Object("gAssault"));
    EXPECT_EQ(Call("ini_read_object", "gear", "mod", -1), Object("mRancor"));
    EXPECT_EQ(LogCount("convert gear entry mod: 210 -> "), 1u);
    EXPECT_NE(harness.Log().find(" mRancor"), std::string::npos);
    EXPECT_EQ(Call("ini_read_object", "gear", "renamed", -1), Object("gBodyDefault"));
    // 58 stands for gStealth, which this game lacks.
    EXPECT_EQ(Call("ini_read_object", "gear", "old", "fallback").toString(), "fallback");
    EXPECT_EQ(LogCount("unknown gear entry old: 58"), 1u);
    for (const char* key : {"none", "absent", "bogus"})
        EXPECT_EQ(Call("ini_read_object", "gear", key, -1), -1) << key;
    Call("closeSaveFile");
    EXPECT_EQ(LogCount("convert "), 1u);
    EXPECT_EQ(LogCount("unknown "), 1u);
    EXPECT_EQ(harness.LastError(), "");
}

TEST_F(SaveFileScriptsTest, OldNumbersConvert)
{
    EXPECT_EQ(Call("convertOldType", 56), Object("gAssault"));
    EXPECT_EQ(Call("convertOldType", 56.000005), Object("gAssault"));
    EXPECT_EQ(Call("convertOldType", 210), Object("mRancor"));
    for (int old : {105, 108}) EXPECT_EQ(Call("convertOldType", old), Object("mInterceptor")) << old;
    for (double same : {56.5, 64.0, 103.0, 171.0, 211.0, 604.0})
        EXPECT_EQ(Call("convertOldType", same).toReal(), same);
    EXPECT_TRUE(Call("convertOldType").isUndefined());
}

TEST_F(SaveFileScriptsTest, NestedBracketKeepsPendingWrites)
{
    Call("openSaveFile");
    saveTest_ini_write_real("outer", "a", 1);
    Call("openSaveFile");  // an inner bracket writes the outer image back first
    EXPECT_EQ(saveTest_ini_read_real("outer", "a", 0).toReal(), 1.0);
    saveTest_ini_write_real("inner", "b", 2);
    Call("closeSaveFile");
    Call("closeSaveFile");  // nothing open: nothing happens
    EXPECT_EQ(ReadSave(), "[outer]\r\na=\"1.000000\"\r\n[inner]\r\nb=\"2.000000\"\r\n");
    EXPECT_EQ(harness.LastError(), "");
}

}  // namespace
