// Variable names and ids, the built-in variable table, reads and writes on
// objects, targets and the global object, and the saved globals block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../Code/ObjectTestSupport.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

namespace {

double g_builtinX = 0;
bool GetX(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_builtinX);
    return true;
}
bool SetX(CInstance*, int32_t, RValue* value)
{
    g_builtinX = RValue_ToReal(value);
    return true;
}
bool GetConstant(CInstance*, int32_t arrayIndex, RValue* out)
{
    RValue_SetReal(out, 40 + arrayIndex);
    return true;
}

class VariableTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // x (settable) and id (read-only) are per-instance; room_speed is global.
        BuiltinVariable_Add("x", &GetX, &SetX);
        BuiltinVariable_Add("id", &GetConstant, nullptr);
        BuiltinVariable_SetInstanceCount(2);
        BuiltinVariable_Add("room_speed", &GetConstant, nullptr);
        VariableNames_Resize(0, 8);
        VariableNames_SetTablesExistForTests(false);
        g_builtinX = 0;
    }
    void TearDown() override
    {
        BuiltinVariable_Clear();
        InstanceTargets_SetServices(nullptr);
        g_InstanceNotFound = false;
        g_GlobalVariableCount = 0;
        ObjectRuntimeTest::TearDown();
        VariableNames_Free();
    }
};

TEST_F(VariableTest, NamedVariablesGetIdsFrom100000)
{
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "hull"), 100000);
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "shield"), 100001);
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "hull"), 100000);
    EXPECT_STREQ(Variable_SlotName(nullptr, 100000), "hull");
    EXPECT_STREQ(Variable_SlotName(nullptr, 100001), "shield");
    EXPECT_STREQ(Variable_SlotName(nullptr, 100002), "<unknown variable>");
    EXPECT_STREQ(Variable_SlotName(nullptr, 1), "id");
    EXPECT_STREQ(Variable_SlotName(nullptr, 7), "<unknown built-in variable>");

    // A built-in name gives the built-in index, never a new id.
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "x"), 0);
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "room_speed"), 2);
    EXPECT_EQ(Variable_GetSlotByName("x"), 0);
    EXPECT_EQ(Variable_GetSlotByName("armour"), 100002);
    EXPECT_EQ(Variable_FindSlot(nullptr, "armour"), 100002);
    EXPECT_EQ(Variable_FindSlot(nullptr, "nothing"), -1);
    EXPECT_EQ(Variable_FindNamed("x"), -1);
    EXPECT_EQ(Variable_FindSlotOfKind("x", 9), 0);
    EXPECT_EQ(Variable_FindSlotOfKind("hull", 1), 100000);
    EXPECT_EQ(Variable_FindSlotOfKind("hull", 3), -1);
    EXPECT_EQ(VariableNames_UsedCount(), 3);

    // A load starts the registry again; compiled references keep ids of 100000 and up.
    VariableNames_Resize(1, 2);
    EXPECT_EQ(VariableNames_BindReference("speed", 100005), 100005);
    EXPECT_EQ(VariableNames_BindReference("turn", -1), 100006);  // continues after the highest position
    EXPECT_EQ(VariableNames_BindReference("x", -1), 0);
    EXPECT_STREQ(Variable_SlotName(nullptr, 100005), "speed");
    EXPECT_EQ(Variable_FindNamed("hull"), -1);
    VariableNames_AddGlobalName("score");
    EXPECT_EQ(VariableNames_Find("score"), 0);  // the global-name list comes first
    EXPECT_EQ(VariableNames_Find("speed"), 100005);
    EXPECT_TRUE(VariableNames_TablesExist());
}

