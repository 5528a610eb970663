// Scripts and code entries: the SCPT records, lookups, calls by id, the global
// initialisation code and the binding of a compiled game's references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Code/ObjectTestSupport.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Script.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"
#include "support/ScriptImage.h"
#include "support/TestGame.h"

namespace {

std::vector<std::string> g_calls;

RValue* SetupScript(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_calls.push_back("setup:" + std::to_string(argc));
    if (argc > 0) RValue_Assign(result, args[0]);
    return result;
}
RValue* Other(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// The top level of a script file: binds the script to the global variable of its name.
RValue* GlobalSetup(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    g_calls.push_back("global setup");
    TestValue method;
    Method_Create(&method.v, &SetupScript, nullptr);
    AsObject(self)->SetPropertyValue("setup", &method.v, 7);
    return result;
}
RValue* GlobalQuit(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    g_calls.push_back("global quit");
    PendingRoom = -100;
    return result;
}
RValue* GlobalNever(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    g_calls.push_back("global never");
    return result;
}
void Event(CInstance*, CInstance*) { g_calls.push_back("event"); }

void Counting(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Reads its two declared arguments; the caller's array is shorter.
    RValue_SetReal(&result, argc * 10 + (RValue_Kind(&args[1]) == VALUE_UNDEFINED ? 1 : 0));
}

const RValue* g_seenArgs = nullptr;
void SeeArgs(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { g_seenArgs = args; }

class ScriptTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        g_calls.clear();
    }
    void TearDown() override
    {
        Function_FreeTable();
        g_NewExecution = true;
        ObjectRuntimeTest::TearDown();
    }
};

TEST_F(ScriptTest, ScriptsAreFoundByPlainAndCompiledName)
{
    ScriptImage image;
    image.Add("pkx_Script_setup", 0);
    image.AddEmpty();
    image.Add("plain", 2);
    image.Add("pkx_Script_setup", 3 | SCRIPT_CONSTRUCTOR_BIT);
    ASSERT_TRUE(image.Load());

    EXPECT_EQ(Script_Count(), 4);
    EXPECT_EQ(Script_FindByName("setup"), 100003);  // the later position wins
    EXPECT_EQ(Script_FindByName("pkx_Script_setup"), 100003);
    EXPECT_EQ(Script_FindByName("plain"), 100002);
    EXPECT_EQ(Script_FindByName("missing"), -1);
    EXPECT_EQ(Script_FindIndexByName("setup"), -1);  // no prefix is tried
    EXPECT_EQ(Script_FindIndexByName("pkx_Script_setup"), 3);

    EXPECT_STREQ(Script_GetName(100000), "setup");
    EXPECT_STREQ(Script_GetName(100002), "plain");
    EXPECT_STREQ(Script_GetName(100001), "<undefined>");
    EXPECT_STREQ(Script_GetName(2), "plain");

    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_TRUE(Script_Exists(2));
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(100004));
    EXPECT_TRUE(Script_GetByIndex(3)->IsConstructor());
    EXPECT_EQ(Script_GetByIndex(3)->CodeIndex(), 3);
    std::vector<int32_t> ids;
    Script_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100002, 100003}));

    // The function-table lookup goes through the stored names.
    int32_t id = -1;
    EXPECT_TRUE(Function_Lookup("plain", &id));
    EXPECT_EQ(id, 100002);
    Script_Free();
    EXPECT_EQ(Script_Count(), 0);
}

