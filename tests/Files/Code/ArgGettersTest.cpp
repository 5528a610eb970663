#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "ValueTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

constexpr uint32_t SPRITE = 0x1000001;
constexpr uint32_t ROOM = 0x1000003;

RValue Int64(int64_t n)
{
    RValue v{};
    RValue_InitInt64(&v, n);
    return v;
}

RValue Ref(uint32_t tag, int32_t index) { return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index)); }

class ArgGettersTest : public ::testing::Test {
protected:
    void SetUp() override { RuntimeError_ClearLast(); }
    void TearDown() override
    {
        Builtin_SetCallableServices(nullptr, nullptr);
        Nursery_Reset();
    }
    ConsoleCapture console;
};

enum class Getter { Real, Float, Int32, UInt32, Int64, Bool, PointerOrNumber };

double Get(Getter g, const RValue* args, int32_t index)
{
    switch (g) {
    case Getter::Real: return ArgAsReal(args, index);
    case Getter::Float: return ArgAsFloat(args, index);
    case Getter::Int32: return ArgAsInt32(args, index);
    case Getter::UInt32: return ArgAsUInt32(args, index);
    case Getter::Int64: return double(ArgAsInt64(args, index));
    case Getter::Bool: return ArgAsBool(args, index) ? 1 : 0;
    case Getter::PointerOrNumber: return double(ArgAsPointerOrNumber(args, index));
    }
    return 0;
}

struct NumberCase {
    Getter getter;
    const char* text;  // the argument is this string when set
    RValue value;
    double expected;
    const char* error;  // "" for none
};

TEST_F(ArgGettersTest, NumberAndBoolGettersTable)
{
    const RValue none = OfKind(VALUE_UNDEFINED);
    const NumberCase cases[] = {
        {Getter::Real, "12", none, 12, ""},
        {Getter::Real, "-3", none, 0, "my_builtin argument 2 incorrect type (string) expecting a Number (VQGR)"},
        {Getter::Real, "abc", none, 0, "my_builtin argument 2 incorrect type (string) expecting a Number (VQGR)"},
        {Getter::Real, "  12", none, 0, "my_builtin argument 2 incorrect type (string) expecting a Number (VQGR)"},
        {Getter::Real, "12  ", none, 12, ""},
        {Getter::Real, "0x1F", none, 31, ""},
        {Getter::Real, nullptr, Int32(-4), -4, ""},
        {Getter::Real, nullptr, Ref(SPRITE, 9), 9, ""},
        {Getter::Real, nullptr, Int64(1) , 1, ""},
        {Getter::Real, nullptr, none, 0, "my_builtin argument 2 incorrect type (undefined) expecting a Number (VQGR)"},
        {Getter::Float, "-3", none, -3, ""},
        {Getter::Float, "-", none, 0, "my_builtin argument 2 incorrect type (string) expecting a Number (VQGF)"},
        {Getter::Float, nullptr, Real(0.1), double(0.1f), ""},
        {Getter::Float, nullptr, OfKind(VALUE_PTR, 1), 0, "my_builtin argument 2 incorrect type (ptr) expecting a Number (VQGF)"},
        {Getter::Int32, nullptr, Real(4294967296.5), 0, ""},
        {Getter::Int32, nullptr, Real(-2.9), -2, ""},
        {Getter::Int32, nullptr, Int64(0x1'0000'0003), 3, ""},
        {Getter::Int32, "7", none, 7, ""},
        {Getter::Int32, nullptr, OfKind(VALUE_NULL), 0, "my_builtin argument 2 incorrect type (null) expecting a Number (VQGI32)"},
        {Getter::UInt32, nullptr, Real(-1.5), 4294967295.0, ""},
        {Getter::UInt32, nullptr, Real(4294967295.0), 4294967295.0, ""},
        {Getter::UInt32, nullptr, Real(-3e9), 2147483648.0, ""},
        {Getter::UInt32, nullptr, Int32(-1), 4294967295.0, ""},
        {Getter::UInt32, "abc", none, 0, "my_builtin argument 2 incorrect type (string) expecting a Number (VQGU32)"},
        {Getter::Int64, nullptr, Real(-2.5), -2, ""},
        {Getter::Int64, nullptr, Int32(-1), -1, ""},
        {Getter::Int64, "0xFFFFFFFF", none, 4294967295.0, ""},
        {Getter::Int64, nullptr, OfKind(VALUE_VEC3), 0, "my_builtin argument 2 incorrect type (vec3) expecting a Number"},
        {Getter::Bool, nullptr, Real(0.6), 1, ""},
        {Getter::Bool, nullptr, Real(0.5), 0, ""},
        {Getter::Bool, nullptr, Bool(true), 1, ""},
        {Getter::Bool, nullptr, Int32(-1), 0, ""},
        {Getter::Bool, nullptr, Int64(2), 1, ""},
        {Getter::Bool, nullptr, OfKind(VALUE_PTR, 8), 1, ""},
        {Getter::Bool, nullptr, none, 0, ""},
        {Getter::Bool, "true", none, 0, "my_builtin argument 2 incorrect type (string) expecting a Boolean (VQGB)"},
        {Getter::PointerOrNumber, nullptr, Real(12.7), 12, ""},
        {Getter::PointerOrNumber, nullptr, Int32(-2), -2, ""},
        {Getter::PointerOrNumber, nullptr, OfKind(VALUE_PTR, 0x40), 64, ""},
        {Getter::PointerOrNumber, "1", none, -1, "my_builtin argument 2 incorrect type (string) expecting a Number or Pointer"},
    };
    BuiltinNameScope running("my_builtin");
    int row = 0;
    for (const NumberCase& c : cases) {
        TestValue text;
        RValue args[2] = {Real(0), c.value};
        if (c.text != nullptr) {
            RValue_InitString(&text.v, c.text);
            args[1] = text.v;
        }
        EXPECT_EQ(Get(c.getter, args, 1), c.expected) << "row " << row;
        EXPECT_EQ(TakeError(), c.error) << "row " << row;
        ++row;
    }
}

