// Calls from compiled code: built-ins by index, method values, constructors,
// static structs, script argument copies, extension functions and the
// reserved built-ins that build objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Call.h"
#include "Files/Code/CallConstruct.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Function/Function_Core.h"
#include "Files/Script/Extensions.h"
#include "Files/Variable/GlobalObject.h"
#include "ObjectTestSupport.h"
#include "support/TestGame.h"

namespace {

struct Received {
    int32_t argc = -1;
    uint32_t resultKindOnEntry = 0;
    std::vector<uint32_t> kinds;
    std::string name;
    VQObjectBase* self = nullptr;
    VQObjectBase* other = nullptr;
};
Received g_received;

// Records what it received; declared with three arguments.
void Recorder(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    g_received.argc = argc;
    g_received.resultKindOnEntry = RValue_Kind(&result);
    g_received.kinds.clear();
    for (int32_t i = 0; i < 3; ++i) g_received.kinds.push_back(RValue_Kind(&args[i]));
    g_received.name = Builtin_CurrentName();
    g_received.self = AsObject(self);
    g_received.other = AsObject(other);
    RValue_SetReal(&result, argc);
}

void NeedsNumber(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, ArgAsReal(args, 0));
}

std::string g_innerMessage;
std::string g_outerMessage;
// Calls needs_number with a string, then fails an argument of its own.
void Outer(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    int32_t inner = -1;
    Function_Lookup("needs_number", &inner);
    RValue* pointers[1] = {&args[0]};
    TestValue innerResult;
    Builtin_Call(self, other, &innerResult.v, 1, inner, pointers);
    g_innerMessage = RuntimeError_LastMessage();
    ArgAsReal(args, 0);
    g_outerMessage = RuntimeError_LastMessage();
    RValue_SetReal(&result, 0);
}

// A compiled script: records self, other and the count; the result is the count.
RValue* ScriptRecorder(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue**)
{
    g_received.self = AsObject(self);
    g_received.other = AsObject(other);
    g_received.argc = argc;
    RValue_SetReal(result, argc);
    return result;
}

RValue* OtherScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// A constructor: enters through Constructor_Enter, then sets "made" = its argument count.
int32_t g_constructorId = -1;
RValue* Constructor(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    Constructor_Enter(AsObject(self), Script_GetStaticStruct(g_constructorId));
    AsObject(self)->SetPropertyReal("made", argc, 7);
    if (argc > 0) AsObject(self)->SetPropertyValue("first", args[0], 7);
    g_received.other = AsObject(other);
    return result;
}

class CallTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        g_received = Received{};
        Core_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_FreeTable();
        Builtin_SetCallableServices(nullptr, nullptr);
        Extension_SetServices(nullptr);
        g_MethodCallOtherIsCaller = true;
        g_PendingConstructorCount = 0;
        ObjectRuntimeTest::TearDown();
    }

    static int32_t IndexOf(const char* name)
    {
        int32_t id = -1;
        Function_Lookup(name, &id);
        return id;
    }
};

TEST_F(CallTest, ABuiltinRegisteredByNameIsCalledByIndex)
{
    Function_Register("recorder", &Recorder, 3);
    int32_t index = IndexOf("recorder");
    ASSERT_GE(index, 0);

    TestValue result;
    RValue_InitString(&result.v, "old");  // released before the call
    TestValue a;
    RValue_InitString(&a.v, "a");
    RValue* args[1] = {&a.v};
    Builtin_Call(nullptr, nullptr, &result.v, 1, index, args);

    EXPECT_EQ(g_received.resultKindOnEntry, uint32_t(VALUE_UNDEFINED));
    // Fewer arguments than declared: the array still holds three, the real count is passed.
    EXPECT_EQ(g_received.argc, 1);
    EXPECT_EQ(g_received.kinds, (std::vector<uint32_t>{VALUE_STRING, VALUE_UNDEFINED, VALUE_UNDEFINED}));
    EXPECT_EQ(g_received.name, "recorder");
    EXPECT_EQ(result.v.real, 1.0);
    EXPECT_STREQ(Builtin_CurrentName(), "Unknown Function");
    EXPECT_EQ(a.v.str->m_refCount, 1);  // borrowed, not copied with a reference

    Builtin_Call(nullptr, nullptr, &result.v, 0, index, nullptr);
    EXPECT_EQ(g_received.argc, 0);
}

