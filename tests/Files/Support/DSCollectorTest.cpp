#include <gtest/gtest.h>

#include "Files/Code/CollectorTestSupport.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"

namespace {

// The real collector over structs held only by containers. Containers go
// before the objects at both ends of a test.
class DsCollectorTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        DS_ResetForTests();
    }
    void TearDown() override
    {
        DS_ResetForTests();
        CollectorTest::TearDown();
    }
};

TEST_F(DsCollectorTest, StructKeptOnlyInAMapSurvivesFullCollections)
{
    int32_t index = DS_CreateMap();
    VQObjectBase* object = NewStruct();
    VQObjectBase* member = NewStruct();
    Store(object, "member", member);  // reached only through the struct in the map
    CWeakRef* watchObject = Watch(object);
    CWeakRef* watchMember = Watch(member);
    VQObjectBase* keyObject = NewStruct();
    CWeakRef* watchKey = Watch(keyObject);
    {
        RValue key = Real(1), value = StructValue(object);
        DS_MapAt(index)->Add(&key, &value);
        RValue structKey = StructValue(keyObject), number = Real(2);
        DS_MapAt(index)->Add(&structKey, &number);
    }

    for (int i = 0; i < 3; ++i) GC_CollectFull();
    EXPECT_FALSE(Freed(watchObject));
    EXPECT_FALSE(Freed(watchMember));
    EXPECT_FALSE(Freed(watchKey));  // keys are marked too
    EXPECT_EQ(DS_MapAt(index)->m_proxy->m_generation, 3);  // promoted with its values

    // A young struct stored into the now old proxy is remembered through the
    // barrier and survives a collection of the young generation alone.
    VQObjectBase* young = NewStruct();
    CWeakRef* watchYoung = Watch(young);
    {
        RValue key = Real(3), value = StructValue(young);
        DS_MapAt(index)->Set(&key, &value);
    }
    EXPECT_GT(FramesUntilComplete(0, 100), 0);
    EXPECT_FALSE(Freed(watchYoung));

    // Collected once the entry is deleted, and all of them once the map goes.
    {
        RValue key = Real(1);
        DS_MapAt(index)->Delete(&key);
    }
    GC_CollectFull();
    EXPECT_TRUE(Freed(watchObject));
    EXPECT_TRUE(Freed(watchMember));
    EXPECT_FALSE(Freed(watchKey));
    DS_DestroyMap(index);
    GC_CollectFull();
    EXPECT_TRUE(Freed(watchKey));
    EXPECT_TRUE(Freed(watchYoung));
}

// Every kind keeps its live values alive and lets go of what it no longer
// holds; released proxies are freed by the collector.
TEST_F(DsCollectorTest, EveryContainerKindKeepsItsValuesAlive)
{
    int32_t list = DS_CreateList(), grid = DS_CreateGrid(2, 2), stack = DS_CreateStack();
    int32_t queue = DS_CreateQueue(), priority = DS_CreatePriority();
    VQObjectBase* held[5];
    CWeakRef* watch[5];
    for (int i = 0; i < 5; ++i) {
        held[i] = NewStruct();
        watch[i] = Watch(held[i]);
    }
    RValue v[5];
    for (int i = 0; i < 5; ++i) v[i] = StructValue(held[i]);
    RValue one = Real(1);
    DS_ListAt(list)->Add(&v[0]);
    DS_GridAt(grid)->SetCell(1, 1, &v[1]);
    DS_StackAt(stack)->Push(&v[2]);
    DS_QueueAt(queue)->Enqueue(&v[3]);
    DS_PriorityAt(priority)->Add(&one, &v[4]);  // a struct as the priority
    DS_GCProxy* listProxy = DS_ListAt(list)->m_proxy;
    CWeakRef* watchProxy = Watch(listProxy);

    GC_CollectFull();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Freed(watch[i])) << i;

    // Taken out: the queue's dequeued value is no longer marked.
    {
        RValue out{};
        out.kind = VALUE_UNDEFINED;
        DS_QueueAt(queue)->Dequeue(&out);
    }
    DS_ListAt(list)->Clear();
    GC_CollectFull();
    EXPECT_TRUE(Freed(watch[0]));
    EXPECT_TRUE(Freed(watch[3]));
    EXPECT_TRUE(Freed(watchProxy));  // the released proxy itself
    EXPECT_FALSE(Freed(watch[1]));
    EXPECT_FALSE(Freed(watch[2]));
    EXPECT_FALSE(Freed(watch[4]));

    DS_DestroyAll();
    GC_CollectFull();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Freed(watch[i])) << i;
}

// Nested maps and lists reached through marks: one destroy frees the whole
// tree once, and what they held becomes garbage.
TEST_F(DsCollectorTest, DestroyingNestedContainersFreesTheirValues)
{
    int32_t outer = DS_CreateMap();
    int32_t inner = DS_CreateList();
    VQObjectBase* object = NewStruct();
    CWeakRef* watch = Watch(object);
    RValue value = StructValue(object);
    DS_ListAt(inner)->Add(&value);
    RValue key = Real(0), nested = Real(inner);
    nested.kind |= DS_MARK_LIST;
    DS_MapAt(outer)->Add(&key, &nested);
    RValue back = Real(outer);
    back.kind |= DS_MARK_MAP;
    DS_ListAt(inner)->Add(&back);

    GC_CollectFull();
    EXPECT_FALSE(Freed(watch));
    DS_DestroyMap(outer);
    EXPECT_EQ(DS_ListAt(inner), nullptr);
    GC_CollectFull();
    EXPECT_TRUE(Freed(watch));
}

}  // namespace
