#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/CallConstruct.h"
#include "Files/Code/ReservedBuiltins.h"
#include "Files/Variable/GlobalObject.h"
#include "ObjectTestSupport.h"

namespace {

class ReservedBuiltinsTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
    }
    void TearDown() override
    {
        ReservedBuiltins_ResetForTests();
        Builtin_SetCallableServices(nullptr, nullptr);
        Function_FreeTable();
        ObjectRuntimeTest::TearDown();
    }

    static std::string LastError() { return RuntimeError_LastMessage(); }
};

// ---- A compiled constructor that records how it was called.
struct ConstructorCall {
    int calls = 0;
    VQObjectBase* self = nullptr;
    CInstance* other = nullptr;
    int32_t argc = -1;
    double firstArgument = 0;
    int32_t pendingCount = -1;
};
ConstructorCall g_call;

RValue* RecordingConstructor(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    ++g_call.calls;
    g_call.self = AsObject(self);
    g_call.other = other;
    g_call.argc = argc;
    g_call.firstArgument = argc > 0 && RValue_Kind(args[0]) == VALUE_REAL ? args[0]->real : 0;
    g_call.pendingCount = g_PendingConstructorCount;
    AsObject(self)->SetPropertyReal("built", 1, JS_PROPERTY_DEFAULT);
    RValue_SetReal(result, 123);  // discarded by `new`
    return result;
}

// A constructor method value with its own statics.
void MakeConstructor(RValue* out, bool constructorFlag, VQObjectBase* statics)
{
    Method_Create(out, &RecordingConstructor, nullptr);
    auto* function = static_cast<CScriptRef*>(out->obj);
    if (constructorFlag) function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    function->m_staticStruct = statics;
}

TEST_F(ReservedBuiltinsTest, RegistersTheReservedNamesInOrder)
{
    const char* names[] = {
        "@@NewPKXObject@@", "@@NewPKXArray@@", "@@This@@",     "@@Global@@",       "@@try_hook@@",
        "@@try_unhook@@",   "@@throw@@",       "@@finish_catch@@", "@@finish_finally@@", "$PRINT",
        "$FAIL",            "$ERROR",          "ERROR",        "testFailed",       "@@typeof@@",
        "@@new@@",          "@@delete@@",      "exception_unhandled_handler", "@@instanceof@@", "@@Null@@",
        "@@NullObject@@",   "@@Other@@",       "@@GetInstance@@", "@@GlobalScope@@", "@@NewObject@@",
        "@@NewProperty@@",  "@@CopyStatic@@",  "@@SetStatic@@",
    };
    const int32_t counts[] = {0, 0, 0, 0, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 1, 0, 0, 0, 1, 1};
    int32_t first = Function_Count();
    ReservedBuiltins_Register();
    ASSERT_EQ(Function_Count(), first + 28);
    for (int32_t i = 0; i < 28; ++i) {
        const BuiltinFunctionEntry* entry = Function_Entry(first + i);
        EXPECT_STREQ(entry->name, names[i]);
        EXPECT_EQ(entry->argCount, counts[i]) << names[i];
    }
    int32_t id = -1;
    ASSERT_TRUE(Function_Lookup("exception_unhandled_handler", &id));
    EXPECT_EQ(Function_Entry(id)->function, &exception_unhandled_handler);
}

TEST_F(ReservedBuiltinsTest, TypeOfNamesEveryKind)
{
    TestValue method;
    Method_CreateEmpty(&method.v);
    TestValue plain;
    JS_NewObject(&plain.v);
    TestValue text;
    RValue_InitString(&text.v, "s");
    TestArrays arrays;
    struct Case {
        RValue value;
        const char* type;
    } cases[] = {
        {Real(1), "number"},          {Int32(1), "number"},        {OfKind(VALUE_INT64), "number"},
        {OfKind(VALUE_REF), "number"}, {text.v, "string"},          {OfKind(VALUE_UNDEFINED), "undefined"},
        {OfKind(VALUE_UNSET), "undefined"}, {method.v, "function"}, {plain.v, "object"},
        {OfKind(VALUE_NULL), "object"}, {Bool(false), "boolean"},   {arrays.Make({}), "[[unknown]]"},
        {OfKind(VALUE_PTR), "[[unknown]]"},
    };
    for (const Case& c : cases) {
        TestValue result;
        RValue argument = c.value;
        F_TypeOf(result.v, nullptr, nullptr, 1, &argument);
        EXPECT_STREQ(RValue_StringText(&result.v), c.type) << c.value.kind;
    }
}