TEST_F(CallTest, ArgumentErrorsNameTheRunningBuiltin)
{
    Function_Register("needs_number", &NeedsNumber, 1);
    Function_Register("outer", &Outer, 1);
    TestValue text;
    RValue_InitString(&text.v, "abc");
    RValue* args[1] = {&text.v};
    TestValue result;
    Builtin_Call(nullptr, nullptr, &result.v, 1, IndexOf("outer"), args);
    EXPECT_EQ(g_innerMessage, "needs_number argument 1 incorrect type (string) expecting a Number (VQGR)");
    EXPECT_EQ(g_outerMessage, "outer argument 1 incorrect type (string) expecting a Number (VQGR)");
    ArgAsReal(&text.v, 0);
    EXPECT_STREQ(RuntimeError_LastMessage(),
                 "Unknown Function argument 1 incorrect type (string) expecting a Number (VQGR)");
}

TEST_F(CallTest, AnUnboundIndexRaisesAnErrorNamingTheFunction)
{
    VariableNames_SetTablesExistForTests(true);
    TestValue result;
    EXPECT_THROW(Builtin_CallNamed(nullptr, nullptr, &result.v, 0, -1, "angle_difference", nullptr), VQPKXException);
    EXPECT_STREQ(RuntimeError_LastMessage(), "attempting to call unresolved function angle_difference");
    EXPECT_THROW(Builtin_Call(nullptr, nullptr, &result.v, 0, -1, nullptr), VQPKXException);
    EXPECT_STREQ(RuntimeError_LastMessage(), "attempting to call unresolved function with index -1");
}

TEST_F(CallTest, NumbersCallBuiltinsAndScriptsThroughMethodValues)
{
    // "recorder" follows the core built-ins.
    Function_Register("recorder", &Recorder, 3);
    TestGame game;
    game.AddScriptFunction("other", &OtherScript);
    game.AddScriptFunction("recorded", &ScriptRecorder);
    game.Load();
    VariableNames_SetTablesExistForTests(false);  // reports return, so both are seen
    VQObjectBase* self = NewStruct();

    TestValue result;
    RValue number = Real(IndexOf("recorder"));
    Method_Call(AsInstance(self), nullptr, &result.v, 0, &number, nullptr);
    EXPECT_EQ(g_received.name, "Unknown Function");  // a method value runs the built-in's body directly
    EXPECT_EQ(g_received.argc, 0);
    EXPECT_EQ(g_received.self, self);

    RValue script = Int32(100001);
    TestValue arg;
    arg.v = Real(7);
    RValue* args[1] = {&arg.v};
    Method_Call(AsInstance(self), nullptr, &result.v, 1, &script, args);
    EXPECT_EQ(g_received.argc, 1);
    EXPECT_EQ(g_received.self, self);
    EXPECT_EQ(result.v.real, 1.0);

    // 99999 names neither: both reports, nothing called.
    g_received.argc = -1;
    RValue invalid = Real(99999);
    Method_Call(AsInstance(self), nullptr, &result.v, 0, &invalid, nullptr);
    EXPECT_EQ(g_received.argc, -1);
    EXPECT_NE(m_console.text().find("attempting to call invalid function with script index 99999"),
              std::string::npos);
    EXPECT_STREQ(RuntimeError_LastMessage(), "argument is not a method, unable to call");

    RValue otherRef = OfKind(VALUE_REF, (uint64_t(0x1000001) << 32) | 3);
    RuntimeError_ClearLast();
    Method_Call(AsInstance(self), nullptr, &result.v, 0, &otherRef, nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(), "argument is not a method, unable to call");
}

TEST_F(CallTest, BoundMethodsRunWithTheirSelfAndTheCallerAsOther)
{
    VQObjectBase* bound = NewStruct();
    VQObjectBase* caller = NewStruct();
    VQObjectBase* callerOther = NewStruct();
    TestValue method;
    Method_Create(&method.v, &ScriptRecorder, bound);
    TestValue result;

    Method_Call(AsInstance(caller), AsInstance(callerOther), &result.v, 0, &method.v, nullptr);
    EXPECT_EQ(g_received.self, bound);
    EXPECT_EQ(g_received.other, caller);

    g_MethodCallOtherIsCaller = false;
    Method_Call(AsInstance(caller), AsInstance(callerOther), &result.v, 0, &method.v, nullptr);
    EXPECT_EQ(g_received.self, bound);
    EXPECT_EQ(g_received.other, callerOther);

    // Unbound: self and other as given.
    TestValue unbound;
    Method_Create(&unbound.v, &ScriptRecorder, nullptr);
    Method_Call(AsInstance(caller), AsInstance(callerOther), &result.v, 0, &unbound.v, nullptr);
    EXPECT_EQ(g_received.self, caller);
    EXPECT_EQ(g_received.other, callerOther);

    // Method_TryCall: a bound method always gets the caller as other; a number calls nothing.
    EXPECT_EQ(Method_TryCall(AsInstance(caller), AsInstance(callerOther), &result.v, &method.v, 0, nullptr), 0);
    EXPECT_EQ(g_received.other, caller);
    RValue number = Real(1);
    g_received.argc = -1;
    EXPECT_EQ(Method_TryCall(AsInstance(caller), nullptr, &result.v, &number, 0, nullptr), 1);
    EXPECT_EQ(g_received.argc, -1);
    EXPECT_EQ(Method_CallIfCallable(caller, nullptr, &number, 0, nullptr), 1);
}