TEST_F(ArgGettersTest, MessagesNameTheRunningBuiltin)
{
    RValue args[1] = {OfKind(VALUE_UNDEFINED)};
    ArgAsReal(args, 0);
    EXPECT_EQ(TakeError(), "Unknown Function argument 1 incorrect type (undefined) expecting a Number (VQGR)");
    {
        BuiltinNameScope outer("outer_builtin");
        {
            BuiltinNameScope inner("inner_builtin");
            ArgAsReal(args, 0);
            EXPECT_EQ(TakeError(), "inner_builtin argument 1 incorrect type (undefined) expecting a Number (VQGR)");
        }
        ArgAsReal(args, 0);
        EXPECT_EQ(TakeError(), "outer_builtin argument 1 incorrect type (undefined) expecting a Number (VQGR)");
    }
    EXPECT_STREQ(Builtin_CurrentName(), "Unknown Function");
}

TEST_F(ArgGettersTest, Strings)
{
    BuiltinNameScope running("string_builtin");
    TestValue hello;
    RValue_InitString(&hello.v, "hello");
    RValue args[5] = {Int32(5), OfKind(VALUE_UNDEFINED), hello.v, OfKind(VALUE_VEC3), OfKind(VALUE_STRING, 0)};
    EXPECT_STREQ(ArgAsString(args, 0), "5");
    EXPECT_STREQ(ArgAsString(args, 1), "undefined");
    EXPECT_EQ(ArgAsString(args, 2), RValue_StringText(&hello.v));  // the text itself, not a copy
    EXPECT_EQ(TakeError(), "");
    EXPECT_STREQ(ArgAsString(args, 3), "");
    EXPECT_EQ(TakeError(), "string_builtin argument 4 incorrect type (vec3) expecting a String (VQGS)");
    EXPECT_STREQ(ArgAsString(args, 4), "");
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ArgGettersTest, PointersStructsAndArrays)
{
    BuiltinNameScope running("obj_builtin");
    int target = 0;
    VQObjectBase plain;
    VQObjectBase instance;
    instance.m_kind = OBJECT_KIND_INSTANCE;
    TestArrays arrays;
    RValue array = arrays.Make({Real(1)});
    RValue frozen = arrays.Make({});
    frozen.arr->flags |= ARRAY_FLAG_IMMUTABLE;

    RValue args[6] = {OfKind(VALUE_PTR, reinterpret_cast<uintptr_t>(&target)), OfKind(VALUE_UNDEFINED), array,
                      frozen, OfKind(VALUE_ARRAY, 0), Real(3)};
    RValue_InitObject(&args[1], &plain);

    EXPECT_EQ(ArgAsPointer(args, 0), &target);
    EXPECT_EQ(ArgAsPointer(args, 5), nullptr);
    EXPECT_EQ(TakeError(), "obj_builtin argument 6 incorrect type (number) expecting a Pointer");

    EXPECT_EQ(ArgAsStruct(args, 1), &plain);
    RValue_InitObject(&args[1], &instance);
    EXPECT_EQ(ArgAsStruct(args, 1), nullptr);
    EXPECT_EQ(TakeError(), "obj_builtin argument 2 incorrect type (struct) needs to be a struct");

    EXPECT_EQ(ArgAsArray(args, 2, true), array.arr);
    EXPECT_EQ(ArgAsArray(args, 3, false), frozen.arr);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(ArgAsArray(args, 3, true), nullptr);
    EXPECT_EQ(TakeError(), "obj_builtin :: argument 3 cannot be an immutable array");
    EXPECT_EQ(ArgAsArray(args, 4, true), nullptr);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(ArgAsArray(args, 5, false), nullptr);
    EXPECT_EQ(TakeError(), "obj_builtin :: argument 5 is not an array");
    EXPECT_EQ(ArgAsArray(args, 0, false), nullptr);
    EXPECT_EQ(TakeError(), "obj_builtin :: argument 0 is not an array");

    EXPECT_FALSE(CheckInstanceContext(&plain));
    EXPECT_EQ(TakeError(), "obj_builtin() must be called in an instance context");
    EXPECT_TRUE(CheckInstanceContext(&instance));
    EXPECT_FALSE(CheckInstanceContext(nullptr));
    EXPECT_EQ(TakeError(), "obj_builtin() must be called in an instance context");
}

