#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/CodeAllocation.h"
#include "Files/Code/Method.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "ValueTestSupport.h"

namespace {

TEST(StringRecord, LiteralTextIsNeverFreedButTheRecordIs)
{
    // Freeing this text would be reported by AddressSanitizer, and a record
    // left behind by LeakSanitizer.
    static char literal[] = "literal text";
    RValue constant{};
    RValue_InitConstString(&constant, literal);
    StringRef* record = constant.str;
    EXPECT_EQ(record->m_text, literal);
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(uint32_t(record->m_length), uint32_t(std::strlen(literal)) | STRINGREF_LITERAL);
    EXPECT_EQ(record->Length(), int32_t(std::strlen(literal)));
    RValue_ReleaseIfRef(&constant);
    EXPECT_STREQ(literal, "literal text");

    RValue none{};
    RValue_InitConstString(&none, nullptr);
    EXPECT_EQ(none.str->m_length, 0);
    RValue_ReleaseIfRef(&none);
}

TEST(StringRecord, ConstantOutlivesEveryCopy)
{
    static const char text[] = "constant";
    RValue constant{};
    RValue_InitConstString(&constant, text);
    {
        TestValue a, b;
        RValue_CopyConstruct(&a.v, &constant);
        RValue_CopyConstruct(&b.v, &a.v);
        EXPECT_EQ(constant.str->m_refCount, 3);
    }
    EXPECT_EQ(constant.str->m_refCount, 1);
    EXPECT_EQ(constant.str->m_text, text);
    RValue_ReleaseIfRef(&constant);
}

TEST(StringRecord, OwnedRecordCopiesItsText)
{
    char text[] = "mutable";
    TestValue v;
    v.v.flags = 0x3;
    RValue_InitString(&v.v, text);
    text[0] = 'X';
    EXPECT_STREQ(RValue_StringText(&v.v), "mutable");
    EXPECT_EQ(v.v.str->m_length, 7);
    EXPECT_EQ(v.v.flags, 0x3u);  // constructors leave the flags alone

    TestValue empty;
    RValue_InitString(&empty.v, nullptr);
    EXPECT_EQ(empty.v.str->m_text, nullptr);
    EXPECT_EQ(empty.v.str->m_length, 0);
}

TEST(StringRecord, DeletingARecordDropsItsReference)
{
    auto* owned = new StringRef(String_Duplicate("owned"), 1, 5);
    delete owned;  // frees the text
    auto* spent = new StringRef(nullptr, 0, 0);
    delete spent;  // a record whose count reached 0 is not released again
}

TEST(StringRecord, AssignStringReleasesAndClearsTheFlags)
{
    TestValue old;
    RValue_InitString(&old.v, "old");
    TestValue v;
    RValue_CopyConstruct(&v.v, &old.v);
    v.v.flags = 0x7;
    RValue_AssignString(&v.v, "new");
    EXPECT_EQ(old.v.str->m_refCount, 1);
    EXPECT_STREQ(RValue_StringText(&v.v), "new");
    EXPECT_EQ(v.v.flags, 0u);
}

TEST(StringRecord, AssignStringFromTheValuesOwnText)
{
    TestValue v;
    RValue_InitString(&v.v, "mine");
    RValue_AssignString(&v.v, RValue_StringText(&v.v));
    EXPECT_STREQ(RValue_StringText(&v.v), "mine");
}

TEST(StringRecord, DirectoryStringsEndInASeparator)
{
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\game", "C:\\game\\"},
        {"C:\\game\\", "C:\\game\\"},
        {"/save/", "/save/"},
        {"save", "save\\"},
    };
    for (const Case& c : cases) {
        TestValue v;
        RValue_SetDirectoryString(&v.v, c.path);
        EXPECT_STREQ(RValue_StringText(&v.v), c.expected);
    }
}

TEST(StringRecord, ConcatenatingTwoNullRecords)
{
    RValue target = OfKind(VALUE_STRING);
    RValue source = OfKind(VALUE_STRING);
    StringRef_Concat(&target, &source);
    ASSERT_EQ(target.kind, uint32_t(VALUE_STRING));
    ASSERT_NE(target.str, nullptr);
    EXPECT_STREQ(target.str->m_text, "");
    EXPECT_EQ(target.str->m_refCount, 1);
    EXPECT_EQ(target.str->m_length, 0);
    RValue_ReleaseIfRef(&target);
}