TEST_F(CallTest, ValuesThatAreFunctions)
{
    Function_Register("recorder", &Recorder, 3);
    TestGame game;
    game.AddScriptFunction("s", &OtherScript);
    game.Load();
    TestValue method;
    Method_CreateEmpty(&method.v);
    VQObjectBase* plain = NewStruct();
    TestValue text;
    RValue_InitString(&text.v, "3");
    struct Case {
        RValue value;
        bool function;
    } cases[] = {
        {method.v, true},
        {Real(0), true},
        {Real(Function_Count() - 1), true},
        {Real(Function_Count()), false},  // one past the built-ins
        {Int32(100000), true},
        {Int32(100001), false},
        {Real(99999), false},
        {Bool(true), true},
        {OfKind(VALUE_INT64, 2), true},
        {OfKind(VALUE_REF, (uint64_t(0x1000005) << 32) | 1), true},
        {OfKind(VALUE_REF, (uint64_t(0x1000001) << 32) | 1), false},
        {text.v, false},
        {StructValue(plain), false},
        {OfKind(VALUE_UNDEFINED), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Value_IsFunction(&cases[i].value), cases[i].function) << i;
}

TEST_F(CallTest, ScriptArgumentsKeepTheDeclaredCount)
{
    TestValue a;
    RValue_InitString(&a.v, "a");
    RValue* passed[1] = {&a.v};
    ScriptArguments arguments;
    ScriptArguments_Init(&arguments, 1, 3, passed);
    ASSERT_EQ(arguments.count, 3);
    EXPECT_EQ(arguments.pointers[0]->str, a.v.str);
    EXPECT_EQ(a.v.str->m_refCount, 2);
    EXPECT_EQ(RValue_Kind(arguments.pointers[1]), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(RValue_Kind(arguments.pointers[2]), uint32_t(VALUE_UNDEFINED));
    ScriptArguments_Free(&arguments);
    EXPECT_EQ(a.v.str->m_refCount, 1);

    RValue* two[2] = {&a.v, &a.v};
    ScriptArguments_Init(&arguments, 2, 1, two);  // more passed than declared
    EXPECT_EQ(arguments.count, 2);
    EXPECT_EQ(a.v.str->m_refCount, 3);
    ScriptArguments_Free(&arguments);
    ScriptArguments_Init(&arguments, 0, 0, nullptr);
    EXPECT_EQ(arguments.count, 0);
    EXPECT_EQ(arguments.pointers, nullptr);
}

TEST_F(CallTest, StaticStructsAreSharedPerScript)
{
    TestGame game;
    int32_t position = game.AddScriptFunction("ctor", &Constructor, true);
    game.AddScriptFunction("plain", &OtherScript);
    game.Load();
    int32_t id = 100000 + position;

    TestValue first, second, plain;
    Method_Create(&first.v, &Constructor, nullptr);
    Method_Create(&second.v, &Constructor, nullptr);
    Method_Create(&plain.v, &OtherScript, nullptr);
    auto* a = static_cast<CScriptRef*>(first.v.obj);
    auto* b = static_cast<CScriptRef*>(second.v.obj);
    ASSERT_NE(a->m_staticStruct, nullptr);
    EXPECT_EQ(a->m_staticStruct, b->m_staticStruct);
    EXPECT_NE(a->m_staticStruct, static_cast<CScriptRef*>(plain.v.obj)->m_staticStruct);
    EXPECT_STREQ(a->m_staticStruct->m_className, "pkx_Script_ctor");
    EXPECT_EQ(a->m_staticStruct->m_prototype, JS_RootPrototype());
    EXPECT_NE(a->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0);
    EXPECT_EQ(static_cast<CScriptRef*>(plain.v.obj)->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0);
    EXPECT_EQ(Script_GetStaticStruct(id), a->m_staticStruct);
    EXPECT_EQ(Script_GetStaticStruct(5), nullptr);
    EXPECT_EQ(Script_GetStaticStruct(100000 + 7), nullptr);

    // Unnamed method values of no script have none.
    TestValue orphan;
    Method_Create(&orphan.v, &ScriptRecorder, nullptr);
    EXPECT_EQ(static_cast<CScriptRef*>(orphan.v.obj)->m_staticStruct, nullptr);
}

TEST_F(CallTest, NewBuildsAStructWhosePrototypeIsTheStaticStruct)
{
    CallConstruct_Register();
    TestGame game;
    int32_t position = game.AddScriptFunction("Vec", &Constructor, true);
    game.AddScriptFunction("notCtor", &OtherScript);
    game.Load();
    VariableNames_SetTablesExistForTests(false);  // reports return and the operation goes on
    g_constructorId = 100000 + position;
    VQObjectBase* caller = NewStruct();

    TestValue made;
    RValue args[2] = {Real(g_constructorId), Real(5)};
    RValue* pointers[2] = {&args[0], &args[1]};
    Builtin_Call(AsInstance(caller), nullptr, &made.v, 2, IndexOf("@@NewPKXObject@@"), pointers);
    ASSERT_EQ(RValue_Kind(&made.v), uint32_t(VALUE_OBJECT));
    VQObjectBase* object = made.v.obj;
    EXPECT_EQ(object->m_prototype, Script_GetStaticStruct(g_constructorId));
    EXPECT_STREQ(object->m_className, "pkx_Script_Vec");
    EXPECT_EQ(object->FindProperty("made")->real, 1.0);
    EXPECT_EQ(object->FindProperty("first")->real, 5.0);
    EXPECT_EQ(g_received.other, caller);
    EXPECT_EQ(g_PendingConstructorCount, 0);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");

    // The script became a global variable holding its method value; later `new` reuses it.
    RValue* global = g_GlobalObject->FindProperty("Vec");
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(Value_IsMethod(global));
    VQObjectBase* function = global->obj;
    TestValue again;
    Builtin_Call(AsInstance(caller), nullptr, &again.v, 1, IndexOf("@@NewPKXObject@@"), pointers);
    EXPECT_EQ(g_GlobalObject->FindProperty("Vec")->obj, function);
    EXPECT_EQ(again.v.obj->m_prototype, object->m_prototype);
    EXPECT_EQ(again.v.obj->FindProperty("made")->real, 0.0);

    // A method value that is no constructor: reported, still built.
    TestValue notCtor;
    Method_Create(&notCtor.v, &OtherScript, nullptr);
    RValue* viaMethod[1] = {&notCtor.v};
    TestValue plain;
    Builtin_Call(AsInstance(caller), nullptr, &plain.v, 1, IndexOf("@@NewPKXObject@@"), viaMethod);
    EXPECT_STREQ(RuntimeError_LastMessage(), "target function for 'new' must be a constructor");
    EXPECT_EQ(RValue_Kind(&plain.v), uint32_t(VALUE_OBJECT));
}

TEST_F(CallTest, ConstructorsCalledWithoutNewAreReported)
{
    TestGame game;
    int32_t position = game.AddScriptFunction("Vec", &Constructor, true);
    game.Load();
    g_constructorId = 100000 + position;
    VQObjectBase* object = NewStruct();
    TestValue thrown;
    EXPECT_THROW(Constructor(AsInstance(object), nullptr, &thrown.v, 0, nullptr), VQPKXException);
    VariableNames_SetTablesExistForTests(false);
    TestValue result;
    Constructor(AsInstance(object), nullptr, &result.v, 0, nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(),
                 "calling a constructor directly - constructors should only be called using new\n");
    EXPECT_EQ(object->m_prototype, Script_GetStaticStruct(g_constructorId));
}

TEST_F(CallTest, ArrayLiterals)
{
    CallConstruct_Register();
    TestValue empty;
    Builtin_Call(nullptr, nullptr, &empty.v, 0, IndexOf("@@NewPKXArray@@"), nullptr);
    ASSERT_EQ(RValue_Kind(&empty.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(empty.v.arr), 0);

    TestValue text;
    RValue_InitString(&text.v, "b");
    RValue one = Real(1);
    RValue* pointers[2] = {&one, &text.v};
    TestValue array;
    Builtin_Call(nullptr, nullptr, &array.v, 2, IndexOf("@@NewPKXArray@@"), pointers);
    EXPECT_EQ(TextOf(array.v), "[ 1,\"b\" ]");
    EXPECT_EQ(text.v.str->m_refCount, 2);
}

TEST_F(CallTest, TheMethodBuiltin)
{
    Function_Register("recorder", &Recorder, 3);
    int32_t method = IndexOf("method");
    int32_t recorder = IndexOf("recorder");
    RValue args[2] = {OfKind(VALUE_UNDEFINED), Real(recorder)};
    RValue* pointers[2] = {&args[0], &args[1]};
    TestValue first, second;
    Builtin_Call(nullptr, nullptr, &first.v, 2, method, pointers);
    Builtin_Call(nullptr, nullptr, &second.v, 2, method, pointers);
    ASSERT_TRUE(Value_IsMethod(&first.v));
    EXPECT_EQ(first.v.obj, second.v.obj);  // an unbound built-in method is made once

    VQObjectBase* target = NewStruct();
    args[0] = StructValue(target);
    TestValue bound;
    Builtin_Call(nullptr, nullptr, &bound.v, 2, method, pointers);
    ASSERT_TRUE(Value_IsMethod(&bound.v));
    EXPECT_NE(bound.v.obj, first.v.obj);
    TestValue result;
    Method_Call(nullptr, nullptr, &result.v, 0, &bound.v, nullptr);
    EXPECT_EQ(g_received.self, target);

    // A method value that wraps a built-in comes back as it is.
    args[1] = bound.v;
    args[0] = OfKind(VALUE_UNDEFINED);
    TestValue rebound;
    Builtin_Call(nullptr, nullptr, &rebound.v, 2, method, pointers);
    EXPECT_EQ(rebound.v.obj, bound.v.obj);
    EXPECT_EQ(static_cast<CScriptRef*>(rebound.v.obj)->m_nativeEntry, &Recorder);

    args[0] = Real(100123);  // no such instance
    args[1] = Real(recorder);
    Builtin_Call(nullptr, nullptr, &result.v, 2, method, pointers);
    EXPECT_STREQ(RuntimeError_LastMessage(), "Unable to find instance for id 100123");
}

TEST_F(CallTest, ReleaseModeAndTheCallStackAreRegistered)
{
    RValue one = Real(1);
    RValue* pointers[1] = {&one};
    TestValue result;
    Builtin_Call(nullptr, nullptr, &result.v, 1, IndexOf("pkx_release_mode"), pointers);
    EXPECT_FALSE(Function_ChecksOn());
    one = Real(0.25);
    Builtin_Call(nullptr, nullptr, &result.v, 1, IndexOf("pkx_release_mode"), pointers);
    EXPECT_TRUE(Function_ChecksOn());

    StackTraceFrameScope frame("pkx_Script_a", 4);
    Builtin_Call(nullptr, nullptr, &result.v, 0, IndexOf("debug_get_callstack"), nullptr);
    EXPECT_EQ(TextOf(result.v), "[ \"pkx_Script_a:5\",0 ]");
}

int32_t g_externalIndex = -1;
int32_t g_externalRefCount = 0;
const ExtensionServices g_extensions = {
    [](const char*) { return -1; },
    []() { return 1; },
    [](int32_t index, int32_t* external) {
        *external = 40 + index;
        return index == 0 ? EXTENSION_KIND_EXTERNAL : 7;
    },
    [](CInstance*, CInstance*, int32_t external, int32_t, RValue* args, RValue* result) {
        g_externalIndex = external;
        g_externalRefCount = args[0].str->m_refCount;
        RValue_SetReal(result, 9);
    },
    nullptr,
};

TEST_F(CallTest, ExtensionFunctionsGetTheirOwnCopies)
{
    Extension_SetServices(&g_extensions);
    TestValue text;
    RValue_InitString(&text.v, "x");
    RValue* pointers[1] = {&text.v};
    TestValue result;
    Extension_CallFunction(nullptr, nullptr, &result.v, 1, 500000, pointers);
    EXPECT_EQ(g_externalIndex, 40);
    EXPECT_EQ(g_externalRefCount, 2);
    EXPECT_EQ(text.v.str->m_refCount, 1);
    EXPECT_EQ(result.v.real, 9.0);

    // Another kind, or an index past the highest, calls nothing.
    g_externalIndex = -1;
    Extension_CallFunction(nullptr, nullptr, &result.v, 1, 500001, pointers);
    Extension_CallFunction(nullptr, nullptr, &result.v, 1, 500002, pointers);
    EXPECT_EQ(g_externalIndex, -1);
}

}  // namespace
