// The compiled-code layer: the example scripts and events of ExampleGame.cpp
// loaded as a compiled game, the value holder's semantics, variable slots and
// elements, literals, calls and the unwinding of frames on script errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../Code/ObjectTestSupport.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/CallConstruct.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Compiled/Compiled.h"
#include "Files/Function/Function_Core.h"
#include "Files/Script/Code.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"
#include "Files/Code/Collector.h"
#include "Files/Code/SlotMap.h"
#include "Files/Object/Instance.h"
#include "support/ScriptImage.h"
#include "tests/Files/Compiled/game/Names.h"

using namespace pkx;
using namespace pkx::literals;

PKX_DECLARE_SCRIPT(turnAngleTowards);
PKX_DECLARE_SCRIPT(Vec2);
PKX_DECLARE_SCRIPT(vecLength);
PKX_DECLARE_SCRIPT(sumArray);
PKX_DECLARE_SCRIPT(greet);
PKX_DECLARE_SCRIPT(applyTwice);
PKX_DECLARE_SCRIPT(makePoint);
PKX_DECLARE_EVENT(oShip, Step, 0);
PKX_DECLARE_EVENT(oShip, Other, 10);

namespace {

PKX_VAR(diff);
PKX_VAR(turn);
PKX_VAR(x);
PKX_VAR(y);
PKX_VAR(hspeed);
PKX_VAR(hits);
PKX_VAR(hp);
PKX_VAR(steps);
PKX_VAR(grid);
PKX_VAR(image_speed);
PKX_VAR(room_speed);
PKX_VAR(turnAngleTowards);
PKX_VAR_NAMED(vec2Global, "Vec2");
PKX_VAR_NAMED(logText, "log");
PKX_BUILTIN_REF(not_registered);
PKX_BUILTIN_REF(debug_get_callstack);

void F_AngleDifference(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double d = std::fmod(ArgAsReal(args, 0) - ArgAsReal(args, 1) + 540.0, 360.0) - 180.0;
    RValue_SetReal(&result, d);
}
void F_Clamp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double v = ArgAsReal(args, 0), lo = ArgAsReal(args, 1), hi = ArgAsReal(args, 2);
    RValue_SetReal(&result, v < lo ? lo : v > hi ? hi : v);
}
void F_IsNaN(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetBool(&result, RValue_Kind(&args[0]) == VALUE_REAL && std::isnan(args[0].real));
}
void F_ArrayLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, ArrayRef_Length(ArgAsArray(args, 0, false)));
}
void F_FailWith(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { RuntimeError_Text(ArgAsString(args, 0)); }

double g_imageSpeed = 1;
bool GetImageSpeed(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_imageSpeed);
    return true;
}
bool SetImageSpeed(CInstance*, int32_t, RValue* value)
{
    g_imageSpeed = RValue_ToReal(value);
    return true;
}
bool GetRoomSpeed(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 60);
    return true;
}

class CompiledLayerTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        Core_RegisterBuiltins();
        CallConstruct_Register();
        Function_Register("angle_difference", &F_AngleDifference, 2);
        Function_Register("clamp", &F_Clamp, 3);
        Function_Register("is_nan", &F_IsNaN, 1);
        Function_Register("array_length", &F_ArrayLength, 1);
        Function_Register("fail_with", &F_FailWith, -1);
        BuiltinVariable_Add("image_speed", &GetImageSpeed, &SetImageSpeed);
        BuiltinVariable_SetInstanceCount(1);
        BuiltinVariable_Add("room_speed", &GetRoomSpeed, nullptr);
        g_imageSpeed = 1;
        LoadProgram();
    }
    void TearDown() override
    {
        Script_Free();
        Script_SetGlobalInitCode(nullptr, 0);
        Code_FreeEntries();
        CompiledGame_SetInfo(nullptr);
        Function_FreeTable();
        Builtin_SetCallableServices(nullptr, nullptr);
        BuiltinVariable_Clear();
        ObjectRuntimeTest::TearDown();
        VariableNames_Free();
    }

    // Loads the program's compiled functions as a game: every script and
    // constructor gets an SCPT record, every script-file top level runs as
    // global initialisation code.
    void LoadProgram()
    {
        m_info = CompiledGameInfo{};
        Program_FillInfo(&m_info);
        m_info.instanceVariableCount = 16;
        ScriptImage image;
        std::vector<int32_t> globals;
        for (int32_t i = 0; i < m_info.codeCount; ++i) {
            std::string name = m_info.codeTable[i].name;
            if (name.rfind("pkx_Script_", 0) == 0) image.Add(name, name == "pkx_Script_Vec2" ? (i | SCRIPT_CONSTRUCTOR_BIT) : i);
            if (name.rfind("pkx_GlobalScript_", 0) == 0) globals.push_back(i);
        }
        CompiledGame_BeginLoad(&m_info);
        ASSERT_TRUE(image.Load());
        Script_SetGlobalInitCode(globals.data(), int32_t(globals.size()));
        CompiledGame_BindReferences(&m_info);
        CompiledGame_EndLoad();
        ASSERT_TRUE(Script_Prepare());
    }

    // Runs `body` as compiled code with `self` current.
    template <typename F>
    void With(VQObjectBase* self, F body)
    {
        Frame frame("test", AsInstance(self), nullptr);
        body();
    }

    CompiledGameInfo m_info{};
};

TEST_F(CompiledLayerTest, TheProgramLoadsAsACompiledGame)
{
    EXPECT_GE(Script_FindByName("turnAngleTowards"), 100000);
    EXPECT_EQ(Script_FindByName("turnAngleTowards"), Script_FindByName("pkx_Script_turnAngleTowards"));
    // Every script-file top level bound its script's global to a method value.
    for (const char* name : {"turnAngleTowards", "Vec2", "vecLength"}) {
        RValue* bound = g_GlobalObject->FindProperty(name);
        ASSERT_NE(bound, nullptr) << name;
        ASSERT_TRUE(Value_IsMethod(bound)) << name;
        CScript* script = Script_GetByIndex(Script_FindByName(name) - 100000);
        EXPECT_EQ(static_cast<CScriptRef*>(bound->obj)->m_function, script->Function()) << name;
    }
    // Names were bound once at load.
    EXPECT_EQ(diff.id(), Variable_FindNamed("diff"));
    EXPECT_GE(diff.id(), 100000);
    EXPECT_EQ(image_speed.id(), 0);
    EXPECT_EQ(room_speed.id(), 1);
    EXPECT_EQ(m_info.codeTable[Program_CodeIndex("pkx_Script_greet")].function,
              Program_FindFunction("pkx_Script_greet"));
}

TEST_F(CompiledLayerTest, AScriptReadsLikeItsAlgorithm)
{
    VQObjectBase* ship = NewStruct();
    With(ship, [&] {
        Value turned = call(pkx_Script_turnAngleTowards, 350, 10, 5);
        EXPECT_EQ(turned.toReal(), 5.0);
        EXPECT_EQ(Value(Object(ship)[diff]).toReal(), 20.0);
        EXPECT_EQ(call(pkx_Script_turnAngleTowards, 10, 5, 30).toReal(), -5.0);

        // Through the global method value, as game code calls scripts.
        EXPECT_EQ(call(global[turnAngleTowards], 0, 90, 1).toReal(), 1.0);
        EXPECT_EQ(call(pkx_Script_greet, "Ada"_s).toString(), "Hello, Ada!");
        EXPECT_EQ(call(pkx_Script_sumArray, makeArray({1, 2, 3.5})).toReal(), 6.5);
    });
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(g_Context.self, nullptr);
}