TEST(StringRecord, ConcatenationMakesANewRecord)
{
    TestValue target;
    RValue_InitString(&target.v, "ab");
    TestValue kept;
    RValue_CopyConstruct(&kept.v, &target.v);
    static const char literal[] = "cd";
    TestValue source;
    RValue_InitConstString(&source.v, literal);

    StringRef_Concat(&target.v, &source.v);
    EXPECT_STREQ(RValue_StringText(&target.v), "abcd");
    EXPECT_EQ(target.v.str->m_length, 4);  // owned: no literal bit
    EXPECT_EQ(target.v.str->m_refCount, 1);
    EXPECT_EQ(kept.v.str->m_refCount, 1);   // the old record lost the target's reference
    EXPECT_EQ(source.v.str->m_refCount, 1);  // the source keeps its own

    StringRef_Concat(&target.v, &target.v);
    EXPECT_STREQ(RValue_StringText(&target.v), "abcdabcd");
}

TEST(StringRecord, Repetition)
{
    struct Case {
        const char* text;  // null: the right operand is no string
        RValue count;
        const char* expected;
    } cases[] = {
        {"ab", Real(3), "ababab"},
        {"ab", Real(0), ""},
        {"ab", Real(-1), ""},
        {"ab", Real(2.9), "abab"},
        {"ab", Bool(true), "ab"},
        {"", Real(5), ""},
        {nullptr, Real(3), ""},
    };
    for (const Case& c : cases) {
        TestValue string;
        if (c.text != nullptr)
            RValue_InitString(&string.v, c.text);
        else
            string.v = Real(4);
        TestValue number;
        number.v = c.count;
        number.v.flags = 0x7;
        RValue_RepeatString(&number.v, &string.v);
        ASSERT_EQ(number.v.kind, uint32_t(VALUE_STRING));
        EXPECT_STREQ(RValue_StringText(&number.v), c.expected);
        EXPECT_EQ(number.v.flags, 0u);
    }
    TestValue nullRecord;
    nullRecord.v = OfKind(VALUE_STRING);
    TestValue number;
    number.v = Real(3);
    RValue_RepeatString(&number.v, &nullRecord.v);
    EXPECT_STREQ(RValue_StringText(&number.v), "");
}

TEST(StringRecord, TextAccessors)
{
    TestValue text;
    RValue_InitString(&text.v, "t");
    RValue number = Real(1);
    RValue nullRecord = OfKind(VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(&text.v), "t");
    EXPECT_EQ(RValue_StringText(&number), nullptr);
    EXPECT_EQ(RValue_StringText(&nullRecord), nullptr);
    EXPECT_EQ(RValue_StringTextOrEmpty(&number), g_EmptyText);
    EXPECT_EQ(RValue_StringTextOrEmpty(&nullRecord), g_EmptyText);
    EXPECT_STREQ(RValue_StringTextOrEmpty(&text.v), "t");
}

TEST(StringRecord, DuplicateAndBoundedLength)
{
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    static const char text[] = "abc";
    char* copy = String_Duplicate(text);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    MemoryManager_FreeBlock(copy);

    EXPECT_EQ(String_BoundedLength("abc", 10), 3u);
    EXPECT_EQ(String_BoundedLength("abcdef", 4), 4u);
    EXPECT_EQ(String_BoundedLength("abc", 0), 0u);
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(String_BoundedLength(unterminated, 3), 3u);
}

TEST(StringRecord, MethodText)
{
    VQObjectBase method;
    method.m_kind = OBJECT_KIND_SCRIPTREF;
    TestValue result;
    RValue_InitString(&result.v, "old");
    Method_ToString(&result.v, &method);
    EXPECT_STREQ(RValue_StringText(&result.v), "function");
}

TEST(StringRecord, CodeBlocksResizeWithAZeroedTail)
{
    // A full 8-byte block: growing it past its size class zero-fills the new
    // part (slack inside a size class is the old block's own bytes).
    auto* block = static_cast<char*>(Code_Allocate(8));
    std::memcpy(block, "abcdefgh", 8);
    block = static_cast<char*>(Code_Resize(block, 16));
    EXPECT_EQ(std::memcmp(block, "abcdefgh\0\0\0\0\0\0\0\0", 16), 0);
    MemoryManager_FreeBlock(block);
    MemoryManager_FreeBlock(nullptr);
}

}  // namespace