TEST_F(VariableTest, TheBuiltinTableHoldsAtMost500)
{
    BuiltinVariable_Clear();
    std::vector<std::string> names;
    for (int i = 0; i < 501; ++i) names.push_back("v" + std::to_string(i));
    for (auto& name : names) BuiltinVariable_Add(name.c_str(), &GetConstant, nullptr);
    EXPECT_EQ(BuiltinVariable_Count(), 500);
    EXPECT_EQ(BuiltinVariable_Find("v499"), 499);
    EXPECT_EQ(BuiltinVariable_Find("v500"), -1);
    EXPECT_NE(m_console.text().find("INTERNAL ERROR: Adding too many variables"), std::string::npos);

    // A second registration of a name finds the newer entry.
    BuiltinVariable_Clear();
    BuiltinVariable_Add("a", &GetConstant, nullptr);
    BuiltinVariable_Add("a", &GetX, &SetX);
    EXPECT_EQ(BuiltinVariable_Find("a"), 1);
    EXPECT_TRUE(BuiltinVariable_CanSet(1));
    EXPECT_FALSE(BuiltinVariable_CanSet(0));
    TestValue out;
    EXPECT_FALSE(BuiltinVariable_Get(nullptr, 10000, 0, &out.v));
    EXPECT_TRUE(BuiltinVariable_Get(nullptr, 0, 3, &out.v));
    EXPECT_EQ(out.v.real, 43.0);
}

TEST_F(VariableTest, InstanceBuiltinsOnInstancesOnlyElseMembers)
{
    VQObjectBase instance;
    instance.m_kind = OBJECT_KIND_INSTANCE;
    TestValue five;
    five.v = Real(5);
    TestValue out;

    EXPECT_TRUE(Variable_SetOnObject(&instance, 0, ARRAY_INDEX_NONE, &five.v));
    EXPECT_EQ(g_builtinX, 5.0);
    EXPECT_EQ(instance.FindSlot(0), nullptr);
    EXPECT_TRUE(Variable_GetOnObject(&instance, 0, ARRAY_INDEX_NONE, &out.v, false, false));
    EXPECT_EQ(out.v.real, 5.0);

    // Read-only built-in.
    EXPECT_FALSE(Variable_SetOnObject(&instance, 1, ARRAY_INDEX_NONE, &five.v));
    EXPECT_STREQ(RuntimeError_LastMessage(), "unable to set built in variable id\n");

    // On a struct, x's id is an ordinary member id.
    VQObjectBase* plain = NewStruct();
    EXPECT_FALSE(Variable_GetOnObject(plain, 0, ARRAY_INDEX_NONE, &out.v, false, false));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_UNSET));
    EXPECT_TRUE(Variable_SetOnObject(plain, 0, ARRAY_INDEX_NONE, &five.v));
    ASSERT_NE(plain->FindSlot(0), nullptr);
    EXPECT_EQ(plain->FindSlot(0)->real, 5.0);
    EXPECT_EQ(g_builtinX, 5.0);
    // Global built-ins are not members of instances either way: only the per-instance ones are.
    EXPECT_TRUE(Variable_SetOnObject(&instance, 2, ARRAY_INDEX_NONE, &five.v));
    EXPECT_NE(instance.FindSlot(2), nullptr);
}

double g_setterSaw = 0;
RValue* RecordingSetter(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    g_setterSaw = RValue_ToReal(args[0]);
    return result;
}
RValue* Getter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, 77);
    return result;
}

TEST_F(VariableTest, WritesThroughPrototypesAccessorsOrOwnMembers)
{
    VQObjectBase* prototype = NewStruct();
    VQObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    int32_t speed = Variable_FindOrAddSlot(nullptr, "speed");
    int32_t name = Variable_FindOrAddSlot(nullptr, "name");
    RValue* accessorSlot = VQObjectBase_GetOrCreateOwnSlot(prototype, speed);
    RValue_InitObject(accessorSlot, PropertyObject_Create(nullptr, &Getter, &RecordingSetter));
    prototype->SetPropertyReal("name", 1, 7);

    TestValue value;
    value.v = Real(3);
    EXPECT_TRUE(Variable_SetOnObject(object, speed, ARRAY_INDEX_NONE, &value.v));
    EXPECT_EQ(g_setterSaw, 3.0);
    EXPECT_EQ(object->FindSlot(speed), nullptr);  // no own member

    EXPECT_TRUE(Variable_SetOnObject(object, name, ARRAY_INDEX_NONE, &value.v));
    ASSERT_NE(object->FindSlot(name), nullptr);
    EXPECT_EQ(object->FindSlot(name)->real, 3.0);
    EXPECT_EQ(prototype->FindSlot(name)->real, 1.0);

    // Reads fall back along the chain; accessors read through their getter.
    TestValue out;
    EXPECT_TRUE(Variable_GetOnObject(object, speed, ARRAY_INDEX_NONE, &out.v, false, false));
    EXPECT_EQ(out.v.real, 77.0);
}

