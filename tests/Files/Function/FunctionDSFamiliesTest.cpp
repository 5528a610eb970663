#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DsBuiltinFixture.h"
#include "Files/Code/Method.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"

namespace {

class DsFamilyTest : public DsBuiltinTest {
protected:
    // The real a call gives (-9999 for another kind).
    double Number(const char* name, std::vector<RValue> arguments)
    {
        TestValue result;
        Call(name, &result.v, std::move(arguments));
        uint32_t kind = RValue_Kind(&result.v);
        return kind == VALUE_REAL || kind == VALUE_BOOL ? result.v.real : -9999;
    }
    std::string Text(const char* name, std::vector<RValue> arguments)
    {
        TestValue result;
        Call(name, &result.v, std::move(arguments));
        const char* text = RValue_StringText(&result.v);
        return RValue_Kind(&result.v) == VALUE_STRING ? std::string(text != nullptr ? text : "") : "<no string>";
    }
    uint32_t KindOf(const char* name, std::vector<RValue> arguments)
    {
        TestValue result;
        Call(name, &result.v, std::move(arguments));
        return result.v.kind;
    }
    // Creates take their size arguments (ignored by the kinds without one).
    RValue Made(const char* create, uint32_t tag)
    {
        TestValue result;
        Call(create, &result.v, {Real(0), Real(0)});
        EXPECT_EQ(uint32_t(result.v.bits >> 32), tag);
        return result.v;
    }
};

// ---- Maps.

TEST_F(DsFamilyTest, MapAddReplaceAndSetResults)
{
    RValue map = Made("ds_map_create", DS_TAG_MAP);
    RValue k = Real(1);
    EXPECT_EQ(Number("ds_map_add", {map, k, Real(10)}), 1);
    EXPECT_EQ(Number("ds_map_add", {map, k, Real(20)}), 0);
    EXPECT_EQ(Number("ds_map_find_value", {map, k}), 10);
    EXPECT_EQ(Number("ds_map_replace", {map, Real(2), Real(5)}), 0);
    EXPECT_EQ(Number("ds_map_replace", {map, Real(2), Real(6)}), 1);
    EXPECT_EQ(Number("ds_map_set_post", {map, Real(3), Real(7)}), 7);  // new key: the value stored
    EXPECT_EQ(Number("ds_map_set_post", {map, Real(3), Real(8)}), 7);  // the old value
    EXPECT_EQ(Number("ds_map_set_pre", {map, Real(3), Real(9)}), 9);
    EXPECT_EQ(Number("ds_map_size", {map}), 3);
    EXPECT_EQ(Number("ds_map_exists", {map, Real(2)}), 1);
    Call("ds_map_delete", &m_scratch.v, {map, Real(2)});
    EXPECT_EQ(Number("ds_map_exists", {map, Real(2)}), 0);
    EXPECT_EQ(KindOf("ds_map_find_value", {map, Real(2)}), VALUE_UNDEFINED);
    EXPECT_EQ(FirstError([&] { Call("ds_map_set", &m_scratch.v, {map, OfKind(VALUE_NULL), Real(1)}); }),
              "Illegal key type for ds_map");
    EXPECT_EQ(Number("ds_map_empty", {map}), 0);
    Call("ds_map_clear", &m_scratch.v, {map});
    EXPECT_EQ(Number("ds_map_empty", {map}), 1);
}

TEST_F(DsFamilyTest, MapMarksAndTheirErrors)
{
    RValue map = Made("ds_map_create", DS_TAG_MAP);
    RValue list = Made("ds_list_create", DS_TAG_LIST);
    RValue other = Made("ds_map_create", DS_TAG_MAP);
    TestString a("a"), b("b"), c("c");
    EXPECT_EQ(Number("ds_map_add_list", {map, a.v, list}), 1);
    EXPECT_EQ(Number("ds_map_add_map", {map, b.v, other}), 1);
    EXPECT_EQ(Number("ds_map_add", {map, c.v, Real(0)}), 1);
    EXPECT_EQ(KindOf("ds_map_is_list", {map, a.v}), VALUE_BOOL);
    EXPECT_EQ(Number("ds_map_is_list", {map, a.v}), 1);
    EXPECT_EQ(Number("ds_map_is_list", {map, c.v}), 0);
    EXPECT_EQ(Number("ds_map_is_map", {map, b.v}), 1);
    TestString missing("missing");
    EXPECT_EQ(KindOf("ds_map_is_list", {map, missing.v}), VALUE_UNDEFINED);
    // Stored marked, handed back plain.
    EXPECT_NE(DS_MapAt(0)->Find(&b.v)->value.kind & DS_MARK_MAP, 0u);
    EXPECT_EQ(KindOf("ds_map_find_value", {map, b.v}), VALUE_REF);

    EXPECT_EQ(FirstError([&] { Call("ds_map_add_list", &m_scratch.v, {map, missing.v, Real(5)}); }),
              "ds_map_add_list argument 3 invalid reference to (ds_list) - requested 5 max is 1");
    EXPECT_EQ(Number("ds_map_exists", {map, missing.v}), 0);
    EXPECT_EQ(FirstError([&] { Call("ds_map_replace_map", &m_scratch.v, {map, missing.v, Real(0)}); }),
              "Unable to use same map for replace");
    EXPECT_EQ(FirstError([&] { Call("ds_map_replace_map", &m_scratch.v, {map, missing.v, Real(7)}); }),
              "Invalid map index for value");
    EXPECT_EQ(FirstError([&] { Call("ds_map_replace_list", &m_scratch.v, {map, missing.v, Real(7)}); }),
              "Invalid list index for value");
    EXPECT_EQ(Number("ds_map_exists", {map, missing.v}), 0);
    EXPECT_EQ(Number("ds_map_replace_list", {map, missing.v, Real(0)}), 0);
    EXPECT_EQ(Number("ds_map_is_list", {map, missing.v}), 1);
    EXPECT_EQ(FirstError([&] { Call("ds_map_size", &m_scratch.v, {list}); }),
              "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map");
    // The lock is left on every path, a raised error included.
    EXPECT_TRUE(DsLockFreeForOthers());

    // Destroying the map takes the marked list and map with it; a second
    // destroy of a freed map is ignored.
    Call("ds_map_destroy", &m_scratch.v, {map});
    Call("ds_map_destroy", &m_scratch.v, {map});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(DS_ListAt(0), nullptr);
    EXPECT_EQ(DS_MapAt(1), nullptr);
}

TEST_F(DsFamilyTest, MapIterationAndArrays)
{
    TestValue sized;
    Call("ds_map_create", &sized.v, {Real(64)});
    EXPECT_EQ(DS_MapAt(0)->BucketCount(), 64);
    RValue map = Made("ds_map_create", DS_TAG_MAP);
    EXPECT_EQ(DS_MapAt(1)->BucketCount(), 256);

    TestValue empty;
    Call("ds_map_keys_to_array", &empty.v, {map});
    ASSERT_EQ(RValue_Kind(&empty.v), VALUE_ARRAY);
    EXPECT_EQ(empty.v.arr->length, 0);
    EXPECT_EQ(KindOf("ds_map_find_first", {map}), VALUE_UNDEFINED);

    Call("ds_map_add", &m_scratch.v, {map, Real(1), Real(10)});
    Call("ds_map_add", &m_scratch.v, {map, Real(2), Real(20)});
    double first = Number("ds_map_find_first", {map});
    double last = Number("ds_map_find_last", {map});
    EXPECT_EQ(Number("ds_map_find_next", {map, Real(first)}), last);
    EXPECT_EQ(Number("ds_map_find_previous", {map, Real(last)}), first);
    EXPECT_EQ(KindOf("ds_map_find_next", {map, Real(last)}), VALUE_UNDEFINED);

    TestValue given;
    RValue_InitNewArray(&given.v, 3);
    TestValue out;
    Call("ds_map_values_to_array", &out.v, {map, given.v});
    ASSERT_EQ(out.v.arr, given.v.arr);  // the same array, appended to
    ASSERT_EQ(given.v.arr->length, 5);
    EXPECT_EQ(ArrayRef_ItemAt(given.v.arr, 2)->real, 0);
    EXPECT_EQ(ArrayRef_ItemAt(given.v.arr, 3)->real + ArrayRef_ItemAt(given.v.arr, 4)->real, 30);
    TestString notArray("x");
    EXPECT_EQ(FirstError([&] { Call("ds_map_keys_to_array", &out.v, {map, notArray.v}); }),
              "expected array got string\n");
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
}

TEST_F(DsFamilyTest, MapEntriesOfCodeAndExtensions)
{
    int32_t map = DS_CreateMap();
    RValue key = Real(1);
    RValue value = Real(2);
    EXPECT_TRUE(DsMapAdd(map, &key, &value));
    EXPECT_FALSE(DsMapAdd(map, &key, &value));
    EXPECT_FALSE(DsMapAdd(9, &key, &value));
    EXPECT_EQ(TakeError(), "Data structure with index 9, does not exist");
    EXPECT_TRUE(DsMap_AddString(map, "s", "text"));
    EXPECT_TRUE(DsMap_AddReal(map, "r", 1.5));
    EXPECT_TRUE(DsMap_AddInt64(map, "i", int64_t(1) << 40));
    DsMap_AddValue(map, "v", &value);
    int32_t list = DsListCreate();
    DsMapAddList(map, "l", list);
    CDS_Map* m = DS_MapAt(map);
    EXPECT_EQ(m->Size(), 6);
    TestString l("l");
    EXPECT_NE(m->Find(&l.v)->value.kind & DS_MARK_LIST, 0u);
    TestString i("i");
    EXPECT_EQ(RValue_Kind(&m->Find(&i.v)->value), VALUE_INT64);

    DsListAddInt64(list, 5);
    DsListAddMap(list, map);
    CDS_List* items = DS_ListAt(list);
    ASSERT_EQ(items->Size(), 2);
    EXPECT_NE(items->GetItem(1)->kind & DS_MARK_MAP, 0u);
    // Clearing the list takes the marked map with it; the map's own mark of
    // the list being cleared leaves the list alone.
    DsListClear(list);
    EXPECT_EQ(items->Size(), 0);
    EXPECT_EQ(DS_MapAt(map), nullptr);
    EXPECT_EQ(DS_ListAt(list), items);
    int32_t again = DS_CreateMap();
    DsMap_AddReal(again, "x", 1);
    DsMapClear(again);
    EXPECT_EQ(DS_MapAt(again)->Size(), 0);
    EXPECT_TRUE(DsLockFreeForOthers());
}

// ---- Lists.

TEST_F(DsFamilyTest, ListPositionsAndResults)
{
    RValue list = Made("ds_list_create", DS_TAG_LIST);
    Call("ds_list_add", &m_scratch.v, {list});
    EXPECT_EQ(Number("ds_list_size", {list}), 0);
    Call("ds_list_add", &m_scratch.v, {list, Real(1), Real(2), Real(3)});
    Call("ds_list_insert", &m_scratch.v, {list, Real(3), Real(4)});   // at the count: appends
    Call("ds_list_insert", &m_scratch.v, {list, Real(5), Real(99)});  // past it: nothing
    EXPECT_EQ(Number("ds_list_size", {list}), 4);
    EXPECT_EQ(Number("ds_list_find_value", {list, Real(3)}), 4);
    EXPECT_EQ(Number("ds_list_find_index", {list, Real(3)}), 2);
    EXPECT_EQ(Number("ds_list_find_index", {list, Real(42)}), -1);
    EXPECT_EQ(KindOf("ds_list_find_value", {list, Real(9)}), VALUE_UNDEFINED);
    EXPECT_EQ(Number("ds_list_set_post", {list, Real(0), Real(7)}), 1);
    EXPECT_EQ(Number("ds_list_set_pre", {list, Real(0), Real(8)}), 8);
    EXPECT_EQ(FirstError([&] { Call("ds_list_set_pre", &m_scratch.v, {list, Real(-1), Real(1)}); }),
              "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(FirstError([&] { Call("ds_list_replace", &m_scratch.v, {list, Real(4), Real(1)}); }),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 4]");
    Call("ds_list_delete", &m_scratch.v, {list, Real(0)});
    Call("ds_list_delete", &m_scratch.v, {list, Real(10)});
    EXPECT_EQ(Number("ds_list_size", {list}), 3);

    RValue other = Made("ds_list_create", DS_TAG_LIST);
    Call("ds_list_set", &m_scratch.v, {other, Real(5), Real(1)});
    EXPECT_EQ(Number("ds_list_size", {other}), 6);
    Call("ds_list_set", &m_scratch.v, {other, Real(-1), Real(1)});
    EXPECT_EQ(TakeConsole(), "LIST 1 index is negative (-1)\n");
    EXPECT_EQ(Number("ds_list_size", {other}), 6);
    Call("ds_list_copy", &m_scratch.v, {other, list});
    EXPECT_EQ(Number("ds_list_size", {other}), 3);
    Call("ds_list_sort", &m_scratch.v, {other, Real(0)});
    EXPECT_EQ(Number("ds_list_find_value", {other, Real(0)}), 4);
    Call("ds_list_clear", &m_scratch.v, {other});
    EXPECT_EQ(Number("ds_list_empty", {other}), 1);

    Call("ds_list_destroy", &m_scratch.v, {other});
    Call("ds_list_destroy", &m_scratch.v, {other});
    EXPECT_EQ(TakeError(), "");
}

TEST_F(DsFamilyTest, ListMarks)
{
    RValue list = Made("ds_list_create", DS_TAG_LIST);
    EXPECT_EQ(Number("ds_list_mark_as_map", {list, Real(0)}), -1);
    int32_t map = DS_CreateMap();
    Call("ds_list_add", &m_scratch.v, {list, Real(map)});
    EXPECT_EQ(Number("ds_list_mark_as_map", {list, Real(0)}), map);
    EXPECT_EQ(Number("ds_list_is_map", {list, Real(0)}), 1);
    EXPECT_EQ(Number("ds_list_is_list", {list, Real(0)}), 0);
    EXPECT_EQ(KindOf("ds_list_is_map", {list, Real(1)}), VALUE_UNDEFINED);
    EXPECT_EQ(KindOf("ds_list_find_value", {list, Real(0)}), VALUE_REAL);  // marks cleared
    Call("ds_list_mark_as_list", &m_scratch.v, {list, Real(0)});
    EXPECT_EQ(Number("ds_list_is_list", {list, Real(0)}), 1);
    EXPECT_EQ(Number("ds_list_is_map", {list, Real(0)}), 1);
}

// ---- Grids.

TEST_F(DsFamilyTest, GridBuiltins)
{
    TestValue handle;
    Call("ds_grid_create", &handle.v, {Real(0), Real(5)});
    EXPECT_EQ(handle.v.bits, uint64_t(DS_TAG_GRID) << 32);
    EXPECT_EQ(FirstError([&] { Call("ds_grid_create", &handle.v, {Real(-1), Real(5)}); }),
              "ds_grid_create :: invalid ds_grid size (-1, 5)");
    EXPECT_EQ(handle.v.bits, (uint64_t(DS_TAG_GRID) << 32) | 0xFFFFFFFFu);
    RValue grid = Made("ds_grid_create", DS_TAG_GRID);  // 0 x 0
    Call("ds_grid_resize", &m_scratch.v, {grid, Real(3), Real(3)});
    EXPECT_EQ(Number("ds_grid_width", {grid}), 3);
    EXPECT_EQ(Number("ds_grid_height", {grid}), 3);

    Call("ds_grid_clear", &m_scratch.v, {grid, Real(1)});
    EXPECT_EQ(Number("ds_grid_set_post", {grid, Real(0), Real(0), Real(5)}), 1);
    EXPECT_EQ(Number("ds_grid_set_pre", {grid, Real(0), Real(0), Real(6)}), 6);
    EXPECT_EQ(KindOf("ds_grid_set_pre", {grid, Real(0), Real(3), Real(6)}), VALUE_UNDEFINED);
    EXPECT_EQ(TakeConsole(), "Grid 1, index out of bounds writing [0,3] - size is [3,3]\n");
    Call("ds_grid_add", &m_scratch.v, {grid, Real(1), Real(1), Real(2)});
    Call("ds_grid_multiply", &m_scratch.v, {grid, Real(1), Real(1), Real(5)});
    EXPECT_EQ(Number("ds_grid_get", {grid, Real(1), Real(1)}), 15);
    Call("ds_grid_set_region", &m_scratch.v, {grid, Real(2), Real(0), Real(2), Real(2), Real(0)});
    Call("ds_grid_add_disk", &m_scratch.v, {grid, Real(0), Real(0), Real(0.5), Real(1)});

    struct Case {
        const char* name;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"ds_grid_get_sum", {grid, Real(0), Real(0), Real(2), Real(2)}, 7 + 1 + 1 + 1 + 15 + 1},
        {"ds_grid_get_max", {grid, Real(0), Real(0), Real(2), Real(2)}, 15},
        {"ds_grid_get_min", {grid, Real(0), Real(0), Real(2), Real(2)}, 0},
        {"ds_grid_get_mean", {grid, Real(0), Real(0), Real(1), Real(0)}, 4},
        {"ds_grid_get_disk_sum", {grid, Real(1), Real(1), Real(1)}, 15 + 1 + 1 + 1},
        {"ds_grid_value_exists", {grid, Real(0), Real(0), Real(2), Real(2), Real(15)}, 1},
        {"ds_grid_value_x", {grid, Real(0), Real(0), Real(2), Real(2), Real(15)}, 1},
        {"ds_grid_value_y", {grid, Real(0), Real(0), Real(2), Real(2), Real(99)}, -1},
        {"ds_grid_value_disk_exists", {grid, Real(0), Real(0), Real(1), Real(7)}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.name, c.args), c.expected) << c.name;

