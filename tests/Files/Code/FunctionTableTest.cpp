#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Script/Extensions.h"
#include "Files/Script/Script.h"
#include "support/ScriptImage.h"

namespace {

void BodyA(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void BodyB(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void Checking(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void Fast(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

class FunctionTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        Function_FreeTable();
        Script_Free();
        Extension_SetServices(nullptr);
    }
};

}  // namespace

TEST_F(FunctionTable, GrowsBy500EntriesNotDoubling)
{
    std::vector<std::string> names;
    for (int i = 0; i < 501; ++i) names.push_back("f" + std::to_string(i));
    for (auto& n : names) Function_Register(n.c_str(), BodyA, 1);
    EXPECT_EQ(Function_Count(), 501);
    EXPECT_EQ(Function_Capacity(), 1000);
    int32_t id = 0;
    ASSERT_TRUE(Function_Lookup("f500", &id));
    EXPECT_EQ(id, 500);
}

TEST_F(FunctionTable, LookupOrderScriptsThenExtensionsThenBuiltins)
{
    Function_Register("shared", BodyA, 0);
    Function_Register("ext_and_builtin", BodyA, 0);
    Function_Register("only_builtin", BodyA, 0);
    ScriptImage scripts;
    for (int i = 0; i < 7; ++i) scripts.AddEmpty();
    scripts.Add("shared", 0);
    ASSERT_TRUE(scripts.Load());
    static const ExtensionServices extensions = {
        [](const char* n) { return std::strcmp(n, "ext_and_builtin") == 0 ? 3 : -1; },
        []() { return 3; }, nullptr, nullptr, nullptr};
    Extension_SetServices(&extensions);

    struct Case { const char* name; bool found; int32_t id; };
    const Case cases[] = {
        {"shared", true, 100007},
        {"ext_and_builtin", true, 500003},
        {"only_builtin", true, 2},
        {"", false, -1},
        {nullptr, false, -1},
        {"Only_builtin", false, -1},  // case-sensitive
    };
    for (const Case& c : cases) {
        int32_t id = 42;
        EXPECT_EQ(Function_Lookup(c.name, &id), c.found) << (c.name ? c.name : "(null)");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
    }
}

TEST_F(FunctionTable, GetByIndexOutsideTheTableLeavesOutputs)
{
    Function_Register("a", BodyA, 2);
    const char* name = "untouched";
    BuiltinFunction fn = BodyB;
    int32_t argc = 99;
    Function_GetByIndex(1, &name, &fn, &argc);
    Function_GetByIndex(-1, &name, &fn, &argc);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(fn, BodyB);
    EXPECT_EQ(argc, 99);
    Function_GetByIndex(0, &name, &fn, &argc);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(fn, BodyA);
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(FunctionEntry_Name(nullptr), "Unknown Function");
}

TEST_F(FunctionTable, ReplaceByNameChangesOnlyTheFirstEntry)
{
    Function_Register("twice", BodyA, 0);
    Function_Register("twice", BodyA, 0);
    EXPECT_EQ(Function_ReplaceByName("twice", BodyB), 0);
    EXPECT_EQ(Function_Entry(0)->function, BodyB);
    EXPECT_EQ(Function_Entry(1)->function, BodyA);
    EXPECT_EQ(Function_ReplaceByName("missing", BodyB), -1);
}

TEST_F(FunctionTable, ReleaseModeSwapsCheckedBodies)
{
    Function_Register("vertex_colour", Checking, 3);
    Function_Register("vertex_color", Checking, 3);
    Function_RegisterCheckedVariant("vertex_colour", Checking, Fast);
    Function_RegisterCheckedVariant("vertex_color", Checking, Fast);

    Function_SetReleaseMode(false);
    EXPECT_FALSE(Function_ChecksOn());
    EXPECT_EQ(Function_Entry(0)->function, Fast);
    EXPECT_EQ(Function_Entry(1)->function, Function_Entry(0)->function);

    Function_SetReleaseMode(true);
    EXPECT_TRUE(Function_ChecksOn());
    EXPECT_EQ(Function_Entry(1)->function, Checking);
}
