#include <gtest/gtest.h>

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Files/Code/JSNumber.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ReservedBuiltins.h"
#include "ObjectTestSupport.h"

namespace {

class ObjectModelTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
    }

    // A new plain object owned by the test's value `holder`.
    static VQObjectBase* NewObject(TestValue* holder)
    {
        JS_NewObject(&holder->v);
        return holder->v.obj;
    }

    static std::string Text(const RValue& value)
    {
        TestValue text;
        if (JS_ToString(&text.v, &value) != JS_STATUS_OK) return "<failed>";
        return RValue_StringTextOrEmpty(&text.v);
    }
};

// ---- Getters and setters of the tests: a struct whose "seen" member records
// what the setter stored, and a getter that answers "stored" * 2.
void DoubleGetter(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue*)
{
    RValue* stored = AsObject(self)->FindProperty("stored");
    double base = stored != nullptr && RValue_Kind(stored) == VALUE_REAL ? stored->real : 0;
    RValue_SetReal(&result, argc == 0 ? base * 2 : -1);
}

void RecordingSetter(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc == 1) AsObject(self)->SetPropertyValue("stored", &args[0], JS_PROPERTY_DEFAULT);
}

RValue* CompiledGetter(CInstance*, CInstance*, RValue* result, int32_t argc, RValue**)
{
    RValue_AssignString(result, argc == 0 ? "compiled" : "wrong");
    return result;
}

// An accessor pair value (as "@@NewProperty@@" makes it) from a getter and a setter.
void MakePair(RValue* out, const RValue& getter, const RValue& setter)
{
    RValue args[2] = {setter, getter};
    F_NewProperty(*out, nullptr, nullptr, 2, args);
}

RValue FunctionValue(CScriptRef* function)
{
    RValue value{};
    RValue_InitObject(&value, function);
    return value;
}

int g_counted = 0;
RValue* CountingCode(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_counted;
    return result;
}

TEST_F(ObjectModelTest, CallabilityOfValues)
{
    TestValue method;
    Method_CreateEmpty(&method.v);
    TestValue plain;
    NewObject(&plain);
    struct Case {
        RValue value;
        bool callable;
    } cases[] = {
        {method.v, true},          {plain.v, false},           {Real(100000), false}, {Int32(3), false},
        {OfKind(VALUE_UNSET), false}, {OfKind(VALUE_UNDEFINED), false}, {OfKind(VALUE_NULL), false},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_IsCallable(&c.value), c.callable) << c.value.kind;
    EXPECT_STREQ(RuntimeError_LastMessage(), "");

    TestArrays arrays;
    RValue array = arrays.Make({Real(1)});
    EXPECT_FALSE(JS_IsCallable(&array));
    EXPECT_STREQ(RuntimeError_LastMessage(), "unhandled type for JS_IsCallable 2");

    // Calling something that is no function calls nothing.
    g_counted = 0;
    TestValue counting;
    Method_Create(&counting.v, &CountingCode, nullptr);
    TestValue text;
    RValue_InitString(&text.v, "f");
    EXPECT_EQ(Method_CallIfCallable(nullptr, nullptr, &text.v, 0, nullptr), 1);
    RValue number = Real(5);
    EXPECT_EQ(Method_CallIfCallable(nullptr, nullptr, &number, 0, nullptr), 1);
    EXPECT_EQ(g_counted, 0);
    EXPECT_EQ(Method_CallIfCallable(nullptr, nullptr, &counting.v, 0, nullptr), 0);
    EXPECT_EQ(g_counted, 1);
}