TEST_F(ArgGettersTest, References)
{
    BuiltinNameScope running("sprite_builtin");
    VQObjectBase plain;
    RValue args[5] = {Ref(SPRITE, 12), Ref(ROOM, 2), Real(4), OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED)};
    RValue_InitObject(&args[4], &plain);

    EXPECT_EQ(ArgAsRef(args, 0, SPRITE, false), int64_t((uint64_t(SPRITE) << 32) | 12));
    EXPECT_EQ(ArgAsRef(args, 1, SPRITE, true), ARG_REF_INVALID);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(ArgAsRef(args, 1, SPRITE, false), ARG_REF_INVALID);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 2 incorrect type (room) expecting a sprite");
    EXPECT_EQ(ArgAsRef(args, 2, SPRITE, false), 4);
    EXPECT_EQ(ArgAsRef(args, 3, SPRITE, false), ARG_REF_INVALID);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 4 incorrect type (undefined) expecting a sprite");
    EXPECT_EQ(ArgAsRef(args, 4, 0x1234, false), ARG_REF_INVALID);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 5 incorrect type (struct) expecting a unknown");

    EXPECT_EQ(ArgAsRefIndexBounded(args, 0, SPRITE, 10, nullptr, false, false), 12);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 1 invalid reference to (sprite) - requested 12 max is 10");
    EXPECT_EQ(ArgAsRefIndexBounded(args, 0, SPRITE, 10, nullptr, true, false), 12);
    EXPECT_EQ(TakeError(), "");
    int item = 0;
    void* table[5] = {&item, &item, &item, &item, nullptr};
    EXPECT_EQ(ArgAsRefIndexBounded(args, 2, SPRITE, 5, table, false, false), 4);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 3 invalid reference to (sprite) - requested 4 max is 5");
    EXPECT_EQ(ArgAsRefIndexBounded(args, 1, SPRITE, 5, table, false, true), -1);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 2 invalid reference to (sprite) - requested -1 max is 5");

    auto below10 = [](int32_t i) { return i >= 0 && i < 10; };
    EXPECT_EQ(ArgAsRefIndexValidated(args, 0, SPRITE, nullptr, false, false), ArgAsRef(args, 0, SPRITE, false));
    EXPECT_EQ(ArgAsRefIndexValidated(args, 2, SPRITE, below10, false, false), 4);
    EXPECT_EQ(ArgAsRefIndexValidated(args, 0, SPRITE, below10, false, false), 12);
    EXPECT_EQ(TakeError(), "sprite_builtin argument 1 invalid reference to (sprite) - requested 12");
    EXPECT_EQ(ArgAsRefIndexValidated(args, 1, SPRITE, nullptr, false, true), ARG_REF_INVALID);
}

