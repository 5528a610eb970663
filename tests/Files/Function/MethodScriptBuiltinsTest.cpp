// Method values, weak references and the script built-ins: functions named by
// index, method values made, cached and inspected, argument lists walked out
// of arrays, and calls through script_execute and script_execute_ext.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinTestSupport.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/WeakRef.h"
#include "Files/Function/Function_Core.h"
#include "Files/Function/Function_Script.h"
#include "support/TestGame.h"

namespace {

// What the last call of a test function saw.
std::string g_seen;
VQObjectBase* g_seenSelf = nullptr;

std::string JoinArgs(int32_t argc, RValue** args)
{
    std::string text;
    for (int32_t i = 0; i < argc; ++i) text += (i > 0 ? "," : "") + TextOf(*args[i]);
    return text;
}

// A script: records its arguments and self, answers the count.
RValue* RecordingScript(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_seen = JoinArgs(argc, args);
    g_seenSelf = AsObject(self);
    RValue_SetReal(result, argc);
    return result;
}

int32_t g_ctorId = -1;
RValue* CtorScript(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    Constructor_Enter(AsObject(self), Script_GetStaticStruct(g_ctorId));
    return result;
}

// A built-in registered with three arguments that reads all three.
void ThreeArgs(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_seen = std::to_string(argc) + ":" + TextOf(args[0]) + "," + TextOf(args[1]) + "," + TextOf(args[2]);
    RValue_SetReal(&result, 3);
}

class MethodScriptTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_seen.clear();
        g_seenSelf = nullptr;
        Core_RegisterBuiltins();
        Script_RegisterBuiltins();
        Function_Register("three_args", &ThreeArgs, 3);
        m_recorder = 100000 + m_game.AddScriptFunction("recorder", &RecordingScript);
        g_ctorId = 100000 + m_game.AddScriptFunction("Ctor", &CtorScript, true);
        ASSERT_TRUE(m_game.Load());
        VariableNames_SetTablesExistForTests(false);
    }
    void TearDown() override
    {
        Builtin_SetCallableServices(nullptr, nullptr);
        g_PendingConstructorCount = 0;
        BuiltinTest::TearDown();
    }
    static int32_t IndexOf(const char* name)
    {
        int32_t id = -1;
        Function_Lookup(name, &id);
        return id;
    }
    // name(args...) with a self.
    void CallWithSelf(TestValue& result, const char* name, VQObjectBase* self, std::initializer_list<RValue> values)
    {
        Args args(values);
        const BuiltinFunctionEntry* entry = Function_Entry(IndexOf(name));
        BuiltinNameScope running(entry->name);
        entry->function(result.v, AsInstance(self), nullptr, args.size(), args.data());
    }

    TestGame m_game;
    int32_t m_recorder = -1;
};