TEST_F(ObjectModelTest, StructsPrintTheirMembers)
{
    TestValue a;
    NewObject(&a)->SetPropertyReal("a", 1, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(TextOf(a.v), "{ a : 1 }");

    TestValue empty;
    NewObject(&empty);
    EXPECT_EQ(TextOf(empty.v), "{  }");

    // Strings inside are quoted, nested structs print whole, undefined says
    // so, internal names and unset members are left out.
    TestValue outer;
    VQObjectBase* o = NewObject(&outer);
    o->SetPropertyString("name", "ship", JS_PROPERTY_DEFAULT);
    TestValue inner;
    NewObject(&inner)->SetPropertyString("b", "t", JS_PROPERTY_DEFAULT);
    o->SetPropertyValue("inner", &inner.v, JS_PROPERTY_DEFAULT);
    RValue undefined = OfKind(VALUE_UNDEFINED);
    o->SetPropertyValue("nothing", &undefined, JS_PROPERTY_DEFAULT);
    o->SetPropertyReal("@@hidden@@", 3, 0);
    o->SetSlotReal(JS_STATICS_INITIALISED_SLOT, 1, 0);
    RValue unset = OfKind(VALUE_UNSET);
    o->SetPropertyValue("gone", &unset, 0);
    std::string text = TextOf(outer.v);
    EXPECT_NE(text.find("name : \"ship\""), std::string::npos) << text;
    EXPECT_NE(text.find("inner : { b : \"t\" }"), std::string::npos) << text;
    EXPECT_NE(text.find("nothing : undefined"), std::string::npos) << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    EXPECT_EQ(text.find("99999"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 2), "{ ");
    EXPECT_EQ(text.substr(text.size() - 2), " }");
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 2) << text;

    // A struct holding itself prints the member as the warning, however it is reached.
    TestValue self;
    VQObjectBase* s = NewObject(&self);
    s->SetPropertyValue("s", &self.v, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(TextOf(self.v), "{ s : \"Warning: recursive struct found\" }");
    TestValue direct;
    Struct_DefaultToString(direct.v, AsInstance(s), AsInstance(s), 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&direct.v), "{ s : \"Warning: recursive struct found\" }");
    EXPECT_EQ(Text(self.v), "{ s : \"Warning: recursive struct found\" }");
}

RValue* ReadTen(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, 10);
    return result;
}