// A stand-in for the `method` built-in: one shared method object, and the
// index it was asked for.
VQObjectBase* g_methodObject = nullptr;
double g_methodIndex = -1;
bool NamesFunction(int32_t index) { return (index >= 0 && index < 20) || index == 100003; }
void FakeMethod(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(RValue_Kind(&args[0]), uint32_t(VALUE_UNDEFINED));
    EXPECT_STREQ(Builtin_CurrentName(), "method");
    g_methodIndex = args[1].real;
    RValue_InitObject(&result, g_methodObject);
}

TEST_F(ArgGettersTest, Callables)
{
    VQObjectBase methodObject;
    methodObject.m_kind = OBJECT_KIND_SCRIPTREF;
    g_methodObject = &methodObject;
    VQObjectBase plain;
    BuiltinNameScope running("call_builtin");

    RValue args[6] = {OfKind(VALUE_UNDEFINED), Real(5), Ref(REFTYPE_TAG_SCRIPT, 100003), Ref(SPRITE, 3), Int32(99),
                      OfKind(VALUE_UNDEFINED)};
    RValue_InitObject(&args[0], &methodObject);
    RValue_InitObject(&args[5], &plain);

    // Until the function table installs its services no number names a function.
    EXPECT_EQ(ArgAsCallable(args, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(TakeError(), "call_builtin :: argument 1 is neither a method or a function");

    Builtin_SetCallableServices(NamesFunction, FakeMethod);
    EXPECT_EQ(ArgAsCallable(args, 0, nullptr, nullptr), &args[0]);
    RValue* made = ArgAsCallable(args, 1, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->obj, &methodObject);
    EXPECT_EQ(g_methodIndex, 5.0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made) % 8, 0u);
    made = ArgAsCallable(args, 2, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g_methodIndex, 100003.0);
    EXPECT_STREQ(Builtin_CurrentName(), "call_builtin");
    EXPECT_EQ(TakeError(), "");
    for (int32_t i : {3, 4, 5}) {
        EXPECT_EQ(ArgAsCallable(args, i, nullptr, nullptr), nullptr);
        EXPECT_EQ(TakeError(), "call_builtin :: argument " + std::to_string(i) + " is neither a method or a function");
    }
}

TEST_F(ArgGettersTest, NurseryGrowsItsBaseBlockToTheBusiestFrame)
{
    Nursery_Shutdown();
    void* first = Nursery_Alloc(100);
    ASSERT_NE(first, nullptr);
    // The first allocation of a run opens a chunk of one and a half times the need.
    EXPECT_EQ(Nursery_GetStats().targetChunkSize, 150u);
    Nursery_Reset();
    EXPECT_EQ(Nursery_GetStats().baseSize, 150u);
    EXPECT_EQ(Nursery_GetStats().overflowChunks, 0);

    void* a = Nursery_Alloc(100);
    void* b = Nursery_Alloc(100);
    EXPECT_EQ(Nursery_GetStats().overflowChunks, 1);
    EXPECT_EQ(Nursery_GetStats().targetChunkSize, 225u);
    EXPECT_NE(a, b);
    std::memset(a, 1, 100);
    std::memset(b, 2, 100);

    // Giving back a block that is not the last one changes nothing.
    size_t left = Nursery_GetStats().bytesLeft;
    Nursery_FreeLast(a);
    EXPECT_EQ(Nursery_GetStats().bytesLeft, left);
    Nursery_FreeLast(b);
    EXPECT_EQ(Nursery_GetStats().bytesLeft, 225u);
    EXPECT_EQ(Nursery_Alloc(10), b);

    Nursery_Reset();
    EXPECT_EQ(Nursery_GetStats().baseSize, 225u);
    EXPECT_EQ(Nursery_GetStats().bytesLeft, 225u);
    Nursery_Shutdown();
}

TEST_F(ArgGettersTest, NurseryBlocksAreAligned)
{
    Nursery_Reset();
    for (size_t n : {1u, 3u, 16u, 5u, 300u, 7u}) {
        void* block = Nursery_Alloc(n);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << n;
    }
}

}  // namespace