TEST_F(CompiledLayerTest, ConstructorsAndStructLiterals)
{
    VQObjectBase* caller = NewStruct();
    With(caller, [&] {
        Value v = construct(pkx_Script_Vec2, 3, 4);
        ASSERT_TRUE(v.isStruct());
        VQObjectBase* object = v.raw()->obj;
        EXPECT_EQ(object->m_prototype, Script_GetStaticStruct(ScriptId(pkx_Script_Vec2)));
        EXPECT_STREQ(object->m_className, "pkx_Script_Vec2");
        EXPECT_EQ(toReal(v[x]), 3.0);
        EXPECT_EQ(call(pkx_Script_vecLength, v).toReal(), 5.0);
        // `new` through the constructor's method value gives the same kind of struct.
        Value w = construct(global[vec2Global], 6, 8);
        EXPECT_EQ(w.raw()->obj->m_prototype, object->m_prototype);

        Value point = call(pkx_Script_makePoint, 1, "two"_s);
        EXPECT_STREQ(point.raw()->obj->m_className, "Object");
        EXPECT_EQ(toReal(point[x]), 1.0);
        EXPECT_EQ(toString(point[y]), "two");
        EXPECT_EQ(toString(point[logText]), "[ \"made\" ]");
        EXPECT_EQ(point.raw()->obj->FindSlot(x.id())->flags, 7u);
    });
}

TEST_F(CompiledLayerTest, EventsUpdateTheirInstance)
{
    VQObjectBase* ship = NewStruct();
    Object self(ship);
    With(ship, [&] {
        self[x] = 10;
        self[hspeed] = 2.5;
        self[hp] = -3;
        self[steps] = 0;
    });
    pkx_Object_oShip_Step_0(AsInstance(ship), nullptr);
    pkx_Object_oShip_Step_0(AsInstance(ship), nullptr);
    EXPECT_EQ(toReal(self[x]), 15.0);
    EXPECT_EQ(toReal(self[steps]), 2.0);
    EXPECT_EQ(toString(self[hits]), "[ 2,0,5 ]");
    EXPECT_EQ(toString(self[logText]), "[ \"step 2\" ]");
    EXPECT_EQ(toReal(self[hp]), 0.0);
    EXPECT_EQ(ContextStack_Depth(), 0);
}

TEST_F(CompiledLayerTest, AFailingEventUnwindsItsFrameAndValues)
{
    VQObjectBase* ship = NewStruct();
    Object self(ship);
    With(ship, [&] { self[hp] = 5; });
    try {
        pkx_Object_oShip_Other_10(AsInstance(ship), nullptr);
        FAIL() << "no exception";
    } catch (const VQPKXException& e) {
        VQObjectBase* exception = e.Value().obj;
        EXPECT_STREQ(RValue_StringText(exception->FindProperty("message")), "ship failed");
        EXPECT_STREQ(RValue_StringText(exception->FindProperty("script")), "pkx_Object_oShip_Other_10");
    }
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(ContextStack_Depth(), 0);
    EXPECT_EQ(g_Context.self, nullptr);
    EXPECT_EQ(toReal(self[hp]), 4.0);
    EXPECT_EQ(toString(self[logText]), "[ 0,\"kept 5\" ]");
    EXPECT_STREQ(Builtin_CurrentName(), "Unknown Function");
}

TEST_F(CompiledLayerTest, UnresolvedBuiltinsAreNamed)
{
    EXPECT_THROW(not_registered(1), VQPKXException);
    EXPECT_STREQ(RuntimeError_LastMessage(), "attempting to call unresolved function not_registered");
    Value frames;
    With(nullptr, [&] {
        Frame inner("pkx_Script_inner", nullptr, nullptr);
        PKX_LINE(6);
        frames = debug_get_callstack();
    });
    EXPECT_EQ(frames.toString(), "[ \"pkx_Script_inner:7\",\"test:2\",0 ]");
}