    RValue copy = Made("ds_grid_create", DS_TAG_GRID);
    Call("ds_grid_copy", &m_scratch.v, {copy, grid});
    Call("ds_grid_add_grid_region", &m_scratch.v, {copy, grid, Real(1), Real(1), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_EQ(Number("ds_grid_get", {copy, Real(0), Real(0)}), 22);
    Call("ds_grid_sort", &m_scratch.v, {copy, Real(0), Real(1)});
    EXPECT_EQ(Number("ds_grid_get", {copy, Real(0), Real(0)}), 1);

    EXPECT_EQ(FirstError([&] { Call("ds_grid_to_mp_grid", &m_scratch.v, {Real(1), Real(0)}); }),
              "ds_grid_to_mp_grid :: Invalid source or destination grid");
    // The ds grid first, the motion grid second: a non-zero cell forbids its
    // motion cell (column 2 of the grid is 0, the others are not).
    const int32_t motion = MotionGrid_Create(0, 0, 3, 3, 1, 1);
    ASSERT_GE(motion, 0);
    EXPECT_EQ(FirstError([&] { Call("ds_grid_to_mp_grid", &m_scratch.v, {grid, Real(motion)}); }), "");
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(MotionGrid_GetCell(motion, x, y), x == 2 ? 0 : -1) << x << "," << y;
    MotionGrid_Destroy(motion);
    Call("ds_grid_destroy", &m_scratch.v, {grid});
    EXPECT_EQ(FirstError([&] { Call("ds_grid_destroy", &m_scratch.v, {grid}); }),
              "ds_grid_destroy argument 1 invalid reference to (ds_grid) - requested 1 max is 3");
}

// ---- Stacks, queues and priority queues.

TEST_F(DsFamilyTest, StackQueueAndPriority)
{
    RValue stack = Made("ds_stack_create", DS_TAG_STACK);
    Call("ds_stack_push", &m_scratch.v, {stack, Real(1), Real(2), Real(3)});
    EXPECT_EQ(Number("ds_stack_pop", {stack}), 3);
    EXPECT_EQ(Number("ds_stack_top", {stack}), 2);
    EXPECT_EQ(Number("ds_stack_size", {stack}), 2);

    RValue queue = Made("ds_queue_create", DS_TAG_QUEUE);
    Call("ds_queue_enqueue", &m_scratch.v, {queue, Real(1), Real(2), Real(3)});
    EXPECT_EQ(Number("ds_queue_dequeue", {queue}), 1);
    EXPECT_EQ(Number("ds_queue_head", {queue}), 2);
    EXPECT_EQ(Number("ds_queue_tail", {queue}), 3);
    // A dequeued string lives on only through the result.
    TestString word("word");
    RValue emptyQueue = Made("ds_queue_create", DS_TAG_QUEUE);
    Call("ds_queue_enqueue", &m_scratch.v, {emptyQueue, word.v});
    {
        TestValue taken;
        Call("ds_queue_dequeue", &taken.v, {emptyQueue});
        EXPECT_EQ(word.v.str->m_refCount, 2);
    }
    EXPECT_EQ(word.v.str->m_refCount, 1);
    EXPECT_EQ(KindOf("ds_queue_dequeue", {emptyQueue}), VALUE_UNDEFINED);
    EXPECT_EQ(Number("ds_queue_empty", {emptyQueue}), 1);

    RValue priority = Made("ds_priority_create", DS_TAG_PRIORITY);
    EXPECT_EQ(Number("ds_priority_delete_max", {priority}), 0);
    EXPECT_EQ(KindOf("ds_priority_find_max", {priority}), VALUE_UNDEFINED);
    TestString a("a"), b("b"), c("c");
    Call("ds_priority_add", &m_scratch.v, {priority, a.v, Real(5)});
    Call("ds_priority_add", &m_scratch.v, {priority, b.v, Real(1)});
    Call("ds_priority_add", &m_scratch.v, {priority, c.v, Real(1)});
    EXPECT_EQ(Text("ds_priority_find_min", {priority}), "b");  // the one stored first
    Call("ds_priority_change_priority", &m_scratch.v, {priority, c.v, Real(9)});
    EXPECT_EQ(Number("ds_priority_find_priority", {priority, c.v}), 9);
    EXPECT_EQ(Text("ds_priority_delete_max", {priority}), "c");
    Call("ds_priority_delete_value", &m_scratch.v, {priority, b.v});
    EXPECT_EQ(Number("ds_priority_size", {priority}), 1);

    // Direct entries: a count of 1 pushes nothing.
    TestValue made;
    DsStackCreate(&made.v);
    RValue* only[] = {&made.v};
    DsStackPush(1, only);
    EXPECT_EQ(DS_StackAt(1)->Size(), 0);
    RValue one = Real(1);
    RValue* two[] = {&made.v, &one};
    DsStackPush(2, two);
    EXPECT_EQ(DS_StackAt(1)->Size(), 1);
}

// ---- Text forms through the built-ins.

TEST_F(DsFamilyTest, WriteReadThroughTheBuiltins)
{
    struct Kind {
        const char* create;
        uint32_t tag;
        const char* add;
        const char* prefix;
    } kinds[] = {
        {"ds_stack_create", DS_TAG_STACK, "ds_stack_push", "ds_stack_"},
        {"ds_queue_create", DS_TAG_QUEUE, "ds_queue_enqueue", "ds_queue_"},
        {"ds_list_create", DS_TAG_LIST, "ds_list_add", "ds_list_"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.prefix);
        RValue from = Made(k.create, k.tag);
        RValue to = Made(k.create, k.tag);
        TestString s("s");
        Call(k.add, &m_scratch.v, {from, Real(1), s.v});
        std::string text = Text((std::string(k.prefix) + "write").c_str(), {from});
        TestString textValue(text.c_str());
        Call((std::string(k.prefix) + "read").c_str(), &m_scratch.v, {to, textValue.v});
        EXPECT_EQ(Number((std::string(k.prefix) + "size").c_str(), {to}), 2);
        EXPECT_EQ(Text((std::string(k.prefix) + "write").c_str(), {to}), text);
    }
    // The legacy argument: 1 for stacks, queues, lists and grids; true for
    // priority queues.
    RValue stack = Made("ds_stack_create", DS_TAG_STACK);
    TestString legacyStack("65000000" "01000000" "00000000" "0000000000001040" "00000000");
    Call("ds_stack_read", &m_scratch.v, {stack, legacyStack.v, Real(1)});
    EXPECT_EQ(Number("ds_stack_top", {stack}), 4);
    RValue priority = Made("ds_priority_create", DS_TAG_PRIORITY);
    TestString legacyPriority("F5010000" "01000000" "00000000" "0000000000000040" "00000000" "01000000"
                              "0000000000000000" "01000000" "7A");
    Call("ds_priority_read", &m_scratch.v, {priority, legacyPriority.v, Bool(true)});
    EXPECT_EQ(Text("ds_priority_find_max", {priority}), "z");

    RValue map = Made("ds_map_create", DS_TAG_MAP);
    Call("ds_map_add", &m_scratch.v, {map, Real(1), Real(2)});
    std::string mapText = Text("ds_map_write", {map});
    RValue back = Made("ds_map_create", DS_TAG_MAP);
    TestString mapTextValue(mapText.c_str());
    Call("ds_map_read", &m_scratch.v, {back, mapTextValue.v, Real(1)});
    EXPECT_EQ(Number("ds_map_find_value", {back, Real(1)}), 2);
}

// Texts from files may be anything: every reader refuses or reads what it
// can, and never allocates without bound or runs off its input.
TEST_F(DsFamilyTest, CorruptedTextsFailCleanlyInEveryReader)
{
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "02000000" "01000000";
    const std::string bodies[] = {
        "FFFFFF7F",                                  // huge count
        "FFFFFFFF" "FFFFFFFF" "FFFFFFFF",            // negative counts and sizes
        "01000000" "01000000" "FFFFFF7F" "6162",     // a string that claims 2 GB
        "01000000" "02000000" "FFFFFF7F",            // an array that claims 2^31 elements
        "01000000" + deep,                           // nesting without end
        "0100000" "Z",                                // odd hex
        "",                                          // the version alone
        "01000000" "01000000" "01000000" "02000000" "01000000" "00000000",
    };
    struct Reader {
        const char* create;
        const char* read;
        const char* size;  // for grids the width, multiplied by the height
        int32_t versions;  // the kind's versions are versions + 1 .. versions + 3
    } readers[] = {
        {"ds_stack_create", "ds_stack_read", "ds_stack_size", 100},
        {"ds_queue_create", "ds_queue_read", "ds_queue_size", 200},
        {"ds_list_create", "ds_list_read", "ds_list_size", 300},
        {"ds_map_create", "ds_map_read", "ds_map_size", 400},
        {"ds_priority_create", "ds_priority_read", "ds_priority_size", 500},
        {"ds_grid_create", "ds_grid_read", "ds_grid_width", 600},
    };
    for (const Reader& r : readers) {
        for (int32_t version = r.versions + 1; version <= r.versions + 3; ++version) {
            char versionHex[9];
            std::snprintf(versionHex, sizeof versionHex, "%02X%02X0000", version & 0xFF, version >> 8);
            for (const std::string& body : bodies) {
                SCOPED_TRACE(std::string(r.read) + " " + versionHex + body.substr(0, 40));
                TestValue handle;
                Call(r.create, &handle.v, {Real(1), Real(1)});
                std::string text = versionHex + body;
                TestString textValue(text.c_str());
                Call(r.read, &m_scratch.v, {handle.v, textValue.v});
                Call(r.read, &m_scratch.v, {handle.v, textValue.v, Real(1)});  // the legacy form
                double size = Number(r.size, {handle.v});
                if (r.versions == 600) size *= Number("ds_grid_height", {handle.v});
                EXPECT_LE(size, 4);
            }
        }
    }
    EXPECT_EQ(TakeError(), "");
    TakeConsole();
}

}  // namespace
