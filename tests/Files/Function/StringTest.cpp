#include <gtest/gtest.h>

#include "BuiltinTestSupport.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Function/Function_String.h"

namespace {

class StringTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        String_RegisterBuiltins();
        StringFormat_RegisterBuiltins();
    }
    void TearDown() override { BuiltinTest::TearDown(); }
};

// The items of an array value as texts (strings unquoted, others as printed).
std::vector<std::string> Items(const RValue& value)
{
    std::vector<std::string> items;
    if (RValue_Kind(&value) != VALUE_ARRAY) return {"<not an array>"};
    for (int32_t i = 0; i < ArrayRef_Length(value.arr); ++i) {
        RValue* item = ArrayRef_ItemAt(value.arr, i);
        items.push_back(RValue_Kind(item) == VALUE_STRING ? RValue_StringTextOrEmpty(item) : TextOf(*item));
    }
    return items;
}

using V = std::vector<std::string>;

// One call with text and number arguments: "s:" marks a text, anything else is a number.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected;  // a text result, or the printed number of a real or bool
};

}  // namespace

TEST_F(StringTest, TableOfCharacterAccessSearchAndEditing)
{
    const Case cases[] = {
        {"string_length", {"s:h\xC3\xA9llo"}, "5"},
        {"string_byte_length", {"s:h\xC3\xA9llo"}, "6"},
        {"string_length", {"42"}, "2"},  // numbers give their text form
        {"string_char_at", {"s:abc", "0"}, "a"}, {"string_char_at", {"s:abc", "1"}, "a"},
        {"string_char_at", {"s:abc", "4"}, ""}, {"string_char_at", {"s:abc", "9"}, ""},
        {"string_char_at", {"s:a\xE2\x82\xAC" "b", "2"}, "\xE2\x82\xAC"},
        {"string_ord_at", {"s:abc", "4"}, "0"}, {"string_ord_at", {"s:abc", "5"}, "-1"},
        {"string_ord_at", {"s:a\xE2\x82\xAC", "2"}, "8364"},
        {"string_byte_at", {"s:abc", "2"}, "98"}, {"string_byte_at", {"s:abc", "99"}, "99"},
        {"string_byte_at", {"s:abc", "-3"}, "97"}, {"string_byte_at", {"s:", "1"}, "0"},
        {"string_set_byte_at", {"s:abc", "2", "66"}, "aBc"}, {"string_set_byte_at", {"s:abc", "2", "0"}, "a"},
        {"string_set_byte_at", {"s:abc", "1", "353"}, "abc" /* low 8 bits: 0x61 */},
        {"string_copy", {"s:abcdef", "2", "3"}, "bcd"}, {"string_copy", {"s:abcdef", "0", "2"}, "ab"},
        {"string_copy", {"s:abcdef", "5", "10"}, "ef"}, {"string_copy", {"s:abc", "5", "1"}, ""},
        {"string_copy", {"s:abc", "2", "-1"}, ""},
        {"string_pos", {"s:", "s:abc"}, "1"}, {"string_pos", {"s:", "s:"}, "1"},
        {"string_pos", {"s:c", "s:abcabc"}, "3"}, {"string_pos", {"s:abcd", "s:abc"}, "0"},
        {"string_pos", {"s:b", "s:\xE2\x82\xAC" "b"}, "2"},
        {"string_pos_ext", {"s:c", "s:abcabc", "4"}, "6"}, {"string_pos_ext", {"s:c", "s:abcabc", "-1"}, "0"},
        {"string_pos_ext", {"s:", "s:abc", "7"}, "7"}, {"string_pos_ext", {"s:a", "s:abc", "0"}, "1"},
        {"string_last_pos", {"s:", "s:abc"}, "3"}, {"string_last_pos", {"s:", "s:"}, "0"},
        {"string_last_pos", {"s:bc", "s:abcabc"}, "5"}, {"string_last_pos", {"s:x", "s:abc"}, "0"},
        {"string_last_pos_ext", {"s:c", "s:abc", "10"}, "3"}, {"string_last_pos_ext", {"s:a", "s:abc", "0"}, "0"},
        {"string_last_pos_ext", {"s:a", "s:abc", "1"}, "1"}, {"string_last_pos_ext", {"s:c", "s:abcabc", "5"}, "3"},
        {"string_last_pos_ext", {"s:c", "s:abc", "-2"}, "0"},
        {"string_count", {"s:", "s:abc"}, "3"}, {"string_count", {"s:aa", "s:aaaa"}, "3"},
        {"string_count", {"s:x", "s:abc"}, "0"},
        {"string_starts_with", {"s:abc", "s:ab"}, "1"}, {"string_starts_with", {"s:abc", "s:"}, "1"},
        {"string_starts_with", {"s:ab", "s:abc"}, "0"}, {"string_ends_with", {"s:abc", "s:bc"}, "1"},
        {"string_ends_with", {"s:abc", "s:ab"}, "0"},
        {"string_delete", {"s:abcde", "-1", "1"}, "abcd"}, {"string_delete", {"s:abcde", "3", "-2"}, "ade"},
        {"string_delete", {"s:abcde", "0", "1"}, "bcde"}, {"string_delete", {"s:abcde", "10", "1"}, "abcd"},
        {"string_delete", {"s:abcde", "2", "100"}, "a"}, {"string_delete", {"s:", "1", "1"}, ""},
        {"string_delete", {"s:abcde", "-10", "-5"}, "bcde"},
        {"string_insert", {"s:XY", "s:abc", "2"}, "aXYbc"}, {"string_insert", {"s:XY", "s:abc", "0"}, "XYabc"},
        {"string_insert", {"s:XY", "s:abc", "10"}, "abcXY"},
        {"string_replace", {"s:a.b.c", "s:.", "s:--"}, "a--b.c"},
        {"string_replace_all", {"s:a.b.c", "s:.", "s:--"}, "a--b--c"},
        {"string_replace_all", {"s:aaaa", "s:aa", "s:b"}, "bb"}, {"string_replace_all", {"s:abc", "s:", "s:x"}, "abc"},
        {"string_replace_all", {"s:\xC3\xA9" "a\xC3\xA9", "s:\xC3\xA9", "s:e"}, "eae"},
        {"string_repeat", {"s:ab", "3"}, "ababab"}, {"string_repeat", {"s:ab", "0"}, ""},
        {"string_repeat", {"s:ab", "-2"}, ""},
        {"string_hash_to_newline", {"s:a#b"}, "a\r\nb"}, {"string_hash_to_newline", {"s:a\\#b"}, "a#b"},
        {"string_hash_to_newline", {"s:\\\\#"}, "\\#"}, {"string_hash_to_newline", {"s:#\\x#"}, "\r\n\\x\r\n"},
        {"string_lower", {"s:ABC \xC3\x89"}, "abc \xC3\xA9"}, {"string_upper", {"s:abc \xC3\xA9"}, "ABC \xC3\x89"},
        // U+0130 (two bytes) lowers to i (one byte); U+017F (two bytes) uppers to S.
        {"string_lower", {"s:\xC4\xB0"}, "i"}, {"string_upper", {"s:\xC5\xBF"}, "S"},
        {"string_upper", {"s:\xF0\x90\x90\xA8"}, "\xF0\x90\x90\xA8"},  // above U+FFFF: unchanged
        {"string_letters", {"s:a1-B\xC3\xA9" "2"}, "aB"}, {"string_digits", {"s:a1-B\xC3\xA9" "2"}, "12"},
        {"string_lettersdigits", {"s:a1-B\xC3\xA9" "2"}, "a1B2"},
        // Nothing kept: an empty text, not the unwritten buffer.
        {"string_digits", {"s:"}, ""}, {"string_digits", {"s:abc"}, ""}, {"string_letters", {"s:12"}, ""},
        {"string_trim", {"s: \t\xC2\xA0" "ab c\xE3\x80\x80\n"}, "ab c"}, {"string_trim_start", {"s:  ab  "}, "ab  "},
        {"string_trim_end", {"s:  ab  "}, "  ab"}, {"string_trim", {"s: \n "}, ""},
        {"string_join", {"s:-", "s:a", "1"}, "a-1"}, {"string_join", {"s:-"}, ""},
        {"string_join", {"s:, ", "s:x"}, "x"}, {"string_concat", {"s:a", "2.5", "s:b"}, "a2.50b"},
    };
    for (const Case& c : cases) {
        Args args;
        std::vector<std::unique_ptr<Str>> texts;
        for (const std::string& a : c.args) {
            if (a.rfind("s:", 0) == 0) {
                texts.push_back(std::make_unique<Str>(a.substr(2)));
                args.Add(*texts.back());
            } else {
                args.Add(Real(std::stod(a)));
            }
        }
        TestValue result;
        Call(result, c.name, args);
        std::string where = std::string(c.name) + "(" + (c.args.empty() ? "" : c.args[0]) + ", ...)";
        std::string got;
        if (RValue_Kind(&result.v) == VALUE_STRING)
            got = RValue_StringTextOrEmpty(&result.v);
        else
            got = TextOf(result.v);
        EXPECT_EQ(got, c.expected) << where;
        EXPECT_EQ(TakeError(), "") << where;
    }
}