TEST_F(ObjectModelTest, StructTextShowsAccessorMembersOfThePrototypes)
{
    TestValue prototype;
    VQObjectBase* p = NewObject(&prototype);
    VQObjectBase* accessor = PropertyObject_Create(nullptr, &ReadTen, nullptr);
    p->SetPropertyObject("ten", accessor, 0);
    p->SetPropertyReal("plain", 5, JS_PROPERTY_DEFAULT);  // data members of prototypes do not show
    TestValue object;
    VQObjectBase* o = NewObject(&object);
    o->m_prototype = p;
    o->SetPropertyReal("own", 1, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(TextOf(object.v), "{ own : 1, ten : 10 }");
}

TEST_F(ObjectModelTest, GettersAndSettersRunThroughTheirPair)
{
    TestValue holder;
    VQObjectBase* o = NewObject(&holder);
    RValue getter = FunctionValue(JS_MakeNativeFunction(&DoubleGetter, 0, false));
    RValue setter = FunctionValue(JS_MakeNativeFunction(&RecordingSetter, 1, false));
    TestValue pair;
    MakePair(&pair.v, getter, setter);
    ASSERT_TRUE(JS_IsAccessorPair(&pair.v));
    pair.v.flags = JS_PROPERTY_ENUMERABLE | JS_PROPERTY_CONFIGURABLE;
    EXPECT_EQ(JS_DefineOwnProperty(o, "speed", &pair.v, false), 1);

    // The setter stores, the getter reads; the pair itself stays the member.
    RValue four = Real(4);
    JS_Put(o, &four, "speed", true);
    TestValue read;
    JS_GetValue(o, &read.v, "speed");
    EXPECT_EQ(RValue_Kind(&read.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(read.v.real, 8);
    EXPECT_TRUE(JS_IsAccessorPair(o->FindProperty("speed")));
    EXPECT_TRUE(JS_CanPut(o, "speed"));

    // A child reaches the pair of its prototype: the setter runs with the child as self.
    TestValue childHolder;
    VQObjectBase* child = NewObject(&childHolder);
    child->m_prototype = o;
    RValue seven = Real(7);
    JS_Put(child, &seven, "speed", true);
    EXPECT_EQ(child->FindProperty("stored")->real, 7);
    EXPECT_EQ(o->FindProperty("stored")->real, 4);
    EXPECT_EQ(child->FindProperty("speed"), nullptr);  // no own data member was made

    // A pair without a setter refuses puts; with the throw flag it says so.
    TestValue readOnly;
    MakePair(&readOnly.v, getter, OfKind(VALUE_UNDEFINED));
    readOnly.v.flags = JS_PROPERTY_CONFIGURABLE;
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", &readOnly.v, false), 1);
    EXPECT_FALSE(JS_CanPut(o, "fixed"));
    RuntimeError_ClearLast();
    JS_Put(o, &seven, "fixed", false);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    JS_Put(o, &seven, "fixed", true);
    EXPECT_STREQ(RuntimeError_LastMessage(), "NoMessage");

    // A pair without a getter reads as undefined; a compiled getter runs
    // through the call machinery.
    TestValue writeOnly;
    MakePair(&writeOnly.v, OfKind(VALUE_UNDEFINED), setter);
    writeOnly.v.flags = JS_PROPERTY_CONFIGURABLE;
    JS_DefineOwnProperty(o, "sink", &writeOnly.v, false);
    TestValue none;
    JS_GetValue(o, &none.v, "sink");
    EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_UNDEFINED));
    TestValue compiled;
    Method_Create(&compiled.v, &CompiledGetter, nullptr);
    TestValue compiledPair;
    MakePair(&compiledPair.v, compiled.v, OfKind(VALUE_UNDEFINED));
    compiledPair.v.flags = JS_PROPERTY_CONFIGURABLE;
    JS_DefineOwnProperty(o, "label", &compiledPair.v, false);
    TestValue label;
    JS_GetValue(o, &label.v, "label");
    EXPECT_STREQ(RValue_StringText(&label.v), "compiled");
}

TEST_F(ObjectModelTest, AccessorFunctionsWithoutCodeUseTheirNativeMember)
{
    static double s_seen = 0;
    auto cppAccessor = [](VQObjectBase*, int32_t unused, RValue* value) {
        if (unused != 0) return;
        if (RValue_Kind(value) == VALUE_REAL && value->real != 0)
            s_seen = value->real;  // a set
        else
            RValue_SetReal(value, 99);  // a get
    };
    auto* function = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    function->SetPropertyPointer("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(+cppAccessor), 0);
    RValue value = FunctionValue(function);
    TestValue pair;
    MakePair(&pair.v, value, value);
    TestValue holder;
    VQObjectBase* o = NewObject(&holder);
    TestValue got;
    JS_CallGetter(o, &got.v, &pair.v);
    EXPECT_EQ(got.v.real, 99);
    RValue three = Real(3);
    JS_CallSetter(o, &three, &pair.v);
    EXPECT_EQ(s_seen, 3);
}

TEST_F(ObjectModelTest, DefinitionsKeepTheAttributesOfExistingMembers)
{
    TestValue holder;
    VQObjectBase* o = NewObject(&holder);
    auto define = [&](const char* name, RValue value, uint32_t flags, bool throwFlag = false) {
        value.flags = flags;
        return JS_DefineOwnProperty(o, name, &value, throwFlag);
    };
    const uint32_t E = JS_PROPERTY_ENUMERABLE, C = JS_PROPERTY_CONFIGURABLE, W = JS_PROPERTY_WRITABLE;

    EXPECT_EQ(define("fixed", Real(1), E), 1);
    struct Case {
        const char* what;
        RValue value;
        uint32_t flags;
        int32_t result;
    } cases[] = {
        {"configurable over non-configurable", Real(2), E | C, 0},
        {"new value over non-writable", Real(2), E, 0},
        {"writable over non-writable", Real(1), E | W, 0},
        {"enumerable bit changed", Real(1), 0, 1},  // dropping enumerable is allowed here
        {"same value and flags", Real(1), 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(define("fixed", c.value, c.flags), c.result) << c.what;
    EXPECT_EQ(o->FindProperty("fixed")->real, 1);
    EXPECT_EQ(define("fixed", Real(5), E | C, true), 2);  // the throw flag doubles the rejection
    TestValue fixedPair;
    MakePair(&fixedPair.v, OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED));
    fixedPair.v.flags = 0;
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", &fixedPair.v, false), 0);  // no accessor over a fixed member
    EXPECT_EQ(o->FindProperty("fixed")->real, 1);

    // A writable non-configurable member takes new values.
    EXPECT_EQ(define("speed", Real(1), W), 1);
    EXPECT_EQ(define("speed", Real(9), W), 1);
    EXPECT_EQ(o->FindProperty("speed")->real, 9);

    // A configurable data member may become an accessor pair; it keeps only
    // the attributes it had.
    EXPECT_EQ(define("mode", Real(1), C | W), 1);
    TestValue pair;
    MakePair(&pair.v, OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED));
    pair.v.flags = E | C;
    EXPECT_EQ(JS_DefineOwnProperty(o, "mode", &pair.v, false), 1);
    EXPECT_TRUE(JS_IsAccessorPair(o->FindProperty("mode")));
    EXPECT_EQ(o->FindProperty("mode")->flags, C);
    // Two accessor pairs are reported.
    TestValue other;
    MakePair(&other.v, OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED));
    other.v.flags = C;
    JS_DefineOwnProperty(o, "mode", &other.v, false);
    EXPECT_STREQ(RuntimeError_LastMessage(), "these are both accessors i guess??");

    // Nothing new on an object that is not extensible.
    o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(define("late", Real(1), E | C | W), 0);
    EXPECT_FALSE(JS_HasProperty(o, "late"));
    EXPECT_FALSE(JS_CanPut(o, "late"));
}

TEST_F(ObjectModelTest, PutsFollowWritabilityAlongThePrototypeChain)
{
    TestValue prototypeHolder;
    VQObjectBase* p = NewObject(&prototypeHolder);
    RValue locked = Real(1);
    locked.flags = JS_PROPERTY_ENUMERABLE;
    JS_DefineOwnProperty(p, "locked", &locked, false);
    RValue open = Real(1);
    open.flags = JS_PROPERTY_DEFAULT;
    JS_DefineOwnProperty(p, "open", &open, false);

    TestValue childHolder;
    VQObjectBase* c = NewObject(&childHolder);
    c->m_prototype = p;
    EXPECT_FALSE(JS_CanPut(c, "locked"));  // an inherited read-only member
    EXPECT_TRUE(JS_CanPut(c, "open"));
    EXPECT_TRUE(JS_CanPut(c, "fresh"));

    RValue two = Real(2);
    JS_Put(c, &two, "locked", false);
    EXPECT_EQ(c->FindProperty("locked"), nullptr);
    JS_Put(c, &two, "open", false);
    ASSERT_NE(c->FindProperty("open"), nullptr);  // an own member shadows the inherited one
    EXPECT_EQ(c->FindProperty("open")->real, 2);
    EXPECT_EQ(c->FindProperty("open")->flags, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(p->FindProperty("open")->real, 1);

    // An own member keeps its attributes when it is put again.
    RValue counted = Real(0);
    counted.flags = JS_PROPERTY_WRITABLE;
    JS_DefineOwnProperty(c, "count", &counted, false);
    RValue three = Real(3);
    JS_Put(c, &three, "count", false);
    EXPECT_EQ(c->FindProperty("count")->real, 3);
    EXPECT_EQ(c->FindProperty("count")->flags, JS_PROPERTY_WRITABLE);

    // Strings keep their reference counts right through puts.
    TestValue text;
    RValue_InitString(&text.v, "abc");
    JS_Put(c, &text.v, "name", false);
    JS_Put(c, &text.v, "name", false);
    EXPECT_EQ(text.v.str->m_refCount, 2);
    JS_Put(c, c->FindProperty("name"), "name", false);  // a member put onto itself
    EXPECT_EQ(text.v.str->m_refCount, 2);

    // Reads go through the hooks and the chain.
    RValue found;
    EXPECT_EQ(JS_GetProperty(c, &found, "locked"), uint32_t(VALUE_REAL));
    EXPECT_EQ(JS_GetProperty(c, &found, "missing"), uint32_t(VALUE_UNSET));
    EXPECT_TRUE(JS_HasProperty(c, "locked"));
    EXPECT_TRUE(JS_HasProperty(c, "toString"));  // from the root prototype
    EXPECT_FALSE(JS_HasProperty(c, "missing"));
    TestValue member;
    TestValue name;
    RValue_InitString(&name.v, "name");
    EXPECT_TRUE(JS_GetMember(&childHolder.v, &name.v, &member.v));
    EXPECT_STREQ(RValue_StringText(&member.v), "abc");
    RValue_AssignString(&name.v, "missing");
    EXPECT_FALSE(JS_GetMember(&childHolder.v, &name.v, &member.v));
}

TEST_F(ObjectModelTest, DeletingMembers)
{
    TestValue holder;
    VQObjectBase* o = NewObject(&holder);
    RValue value = Real(1);
    value.flags = JS_PROPERTY_DEFAULT;
    JS_DefineOwnProperty(o, "gone", &value, false);
    value.flags = JS_PROPERTY_WRITABLE;
    JS_DefineOwnProperty(o, "kept", &value, false);

    RValue out;
    JS_DeleteProperty(o, &out, "gone", false);
    EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_BOOL));
    EXPECT_EQ(out.real, 1);
    EXPECT_FALSE(JS_HasProperty(o, "gone"));
    EXPECT_EQ(RValue_Kind(o->FindProperty("gone")), uint32_t(VALUE_UNSET));

    JS_DeleteProperty(o, &out, "kept", false);
    EXPECT_EQ(out.real, 0);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    JS_DeleteProperty(o, &out, "kept", true);
    EXPECT_EQ(out.real, 0);
    EXPECT_STREQ(RuntimeError_LastMessage(), "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_TRUE(JS_HasProperty(o, "kept"));

    JS_DeleteProperty(o, &out, "neverNamedAnywhere", true);
    EXPECT_EQ(out.real, 1);
}

TEST_F(ObjectModelTest, SameValueTable)
{
    TestValue a, b, c;
    RValue_InitString(&a.v, "x");
    RValue_InitString(&b.v, "x");
    RValue_InitString(&c.v, "y");
    TestValue s1, s2;
    NewObject(&s1);
    NewObject(&s2);
    struct Case {
        RValue x, y;
        bool same;
    } cases[] = {
        {Real(1), Real(1), true},           {Real(1), Int32(1), false},      {Int32(2), Int32(2), true},
        {a.v, b.v, true},                   {a.v, c.v, false},               {OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED), true},
        {OfKind(VALUE_NULL), OfKind(VALUE_NULL), true}, {s1.v, s1.v, true}, {s1.v, s2.v, false},
        {Bool(true), Bool(true), false},    // bools never count as the same
        {Real(std::nan("")), Real(std::nan("")), false},
        {OfKind(VALUE_UNSET), OfKind(VALUE_UNSET), false},
    };
    for (const Case& k : cases) EXPECT_EQ(JS_SameValue(&k.x, &k.y), k.same) << k.x.kind << " " << k.y.kind;
}