TEST_F(ReservedBuiltinsTest, ArrayLiteralsHoldTheirValuesInOrder)
{
    TestArrays arrays;
    TestValue empty;
    NewPKXArray(empty.v, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(RValue_Kind(&empty.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(empty.v.arr->length, 0);

    g_ArrayCopyOnWrite = true;
    g_ArrayCurrentOwnerStamp = 42;
    TestValue text;
    RValue_InitString(&text.v, "two");
    RValue values[3] = {Real(1), text.v, Bool(true)};
    TestValue literal;
    NewPKXArray(literal.v, nullptr, nullptr, 3, values);
    ASSERT_EQ(RValue_Kind(&literal.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(TextOf(literal.v), "[ 1,\"two\",1 ]");
    EXPECT_EQ(text.v.str->m_refCount, 2);
    EXPECT_EQ(literal.v.arr->refCount, 1);  // the result's one reference
    EXPECT_EQ(g_ArrayCurrentOwnerStamp, 42);
    g_ArrayCurrentOwnerStamp = 0;
    g_ArrayCopyOnWrite = false;
}

TEST_F(ReservedBuiltinsTest, NewBuildsTheStructAndRunsTheConstructor)
{
    g_call = ConstructorCall{};
    TestValue statics;
    JS_NewObject(&statics.v);
    TestValue constructor;
    MakeConstructor(&constructor.v, true, statics.v.obj);
    TestValue caller;
    JS_NewObject(&caller.v);

    g_PendingConstructorCount = -3;
    RValue args[2] = {constructor.v, Real(8)};
    TestValue made;
    NewPKXObject(made.v, AsInstance(caller.v.obj), nullptr, 2, args);
    ASSERT_EQ(RValue_Kind(&made.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(made.v.obj->m_prototype, statics.v.obj);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.self, made.v.obj);
    EXPECT_EQ(g_call.other, AsInstance(caller.v.obj));  // no bound self: the caller's self
    EXPECT_EQ(g_call.argc, 1);
    EXPECT_EQ(g_call.firstArgument, 8);
    EXPECT_EQ(g_call.pendingCount, 1);
    EXPECT_EQ(g_PendingConstructorCount, -3);
    EXPECT_EQ(made.v.obj->FindProperty("built")->real, 1);
    EXPECT_EQ(ContextStack_Depth(), 0);
    EXPECT_EQ(LastError(), "");

    // A bound constructor runs with its bound self as other.
    TestValue bound;
    Method_Create(&bound.v, &RecordingConstructor, caller.v.obj);
    bound.v.obj->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    TestValue second;
    RValue boundArgs[1] = {bound.v};
    NewPKXObject(second.v, nullptr, nullptr, 1, boundArgs);
    EXPECT_EQ(g_call.other, AsInstance(caller.v.obj));
    EXPECT_EQ(g_call.argc, 0);
    EXPECT_EQ(second.v.obj->m_prototype, JS_RootPrototype());  // no statics: still an object

    // A function that is no constructor is reported, and still builds the struct.
    TestValue plainFunction;
    MakeConstructor(&plainFunction.v, false, statics.v.obj);
    TestValue third;
    RValue plainArgs[1] = {plainFunction.v};
    NewPKXObject(third.v, nullptr, nullptr, 1, plainArgs);
    EXPECT_EQ(LastError(), "target function for 'new' must be a constructor");
    EXPECT_EQ(g_call.calls, 3);
    EXPECT_EQ(third.v.obj->FindProperty("built")->real, 1);

    // Something that is no function is not called.
    TestValue notFunction;
    RValue structArgs[1] = {caller.v};
    NewPKXObject(notFunction.v, nullptr, nullptr, 1, structArgs);
    EXPECT_EQ(LastError(), "Trying to construct something that isn't a function");
    EXPECT_EQ(g_call.calls, 3);

    // A missing constructor is a reference error without a handler.
    TestValue missing;
    RValue unset = OfKind(VALUE_UNSET);
    NewPKXObject(missing.v, nullptr, nullptr, 1, &unset);
    EXPECT_EQ(LastError().rfind("Unable to find a handler for exception ", 0), 0u) << LastError();
    EXPECT_NE(LastError().find("Trying to find a constructor which does not exist"), std::string::npos);
    EXPECT_NE(LastError().find("ReferenceError"), std::string::npos) << LastError();
}

// The function table's services, for a table with 10 built-ins and script 3.
bool NamesFunction(int32_t index) { return (index >= 0 && index < 10) || index == 100003; }

TEST_F(ReservedBuiltinsTest, ConstructHooksOfNew)
{
    CScriptRef* constructible = JS_MakeNativeFunction(&F_Null, 0, true);
    RValue function{};
    RValue_InitObject(&function, constructible);
    TestValue made;
    F_New(made.v, nullptr, nullptr, 1, &function);
    ASSERT_EQ(RValue_Kind(&made.v), uint32_t(VALUE_OBJECT));
    EXPECT_STREQ(made.v.obj->m_className, "Object");
    EXPECT_EQ(made.v.obj->m_prototype, JS_RootPrototype());

    CScriptRef* plain = JS_MakeNativeFunction(&F_Null, 0, false);
    RValue plainValue{};
    RValue_InitObject(&plainValue, plain);
    TestValue object;
    JS_NewObject(&object.v);
    struct Case {
        RValue argument;
        const char* error;
    } cases[] = {
        {Real(1), "Trying to construct something which isn't an object"},
        {object.v, "Trying to construct something that isn't a function"},
        {plainValue, "Trying to construct something that does not have a constructor"},
    };
    for (const Case& c : cases) {
        TestValue result;
        RValue argument = c.argument;
        F_New(result.v, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    }
}

TEST_F(ReservedBuiltinsTest, InstanceOfFollowsThePrototypeChain)
{
    CScriptRef* function = JS_MakeNativeFunction(&F_Null, 0, true);
    RValue functionValue{};
    RValue_InitObject(&functionValue, function);
    TestValue prototype;
    JS_NewObject(&prototype.v);
    function->SetSlotValue(0, &prototype.v, 0);
    TestValue instance;
    JS_NewObject(&instance.v);
    instance.v.obj->m_prototype = prototype.v.obj;
    TestValue stranger;
    JS_NewObject(&stranger.v);

    auto instanceOf = [](RValue lhs, RValue rhs) {
        RValue args[2] = {lhs, rhs};
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        F_InstanceOf(result, nullptr, nullptr, 2, args);
        return RValue_Kind(&result) == VALUE_BOOL && result.real != 0;
    };
    EXPECT_TRUE(instanceOf(instance.v, functionValue));
    EXPECT_FALSE(instanceOf(stranger.v, functionValue));
    EXPECT_EQ(LastError(), "");

    TestValue method;
    Method_CreateEmpty(&method.v);  // no has-instance hook
    TestValue nullObject;
    F_NullObject(nullObject.v, nullptr, nullptr, 0, nullptr);
    struct Case {
        RValue lhs, rhs;
        const char* error;
    } cases[] = {
        {instance.v, Real(1), "Trying to look for instances of something which isn't an object"},
        {instance.v, stranger.v, "Trying to find instances of something which isn't a function (2)"},
        {instance.v, method.v, "Trying to find instances of something which isn't a function (1)"},
        {Real(3), functionValue, ""},  // a number is no instance of anything
        {instance.v, nullObject.v, ""},
    };
    for (const Case& c : cases) {
        RuntimeError_ClearLast();
        EXPECT_FALSE(instanceOf(c.lhs, c.rhs));
        EXPECT_EQ(LastError(), c.error);
    }
    // A function whose slot 0 holds no struct cannot answer.
    function->SetSlotReal(0, 1, 0);
    EXPECT_FALSE(instanceOf(instance.v, functionValue));
    EXPECT_EQ(LastError(), "Left-hand side of instanceof is not an object");

    EXPECT_FALSE(instanceOf(OfKind(VALUE_UNSET), functionValue));
    EXPECT_NE(LastError().find("lhs of instanceof does not exist"), std::string::npos);
    EXPECT_FALSE(instanceOf(instance.v, OfKind(VALUE_UNSET)));
    EXPECT_NE(LastError().find("rhs of instanceof does not exist"), std::string::npos);
}

TEST_F(ReservedBuiltinsTest, LiteralsAndValuesOfTheRunningCode)
{
    Variable_CreateGlobalObject(0);
    TestValue text;
    RValue_InitString(&text.v, "hull");
    TestValue keyA, keyB;
    RValue_InitString(&keyA.v, "name");
    RValue_InitString(&keyB.v, "size");
    RValue pairs[4] = {keyA.v, text.v, keyB.v, Real(3)};
    TestValue object;
    F_NewObject(object.v, nullptr, nullptr, 4, pairs);
    VQObjectBase* o = object.v.obj;
    EXPECT_STREQ(RValue_StringText(o->FindProperty("name")), "hull");
    EXPECT_EQ(o->FindProperty("size")->real, 3);
    EXPECT_EQ(o->FindProperty("size")->flags, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(text.v.str->m_refCount, 2);

    TestValue self, other, global, scope, null, nullObject;
    F_This(self.v, AsInstance(o), nullptr, 0, nullptr);
    F_Other(other.v, nullptr, AsInstance(o), 0, nullptr);
    F_Global(global.v, nullptr, nullptr, 0, nullptr);
    F_GlobalScope(scope.v, nullptr, nullptr, 0, nullptr);
    F_Null(null.v, nullptr, nullptr, 0, nullptr);
    F_NullObject(nullObject.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(self.v.obj, o);
    EXPECT_EQ(other.v.obj, o);
    EXPECT_EQ(global.v.obj, g_GlobalObject);
    EXPECT_EQ(scope.v.obj, g_GlobalObject);
    EXPECT_EQ(RValue_Kind(&null.v), uint32_t(VALUE_NULL));
    EXPECT_EQ(RValue_Kind(&nullObject.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(nullObject.v.obj, nullptr);

    // Until instances exist no target names one.
    TestValue instance;
    RValue target = Real(-1);
    F_GetInstance(instance.v, nullptr, nullptr, 1, &target);
    EXPECT_EQ(RValue_Kind(&instance.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(instance.v.obj, nullptr);

    // Delete releases its argument in place.
    TestValue kept;
    RValue_InitString(&kept.v, "x");
    RValue doomed;
    RValue_CopyConstruct(&doomed, &kept.v);
    F_Delete(null.v, nullptr, nullptr, 1, &doomed);
    EXPECT_EQ(RValue_Kind(&doomed), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(kept.v.str->m_refCount, 1);

    // The test harness functions.
    TestValue unused;
    RValue message;
    RValue_InitConstString(&message, "checked");
    F_Print(unused.v, nullptr, nullptr, 1, &message);
    EXPECT_NE(m_console.text().find("checked"), std::string::npos);
    F_Fail(unused.v, nullptr, nullptr, 1, &message);
    EXPECT_EQ(LastError(), "checked");
    RValue_ReleaseIfRef(&message);
}

TEST_F(ReservedBuiltinsTest, ThrowsWithoutATryBlockFindNoHandler)
{
    TestValue thrown;
    RValue_InitString(&thrown.v, "boom");
    TestValue unused;
    F_Throw(unused.v, nullptr, nullptr, 1, &thrown.v);
    EXPECT_EQ(LastError(), "Unable to find a handler for exception boom\n");
    EXPECT_TRUE(g_JSException.exceptionPending);
    EXPECT_FALSE(g_JSException.unwinding);

    // finally passes a pending exception on; with none pending it gives nothing.
    RuntimeError_ClearLast();
    TestValue passed;
    F_FinishFinally(passed.v, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&passed.v), "boom");
    EXPECT_EQ(LastError(), "Unable to find a handler for exception boom\n");
    F_FinishCatch(unused.v, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(g_JSException.exceptionPending);
    TestValue nothing;
    F_FinishFinally(nothing.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&nothing.v), uint32_t(VALUE_UNDEFINED));

    // The runtime's own exception struct travels on as a native exception.
    TestValue exception;
    Exception_Create(&exception.v, "m", "m\n", "s", 1, nullptr, 0);
    EXPECT_THROW(F_Throw(unused.v, nullptr, nullptr, 1, &exception.v), VQPKXException);

    // A value without a text reports nothing.
    RuntimeError_ClearLast();
    TestValue silent;
    JS_NewObject(&silent.v);
    silent.v.obj->m_prototype = nullptr;  // no "toString", no "valueOf"
    F_Throw(unused.v, nullptr, nullptr, 1, &silent.v);
    EXPECT_EQ(LastError(), "");
}

// ---- The unhandled-exception handler.

void HandlerServices(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc == 2 && RValue_Kind(&args[0]) == VALUE_UNDEFINED) Method_CreateEmpty(&result);
}

TEST_F(ReservedBuiltinsTest, HandlerInstallationReturnsThePreviousHandler)
{
    Variable_CreateGlobalObject(0);
    Builtin_SetCallableServices(&NamesFunction, &HandlerServices);

    RValue script = Real(100003);
    TestValue previous;
    exception_unhandled_handler(previous.v, nullptr, nullptr, 1, &script);
    EXPECT_EQ(RValue_Kind(&previous.v), uint32_t(VALUE_UNDEFINED));
    ASSERT_TRUE(Value_IsMethod(&g_UnhandledExceptionHandler));
    VQObjectBase* installed = g_UnhandledExceptionHandler.obj;
    EXPECT_TRUE(GC_RootContainer()->Contains(installed));

    TestValue method;
    Method_CreateEmpty(&method.v);
    TestValue second;
    exception_unhandled_handler(second.v, nullptr, nullptr, 1, &method.v);
    EXPECT_EQ(second.v.obj, installed);
    EXPECT_FALSE(GC_RootContainer()->Contains(installed));
    EXPECT_TRUE(GC_RootContainer()->Contains(method.v.obj));

    RValue none = OfKind(VALUE_UNDEFINED);
    TestValue third;
    exception_unhandled_handler(third.v, nullptr, nullptr, 1, &none);
    EXPECT_EQ(third.v.obj, method.v.obj);
    EXPECT_EQ(RValue_Kind(&g_UnhandledExceptionHandler), uint32_t(VALUE_UNDEFINED));
    EXPECT_FALSE(GC_RootContainer()->Contains(method.v.obj));

    // Numbers that name no function and values that cannot be called change nothing.
    RValue invalid = Real(99999);
    TestValue refused;
    exception_unhandled_handler(refused.v, nullptr, nullptr, 1, &invalid);
    EXPECT_EQ(LastError(), "attempting to call invalid function with script index 99999");
    TestValue text;
    RValue_InitString(&text.v, "handler");
    exception_unhandled_handler(refused.v, nullptr, nullptr, 1, &text.v);
    EXPECT_EQ(LastError(), "argument needs to be callable");
    EXPECT_EQ(RValue_Kind(&g_UnhandledExceptionHandler), uint32_t(VALUE_UNDEFINED));
}

// A handler that gets the exception and answers 7.
RValue* ExitSeven(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    RValue_SetReal(result, argc == 1 && RValue_Kind(args[0]) == VALUE_OBJECT ? 7 : 2);
    return result;
}

TEST_F(ReservedBuiltinsTest, TheInstalledHandlersResultIsTheExitCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Variable_CreateGlobalObject(0);
    TestValue handler;
    Method_Create(&handler.v, &ExitSeven, nullptr);
    TestValue previous;
    exception_unhandled_handler(previous.v, nullptr, nullptr, 1, &handler.v);
    TestValue exception;
    Exception_Create(&exception.v, "msg", "msg\n", "unknown", 0, nullptr, 0);
    EXPECT_EXIT(Exception_ReportUnhandled(&exception.v), ::testing::ExitedWithCode(7), "");
}

}  // namespace