TEST_F(StringTest, ResultKinds)
{
    Str abc("abc");
    Str b("b");
    TestValue result;
    Call(result, "string_starts_with", {abc, b});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    Call(result, "string_pos", {b, abc});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL));
    Call(result, "string_copy", {abc, Real(1), Real(1)});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING));
    EXPECT_EQ(result.v.str->m_refCount, 1);
}

// Stray and cut-short sequences: the character step decides by the first byte
// alone and never passes the end of the text.
TEST_F(StringTest, MalformedUtf8)
{
    // 0xA0 claims three bytes: it swallows "bc".
    Str stray("a\xA0" "bcd");
    EXPECT_EQ(CallText("string_char_at", {stray, Real(2)}), "\xA0" "bc");
    EXPECT_EQ(CallText("string_char_at", {stray, Real(3)}), "d");
    EXPECT_EQ(CallReal("string_length", {stray}), 4.0);  // continuation bytes are not counted
    EXPECT_EQ(CallReal("string_pos", {Str("d"), stray}), 3.0);
    // Cut short by the end: the last character ends with the text.
    Str cut("ab\xF0\x9F");
    EXPECT_EQ(CallText("string_char_at", {cut, Real(3)}), "\xF0\x9F");
    EXPECT_EQ(CallText("string_char_at", {cut, Real(4)}), "");
    EXPECT_EQ(CallReal("string_ord_at", {cut, Real(3)}), double(0x1F000));
    EXPECT_EQ(CallText("string_copy", {cut, Real(2), Real(10)}), "b\xF0\x9F");
    EXPECT_EQ(CallReal("string_count", {Str(""), cut}), 3.0);
    Str lone("\xC3");
    EXPECT_EQ(CallText("string_upper", {lone}), "\xC3");
    EXPECT_EQ(CallText("string_replace_all", {Str("x\xE2"), Str("\xE2"), Str("!")}), "x!");
    // A cut-short sequence decodes with zero bits for its missing bytes:
    // E2 80 is U+2000, white space; E2 82 is U+2080, not.
    EXPECT_EQ(CallText("string_trim", {Str("\xE2\x80")}), "");
    EXPECT_EQ(CallText("string_trim", {Str("\xE2\x82")}), "\xE2\x82");
}