// Three instances: 100001 of object 1 (a child of object 0), 100002 of object 0
// marked for deletion, 100003 of object 0 deactivated.
struct FakeInstance {
    FakeInstance(int32_t i, int32_t o, uint32_t f) : id(i), object(o), flags(f) { base.m_kind = OBJECT_KIND_INSTANCE; }
    VQObjectBase base;
    int32_t id;
    int32_t object;
    uint32_t flags;
};
FakeInstance* g_fakes = nullptr;
int32_t g_fakeCount = 0;

FakeInstance* FakeOf(CInstance* instance)
{
    for (int32_t i = 0; i < g_fakeCount; ++i)
        if (AsInstance(&g_fakes[i].base) == instance) return &g_fakes[i];
    return nullptr;
}

const InstanceTargetServices g_fakeServices = {
    [](int32_t id) -> CInstance* {
        for (int32_t i = 0; i < g_fakeCount; ++i)
            if (g_fakes[i].id == id) return AsInstance(&g_fakes[i].base);
        return nullptr;
    },
    [](CInstance* instance) { return FakeOf(instance)->flags; },
    [](CInstance* instance) { return FakeOf(instance)->object; },
    [](int32_t index) -> const char* { return index == 0 ? "oParent" : index == 1 ? "oChild" : nullptr; },
    [](int32_t index, int32_t ancestor) { return index == ancestor || (index == 1 && ancestor == 0); },
    [](int32_t list, int32_t object, bool (*visit)(CInstance*, void*), void* user) {
        for (int32_t i = 0; i < g_fakeCount; ++i) {
            bool member = list == INSTANCE_LIST_ACTIVE ||
                          (list == INSTANCE_LIST_OBJECT && (g_fakes[i].object == object ||
                                                            (object == 0 && g_fakes[i].object == 1)));
            if (member && !visit(AsInstance(&g_fakes[i].base), user)) return;
        }
    },
    []() { return true; },
};

