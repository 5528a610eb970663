#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "DsBuiltinFixture.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

// What the test natives saw.
std::vector<std::string> g_jsonKeysSeen;

// A reviver or filter that records its key and gives the value back.
void RecordKey(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    g_jsonKeysSeen.push_back(RValue_StringTextOrEmpty(&arguments[0]));
    RValue_Assign(&result, &arguments[1]);
}

// A filter that doubles reals.
void DoubleReals(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_Assign(&result, &arguments[1]);
    if (RValue_Kind(&result) == VALUE_REAL) result.real *= 2;
}

void Raise(RValue&, CInstance*, CInstance*, int32_t, RValue*) { RuntimeError("reviver failed"); }

class JsonBuiltinTest : public DsBuiltinTest {
protected:
    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        Json_RegisterFunctions();
        g_jsonKeysSeen.clear();
        JsonStrictParsing = true;
    }
    void TearDown() override
    {
        JsonStrictParsing = true;
        DsBuiltinTest::TearDown();
    }
    std::string Stringify(std::vector<RValue> arguments)
    {
        TestValue result;
        Call("json_stringify", &result.v, std::move(arguments));
        return RValue_StringTextOrEmpty(&result.v);
    }
    void Parse(TestValue& result, const char* text, std::vector<RValue> more = {})
    {
        TestString value(text);
        more.insert(more.begin(), value.v);
        Call("json_parse", &result.v, std::move(more));
    }
    int32_t Decode(const char* text)
    {
        TestString value(text);
        TestValue result;
        Call("json_decode", &result.v, {value.v});
        EXPECT_EQ(uint32_t(result.v.bits >> 32), DS_TAG_MAP);
        return int32_t(uint32_t(result.v.bits));
    }
    static const RValue* Member(int32_t map, const char* key)
    {
        TestString k(key);
        MapEntry* entry = DS_MapAt(map)->Find(&k.v);
        return entry != nullptr ? &entry->value : nullptr;
    }
};

TEST_F(JsonBuiltinTest, StringifyForms)
{
    struct Case {
        RValue value;
        const char* json;
    } cases[] = {
        {Real(1), "1.0"},
        {Int32(1), "1"},
        {Int64Value(2147483647), "2147483647.0"},
        {Int64Value((int64_t(1) << 53) + 1), "\"@i64@20000000000001$i64$\""},
        {Real(std::nan("")), "\"@@nan$$\""},
        {Undefined(), "null"},
        {Bool(true), "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Stringify({c.value}), c.json);
    TestValue result;
    EXPECT_EQ(FirstError([&] { Call("json_stringify", &result.v, {}); }), "json_stringify expects a parameter");

    // A struct holding itself: null at that member; pretty output.
    TestValue holder;
    Struct_Create(&holder.v);
    holder.v.obj->SetPropertyValue("me", &holder.v, JS_PROPERTY_DEFAULT);
    holder.v.obj->SetPropertyReal("n", 2, JS_PROPERTY_DEFAULT);
    std::string text = Stringify({holder.v});
    EXPECT_NE(text.find("\"me\":null"), std::string::npos) << text;
    EXPECT_NE(Stringify({holder.v, Bool(true)}).find("\n"), std::string::npos);

    // The filter sees every key and replaces what it returns.
    TestValue filter;
    Method_CreateNative(&filter.v, &DoubleReals, 2);
    std::string filtered = Stringify({holder.v, Bool(false), filter.v});
    EXPECT_NE(filtered.find("\"n\":4.0"), std::string::npos) << filtered;
    EXPECT_EQ(JsonStringifyFilter, nullptr);
}

TEST_F(JsonBuiltinTest, ParseRevivesChildrenFirstAndChecksTrailingText)
{
    TestValue reviver;
    Method_CreateNative(&reviver.v, &RecordKey, 2);
    TestValue result;
    Parse(result, "[1,2,3]", {reviver.v});
    EXPECT_EQ(g_jsonKeysSeen, (std::vector<std::string>{"2", "1", "0", ""}));
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
    EXPECT_EQ(ArrayRef_ItemAt(result.v.arr, 2)->real, 3);
    EXPECT_EQ(JsonParseReviver, nullptr);

    EXPECT_EQ(FirstError([&] { Parse(result, "{} x"); }), "JSON parse error : extra characters at the end of JSON");
    Parse(result, "{}  \n");
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_OBJECT);
    JsonStrictParsing = false;
    Parse(result, "{} x");
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_OBJECT);
    EXPECT_EQ(TakeError(), "");
    EXPECT_NE(FirstError([&] { Parse(result, "{\"a\":"); }).find("JSON parse error : "), std::string::npos);
    EXPECT_EQ(FirstError([&] { Call("json_parse", &result.v, {Real(1)}); }), "json_parse : expects a string argument");

    struct Case {
        const char* text;
        uint32_t kind;
        double real;
    } cases[] = {
        {"true", VALUE_BOOL, 1},         {"7", VALUE_REAL, 7},
        {"null", VALUE_UNDEFINED, 0},    {"\"@@infinity$$\"", VALUE_REAL, HUGE_VAL},
        {"4294967296", VALUE_INT64, 0},  {"\"@i64@ff$i64$\"", VALUE_INT64, 0},
    };
    for (const Case& c : cases) {
        Parse(result, c.text);
        EXPECT_EQ(result.v.kind, c.kind) << c.text;
        if (c.kind == VALUE_REAL || c.kind == VALUE_BOOL) EXPECT_EQ(result.v.real, c.real) << c.text;
    }
    Parse(result, "\"@i64@ff$i64$\"");
    EXPECT_EQ(result.v.v64, 255);
    Parse(result, "\"@@nan$$\"", {Undefined(), Bool(true)});
    EXPECT_STREQ(RValue_StringText(&result.v), "@@nan$$");
    Parse(result, "{\"a\":{\"b\":[1]}}");
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_OBJECT);
    EXPECT_STREQ(result.v.obj->m_className, "___struct___");
}