TEST_F(StringTest, SetByteAtOutsideTheText)
{
    Str abc("abc");
    for (double n : {0.0, 4.0, -1.0}) {
        TestValue result;
        Call(result, "string_set_byte_at", {abc, Real(n), Real(65)});
        EXPECT_EQ(TakeError(), "string_set_byte_at : index beyond end of string") << n;
        EXPECT_STREQ(RValue_StringText(&result.v), "abc") << n;
    }
}

TEST_F(StringTest, TrimWithAnArrayOfStrings)
{
    Str text("--==ab==--");
    RValue set = MakeArray({Str("--"), Str("=="), Str("")});
    EXPECT_EQ(CallText("string_trim_start", {text, set}), "ab==--");
    EXPECT_EQ(CallText("string_trim_end", {text, set}), "--==ab");
    EXPECT_EQ(CallText("string_trim", {text, set}), "ab");
    EXPECT_EQ(CallText("string_trim", {Str("----"), set}), "");
    EXPECT_EQ(TakeError(), "");

    struct Bad {
        const char* name;
        const char* countMessage;
        const char* itemMessage;
    } bad[] = {
        {"string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments",
         "string_trim_start :: argument1 should be an array of strings"},
        {"string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments",
         "string_trim_end :: argument1 should be an array of strings"},
        {"string_trim", "string_trim :: function expects either 1 or 2 arguments",
         "string_trim :: argument1 should be an array of strings"},
    };
    RValue mixed = MakeArray({Str("a"), Real(1)});
    for (const Bad& b : bad) {
        TestValue result;
        Call(result, b.name, {text, set, Real(1)});
        EXPECT_EQ(TakeError(), b.countMessage);
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
        Call(result, b.name, {});
        EXPECT_EQ(TakeError(), b.countMessage);
        Call(result, b.name, {text, mixed});
        EXPECT_EQ(TakeError(), b.itemMessage);
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
        Call(result, b.name, {text, Real(3)});
        EXPECT_EQ(TakeError(), std::string(b.name) + " :: argument 1 is not an array");
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    }
}

