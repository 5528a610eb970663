#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "Files/Code/Method.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/DS_Text.h"
#include "Platform/MemoryManager.h"

namespace {

class DsTextTest : public DsTest {};

std::string OwnedText(char* text)
{
    std::string result = text != nullptr ? text : "<null>";
    if (text != nullptr) MemoryManager_Free(text);
    return result;
}

// Hex of a stream holding the given int32s and raw hex pieces.
std::string Joined(std::initializer_list<const char*> pieces)
{
    std::string text;
    for (const char* piece : pieces) text += piece;
    return text;
}

TEST_F(DsTextTest, WritersGiveTheDocumentedBytes)
{
    CDS_List list;
    EXPECT_EQ(OwnedText(list.WriteText()), "2F01000000000000");
    RValue one = Real(1);
    TestString abc("abc");
    list.Add(&one);
    list.Add(&abc.v);
    EXPECT_EQ(OwnedText(list.WriteText()), Joined({"2F010000", "02000000", "00000000", "000000000000F03F", "01000000",
                                                   "03000000", "616263"}));

    CDS_Grid grid(2, 1);
    RValue seven = Int32(7);
    grid.SetCell(1, 0, &seven);
    EXPECT_EQ(OwnedText(grid.WriteText()), Joined({"5B020000", "02000000", "01000000", "00000000", "0000000000000000",
                                                   "07000000", "07000000"}));

    // Marks are not written: the map-marked 0 is a plain real 0.
    CDS_Map map;
    RValue key = Real(2);
    RValue marked = Marked(0, DS_MARK_MAP);
    map.Add(&key, &marked);
    EXPECT_EQ(OwnedText(map.WriteText()), Joined({"93010000", "01000000", "00000000", "0000000000000040", "00000000",
                                                  "0000000000000000"}));
}

TEST_F(DsTextTest, UnsupportedKindsWriteTheirKindAndReadBackUndefined)
{
    CDS_List list;
    TestValue made;
    Struct_Create(&made.v);
    list.Add(&made.v);
    std::string text = OwnedText(list.WriteText());
    EXPECT_EQ(text, "2F010000" "01000000" "06000000");
    EXPECT_EQ(TakeConsole(), "Attempting to WriteValue for unsupported type 6\n");
    CDS_List back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(TakeConsole(), "Attempting to ReadValue for unsupported type 6\n");
}

// Every kind: written, read into a fresh container, written again: the same text.
TEST_F(DsTextTest, EveryKindRoundTrips)
{
    TestString word("word");
    TestValue inner;
    RValue_InitNewArray(&inner.v, 1);
    RValue_Assign(ArrayRef_ItemAt(inner.v.arr, 0), &word.v);
    TestValue array;
    RValue_InitNewArray(&array.v, 3);
    RValue_Assign(ArrayRef_ItemAt(array.v.arr, 0), &word.v);
    RValue_Assign(ArrayRef_ItemAt(array.v.arr, 2), &inner.v);
    const RValue values[] = {Real(1.5),         word.v,      Int32(-3), Int64Value(int64_t(1) << 40), Bool(true),
                             Undefined(),       array.v,     OfKind(VALUE_REF, (uint64_t(DS_TAG_MAP) << 32) | 3u),
                             OfKind(VALUE_PTR)};
    const int32_t n = int32_t(std::size(values));

    auto check = [&](auto& written, auto& read, const char* what) {
        SCOPED_TRACE(what);
        std::string text = OwnedText(written.WriteText());
        ASSERT_TRUE(read.ReadText(text.c_str(), false));
        EXPECT_EQ(OwnedText(read.WriteText()), text);
    };
    CDS_Stack stack, stackBack;
    CDS_Queue queue, queueBack;
    CDS_List list, listBack;
    CDS_Priority priority, priorityBack;
    CDS_Grid grid(3, n), gridBack(1, 1);
    for (int32_t i = 0; i < n; ++i) {
        stack.Push(&values[i]);
        queue.Enqueue(&values[i]);
        list.Add(&values[i]);
        RValue p = Real(n - i);
        priority.Add(&values[i], &p);
        grid.SetCell(i % 3, i, &values[i]);
    }
    TestValue gone;
    queue.Dequeue(&gone.v);  // a dead slot before the head
    check(stack, stackBack, "stack");
    check(queue, queueBack, "queue");
    check(list, listBack, "list");
    check(priority, priorityBack, "priority");
    check(grid, gridBack, "grid");
    EXPECT_EQ(queueBack.Size(), n - 1);
    EXPECT_EQ(gridBack.Width(), 3);

    CDS_Map map, mapBack;
    for (int32_t i = 0; i < n; ++i) {
        RValue key = Real(i);
        map.Add(&key, &values[i]);
    }
    std::string text = OwnedText(map.WriteText());
    ASSERT_TRUE(mapBack.ReadText(text.c_str()));
    EXPECT_EQ(OwnedText(mapBack.WriteText()), text);

    // The nested array came back as arrays with the same elements.
    RValue* nested = listBack.GetItem(6);
    ASSERT_EQ(RValue_Kind(nested), VALUE_ARRAY);
    ASSERT_EQ(nested->arr->length, 3);
    EXPECT_STREQ(RValue_StringText(ArrayRef_ItemAt(ArrayRef_ItemAt(nested->arr, 2)->arr, 0)), "word");
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(DsTextTest, VersionsAndModes)
{
    CDS_List list;
    RValue keep = Real(9);
    list.Add(&keep);
    // Version 304 is no list version: refused, the list unchanged.
    EXPECT_FALSE(list.ReadText("30010000" "00000000", false));
    EXPECT_EQ(list.Size(), 1);
    CDS_Map map;
    map.Add(&keep, &keep);
    EXPECT_FALSE(map.ReadText("30010000" "00000000"));
    EXPECT_EQ(map.Size(), 0);

    // Version 302: an array of one row is that row.
    ASSERT_TRUE(list.ReadText("2E010000" "01000000" "02000000" "01000000" "02000000"
                              "00000000" "000000000000F03F" "00000000" "0000000000000040",
                              false));
    RValue* row = list.GetItem(0);
    ASSERT_EQ(RValue_Kind(row), VALUE_ARRAY);
    ASSERT_EQ(row->arr->length, 2);
    EXPECT_EQ(ArrayRef_ItemAt(row->arr, 1)->real, 2.0);
    // Version 301: rows stay rows, and an unknown kind keeps its kind.
    ASSERT_TRUE(list.ReadText("2D010000" "02000000" "02000000" "01000000" "01000000" "00000000"
                              "000000000000F03F" "07000000",
                              false));
    row = list.GetItem(0);
    ASSERT_EQ(row->arr->length, 1);
    ASSERT_EQ(RValue_Kind(ArrayRef_ItemAt(row->arr, 0)), VALUE_ARRAY);
    EXPECT_EQ(RValue_Kind(list.GetItem(1)), VALUE_INT32);

    // The legacy argument: kind, real and string for every record, whatever
    // the version; lower-case digits read like upper-case.
    ASSERT_TRUE(list.ReadText("2f010000" "02000000"
                              "00000000" "0000000000000840" "00000000"
                              "01000000" "0000000000000000" "02000000" "6869",
                              true));
    EXPECT_EQ(list.GetItem(0)->real, 3.0);
    EXPECT_STREQ(RValue_StringText(list.GetItem(1)), "hi");

    // Stacks, queues, grids and priority queues take their x01 and x02 too.
    CDS_Stack stack;
    EXPECT_TRUE(stack.ReadText("65000000" "00000000", false));
    EXPECT_TRUE(stack.ReadText("66000000" "00000000", false));
    EXPECT_FALSE(stack.ReadText("2F010000" "00000000", false));
    CDS_Grid grid(1, 1);
    EXPECT_TRUE(grid.ReadText("59020000" "01000000" "01000000" "00000000" "0000000000000040", false));
    EXPECT_EQ(grid.Cell(0, 0)->real, 2.0);
}

TEST_F(DsTextTest, LegacyMapText)
{
    CDS_Map map;
    ASSERT_TRUE(map.ReadText("0:3FF0000000000000:4004000000000000"));
    RValue one = Real(1);
    ASSERT_NE(map.Find(&one), nullptr);
    EXPECT_EQ(map.Find(&one)->value.real, 2.5);

    // String key and value; short real fields leave the low bytes zero; a field
    // past 16 digits uses its first 16; a repeated key keeps both entries.
    ASSERT_TRUE(map.ReadText("3:6B6579:76616C,0:4:3FF00000000000001234,0:4:40"));
    TestString key("key");
    ASSERT_NE(map.Find(&key.v), nullptr);
    EXPECT_STREQ(RValue_StringText(&map.Find(&key.v)->value), "val");
    RValue two = Real(2);
    EXPECT_EQ(map.Size(), 3);
    EXPECT_EQ(map.Find(&two)->value.real, 1.0);

    // Empty fields read as 0 and the empty text; what is decoded up to a
    // malformed entry stays.
    ASSERT_TRUE(map.ReadText("0::,3::,x"));
    EXPECT_EQ(map.Size(), 2);
    RValue zero = Real(0);
    ASSERT_NE(map.Find(&zero), nullptr);
    EXPECT_EQ(map.Find(&zero)->value.real, 0.0);
}

TEST_F(DsTextTest, RefusedTextsLeaveContainersUnchanged)
{
    std::string deep = "2F010000" "01000000";
    for (int i = 0; i < DS_TEXT_MAX_NESTING + 2; ++i) deep += "02000000" "01000000";
    deep += "00000000" "0000000000000000";
    const char* lists[] = {
        "2F010000" "FFFFFF7F",                     // a count no text could hold
        "2F010000" "FFFFFFFF",                     // negative
        "2F010000" "02000000" "00000000",          // two records, four bytes left
        "2F010000" "01000000" "07000000" "0600",   // an int32 record cut short
        "2F010000" "01000000" "00000000" "000000", // a real record cut short
        "2F010000" "02000000" "07000000" "06000000" "07000000",  // the last value missing whole
        "2F010000" "02000000" "00000000" "0000000000000000" "00000000",
        "2F010000" "01000000" "02000000" "FFFFFF7F",  // an array count too large
        "2E010000" "01000000" "02000000" "FFFFFFFF",  // a negative row count
        deep.c_str(),
    };
    CDS_List list;
    RValue keep = Real(9);
    list.Add(&keep);
    for (const char* text : lists) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(list.ReadText(text, false));
        ASSERT_EQ(list.Size(), 1);
        EXPECT_EQ(list.GetItem(0)->real, 9.0);
    }
    // Just inside the nesting limit reads.
    std::string fits = "2F010000" "01000000";
    for (int i = 0; i < DS_TEXT_MAX_NESTING; ++i) fits += "02000000" "01000000";
    fits += "00000000" "0000000000000000";
    EXPECT_TRUE(list.ReadText(fits.c_str(), false));

    CDS_Queue queue;
    queue.Enqueue(&keep);
    const char* queues[] = {
        "CB000000" "01000000" "02000000" "02000000",  // head past tail
        "CB000000" "03000000" "00000000" "02000000",  // tail past the slots
        "CB000000" "00000000" "FFFFFFFF" "00000000",  // negative head
    };
    for (const char* text : queues) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(queue.ReadText(text, false));
        EXPECT_EQ(queue.Size(), 1);
    }
    CDS_Grid grid(1, 1);
    EXPECT_FALSE(grid.ReadText("5B020000" "00000100" "00000100", false));
    EXPECT_FALSE(grid.ReadText("5B020000" "FFFFFFFF" "01000000", false));
    EXPECT_EQ(grid.Width(), 1);
    CDS_Priority priority;
    EXPECT_FALSE(priority.ReadText("F7010000" "02000000" "00000000", false));
    // A mode-2 kind word carrying mark bits never becomes a marked value.
    ASSERT_TRUE(list.ReadText("2D010000" "01000000" "07000080", false));
    EXPECT_EQ(list.GetItem(0)->kind & DS_MARK_BITS, 0u);
}

}  // namespace