TEST_F(CompiledLayerTest, ValuesFollowTheScriptRules)
{
    struct Case {
        Value got;
        const char* text;
    } cases[] = {
        {Value(1) + 2, "3"},
        {"a"_s + "b"_s, "ab"},
        {Value(7.0) / 2, "3.50"},
        {Value(7) / 2, "3"},
        {div(Value(7), 2), "3"},
        {div(Value(-7), 2), "-3"},
        {Value(7) % 2, "1"},
        {Value(6) & 3, "2"},
        {Value(6) | 3, "7"},
        {Value(6) ^ 3, "5"},
        {Value(1) << 4, "16"},
        {Value(-8) >> 1, "-4"},
        {~Value(0), "-1"},
        {-Value(2), "-2"},
        {Value(true) & Value(false), "0"},
        {Value(int64_t(5)) + int64_t(1), "6"},
        {Value(int64_t(5)) + 1.5, "6.50"},
        {Value(3) * "ab"_s, "ababab"},
        {Value("10") - 4, "6"},
        {makeArray({1, "b"_s}), "[ 1,\"b\" ]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.toString(), c.text);
    EXPECT_TRUE(std::signbit((-Value(0.0)).toReal()));
    EXPECT_EQ((Value(int64_t(1) << 40) + 1).kind(), uint32_t(VALUE_INT64));
    EXPECT_THROW("a"_s + 1, VQPKXException);  // texts join only with texts

    // Comparisons use the math epsilon and the mixed-kind rules.
    EXPECT_TRUE(Value(0.1) == Value(0.100001));
    EXPECT_TRUE(Value(0.1) < 0.2);
    EXPECT_FALSE(Value() == 0);
    EXPECT_FALSE(Value() < 0);
    EXPECT_TRUE(Value() != 0);
    EXPECT_TRUE("10"_s == 10);
    EXPECT_TRUE(Value() == undefined);
    EXPECT_TRUE(Value(2) && !Value(0.25));

    // Copies share a string record; moves steal it.
    Value s = std::string("text");
    Value t = s;
    EXPECT_EQ(s.raw()->str->m_refCount, 2);
    Value u = std::move(t);
    EXPECT_TRUE(t.isUndefined());
    EXPECT_EQ(s.raw()->str->m_refCount, 2);
    u = u;
    EXPECT_EQ(s.raw()->str->m_refCount, 2);
    u = 5;
    EXPECT_EQ(s.raw()->str->m_refCount, 1);
    // A constant is one record for the whole run.
    EXPECT_EQ("same"_s.raw()->str, "same"_s.raw()->str);
    EXPECT_TRUE("same"_s.raw()->str->IsLiteral());

    Value n = 1;
    n += 2;
    ++n;
    n *= "x"_s;
    EXPECT_EQ(n.toString(), "xxxx");
}

TEST_F(CompiledLayerTest, ElementsGrowAndCopyAside)
{
    VQObjectBase* owner = NewStruct();
    Object self(owner);
    With(owner, [&] {
        Value list = makeArray({});
        list[3] = 5;
        EXPECT_EQ(list.toString(), "[ 0,0,0,5 ]");
        list[0] = "first"_s;
        // The value comes from the array that grows under it.
        list[100] = list[0];
        EXPECT_EQ(toString(list[100]), "first");
        list[1] += 2;
        EXPECT_EQ(toReal(list[1]), 2.0);

        self[grid][1][2] = 7;
        EXPECT_EQ(toString(self[grid]), "[ 0,[ 0,0,7 ] ]");
        self[grid][1][2] *= 3;
        EXPECT_EQ(toReal(self[grid][1][2]), 21.0);
        Value row = self[grid][1];
        EXPECT_EQ(row.toString(), "[ 0,0,21 ]");

        // Reading outside an array is the runtime's index error.
        EXPECT_THROW((void)toReal(list[500]), VQPKXException);
        EXPECT_THROW(list[-1] = 1, VQPKXException);
    });
    EXPECT_EQ(ContextStack_Depth(), 0);
}

TEST_F(CompiledLayerTest, BuiltinVariablesByIndex)
{
    // An instance reads and writes its per-instance built-ins through the table.
    VQObjectBase instance;
    instance.m_kind = OBJECT_KIND_INSTANCE;
    VQObjectBase* plain = NewStruct();
    With(&instance, [&] {
        Object self(&instance);
        self[image_speed] = 0.5;
        EXPECT_EQ(g_imageSpeed, 0.5);
        self[image_speed] += 1;
        EXPECT_EQ(toReal(self[image_speed]), 1.5);
        EXPECT_EQ(instance.FindSlot(image_speed.id()), nullptr);
        // On a struct the same id is an ordinary member.
        Object{plain}[image_speed] = 9;
        EXPECT_EQ(g_imageSpeed, 1.5);
        EXPECT_EQ(toReal(Object{plain}[image_speed]), 9.0);
        // Global built-ins.
        EXPECT_EQ(toReal(builtin[room_speed]), 60.0);
        EXPECT_THROW(builtin[room_speed] = 30, VQPKXException);
        EXPECT_STREQ(RuntimeError_LastMessage(), "unable to set built in variable room_speed\n");
    });
}

TEST_F(CompiledLayerTest, MethodValues)
{
    VQObjectBase* owner = NewStruct();
    With(owner, [&] {
        Value f = method(undefined, pkx_Script_greet);
        EXPECT_EQ(call(pkx_Script_applyTwice, f, "x"_s).toString(), "Hello, Hello, x!!");
        Value bound = method(Object(owner), pkx_Script_turnAngleTowards);
        Value other = makeStruct({});
        {
            Frame elsewhere("elsewhere", AsInstance(other.raw()->obj), nullptr);
            call(bound, 0, 10, 90);
        }
        // The bound method wrote into its own self, not the caller's.
        EXPECT_EQ(toReal(Object(owner)[turn]), 10.0);
        EXPECT_EQ(other.raw()->obj->FindSlot(turn.id()), nullptr);
    });
}

}  // namespace

namespace {

// The 32-bit finaliser in plain C++, to check the layer's version against.
uint32_t Fmix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

TEST_F(CompiledLayerTest, IntegerLiteralsStayExact)
{
    struct Case {
        Value value;
        uint32_t kind;
        int64_t number;
    } cases[] = {
        {Value(5), VALUE_INT32, 5},
        {Value(-2147483647 - 1), VALUE_INT32, INT32_MIN},
        {Value(1u), VALUE_INT32, 1},
        {Value(0x7FFFFFFF), VALUE_INT32, INT32_MAX},
        {Value(0x85ebca6b), VALUE_INT64, 0x85ebca6b},
        {Value(0xFFFFFFFF), VALUE_INT64, 0xFFFFFFFF},
        {Value(int64_t(-5)), VALUE_INT32, -5},
        {Value(0xFFFFFFFFFFFFFFFFull), VALUE_INT64, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.kind(), c.kind) << c.number;
        EXPECT_EQ(c.value.toInt64(), c.number);
    }
    for (uint32_t input : {0u, 1u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu, 2688734208u}) {
        Value mixed = call(testgame::pkx_Script_fmix32, input);
        EXPECT_EQ(mixed.toInt64(), int64_t(Fmix32(input))) << input;
    }
}

TEST_F(CompiledLayerTest, ProceduresGiveUndefinedAndStaticsSurviveCollection)
{
    VQObjectBase* ship = NewStruct();
    With(ship, [&] {
        Value result = 7;
        result = call(testgame::pkx_Script_collidingNames);
        EXPECT_TRUE(result.isUndefined());
        EXPECT_EQ(toReal(Object(ship)[testgame::select]), 5.0);
        EXPECT_EQ(toReal(Object(ship)[testgame::log]), 2.0);
    });

    // A table kept in a static survives full collections and reads back intact.
    Value first = call(testgame::pkx_Script_cachedTable);
    ASSERT_TRUE(first.isStruct());
    VQObjectBase* table = first.raw()->obj;
    first = undefined;
    NewStruct();  // garbage beside it
    GC_CollectFull();
    GC_CollectFull();
    Value again = call(testgame::pkx_Script_cachedTable);
    ASSERT_TRUE(again.isStruct());
    EXPECT_EQ(again.raw()->obj, table);
    EXPECT_EQ(toReal(again[testgame::hp]), 42.0);
    EXPECT_EQ(toString(again[testgame::list]), "[ 1,2,3 ]");
    call(testgame::pkx_Script_cachedTable, true);  // let it go before the fixture frees every object
}

TEST_F(CompiledLayerTest, ChainedAccessReadsAndStores)
{
    using namespace testgame;
    VQObjectBase* ship = NewStruct();
    Object self(ship);
    With(ship, [&] {
        Value ships = makeArray({makeStruct({{hp, 1}}), makeStruct({{hp, 2}})});
        ships[1][hp] = 5;
        ships[0][hp] += 10;
        EXPECT_EQ(toReal(ships[1][hp]), 5.0);
        EXPECT_EQ(toReal(ships[0][hp]), 11.0);

        global[grid] = makeStruct({{list, makeStruct({{hp, 7}})}});
        global[grid][list][hp] += 1;
        EXPECT_EQ(toReal(global[grid][list][hp]), 8.0);

        self[list] = makeArray({1, 2});
        self[list][0] += 1;
        ++self[list][1];
        EXPECT_EQ(toString(self[list]), "[ 2,3 ]");

        Value nested = makeStruct({{list, makeArray({makeStruct({{hp, 3}})})}});
        EXPECT_EQ(toReal(nested[list][0][hp]), 3.0);
        Value inner = nested[list][0];
        nested[list][0][hp] = 4;
        // Structs are shared references: the store reached the one held aside.
        EXPECT_EQ(toReal(inner[hp]), 4.0);
    });
}

TEST_F(CompiledLayerTest, UnsetVariablesRaiseTheReadError)
{
    using namespace testgame;
    Value made = makeStruct({});
    VQObjectBase* ship = made.raw()->obj;
    const std::string expected =
        "Variable Object.never_set(" + std::to_string(never_set.id()) + ", -2147483648) not set before reading it.";
    Object self(ship);
    With(ship, [&] {
        EXPECT_THROW(Value read = self[never_set], VQPKXException);
        EXPECT_EQ(RuntimeError_LastMessage(), expected);
        EXPECT_THROW(self[never_set] += 1, VQPKXException);
        EXPECT_EQ(RuntimeError_LastMessage(), expected);
        self[never_set] = 1;  // a store needs no earlier value
        EXPECT_EQ(toReal(self[never_set]), 1.0);
    });
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(ContextStack_Depth(), 0);
}

// Members are found through the bucket each variable last sat in: every read,
// store and compound assignment must still meet the right cell after the
// object, its map or its members change under the remembered place.
TEST_F(CompiledLayerTest, MemberAccessFollowsEveryChangeOfTheObject)
{
    const Var* vars[] = {&hp, &steps, &hits, &diff, &turn};
    constexpr int32_t kCount = 5;
    auto addFillers = [](VQObjectBase* object, const char* prefix, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            object->SetSlotReal(Variable_FindOrAddSlot(nullptr, (prefix + std::to_string(k)).c_str()), k, 0);
    };
    auto removeMember = [](VQObjectBase* object, const Var& variable) {
        RValue* cell = object->m_slotMap->Remove(variable.id());
        ASSERT_NE(cell, nullptr);
        RValuePool_Free(cell, nullptr);
    };
    VQObjectBase* a = NewStruct();
    VQObjectBase* b = NewStruct();
    Object first(a), second(b);
    With(a, [&] {
        // The two gain their members in opposite orders and b's map is grown
        // first, so one variable sits in different buckets of the two.
        addFillers(b, "b_filler", 12);
        for (int32_t i = 0; i < kCount; ++i) first[*vars[i]] = i + 1.0;
        for (int32_t i = kCount - 1; i >= 0; --i) second[*vars[i]] = 10.0 * (i + 1);
        for (int32_t round = 0; round < 3; ++round) {
            for (int32_t i = 0; i < kCount; ++i) {
                EXPECT_EQ(toReal(first[*vars[i]]), i + 1.0);
                EXPECT_EQ(toReal(second[*vars[i]]), 10.0 * (i + 1));
            }
        }

        // Members added between two reads grow and rehash the map.
        const int32_t capacity = a->m_slotMap->capacity;
        addFillers(a, "a_filler", 40);
        ASSERT_GT(a->m_slotMap->capacity, capacity);
        for (int32_t i = 0; i < kCount; ++i) {
            first[*vars[i]] += 0.5;
            EXPECT_EQ(toReal(first[*vars[i]]), i + 1.5);
        }

        // Members taken out one by one: the removed one is unset again, the
        // others (some moved back a bucket by the removal) keep their values.
        for (int32_t i = 0; i < kCount; ++i) {
            removeMember(a, *vars[i]);
            EXPECT_THROW(Value gone = first[*vars[i]], VQPKXException);
            for (int32_t j = i + 1; j < kCount; ++j) EXPECT_EQ(toReal(first[*vars[j]]), j + 1.5);
        }

        // An instance and a struct at the same place in the code.
        CInstance* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
        Object third(AsObject(instance));
        third[hp] = 3;
        third[hp] *= 2.5;
        for (int32_t round = 0; round < 2; ++round) {
            EXPECT_EQ(toReal(third[hp]), 7.5);
            EXPECT_EQ(toReal(second[hp]), 10.0);
        }

        // A member only the prototype holds is read from there; a store makes
        // an own one that hides it until it is removed again.
        VQObjectBase* child = NewStruct();
        child->m_prototype = b;
        Object inheriting(child);
        EXPECT_EQ(toReal(inheriting[steps]), 20.0);
        inheriting[steps] = 2.0;
        EXPECT_EQ(toReal(inheriting[steps]), 2.0);
        EXPECT_EQ(toReal(second[steps]), 20.0);
        removeMember(child, steps);
        EXPECT_EQ(toReal(inheriting[steps]), 20.0);
    });
    EXPECT_EQ(ContextStack_Depth(), 0);
}

// The inline paths for numbers give exactly what the runtime's operations
// give, for every pair of kinds (the others go to the runtime itself).
TEST_F(CompiledLayerTest, InlineNumberPathsAgreeWithTheRuntime)
{
    const double inf = HUGE_VAL, nan = std::nan("");
    Value flagged = 2.5;
    flagged.raw()->flags = 5;
    const Value values[] = {0.0, -0.0, 1.5, 1.500001, -1e300, inf, -inf, nan, 16777217.0, 16777216,
                            3, int64_t(3), true, "3"_s, undefined, flagged};
    for (const Value& left : values) {
        for (const Value& right : values) {
            const RValue *l = left.raw(), *r = right.raw();
            const std::string pair = left.toString() + " and " + right.toString();
            EXPECT_EQ(left == right, RValue_Equal(l, r)) << pair;
            EXPECT_EQ(left != right, RValue_NotEqual(l, r)) << pair;
            EXPECT_EQ(left < right, RValue_Less(l, r)) << pair;
            EXPECT_EQ(left <= right, RValue_LessEqual(l, r)) << pair;
            EXPECT_EQ(left > right, RValue_Greater(l, r)) << pair;
            EXPECT_EQ(left >= right, RValue_GreaterEqual(l, r)) << pair;
            if (!left.isNumber() || !right.isNumber()) continue;
            using Runtime = RValue* (*)(RValue*, const RValue*, const RValue*);
            const std::pair<Value, Runtime> results[] = {
                {left + right, &RValue_Add}, {left - right, &RValue_Sub}, {left * right, &RValue_Mul}};
            for (const auto& [got, operation] : results) {
                RValue expected;
                operation(&expected, l, r);
                EXPECT_EQ(got.kind(), RValue_Kind(&expected)) << pair;
                EXPECT_EQ(got.raw()->flags, expected.flags) << pair;
                EXPECT_TRUE(got.raw()->bits == expected.bits || (std::isnan(got.toReal()) && std::isnan(expected.real)))
                    << pair;
            }
        }
        if (left.kind() == VALUE_REAL) {
            // Negation flips the sign bit alone, and the result carries no flags.
            const Value negated = -left;
            EXPECT_EQ(negated.raw()->bits, left.raw()->bits ^ (uint64_t(1) << 63));
            EXPECT_EQ(negated.raw()->flags, 0u);
        }
    }

    // Compound assignment on a member and on a local against the runtime's
    // in-place operation.
    VQObjectBase* ship = NewStruct();
    Object self(ship);
    With(ship, [&] {
        using Runtime = RValue* (*)(RValue*, const RValue*);
        const Runtime operations[] = {&RValue_AddAssign, &RValue_SubAssign, &RValue_MulAssign, &RValue_DivAssign};
        for (int32_t op = 0; op < 4; ++op) {
            for (const Value& start : {Value(7.25), Value(7), Value(int64_t(7)), Value(true)}) {
                for (const Value& operand : {Value(0.5), Value(2), Value(-0.0), Value(nan)}) {
                    self[hp] = start;
                    Value local = start;
                    switch (op) {
                    case 0: self[hp] += operand, local += operand; break;
                    case 1: self[hp] -= operand, local -= operand; break;
                    case 2: self[hp] *= operand, local *= operand; break;
                    default: self[hp] /= operand, local /= operand; break;
                    }
                    Value expected = start;
                    operations[op](expected.raw(), operand.raw());
                    for (const RValue* got : std::initializer_list<const RValue*>{self[hp].read(), local.raw()}) {
                        EXPECT_EQ(RValue_Kind(got), expected.kind()) << op << " " << start.toString();
                        EXPECT_TRUE(got->bits == expected.raw()->bits ||
                                    (std::isnan(got->real) && std::isnan(expected.raw()->real)))
                            << op << " " << start.toString() << " " << operand.toString();
                    }
                }
            }
        }
        // A number stored over a string lets the string go.
        Value text = std::string("held");
        self[hp] = text;
        EXPECT_EQ(text.raw()->str->m_refCount, 2);
        self[hp] = 1.5;
        EXPECT_EQ(text.raw()->str->m_refCount, 1);
    });
}

// x and y of an instance worked inline against the general path's result;
// on a struct they stay ordinary members.
TEST_F(CompiledLayerTest, InstanceFieldsTakeRealsAndEverythingElse)
{
    CInstance* instance = new CInstance(10.0f, 4.0f, 100001, -1, false);
    Object self(AsObject(instance));
    VQObjectBase* plain = NewStruct();
    Object other(plain);
    With(AsObject(instance), [&] {
        using pkx::instance_vars::x;
        using pkx::instance_vars::y;
        self[x] += 2.5;
        self[x] -= Value(0.5);
        self[x] *= 2.0;
        self[x] /= 4.0;
        self[x] += 1;           // an int32 operand: the general path
        self[y] = Value(0.1);   // stored in single precision
        EXPECT_EQ(instance->i_x, 7.0f);
        EXPECT_EQ(instance->i_y, 0.1f);
        EXPECT_EQ(toReal(self[y]), double(0.1f));
        EXPECT_TRUE(self[x] > 6 && self[x] < 8 && self[x] == 7);
        other[x] = "text"_s;
        other[x] += "s"_s;
        EXPECT_EQ(toString(other[x]), "texts");
    });
}

}  // namespace