TEST_F(ScriptTest, DamagedChunksLeaveTheBadRecordsEmpty)
{
    ScriptImage image;
    image.Add("pkx_Script_a", 0);
    image.Add("pkx_Script_b", 1);
    std::vector<uint8_t>& bytes = image.Build();
    uint32_t chunk = image.ChunkOffset();
    // Record 1 points past the image; the name of record 0 is cut off.
    uint32_t record1 = 0;
    std::memcpy(&record1, &bytes[chunk + 8], 4);
    uint32_t past = uint32_t(bytes.size()) + 100;
    std::memcpy(&bytes[chunk + 8], &past, 4);
    EXPECT_FALSE(Script_LoadChunk(&bytes[chunk], uint32_t(bytes.size()) - chunk, bytes.data(), uint32_t(bytes.size())));
    EXPECT_NE(Script_GetByIndex(0), nullptr);
    EXPECT_EQ(Script_GetByIndex(1), nullptr);

    // A count the chunk cannot hold is cut to the offsets it holds.
    uint32_t huge = 0x40000000;
    std::memcpy(&bytes[chunk], &huge, 4);
    EXPECT_FALSE(Script_LoadChunk(&bytes[chunk], 12, bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(Script_Count(), 2);
    // A name without its terminator inside the image (the last name is cut).
    uint32_t two = 2;
    std::memcpy(&bytes[chunk], &two, 4);
    std::memcpy(&bytes[chunk + 8], &record1, 4);
    EXPECT_FALSE(Script_LoadChunk(&bytes[chunk], 12, bytes.data(), uint32_t(bytes.size()) - 1));
    EXPECT_NE(Script_GetByIndex(0), nullptr);
    EXPECT_EQ(Script_GetByIndex(1), nullptr);
    EXPECT_TRUE(Script_LoadChunk(&bytes[chunk], 12, bytes.data(), uint32_t(bytes.size())));
    Script_Free();
}

TEST_F(ScriptTest, LoadingBindsTheCompiledGameAndRunsGlobalCode)
{
    Function_Register("counting", &Counting, 2);
    CompiledScriptRef setupRef{"pkx_Script_setup", 0};
    CompiledVariableRef hull{"hull", -1, nullptr}, fixed{"fixed", 100004, nullptr};
    CompiledBuiltinRef counting{"counting", COMPILED_INDEX_UNBOUND, nullptr};
    CompiledBuiltinRef missing{"no_such_function", COMPILED_INDEX_UNBOUND, nullptr};
    CompiledVariableRef score{"score", -1, nullptr};

    TestGame game;
    game.AddScriptFunction("setup", &SetupScript, false, &setupRef);
    int32_t global = game.AddCode("pkx_GlobalScript_setup", &GlobalSetup);
    int32_t event = game.AddCode("pkx_Object_oPlayer_Step_0", reinterpret_cast<CompiledFunction>(&Event));
    game.AddGlobalInit(global);
    game.AddVariable(&fixed);
    game.AddVariable(&hull);
    game.AddBuiltin(&counting);
    game.AddBuiltin(&missing);
    game.AddGlobal(&score);
    ASSERT_TRUE(game.Load(1, 8));

    EXPECT_EQ(score.id, 100000);  // globals first
    EXPECT_EQ(hull.id, 100005);   // continues after the highest position used
    EXPECT_EQ(fixed.id, 100004);
    EXPECT_STREQ(Variable_SlotName(nullptr, 100004), "fixed");
    EXPECT_EQ(counting.index, 0);
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(setupRef.index, 100000);
    EXPECT_EQ(Script_GetByIndex(0)->Function(), &SetupScript);
    EXPECT_EQ(Script_FindByFunction(&SetupScript), Script_GetByIndex(0));
    EXPECT_EQ(Script_FindByFunction(&Other), nullptr);
    EXPECT_EQ(Script_FindByFunction(&Other), nullptr);  // the miss is remembered
    EXPECT_EQ(Script_FindByCodeIndex(0), Script_GetByIndex(0));
    EXPECT_EQ(Script_FindByCodeIndex(event), nullptr);

    // The global initialisation code ran with the global object as self and
    // bound the script's global to a method value.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"global setup"}));
    RValue* bound = g_GlobalObject->FindProperty("setup");
    ASSERT_NE(bound, nullptr);
    ASSERT_TRUE(Value_IsMethod(bound));
    EXPECT_EQ(static_cast<CScriptRef*>(bound->obj)->m_function, &SetupScript);
    ASSERT_EQ(Script_GlobalInitCount(), 1);
    EXPECT_STREQ(Script_GlobalInitEntry(0)->m_name, "pkx_GlobalScript_setup");
    EXPECT_EQ(Script_GlobalInitEntry(0)->m_isScript, 1);
    EXPECT_NE(Script_MethodHolder(), nullptr);

    // Calls by id: scripts get pointers to the values, built-ins the values
    // themselves (padded to their declared count when short).
    RValue args[1] = {Real(4)};
    TestValue result;
    EXPECT_TRUE(Script_Call(100000, nullptr, nullptr, 1, &result.v, args));
    EXPECT_EQ(g_calls.back(), "setup:1");
    EXPECT_EQ(result.v.real, 4.0);
    EXPECT_TRUE(Script_Call(counting.index, nullptr, nullptr, 1, &result.v, args));
    EXPECT_EQ(result.v.real, 11.0);
    Function_Register("see_args", &SeeArgs, 1);
    int32_t see = -1;
    Function_Lookup("see_args", &see);
    EXPECT_TRUE(Script_Call(see, nullptr, nullptr, 1, &result.v, args));
    EXPECT_EQ(g_seenArgs, args);  // the value array itself
    EXPECT_FALSE(Script_Call(100001, nullptr, nullptr, 0, &result.v, nullptr));
    EXPECT_FALSE(Script_Call(7, nullptr, nullptr, 0, &result.v, nullptr));
}

TEST_F(ScriptTest, GlobalCodeStopsOnceAQuitIsRequested)
{
    TestGame game;
    game.AddGlobalInit(game.AddCode("pkx_GlobalScript_quit", &GlobalQuit));
    game.AddGlobalInit(game.AddCode("pkx_GlobalScript_never", &GlobalNever));
    game.Load();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"global quit"}));
    EXPECT_EQ(Script_GlobalInitCount(), 1);
}