TEST_F(StringTest, Splitting)
{
    Str abc("a,,b");
    Str comma(",");
    TestValue result;
    Call(result, "string_split", {abc, comma});
    EXPECT_EQ(Items(result.v), (V{"a", "", "b"}));
    Call(result, "string_split", {abc, comma, Bool(true)});
    EXPECT_EQ(Items(result.v), (V{"a", "b"}));
    Call(result, "string_split", {Str("a,b,c"), comma, Bool(false), Real(1)});
    EXPECT_EQ(Items(result.v), (V{"a", "b,c"}));
    // Dropped empty pieces still count as splits.
    Call(result, "string_split", {Str(",a,b"), comma, Bool(true), Real(1)});
    EXPECT_EQ(Items(result.v), (V{"a,b"}));
    Call(result, "string_split", {Str(",a,"), comma});
    EXPECT_EQ(Items(result.v), (V{"", "a", ""}));
    Call(result, "string_split", {Str(""), comma});
    EXPECT_EQ(Items(result.v), (V{""}));
    Call(result, "string_split", {Str(""), comma, Bool(true)});
    EXPECT_EQ(Items(result.v), V{});
    // An empty delimiter, or a maximum that is not above 0: the first argument itself.
    Call(result, "string_split", {Real(5), Str("")});
    ASSERT_EQ(Items(result.v), (V{"5"}));
    EXPECT_EQ(RValue_Kind(ArrayRef_ItemAt(result.v.arr, 0)), uint32_t(VALUE_REAL));
    Call(result, "string_split", {Str("a,b"), comma, Bool(false), Real(0)});
    EXPECT_EQ(Items(result.v), (V{"a,b"}));
    Call(result, "string_split", {Str("x\xE2\x82\xAC" "y\xE2\x82\xAC"), Str("\xE2\x82\xAC")});
    EXPECT_EQ(Items(result.v), (V{"x", "y", ""}));

    RValue delimiters = MakeArray({Str(""), Str("--"), Str("-"), Str(";")});
    Call(result, "string_split_ext", {Str("a--b-c;d"), delimiters});
    EXPECT_EQ(Items(result.v), (V{"a", "b", "c", "d"}));
    Call(result, "string_split_ext", {Str("a--b-c;d"), delimiters, Bool(false), Real(2)});
    EXPECT_EQ(Items(result.v), (V{"a", "b", "c;d"}));
    Call(result, "string_split_ext", {Str(";;a"), delimiters, Bool(true)});
    EXPECT_EQ(Items(result.v), (V{"a"}));
    Call(result, "string_split_ext", {Str("abc"), MakeArray({})});
    EXPECT_EQ(Items(result.v), (V{"abc"}));
    EXPECT_EQ(TakeError(), "");
    Call(result, "string_split_ext", {Str("abc"), Str(",")});
    EXPECT_EQ(TakeError(), "string_split_ext :: argument 1 is not an array");
    EXPECT_EQ(Items(result.v), V{});
}

