// The kind predicates, typeof/instanceof, the conversions, handle_parse and
// the character built-ins.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinTestSupport.h"
#include "Files/Code/Method.h"
#include "Files/Function/Function_Type.h"
#include "support/NamedAssets.h"

namespace {

class TypeBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Type_RegisterBuiltins();
    }
    static RValue Ref(uint32_t tag, int32_t index) { return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index)); }
    // The bytes of a text result.
    std::string Bytes(const char* name, std::initializer_list<RValue> values)
    {
        TestValue result;
        Call(result, name, values);
        if (RValue_Kind(&result.v) != VALUE_STRING) return "<not a string>";
        std::string hex;
        for (unsigned char c : std::string(RValue_StringTextOrEmpty(&result.v))) {
            char two[4];
            std::snprintf(two, sizeof two, "%02X", c);
            hex += two;
        }
        return hex;
    }
};

TEST_F(TypeBuiltinsTest, KindPredicates)
{
    VQObjectBase* s = NewStruct();
    TestValue method;
    Method_Create(&method.v, [](CInstance*, CInstance*, RValue* r, int32_t, RValue**) { return r; }, nullptr);
    TestValue number;
    RValue_InitString(&number.v, "12");
    struct Case {
        const char* name;
        RValue value;
        bool expected;
    } cases[] = {
        {"is_numeric", Bool(true), true},   {"is_numeric", number.v, false},       {"is_real", Int32(3), false},
        {"is_real", Real(3), true},         {"is_int32", Int32(3), true},          {"is_bool", Bool(false), true},
        {"is_string", number.v, true},      {"is_undefined", Undefined(), true},   {"is_handle", Ref(0x1000001, 2), true},
        {"is_numeric", Ref(0x1000001, 2), true},
        {"is_struct", method.v, true},      {"is_struct", StructValue(s), true},   {"is_method", StructValue(s), false},
        {"is_method", method.v, true},      {"is_callable", method.v, true},       {"is_callable", Real(-1), false},
        {"is_int64", OfKind(VALUE_INT64, 5), true},
    };
    for (const Case& c : cases) {
        TestValue result;
        Call(result, c.name, {c.value});
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL)) << c.name;
        EXPECT_EQ(result.v.real != 0, c.expected) << c.name << " of " << TextOf(c.value);
    }
}

TEST_F(TypeBuiltinsTest, TypeofAndInstanceof)
{
    VQObjectBase* plain = NewStruct();
    plain->m_className = "___struct___7";
    VQObjectBase* made = NewStruct();
    VQObjectBase* statics = NewStruct();
    statics->m_className = "pkx_Script_Foo";
    made->m_prototype = statics;
    VQObjectBase* nameless = NewStruct();
    EXPECT_EQ(CallText("typeof", {Real(1)}), "number");
    EXPECT_EQ(CallText("typeof", {StructValue(plain)}), "struct");
    EXPECT_EQ(CallText("typeof", {Bool(true)}), "bool");
    EXPECT_EQ(CallText("instanceof", {StructValue(made)}), "Foo");
    EXPECT_EQ(CallText("instanceof", {StructValue(plain)}), "struct");
    EXPECT_EQ(CallText("instanceof", {StructValue(nameless)}), "<unknown>");
    EXPECT_EQ(CallText("instanceof", {Real(3)}), "<kind 5>");  // undefined
    Args two({Real(1), Real(2)});
    CallText("instanceof", two);
    EXPECT_EQ(TakeError(), "too many arguments to instanceof");
    CallText("typeof", {OfKind(VALUE_UNSET)});
    EXPECT_EQ(TakeError(), "typeof : argument is unset");
}

TEST_F(TypeBuiltinsTest, Conversions)
{
    TestValue twelve, abc, yes;
    RValue_InitString(&twelve.v, "12");
    RValue_InitString(&abc.v, "abc");
    RValue_InitString(&yes.v, "TrUe");
    EXPECT_EQ(CallReal("real", {twelve.v}), 12.0);
    CallReal("real", {abc.v});
    EXPECT_NE(TakeError(), "");
    EXPECT_EQ(CallReal("bool", {yes.v}), 1.0);
    TestValue result;
    Call(result, "int64", {Real(-3.9)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_INT64));
    EXPECT_EQ(result.v.v64, -3);
    Call(result, "ptr", {Real(255)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_PTR));
    EXPECT_EQ(result.v.v64, 255);
    Call(result, "ptr", {Undefined()});
    EXPECT_EQ(TakeError(), "PTR argument is undefined");
}

TEST_F(TypeBuiltinsTest, HandleParse)
{
    NamedAssets assets;
    ASSERT_TRUE(assets.Objects({{3, "oShip"}}));
    struct Case {
        const char* text;
        bool defined;
        uint32_t tag;
        int32_t index;
    } cases[] = {
        {"ref object 3", true, 0x1000000, 3},   {"ref object 40", true, 0x1000000, -1},
        {"ref sprite 3", true, 0x1000001, -1},  {"ref object oShip", true, 0x1000000, 3},
        {"ref sprite oShip", true, 0x1000001, -1},  // found as an object, no sprite 3
        {"ref instance 5", true, 0x4000001, -4},    {"ref layer 9 trailing", true, 0x8000006, 9},
        {"ref object", false, 0, 0},            {"object 3", false, 0, 0},
        {"ref nothing 3", false, 0, 0},
    };
    for (const Case& c : cases) {
        TestValue result;
        Call(result, "handle_parse", {Str(c.text)});
        if (!c.defined) {
            EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED)) << c.text;
            continue;
        }
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REF)) << c.text;
        EXPECT_EQ(uint32_t(result.v.bits >> 32), c.tag) << c.text;
        EXPECT_EQ(int32_t(uint32_t(result.v.bits)), c.index) << c.text;
    }
}

TEST_F(TypeBuiltinsTest, CharactersAndBytes)
{
    EXPECT_EQ(Bytes("chr", {Real(65)}), "41");
    EXPECT_EQ(Bytes("chr", {Real(0xE9)}), "C3A9");
    EXPECT_EQ(Bytes("chr", {Real(0x20AC)}), "E282AC");
    EXPECT_EQ(Bytes("chr", {Real(0x1F600)}), "F09F9880");
    EXPECT_EQ(Bytes("chr", {Real(0)}), "");
    EXPECT_EQ(Bytes("chr", {Real(-1)}), "F7BFBFBF");  // bits above 21 dropped
    EXPECT_EQ(Bytes("ansi_char", {Real(0xE9)}), "E9");
    EXPECT_EQ(Bytes("ansi_char", {Real(0x141)}), "41");
    EXPECT_EQ(CallReal("ord", {Str("")}), 0.0);
    EXPECT_EQ(CallReal("ord", {Str("\xE2\x82\xAC!")}), double(0x20AC));
}

}  // namespace