TEST_F(ScriptTest, CodeEntriesRunByKind)
{
    TestGame game;
    int32_t event = game.AddCode("pkx_Object_oPlayer_Step_0", reinterpret_cast<CompiledFunction>(&Event));
    int32_t script = game.AddCode("pkx_Script_other", &SetupScript);
    game.Load();

    int32_t a = Code_AddEntry(event, 0);
    int32_t b = Code_AddEntry(script, 0);
    int32_t c = Code_AddEntry(-1, 0);
    int32_t d = Code_AddEntry(script, 2);  // a constant
    int32_t e = Code_AddEntry(event, 2);   // a constant under an event's name
    EXPECT_EQ(Code_GetEntry(c), nullptr);
    EXPECT_EQ(Code_GetEntry(99), nullptr);
    EXPECT_EQ(Code_GetEntry(a)->m_isScript, 0);
    EXPECT_EQ(Code_GetEntry(b)->m_isScript, 1);
    EXPECT_EQ(Code_GetEntry(d)->m_kind, CODE_KIND_CONSTANT);

    TestValue result;
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetEntry(a), &result.v, 0));
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetEntry(b), &result.v, 0));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"event", "setup:0"}));

    // The dispatch's shortcut runs compiled events only, clearing a pending
    // error first as Code_Run does; every other entry is left to Code_Run.
    g_calls.clear();
    g_ErrorPending = true;
    EXPECT_TRUE(Code_TryRunEvent(nullptr, nullptr, Code_GetEntry(a)));
    EXPECT_FALSE(g_ErrorPending);
    g_ErrorPending = true;
    for (int32_t other : {b, c, d, e}) EXPECT_FALSE(Code_TryRunEvent(nullptr, nullptr, Code_GetEntry(other))) << other;
    EXPECT_TRUE(g_ErrorPending);
    g_ErrorPending = false;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"event"}));

    CCode* constant = Code_GetEntry(d);
    RValue_InitString(&constant->m_constant, "k");
    EXPECT_TRUE(Code_RunOrReport(nullptr, nullptr, constant, &result.v, 0));
    EXPECT_STREQ(RValue_StringText(&result.v), "k");
    EXPECT_EQ(result.v.str->m_refCount, 2);

    g_NewExecution = false;
    g_calls.clear();
    EXPECT_TRUE(Code_Run(nullptr, nullptr, Code_GetEntry(a), &result.v, 0));
    EXPECT_FALSE(Code_TryRunEvent(nullptr, nullptr, Code_GetEntry(a)));
    EXPECT_TRUE(g_calls.empty());

    VQObjectBase* locals = Locals_Create(3);
    ASSERT_NE(locals, nullptr);
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(Locals_Create(0), nullptr);
}

}  // namespace