TEST_F(StringTest, JoiningAndConcatenatingRanges)
{
    RValue abc = MakeArray({Str("a"), Str("b"), Str("c")});
    Str dash("-");
    struct RangeCase {
        std::vector<double> range;
        const char* concat;
        const char* joined;
    } cases[] = {
        {{}, "abc", "a-b-c"},
        {{10}, "c", "c"},  // the offset is lowered to the last item
        {{-1, -2}, "cb", "c-b"},
        {{1, 1}, "b", "b"},
        {{-10}, "abc", "a-b-c"},
        {{0, 0}, "", ""},
        {{2, -100}, "cba", "c-b-a"},
        {{std::nan(""), std::nan("")}, "a", "a"},
    };
    for (const RangeCase& c : cases) {
        Args concat;
        concat.Add(abc);
        Args join;
        join.Add(dash).Add(abc);
        for (double r : c.range) {
            concat.Add(Real(r));
            join.Add(Real(r));
        }
        EXPECT_EQ(CallText("string_concat_ext", concat), c.concat);
        EXPECT_EQ(CallText("string_join_ext", join), c.joined);
    }
    EXPECT_EQ(CallText("string_concat_ext", {MakeArray({})}), "");
    EXPECT_EQ(CallText("string_join_ext", {dash}), "");
    EXPECT_EQ(CallText("string_concat_ext", {MakeArray({Real(1), Undefined()})}), "1undefined");
    EXPECT_EQ(TakeError(), "");

    TestValue result;
    Call(result, "string_concat_ext", {dash});
    EXPECT_EQ(TakeError(), "string_concat_ext :: argument 0 is not an array");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "string_join_ext", {dash, dash});
    EXPECT_EQ(TakeError(), "string_join_ext :: argument 1 is not an array");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "string_concat", {});
    EXPECT_EQ(TakeError(), "string_concat :: needs at least 1 argument to operate on");
}

namespace {
std::string g_visits;
RValue* RecordVisit(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_visits += RValue_StringTextOrEmpty(args[0]);
    g_visits += std::to_string(int(args[1]->real));
    g_visits += argc == 2 ? ";" : "?";
    RValue_SetReal(result, 1);
    return result;
}
}  // namespace

TEST_F(StringTest, ForeachVisitsTheSelectedCharacters)
{
    TestValue method;
    Method_Create(&method.v, &RecordVisit, nullptr);
    Str text("a\xC3\xA9" "cd");
    struct ForeachCase {
        std::vector<double> range;
        const char* visits;
    } cases[] = {
        {{}, "a1;\xC3\xA9" "2;c3;d4;"},
        {{2, 2}, "\xC3\xA9" "2;c3;"},
        {{0, 1}, "a1;"},
        {{-1, -2}, "d4;c3;"},
        {{3, -10}, "c3;\xC3\xA9" "2;a1;"},
        {{9}, "d4;"},
        {{1, 0}, ""},
    };
    for (const ForeachCase& c : cases) {
        g_visits.clear();
        Args args;
        args.Add(text).Add(method.v);
        for (double r : c.range) args.Add(Real(r));
        TestValue result;
        Call(result, "string_foreach", args);
        EXPECT_EQ(g_visits, c.visits);
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    }
    g_visits.clear();
    TestValue result;
    Call(result, "string_foreach", {text, Str("not callable")});
    EXPECT_EQ(g_visits, "");
    EXPECT_EQ(TakeError(), "string_foreach :: argument 1 is neither a method or a function");
}