TEST_F(JsonBuiltinTest, AReviverThatRaisesLeavesTheSettingsRestored)
{
    TestValue outer;
    Method_CreateNative(&outer.v, &RecordKey, 2);
    JsonParseReviver = &outer.v;
    JsonParsePlainStrings = true;
    TestValue raising;
    Method_CreateNative(&raising.v, &Raise, 2);
    TestValue result;
    EXPECT_EQ(FirstError([&] { Parse(result, "[1]", {raising.v}); }), "reviver failed");
    EXPECT_EQ(JsonParseReviver, &outer.v);
    EXPECT_TRUE(JsonParsePlainStrings);
    EXPECT_EQ(FirstError([&] { Call("json_stringify", &result.v, {Real(1), Bool(false), raising.v}); }),
              "reviver failed");
    EXPECT_EQ(JsonStringifyFilter, nullptr);
    JsonParseReviver = nullptr;
    JsonParsePlainStrings = false;
    EXPECT_TRUE(DsLockFreeForOthers());
}

TEST_F(JsonBuiltinTest, DecodeBuildsMapsAndListsAndEncodeWritesThemBack)
{
    int32_t map = Decode("[1,2]");
    const RValue* value = Member(map, "default");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->kind & DS_MARK_LIST, 0u);
    CDS_List* list = DS_ListAt(int32_t(value->real));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Size(), 2);
    EXPECT_EQ(list->GetItem(1)->real, 2);
    TestValue text;
    Call("json_encode", &text.v, {Real(map)});
    EXPECT_STREQ(RValue_StringText(&text.v), "{\"default\":[1.0,2.0]}");

    for (const char* notJson : {"hello", "null"}) {
        int32_t wrapped = Decode(notJson);
        EXPECT_STREQ(RValue_StringText(Member(wrapped, "default")), notJson);
    }
    int32_t object = Decode("{\"a\":true,\"m\":{\"x\":null},\"n\":\"@@-infinity$$\"}");
    EXPECT_EQ(Member(object, "a")->kind, VALUE_REAL);
    EXPECT_EQ(Member(object, "a")->real, 1);
    EXPECT_NE(Member(object, "m")->kind & DS_MARK_MAP, 0u);
    EXPECT_EQ(Member(int32_t(Member(object, "m")->real), "x")->kind, VALUE_UNDEFINED);
    EXPECT_EQ(Member(object, "n")->real, -HUGE_VAL);

    // A map holding itself writes null at the repeated place; a missing map
    // encodes as an empty string.
    TestString self("self");
    Call("ds_map_add_map", &m_scratch.v, {Real(object), self.v, Real(object)});
    Call("json_encode", &text.v, {Real(object)});
    EXPECT_NE(std::string(RValue_StringText(&text.v)).find("\"self\":null"), std::string::npos);
    Call("json_encode", &text.v, {Real(99)});
    EXPECT_EQ(RValue_Kind(&text.v), VALUE_STRING);
    EXPECT_EQ(RValue_StringText(&text.v), nullptr);
}

TEST_F(JsonBuiltinTest, ReferenceForms)
{
    DS_CreateMap();
    DS_CreateMap();
    DS_CreateMap();
    DS_CreateMap();
    TestValue result;
    struct Case {
        const char* text;
        uint32_t tag;
        int32_t index;
    } cases[] = {
        {"\"@ref sprite(no_such_sprite)\"", 0x1000001, -1},
        {"\"@ref ds_map(3)\"", DS_TAG_MAP, 3},
        {"\"@ref ds_map(7)\"", DS_TAG_MAP, -1},
        {"\"@ref instance(100001)\"", 0x4000001, -4},
    };
    for (const Case& c : cases) {
        Parse(result, c.text);
        ASSERT_EQ(result.v.kind, VALUE_REF) << c.text;
        EXPECT_EQ(uint32_t(result.v.bits >> 32), c.tag) << c.text;
        EXPECT_EQ(int32_t(uint32_t(result.v.bits)), c.index) << c.text;
    }
    for (const char* undefinedRef : {"\"@ref nothing(1)\"", "\"@ref ds_map\""}) {
        Parse(result, undefinedRef);
        EXPECT_EQ(result.v.kind, VALUE_UNDEFINED) << undefinedRef;
    }
    RValue ref = OfKind(VALUE_REF, (uint64_t(DS_TAG_MAP) << 32) | 3u);
    EXPECT_EQ(Stringify({ref}), "\"@ref ds_map(3)\"");
}

TEST_F(JsonBuiltinTest, MapJsonTextHelpers)
{
    int32_t map = DS_CreateMap();
    char* text = nullptr;
    DsMap_ToJsonText(map, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "{ }");
    DsMap_ToJsonText(42, &text);  // no map there: unchanged
    EXPECT_STREQ(text, "{ }");
    MemoryManager_Free(text);

    EXPECT_EQ(DsMap_FromJsonText("not json", -1), -1);
    int32_t highest = 0, count = 0;
    EXPECT_EQ(DS_CountLiveMaps(&highest, &count), 1);
    EXPECT_EQ(DsMap_FromJsonText("{\"a\":1}", map), -1);
    TestString a("a");
    ASSERT_NE(DS_MapAt(map)->Find(&a.v), nullptr);
    int32_t made = DsMap_FromJsonText("{\"b\":[true]}", -1);
    ASSERT_GE(made, 1);
    EXPECT_EQ(DS_MapAt(made)->Size(), 1);
}

}  // namespace