TEST_F(VariableTest, ReadsAndWritesOnTargets)
{
    FakeInstance fakes[3] = {{100001, 1, INSTANCE_FLAG_CREATED},
                             {100002, 0, INSTANCE_FLAG_MARKED_FOR_DELETION},
                             {100003, 0, INSTANCE_FLAG_DEACTIVATED}};
    g_fakes = fakes;
    g_fakeCount = 3;
    InstanceTargets_SetServices(&g_fakeServices);
    int32_t hp = Variable_FindOrAddSlot(nullptr, "hp");
    TestValue value;
    value.v = Real(9);

    // Writing through an object index writes every live instance of it and its children.
    RValue target = Real(0);
    EXPECT_TRUE(Variable_SetOnTarget(&target, hp, ARRAY_INDEX_NONE, &value.v));
    EXPECT_EQ(fakes[0].base.FindSlot(hp)->real, 9.0);
    EXPECT_EQ(fakes[1].base.FindSlot(hp), nullptr);
    EXPECT_EQ(fakes[2].base.FindSlot(hp), nullptr);

    struct Case {
        RValue target;
        bool result;
        double out;  // -1: untouched (the sentinel stays)
    } cases[] = {
        {Real(100001), true, 9},
        {Int32(100002), true, -1},  // marked for deletion
        {Real(100099), true, -1},   // no such instance
        {Real(0), true, 9},         // the first live instance of object 0 or its children
        {Real(-4), true, -2},       // nobody: undefined (printed as -2 below)
        {Real(-3), true, 9},        // the first live instance of the room
        {Real(-7), false, -1},
    };
    for (const Case& c : cases) {
        TestValue out;
        out.v = Real(-1);
        RuntimeError_ClearLast();
        EXPECT_EQ(Variable_GetOnTarget(&c.target, hp, ARRAY_INDEX_NONE, &out.v, false, false), c.result);
        double got = RValue_Kind(&out.v) == VALUE_UNDEFINED ? -2 : out.v.real;
        EXPECT_EQ(got, c.out) << c.target.real;
    }
    EXPECT_STREQ(RuntimeError_LastMessage(), "Variable Get -7 (100000, -2147483648)");

    // Deactivated instances are readable by id.
    fakes[2].base.SetSlotReal(hp, 4, 7);
    TestValue out;
    RValue deactivated = Real(100003);
    EXPECT_TRUE(Variable_GetOnTarget(&deactivated, hp, ARRAY_INDEX_NONE, &out.v, false, false));
    EXPECT_EQ(out.v.real, 4.0);

    // An object without instances is reported once.
    m_console.clear();
    g_ErrorShown = false;
    RValue none = Real(1);
    fakes[0].object = 0;
    fakes[0].base.m_kind = OBJECT_KIND_INSTANCE;
    EXPECT_FALSE(Variable_SetOnTarget(&none, hp, ARRAY_INDEX_NONE, &value.v));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Unable to find any instance for object index '1' name 'oChild'");
    std::string console = m_console.text();
    EXPECT_EQ(console.find("Unable to find any instance"), console.rfind("Unable to find any instance"));

    EXPECT_STREQ(Variable_TargetObjectName(nullptr, nullptr, 100001), "oParent");
    g_fakes = nullptr;
    g_fakeCount = 0;
}

void BuiltinSeven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&result, 7); }

TEST_F(VariableTest, GlobalsNamedLikeBuiltinsReadAsTheirMethod)
{
    Variable_CreateGlobalObject(4);
    Function_Register("seven", &BuiltinSeven, 0);
    int32_t id = Variable_FindOrAddSlot(nullptr, "seven");
    TestValue out;
    EXPECT_TRUE(Variable_GetGlobal(id, ARRAY_INDEX_NONE, &out.v, false, false));
    ASSERT_TRUE(Value_IsMethod(&out.v));
    TestValue result;
    Method_Call(nullptr, nullptr, &result.v, 0, &out.v, nullptr);
    EXPECT_EQ(result.v.real, 7.0);

    // Set keeps flags; a member unset before gets 7.
    TestValue value;
    value.v = Real(2);
    int32_t lives = Variable_FindOrAddSlot(nullptr, "lives");
    EXPECT_TRUE(Variable_SetGlobal(lives, ARRAY_INDEX_NONE, &value.v));
    EXPECT_EQ(g_GlobalObject->FindSlot(lives)->flags, 7u);
    g_GlobalObject->FindSlot(lives)->flags = 1;
    EXPECT_TRUE(Variable_SetGlobal(lives, ARRAY_INDEX_NONE, &value.v));
    EXPECT_EQ(g_GlobalObject->FindSlot(lives)->flags, 1u);
    RValue global = Real(-5);
    EXPECT_TRUE(Variable_GetOnTarget(&global, lives, ARRAY_INDEX_NONE, &out.v, false, false));
    EXPECT_EQ(out.v.real, 2.0);
    Function_FreeTable();
}