TEST_F(StringTest, ValueTextAndPlaceholders)
{
    Str one("a");
    Str two("b");
    const struct {
        const char* format;
        std::vector<RValue> values;
        const char* expected;
    } cases[] = {
        {"{1} and {0}", {one, two}, "b and a"},
        {"{2} {0}", {one, two}, "{2} a"},
        {"{{0}}", {one}, "{0}"},
        {"{0}{0}{", {Real(7)}, "77{"},
        {"}{}{{", {one}, "}{}{"},
        {"caf\xC3\xA9 {0}!", {Real(1.5)}, "caf\xC3\xA9 1.50!"},
        {"{10}{1}", {Real(0), Real(1), Real(2), Real(3), Real(4), Real(5), Real(6), Real(7), Real(8), Real(9), Real(10)},
         "101"},
        {"", {one}, ""},
    };
    for (const auto& c : cases) {
        Args args;
        args.Add(Str(c.format));
        for (const RValue& v : c.values) args.Add(v);
        EXPECT_EQ(CallText("string", args), c.expected) << c.format;
        EXPECT_EQ(CallText("string_ext", {Str(c.format), MakeArray(c.values)}),
                  c.expected)
            << c.format;
    }
    // Single values: the text form; a string alone unchanged, braces and all.
    Str raw("{0} raw");
    const struct {
        RValue value;
        const char* expected;
    } singles[] = {
        {Real(3), "3"}, {Real(3.5), "3.50"}, {Real(-0.0), "0"}, {Real(1e20), "100000000000000000000.00"},
        {Real(std::nan("")), "NaN"}, {Real(-INFINITY), "-inf"}, {Undefined(), "undefined"}, {Bool(true), "1"},
        {raw, "{0} raw"}, {Int32(-4), "-4"},
    };
    for (const auto& s : singles) {
        EXPECT_EQ(CallText("string", {s.value}), s.expected);
        EXPECT_EQ(CallText("string", {s.value, Real(9)}),
                  RValue_Kind(&s.value) == VALUE_STRING ? "9 raw" : s.expected);
    }
    EXPECT_EQ(CallText("string", {}), "");
    EXPECT_EQ(CallText("string_ext", {Str("{0}"), MakeArray({})}), "{0}");
    EXPECT_EQ(TakeError(), "");

    TestValue result;
    Call(result, "string_ext", {Real(1), MakeArray({})});
    EXPECT_EQ(TakeError(), "string_ext :: argument 0 is not a string");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "string_ext", {Str("{0}"), Real(1)});
    EXPECT_EQ(TakeError(), "string_ext :: argument 1 is not an array");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(StringTest, StringFormatPadsAndRounds)
{
    const struct {
        double value;
        double total;
        double decimals;
        const char* expected;
    } cases[] = {
        {3.14159, 4, 2, "   3.14"}, {3.14159, 4, 0, "   3"},  {3.14159, -4, -2, "3"},
        {-2.5, 1, 1, "-2.5"},       {123456, 2, 1, "123456.0"}, {1e300, 0, 0, nullptr},
        {1, 100000, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string text = CallText("string_format", {Real(c.value), Real(c.total), Real(c.decimals)});
        if (c.expected != nullptr)
            EXPECT_EQ(text, c.expected) << c.value;
        else
            EXPECT_GT(text.size(), 250u) << c.value;  // long texts are made in full, never overrun
    }
    Str text("as is");
    EXPECT_EQ(CallText("string_format", {text, Undefined(), Undefined()}), "as is");
    EXPECT_EQ(TakeError(), "");
}

TEST(StringReplace, NonOverlappingMatchesAtCharacterStarts)
{
    struct Buffer {
        ~Buffer() { TextBuffer_Free(&b); }
        TextBuffer b{};
    };
    const struct {
        const char* text;
        const char* sub;
        bool first;
        const char* expected;
    } cases[] = {
        {"abab", "ab", false, "XX"}, {"abab", "ab", true, "Xab"}, {"aaa", "aa", false, "Xa"},
        {"", "a", false, ""},        {"xyz", "", false, "xyz"},  {"a\xE2\x82\xAC" "b", "\x82", false, "a\xE2\x82\xAC" "b"},
    };
    for (const auto& c : cases) {
        Buffer out;
        String_Replace(&out.b, c.text, c.sub, "X", c.first);
        EXPECT_EQ(std::string(out.b.data != nullptr ? out.b.data : ""), c.expected) << c.text;
    }
}

// Once the game's tables exist errors throw: nothing a built-in had made is lost.
TEST_F(StringTest, ErrorsThrownHalfWayLeakNothing)
{
    VariableNames_SetTablesExistForTests(true);
    Str text("abc");
    RValue mixed = MakeArray({Str("a"), Real(1)});
    TestValue result;
    EXPECT_THROW(Call(result, "string_set_byte_at", {text, Real(9), Real(1)}), VQPKXException);
    EXPECT_THROW(Call(result, "string_trim", {text, mixed}), VQPKXException);
    EXPECT_THROW(Call(result, "string_ext", {text, Real(1)}), VQPKXException);
    EXPECT_THROW(Call(result, "string_split", {Undefined(), OfKind(VALUE_UNSET)}), VQPKXException);
    EXPECT_THROW(Call(result, "string_concat_ext", {MakeArray({Str("x"), OfKind(VALUE_UNSET)})}), VQPKXException);
}