TEST_F(ObjectModelTest, ArgumentsObjectsHoldTheirValues)
{
    CScriptRef* function = JS_MakeNativeFunction(&DoubleGetter, 3, false);
    TestValue text;
    RValue_InitString(&text.v, "two");
    RValue values[2] = {Real(1), text.v};
    TestValue arguments;
    JS_MakeArgumentsObject(&arguments.v, function, 2, values, false);
    VQObjectBase* a = arguments.v.obj;
    EXPECT_STREQ(a->m_className, "Arguments");
    EXPECT_EQ(text.v.str->m_refCount, 2);

    TestValue read;
    JS_GetValue(a, &read.v, "1");
    EXPECT_STREQ(RValue_StringText(&read.v), "two");
    JS_GetValue(a, &read.v, "2");  // the function declares three: the third is undefined
    EXPECT_EQ(RValue_Kind(&read.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_FALSE(JS_HasProperty(a, "3"));
    JS_GetValue(a, &read.v, "length");
    EXPECT_EQ(read.v.real, 2);
    EXPECT_EQ(a->FindProperty("length")->flags, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
    JS_GetValue(a, &read.v, "callee");
    EXPECT_EQ(read.v.obj, function);

    RValue nine = Real(9);
    JS_Put(a, &nine, "0", false);
    JS_GetValue(a, &read.v, "0");
    EXPECT_EQ(read.v.real, 9);

    RValue out;
    JS_DeleteProperty(a, &out, "1", false);
    EXPECT_EQ(out.real, 1);
    EXPECT_EQ(text.v.str->m_refCount, 1);
    JS_GetValue(a, &read.v, "1");
    EXPECT_EQ(RValue_Kind(&read.v), uint32_t(VALUE_UNDEFINED));
    JS_DeleteProperty(a, &out, "7", false);
    EXPECT_EQ(out.real, 0);

    TestValue noCallee;
    JS_MakeArgumentsObject(&noCallee.v, function, 0, nullptr, true);
    EXPECT_FALSE(JS_HasProperty(noCallee.v.obj, "callee"));
}

TEST_F(ObjectModelTest, ErrorObjectsAndInstanceTests)
{
    TestValue message;
    RValue_InitString(&message.v, "bad thing");
    TestValue error;
    JS_MakeError("TypeError", JS_InitRootPrototypes(), &error.v, 1, &message.v);
    VQObjectBase* e = error.v.obj;
    EXPECT_STREQ(e->m_className, "Error");
    EXPECT_STREQ(RValue_StringText(e->FindProperty("message")), "bad thing");
    EXPECT_STREQ(RValue_StringText(e->FindProperty("name")), "TypeError");
    EXPECT_STREQ(RValue_StringText(e->FindProperty("callstack")), "");
    RValue* holder = e->FindSlot(0);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(RValue_Kind(holder), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(holder->obj->m_prototype, JS_RootPrototype());
    EXPECT_EQ(holder->obj->FindProperty("constructor")->obj, e);

    TestValue bare;
    JS_MakeError("Error", nullptr, &bare.v, 0, nullptr);
    EXPECT_EQ(bare.v.obj->m_prototype, nullptr);
    EXPECT_STREQ(RValue_StringText(bare.v.obj->FindProperty("message")), "");

    // Has-instance: the function's slot 0 on the value's prototype chain.
    CScriptRef* function = JS_MakeNativeFunction(&DoubleGetter, 0, true);
    EXPECT_EQ(function->m_constructHook, &JS_NewObject);
    EXPECT_EQ(JS_FunctionHasInstance(function, &error.v), 2);
    TestValue prototype;
    NewObject(&prototype);
    function->SetSlotValue(0, &prototype.v, 0);
    TestValue made;
    NewObject(&made)->m_prototype = prototype.v.obj;
    EXPECT_EQ(JS_FunctionHasInstance(function, &made.v), 1);
    EXPECT_EQ(JS_FunctionHasInstance(function, &prototype.v), 0);  // the chain starts above the value
    RValue number = Real(1);
    EXPECT_EQ(JS_FunctionHasInstance(function, &number), 0);
}

// ---- JSON.

std::string JsonOf(json_object* object)
{
    std::string text = object != nullptr ? json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN) : "null";
    json_object_put(object);
    return text;
}

TEST_F(ObjectModelTest, StructsBecomeJsonObjects)
{
    TestValue prototype;
    VQObjectBase* p = NewObject(&prototype);
    p->SetPropertyReal("shared", 1, JS_PROPERTY_DEFAULT);
    p->SetPropertyReal("both", 1, JS_PROPERTY_DEFAULT);
    TestValue holder;
    VQObjectBase* o = NewObject(&holder);
    o->m_prototype = p;
    o->SetPropertyReal("both", 2, JS_PROPERTY_DEFAULT);  // shadows the prototype's
    o->SetPropertyString("name", "ship", JS_PROPERTY_DEFAULT);
    o->SetPropertyReal("nan", std::nan(""), JS_PROPERTY_DEFAULT);
    o->SetPropertyBool("on", true, JS_PROPERTY_DEFAULT);
    o->SetSlotReal(JS_STATICS_INITIALISED_SLOT, 1, 0);
    TestValue method;
    Method_CreateEmpty(&method.v);
    o->SetPropertyValue("method", &method.v, JS_PROPERTY_DEFAULT);
    o->SetPropertyValue("self", &holder.v, JS_PROPERTY_DEFAULT);  // met again: null

    json_object* json = Struct_ToJSONObject(o);
    auto member = [&](const char* name) {
        json_object* value = nullptr;
        return json_object_object_get_ex(json, name, &value) ? std::string(json_object_to_json_string(value))
                                                              : std::string("<absent>");
    };
    EXPECT_EQ(member("both"), "2.0");  // reals stay JSON doubles
    EXPECT_EQ(member("shared"), "1.0");
    EXPECT_EQ(member("name"), "\"ship\"");
    EXPECT_EQ(member("nan"), "\"@@nan$$\"");
    EXPECT_EQ(member("on"), "true");
    EXPECT_EQ(member("method"), "<absent>");
    EXPECT_EQ(member("self"), "null");
    EXPECT_EQ(json_object_object_length(json), 6);
    json_object_put(json);

    TestArrays arrays;
    TestValue wide;
    RValue_InitInt64(&wide.v, (int64_t(1) << 60) + 1);
    RValue nested = holder.v;  // converted whole: the struct is not being converted here
    struct Case {
        RValue value;
        const char* json;
    } cases[] = {
        {Real(1.5), "1.5"},
        {Real(-HUGE_VAL), "\"@@-infinity$$\""},
        {Real(HUGE_VAL), "\"@@infinity$$\""},
        {Int32(-4), "-4"},
        {wide.v, "\"@i64@1000000000000001$i64$\""},
        {OfKind(VALUE_UNDEFINED), "null"},
        {OfKind(VALUE_NULL), "null"},
        {OfKind(VALUE_PTR), "null"},
        {OfKind(VALUE_REF, (uint64_t(0x2000002) << 32) | 4u), "\"@ref ds_map(4)\""},
        {arrays.Make({Real(1), Int32(2)}), "[1.0,2]"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonOf(RValue_ToJSON(nullptr, &c.value)), c.json);
    RValue int64Small{};
    RValue_InitInt64(&int64Small, 2147483646);
    EXPECT_EQ(JsonOf(RValue_ToJSON(nullptr, &int64Small)), "2147483646");
    RValue_InitInt64(&int64Small, 2147483647);
    EXPECT_EQ(JsonOf(RValue_ToJSON(nullptr, &int64Small)), "2147483647.0");
    std::string whole = JsonOf(RValue_ToJSON(nullptr, &nested));
    EXPECT_NE(whole.find("\"self\":null"), std::string::npos) << whole;
}

}  // namespace