TEST_F(VariableTest, SavedGlobalsRoundTrip)
{
    Variable_CreateGlobalObject(4);
    Variable_InitGlobalFlags();
    g_GlobalVariableCount = 2;
    VQObjectBase* global = g_GlobalObject;
    global->SetSlotReal(0, 11, 7);
    global->SetPropertyString("title", "Star", 7);
    global->SetPropertyReal("score", 120, 7);
    global->SetPropertyPointer("handle", global, 7);
    Variable_GlobalFlags()[3] = 1;

    IBuffer buffer;
    Variable_SaveGlobals(&buffer);
    global->SetPropertyString("title", "changed", 7);
    global->SetSlotReal(0, 0, 7);
    Variable_GlobalFlags()[3] = 0;

    buffer.Seek(buffer_seek_start, 0);
    EXPECT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(global->FindSlot(0)->real, 11.0);
    EXPECT_STREQ(RValue_StringText(global->FindProperty("title")), "Star");
    EXPECT_EQ(global->FindProperty("score")->real, 120.0);
    EXPECT_EQ(RValue_Kind(global->FindProperty("handle")), uint32_t(VALUE_UNDEFINED));  // never a raw pointer
    EXPECT_EQ(Variable_IsGlobalFlagged(100003), 1);
    // Structs are not part of the saved form: the root container stays where it is.
    EXPECT_EQ(global->FindProperty("@@ObjectContainer@@")->obj, GC_RootContainer());

    // Another game's block is refused.
    g_GlobalVariableCount = 3;
    buffer.Seek(buffer_seek_start, 0);
    EXPECT_FALSE(Variable_LoadGlobals(&buffer));
    EXPECT_NE(m_console.text().find("Save game format has changed"), std::string::npos);
}

TEST_F(VariableTest, DamagedSavedGlobalsAreRefused)
{
    Variable_CreateGlobalObject(4);
    g_GlobalVariableCount = 1;
    auto intValue = [](int32_t n) {
        RValue v{};
        v.v32 = n;
        v.kind = VALUE_INT32;
        return v;
    };
    struct Case {
        std::vector<int32_t> numbers;
        const char* what;
    } cases[] = {
        {{1}, "ends after the count"},
        {{1, 0 /* real */}, "ends inside a value"},
        {{1, 5, 0x7FFFFFFF}, "flag count larger than the buffer"},
        {{1, 5, -4}, "negative flag count"},
        {{1, 5, 0, 0x40000000}, "member count larger than the buffer"},
    };
    for (const Case& c : cases) {
        IBuffer buffer;
        for (int32_t n : c.numbers) {
            RValue v = intValue(n);
            buffer.Write(buffer_s32, &v);
        }
        buffer.Resize(buffer.usedSize);
        buffer.Seek(buffer_seek_start, 0);
        EXPECT_FALSE(Variable_LoadGlobals(&buffer)) << c.what;
    }
    // A pointer inside a saved array comes back undefined as well.
    IBuffer buffer;
    RValue count = intValue(1);
    buffer.Write(buffer_s32, &count);
    TestArrays arrays;
    RValue pointer = OfKind(VALUE_PTR, 0x1234);
    RValue array = arrays.Make({Real(1), pointer});
    RValue_WriteToBuffer(&array, &buffer);
    RValue zero = intValue(0);
    buffer.Write(buffer_s32, &zero);
    buffer.Write(buffer_s32, &zero);
    buffer.Seek(buffer_seek_start, 0);
    EXPECT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(TextOf(*g_GlobalObject->FindSlot(0)), "[ 1,undefined ]");
}

TEST_F(VariableTest, StringsUnderStrayKindBitsReadBackUndefinedAndAreReleased)
{
    // The string is made before its kind word is judged; the leak check of
    // the sanitizer build sees it when it is dropped instead of released.
    Variable_CreateGlobalObject(4);
    g_GlobalVariableCount = 2;
    IBuffer buffer;
    auto word = [&buffer](uint32_t n) {
        RValue v{};
        v.v32 = int32_t(n);
        v.kind = VALUE_INT32;
        buffer.Write(buffer_s32, &v);
    };
    word(2);
    word(0xFF000001u);  // a string, at top level
    buffer.WriteString("top");
    word(VALUE_ARRAY);  // and inside an array
    word(1);
    word(0xFF000001u);
    buffer.WriteString("inside");
    word(0);
    word(0);
    buffer.Seek(buffer_seek_start, 0);
    EXPECT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(RValue_Kind(g_GlobalObject->FindSlot(0)), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TextOf(*g_GlobalObject->FindSlot(1)), "[ undefined ]");
}

}  // namespace