TEST_F(MethodScriptTest, UnboundMethodsAreCachedByIndexAndBoundOnesAreNew)
{
    TestValue a, b, c, d;
    Call(a, "method", {Undefined(), Real(m_recorder)});
    Call(b, "method", {Undefined(), Real(m_recorder)});
    ASSERT_TRUE(Value_IsMethod(&a.v));
    EXPECT_EQ(a.v.obj, b.v.obj);
    VQObjectBase* s = NewStruct();
    Call(c, "method", {StructValue(s), Real(m_recorder)});
    Call(d, "method", {StructValue(s), Real(m_recorder)});
    EXPECT_NE(c.v.obj, d.v.obj);

    // A method of a script makes a new unbound method of that script; one
    // that wraps a built-in comes back as it is.
    TestValue fromMethod, builtin, again;
    Call(fromMethod, "method", {Undefined(), c.v});
    ASSERT_TRUE(Value_IsMethod(&fromMethod.v));
    EXPECT_NE(fromMethod.v.obj, c.v.obj);
    EXPECT_EQ(Method_GetFunctionIndex(&fromMethod.v), m_recorder);
    EXPECT_EQ(RValue_Kind(&static_cast<CScriptRef*>(fromMethod.v.obj)->m_boundSelf), uint32_t(VALUE_UNSET));
    Call(builtin, "method", {Undefined(), Real(IndexOf("three_args"))});
    Call(again, "method", {Undefined(), builtin.v});
    EXPECT_EQ(again.v.obj, builtin.v.obj);

    // Every method value shares the one prototype, whose toString names the script.
    EXPECT_EQ(a.v.obj->m_prototype, Method_GetPrototype());
    EXPECT_EQ(builtin.v.obj->m_prototype, Method_GetPrototype());
    EXPECT_STREQ(Method_GetPrototype()->m_className, "[[Method]]");
    EXPECT_EQ(Method_GetPrototype()->m_prototype, nullptr);

    for (double nothing : {-1.0, 99999.0, double(0x1000000 | 0x7FFF), 100000.0 + 50}) {
        Call(a, "method", {Undefined(), Real(nothing)});
        EXPECT_EQ(RValue_Kind(&a.v), uint32_t(VALUE_UNDEFINED)) << nothing;
    }
    Call(a, "method", {Real(123456), Real(m_recorder)});
    EXPECT_EQ(TakeError(), "Unable to find instance for id 123456");
    Call(a, "method", {Real(-16), Real(m_recorder)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_TRUE(Value_IsMethod(&a.v));
}

TEST_F(MethodScriptTest, TheCacheStartsAtEightSlotsAndDoublesPastSixtyPercent)
{
    TestValue m;
    EXPECT_EQ(MethodCache_Capacity(), 0);
    Call(m, "method", {Undefined(), Real(m_recorder)});
    EXPECT_EQ(MethodCache_Capacity(), 8);
    // Five entries fit in eight slots; the sixth doubles them.
    for (int32_t i = 0; i < 4; ++i) Call(m, "method", {Undefined(), Real(i)});
    EXPECT_EQ(MethodCache_Capacity(), 8);
    Call(m, "method", {Undefined(), Real(4)});
    EXPECT_EQ(MethodCache_Capacity(), 16);
}

TEST_F(MethodScriptTest, SelfAndIndexOfAMethod)
{
    TestValue unbound, bound, result;
    VQObjectBase* s = NewStruct();
    Call(unbound, "method", {Undefined(), Real(m_recorder)});
    Call(bound, "method", {StructValue(s), Real(m_recorder)});
    Call(result, "method_get_self", {unbound.v});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "method_get_self", {bound.v});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(result.v.obj, s);
    Call(result, "method_get_self", {Real(3)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));

    Call(result, "method_get_index", {bound.v});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REF));
    EXPECT_EQ(result.v.bits, (uint64_t(0x1000005) << 32) | uint32_t(m_recorder));
    TestValue builtin;
    Call(builtin, "method", {Undefined(), Real(IndexOf("three_args"))});
    Call(result, "method_get_index", {builtin.v});
    EXPECT_EQ(uint32_t(result.v.bits), uint32_t(IndexOf("three_args")));
    Call(result, "method_get_index", {StructValue(s)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(MethodScriptTest, MethodCallWalksTheArrayBothWaysAndNeverLeavesIt)
{
    TestValue m, result;
    Call(m, "method", {Undefined(), Real(m_recorder)});
    RValue three = MakeArray({Real(1), Real(2), Real(3)});
    struct Case {
        std::initializer_list<RValue> rest;
        const char* seen;
    } cases[] = {
        {{three, Real(-1), Real(-2)}, "3,2"},
        {{}, ""},
        {{MakeArray({Real(1), Real(2)}), Real(5)}, ""},
        {{three, Real(1)}, "2,3"},
        {{three, Real(-10), Real(2)}, "1,2"},
        {{three, Real(0), Real(-5)}, "1"},
        {{three, Real(5), Real(-2)}, "3,2"},  // a start past the end walks down from the last
        {{three, Real(1), Real(100)}, "2,3"},
    };
    for (const Case& c : cases) {
        Args args({m.v});
        for (const RValue& v : c.rest) args.Add(v);
        g_seen = "<not called>";
        Call(result, "method_call", args);
        EXPECT_EQ(g_seen, c.seen) << c.rest.size();
    }
    EXPECT_EQ(TakeError(), "");
    Args none;
    Call(result, "method_call", none);
    EXPECT_EQ(TakeError(), "method_call : wrong number of arguments");
    Call(result, "method_call", {m.v, Real(1)});
    EXPECT_EQ(TakeError(), "method_call : argument 1 must be an array");
}

TEST_F(MethodScriptTest, WeakReferencesFollowTheirTarget)
{
    VQObjectBase* target = NewStruct();
    VQObjectBase* kept = NewStruct();
    TestValue dead, live, result;
    Call(dead, "weak_ref_create", {StructValue(target)});
    Call(live, "weak_ref_create", {StructValue(kept)});
    EXPECT_EQ(CallReal("weak_ref_alive", {dead.v}), 1.0);
    target->FreeObject(false);  // as the collector frees an unreachable struct
    EXPECT_EQ(CallReal("weak_ref_alive", {dead.v}), 0.0);
    Call(result, "weak_ref_alive", {Real(1)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));

    EXPECT_EQ(CallReal("weak_ref_any_alive", {MakeArray({dead.v, live.v})}), 1.0);
    EXPECT_EQ(CallReal("weak_ref_any_alive", {MakeArray({dead.v})}), 0.0);
    RValue mixed = MakeArray({live.v, Real(5)});
    Call(result, "weak_ref_any_alive", {mixed});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "weak_ref_any_alive", {MakeArray({dead.v, live.v}), Real(5)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(CallReal("weak_ref_any_alive", {MakeArray({dead.v, live.v}), Real(-1)}), 0.0);  // only the first

    Call(result, "weak_ref_create", {Real(123456)});
    EXPECT_EQ(TakeError(), "invalid argument passed to weak_ref_create");
    Call(result, "weak_ref_any_alive", {Real(1)});
    EXPECT_EQ(TakeError(), "first argument to weak_ref_any_alive is not an array");
    Call(result, "weak_ref_any_alive", {MakeArray({})});
    EXPECT_EQ(TakeError(), "array passed to weak_ref_any_alive is invalid");
}

TEST_F(MethodScriptTest, ScriptExecuteCallsScriptsMethodsAndBuiltins)
{
    TestValue result, bound;
    VQObjectBase* caller = NewStruct();
    VQObjectBase* other = NewStruct();
    Call(bound, "method", {StructValue(other), Real(m_recorder)});
    // A method bound to another struct runs with the caller's self.
    CallWithSelf(result, "script_execute", caller, {bound.v, Real(1), Str("a")});
    EXPECT_EQ(g_seen, "1,a");
    EXPECT_EQ(g_seenSelf, caller);
    EXPECT_EQ(result.v.real, 2.0);

    // A built-in given fewer arguments than it is registered with reads
    // undefined for the rest, never past what it was given.
    Call(result, "script_execute", {Real(IndexOf("three_args")), Real(7)});
    EXPECT_EQ(g_seen, "1:7,undefined,undefined");
    Call(result, "script_execute_ext", {Real(IndexOf("three_args")), MakeArray({Real(1)})});
    EXPECT_EQ(g_seen, "1:1,undefined,undefined");

    // A constructor may be called this way.
    Call(result, "script_execute", {Real(g_ctorId)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(g_PendingConstructorCount, 0);

    Call(result, "script_execute", {Real(100000 + 77)});
    EXPECT_EQ(TakeError(), "Trying to execute non-existing script.");
}

TEST_F(MethodScriptTest, ScriptExecuteExtTakesARangeOfTheArray)
{
    RValue three = MakeArray({Real(0), Real(1), Real(2)});
    RValue five = MakeArray({Real(0), Real(1), Real(2), Real(3), Real(4)});
    struct Case {
        std::initializer_list<RValue> rest;
        const char* seen;
        const char* error;
    } cases[] = {
        {{}, "", ""},
        {{three, Real(3)}, "", ""},
        {{three, Real(4)}, "<not called>", "array base offset 4 is out of range 0..3"},
        {{three, Real(-1)}, "<not called>", "array base offset -1 is out of range 0..3"},
        {{five, Real(1), Real(10)}, "1,2,3,4", ""},
        {{five, Real(1), Real(2)}, "1,2", ""},
        {{five, Real(0), Real(-2)}, "", ""},  // a negative count calls with none
        {{Real(5)}, "<not called>", "script_execute_ext : argument 2 is not an array"},
    };
    for (const Case& c : cases) {
        Args args({Real(m_recorder)});
        for (const RValue& v : c.rest) args.Add(v);
        g_seen = "<not called>";
        TestValue result;
        Call(result, "script_execute_ext", args);
        EXPECT_EQ(g_seen, c.seen) << c.rest.size();
        EXPECT_EQ(TakeError(), c.error) << c.rest.size();
    }
}

TEST_F(MethodScriptTest, ScriptExistsAndNames)
{
    EXPECT_EQ(CallReal("script_exists", {Real(0)}), 1.0);
    EXPECT_EQ(CallReal("script_exists", {Real(m_recorder)}), 1.0);
    EXPECT_EQ(CallReal("script_exists", {Real(100000 + 9)}), 0.0);
    EXPECT_EQ(CallText("script_get_name", {Real(m_recorder)}), "recorder");
    EXPECT_EQ(CallText("script_get_name", {Real(IndexOf("three_args"))}), "three_args");
    EXPECT_EQ(CallText("script_get_name", {Real(99999)}), "<unknown>");
    EXPECT_EQ(CallText("script_get_name", {Real(-1)}), "<undefined>");
    TestValue m;
    Call(m, "method", {Undefined(), Real(m_recorder)});
    EXPECT_EQ(CallText("script_get_name", {m.v}), "recorder");
    TestValue anonymous;
    Method_Create(&anonymous.v, [](CInstance*, CInstance*, RValue* r, int32_t, RValue**) { return r; }, nullptr);
    TestValue result;
    Call(result, "script_get_name", {anonymous.v});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

}  // namespace
