#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DSTestSupport.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"

namespace {

class DsProxyTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        m_root = GC_CreateRootContainer(nullptr);
    }

    // What marking the proxy queues, in order.
    static std::vector<VQObjectBase*> MarkedBy(DS_GCProxy* proxy)
    {
        GC_ClearMarkQueue();
        ++g_GCCycle;
        uint32_t bitmap[64] = {};
        proxy->Mark(bitmap, 64 * 32);
        std::vector<VQObjectBase*> queued;
        for (int32_t i = 0; i < GC_MarkQueueCount(); ++i) queued.push_back(GC_MarkQueueAt(i));
        GC_ClearMarkQueue();
        return queued;
    }

    GCObjectContainer* m_root = nullptr;
};

TEST_F(DsProxyTest, OnlyCollectedKindsMakeAProxy)
{
    CDS_List list;
    TestString text("text");
    RValue number = Real(1);
    list.Add(&number);
    list.Add(&text.v);
    EXPECT_EQ(list.m_proxy, nullptr);

    VQObjectBase* object = NewStruct();
    RValue structValue = StructValue(object);
    list.Add(&structValue);
    DS_GCProxy* proxy = list.m_proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_dsKind, DS_KIND_LIST);
    EXPECT_TRUE(m_root->Contains(proxy));
    EXPECT_EQ(g_GCObjectTable.At(proxy->m_tableIndex), proxy);
    // The copy's write barrier takes the proxy as the holder.
    EXPECT_EQ(GC_LastBarrierHolder(), proxy);
    EXPECT_EQ(GC_LastBarrierStored(), object);
    EXPECT_EQ(ContextStack_Depth(), 0);

    list.Clear();
    EXPECT_EQ(list.m_proxy, nullptr);
    EXPECT_FALSE(m_root->Contains(proxy));
    EXPECT_EQ(proxy->m_dsKind, DS_KIND_RELEASED);
    EXPECT_TRUE(MarkedBy(proxy).empty());  // a released proxy marks nothing

    list.Add(&structValue);
    EXPECT_NE(list.m_proxy, nullptr);
    EXPECT_NE(list.m_proxy, proxy);
}

TEST_F(DsProxyTest, EveryContainerKindMarksItsLiveValues)
{
    VQObjectBase* a = NewStruct();
    VQObjectBase* b = NewStruct();
    VQObjectBase* c = NewStruct();
    RValue va = StructValue(a), vb = StructValue(b), vc = StructValue(c);
    RValue one = Real(1);

    CDS_Map map(1);
    map.Add(&va, &vb);
    map.Add(&one, &vc);
    EXPECT_EQ(MarkedBy(map.m_proxy), (std::vector<VQObjectBase*>{a, b, c}));

    CDS_Priority priority;
    priority.Add(&va, &vb);
    priority.Add(&vc, &one);
    EXPECT_EQ(MarkedBy(priority.m_proxy), (std::vector<VQObjectBase*>{a, c, b}));

    CDS_Grid grid(2, 2);
    grid.SetCell(1, 1, &va);
    grid.SetCell(0, 1, &vb);
    EXPECT_EQ(MarkedBy(grid.m_proxy), (std::vector<VQObjectBase*>{b, a}));  // row after row
    grid.SetSize(3, 3);  // a grid keeps its proxy across resizing
    EXPECT_NE(grid.m_proxy, nullptr);
    EXPECT_TRUE(MarkedBy(grid.m_proxy).empty());

    CDS_Stack stack;
    stack.Push(&va);
    stack.Push(&vb);
    TestValue popped;
    stack.Pop(&popped.v);
    EXPECT_EQ(MarkedBy(stack.m_proxy), (std::vector<VQObjectBase*>{a}));

    // Dequeued values are no longer marked.
    CDS_Queue queue;
    queue.Enqueue(&va);
    queue.Enqueue(&vb);
    queue.Enqueue(&vc);
    TestValue out;
    queue.Dequeue(&out.v);
    EXPECT_EQ(MarkedBy(queue.m_proxy), (std::vector<VQObjectBase*>{b, c}));
}

TEST_F(DsProxyTest, CopiesGiveTheDestinationAProxy)
{
    CDS_List source, destination;
    VQObjectBase* object = NewStruct();
    RValue structValue = StructValue(object);
    source.Add(&structValue);
    source.Delete(0);
    RValue number = Real(5);
    source.Add(&number);
    ASSERT_NE(source.m_proxy, nullptr);  // only numbers now, the proxy stays until a clear
    destination.Copy(&source);
    EXPECT_NE(destination.m_proxy, nullptr);
    EXPECT_NE(destination.m_proxy, source.m_proxy);

    CDS_Map mapSource, mapCopy;
    RValue key = Real(1);
    mapSource.Add(&key, &structValue);
    mapCopy.Copy(&mapSource);
    ASSERT_NE(mapCopy.m_proxy, nullptr);
    EXPECT_EQ(MarkedBy(mapCopy.m_proxy), (std::vector<VQObjectBase*>{object}));
}

// A proxy freed while its container still uses it (a teardown that frees every
// object) leaves the container without a proxy instead of a dangling one.
TEST_F(DsProxyTest, FreedProxyDetachesFromItsContainer)
{
    int32_t index = DS_CreateList();
    VQObjectBase* object = NewStruct();
    RValue structValue = StructValue(object);
    DS_ListAt(index)->Add(&structValue);
    DS_GCProxy* proxy = DS_ListAt(index)->m_proxy;
    m_root->Remove(proxy);
    proxy->FreeObject(false);
    EXPECT_EQ(DS_ListAt(index)->m_proxy, nullptr);
    DS_ListAt(index)->Add(&structValue);
    EXPECT_NE(DS_ListAt(index)->m_proxy, nullptr);
}

}  // namespace
