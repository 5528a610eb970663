#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DSTestSupport.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Stack.h"

namespace {

class DsHandlesTest : public DsTest {};

RValue Handle(uint32_t tag, int32_t index)
{
    RValue v{};
    DS_InitHandle(&v, tag, index);
    return v;
}

TEST_F(DsHandlesTest, CreationTakesTheLowestFreeSlot)
{
    EXPECT_EQ(DS_CreateList(), 0);
    EXPECT_EQ(DS_CreateList(), 1);
    EXPECT_EQ(DS_CreateList(), 2);
    DS_DestroyList(1);
    EXPECT_EQ(DS_CreateList(), 1);
    EXPECT_EQ(g_DsListTable.count, 3);

    RValue handle = Handle(DS_TAG_LIST, 1);
    EXPECT_EQ(handle.kind, VALUE_REF);
    EXPECT_EQ(handle.bits, (uint64_t(0x2000001) << 32) | 1u);

    for (int i = 0; i < 16; ++i) DS_CreateStack();
    EXPECT_EQ(g_DsStackTable.capacity, 16);
    EXPECT_EQ(DS_CreateStack(), 16);  // the 17th
    EXPECT_EQ(g_DsStackTable.capacity, 32);
    EXPECT_EQ(g_DsStackTable.items[17], nullptr);

    int32_t highest = 0, count = 0;
    DS_DestroyStack(16);
    DS_DestroyStack(3);
    EXPECT_EQ(DS_CountLiveStacks(&highest, &count), 15);
    EXPECT_EQ(highest, 15);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(DS_CountLiveGrids(&highest, &count), 0);
    EXPECT_EQ(highest, -1);
}

TEST_F(DsHandlesTest, HandleArgumentsReportInTheirOwnWords)
{
    DS_CreateGrid(2, 2);
    DS_DestroyGrid(0);
    DS_CreateList();
    DS_CreateMap();
    {
        BuiltinNameScope name("ds_grid_destroy");
        RValue freed = Handle(DS_TAG_GRID, 0);
        EXPECT_EQ(DS_ArgGrid(&freed, 0), nullptr);
        EXPECT_EQ(TakeError(), "ds_grid_destroy argument 1 invalid reference to (ds_grid) - requested 0 max is 1");
    }
    {
        BuiltinNameScope name("ds_map_size");
        RValue list = Handle(DS_TAG_LIST, 0);
        EXPECT_EQ(FirstError([&] { DS_ArgMap(&list, 0); }),
                  "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map");
        RValue undefinedHandle = Undefined();
        EXPECT_EQ(FirstError([&] { DS_ArgMap(&undefinedHandle, 0); }),
                  "ds_map_size argument 1 incorrect type (undefined) expecting a ds_map");
        RValue number = Real(0);
        int32_t index = -1;
        EXPECT_EQ(DS_ArgMap(&number, 0, &index), DS_MapAt(0));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(TakeError(), "");
    }
    {
        BuiltinNameScope name("ds_list_destroy");
        DS_DestroyList(0);
        RValue freed = Handle(DS_TAG_LIST, 0);
        EXPECT_EQ(DS_ArgIndexInRange(&freed, 0, DS_TAG_LIST, &g_DsListTable), 0);  // range only: not reported
        EXPECT_EQ(TakeError(), "");
        RValue beyond = Real(5);
        EXPECT_EQ(DS_ArgIndexInRange(&beyond, 0, DS_TAG_LIST, &g_DsListTable), -1);
        EXPECT_EQ(TakeError(), "ds_list_destroy argument 1 invalid reference to (ds_list) - requested 5 max is 1");
    }
    EXPECT_EQ(DS_GetList(0), nullptr);
    EXPECT_EQ(TakeError(), "Data structure with index does not exist.");
    EXPECT_EQ(DS_GetMap(7), nullptr);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(DsHandlesTest, ExistsNeverReports)
{
    DS_CreateMap();
    DS_CreateList();
    DS_CreateList();
    TestString text("1");
    struct Case {
        const char* name;
        RValue handle;
        int32_t type;
        bool exists;
    };
    const Case cases[] = {
        {"map handle as map", Handle(DS_TAG_MAP, 0), DS_TYPE_MAP, true},
        {"map handle as list", Handle(DS_TAG_MAP, 1), DS_TYPE_LIST, false},
        {"list handle as list", Handle(DS_TAG_LIST, 1), DS_TYPE_LIST, true},
        {"number 1 as list", Real(1), DS_TYPE_LIST, true},
        {"number 1 as map", Real(1), DS_TYPE_MAP, false},
        {"int64 0 as map", Int64Value(0), DS_TYPE_MAP, true},
        {"undefined", Undefined(), DS_TYPE_MAP, false},
        {"type 9", Real(0), 9, false},
        {"number beyond", Real(99), DS_TYPE_LIST, false},
        {"negative", Real(-1), DS_TYPE_LIST, false},
        {"text", text.v, DS_TYPE_LIST, true},
        {"array", OfKind(VALUE_ARRAY), DS_TYPE_LIST, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DS_Exists(&c.handle, c.type), c.exists);
        EXPECT_EQ(TakeError(), "");
    }
}

TEST_F(DsHandlesTest, DestroyAllEmptiesEveryTable)
{
    int32_t map = DS_CreateMap();
    int32_t list = DS_CreateList();
    RValue marked = Marked(list, DS_MARK_LIST), key = Real(1);
    DS_MapAt(map)->Add(&key, &marked);  // destroyed through the map's cascade first
    DS_CreateGrid(3, 3);
    DS_CreateStack();
    DS_CreateQueue();
    DS_CreatePriority();
    g_AsyncLoadMapIndex = map;
    DS_DestroyAll();
    int32_t highest, count;
    EXPECT_EQ(DS_CountLiveMaps(&highest, &count) + DS_CountLiveLists(&highest, &count) +
                  DS_CountLiveGrids(&highest, &count) + DS_CountLiveStacks(&highest, &count) +
                  DS_CountLiveQueues(&highest, &count) + DS_CountLivePriorities(&highest, &count),
              0);
    EXPECT_EQ(g_AsyncLoadMapIndex, -1);
    EXPECT_EQ(DS_CreateMap(), 0);  // slots are reused, the counts stay
    EXPECT_EQ(g_DsGridTable.count, 1);
}

// "DsMutex" is re-entrant on one thread and keeps other threads out.
TEST_F(DsHandlesTest, LockIsReentrantAndExclusive)
{
    std::atomic<bool> entered{false};
    DS_Lock();
    DS_Lock();
    std::thread other([&] {
        DsLock lock;
        entered = true;
    });
    DS_Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered.load());
    DS_Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

// Extensions and workers fill maps by index from other threads while the main
// thread works on the same map under the lock.
TEST_F(DsHandlesTest, MapsFillFromSeveralThreads)
{
    int32_t index = DS_CreateMap();
    std::thread workers[3];
    for (int t = 0; t < 3; ++t)
        workers[t] = std::thread([t, index] {
            for (int i = 0; i < 200; ++i) {
                std::string key = std::to_string(t) + ":" + std::to_string(i);
                DsMap_AddRealChecked(index, key.c_str(), i);
            }
        });
    for (int i = 0; i < 200; ++i) {
        DsLock lock;
        RValue key = Real(i);
        DS_MapAt(index)->Set(&key, &key);
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(DS_GetMap(index)->Size(), 800);
}

}  // namespace
