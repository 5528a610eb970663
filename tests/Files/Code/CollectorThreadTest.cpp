#include "CollectorTestSupport.h"

namespace {

class CollectorThreadTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        GC_StartThread();
        ASSERT_TRUE(GC_ThreadRunning());
    }

    // Unreachable structs, each holding the shared text and an array that
    // holds it too.
    void MakeGarbage(int32_t count, const RValue& text)
    {
        for (int32_t i = 0; i < count; ++i) {
            VQObjectBase* object = NewStruct();
            object->SetPropertyValue("text", &text, 0);
            TestValue array;
            RValue_InitNewArray(&array.v, 0);
            RValueArray_SetElement(&array.v, const_cast<RValue*>(&text), nullptr, 0);
            object->SetPropertyValue("list", &array.v, 0);
        }
    }
};

TEST_F(CollectorThreadTest, SweptObjectsAreFreedOnTheThreadAndFinishedOnTheMainThread)
{
    TestValue text;
    RValue_InitString(&text.v, "shared");
    MakeGarbage(200, text.v);
    EXPECT_EQ(text.v.str->m_refCount, 401);
    VQObjectBase* target = NewStruct();
    CWeakRef* watch = Watch(target);
    int32_t used = g_GCObjectTable.Used();
    int32_t requested = GC_DeferredRequested();

    GC_Collect(-1);
    ASSERT_TRUE(GC_CollectionCompleted());
    EXPECT_TRUE(GC_DeferredFreeInUse());
    // Out of the table and detached from weak references at once; handed over.
    EXPECT_TRUE(Freed(watch));
    EXPECT_EQ(g_GCObjectTable.Used(), used - 401);
    EXPECT_EQ(GC_DeferredRequested(), requested + 1);
    // Strings are counted on the main thread only: nothing is released until
    // the main thread finishes the batch.
    EXPECT_EQ(text.v.str->m_refCount, 401);

    GC_WaitForThread();
    EXPECT_EQ(GC_DeferredDone(), GC_DeferredRequested());
    EXPECT_EQ(text.v.str->m_refCount, 1);
    // The structs went back to their pool.
    int32_t pooled = 0;
    for (VQObjectBase* object = ObjectPool_Head(OBJECT_KIND_STRUCT); object != nullptr; object = object->m_poolNext)
        ++pooled;
    EXPECT_EQ(pooled, 201);
    EXPECT_GT(GC_GetStats().collectionTime, -1);

    // A collection that sweeps nothing hands nothing over.
    GC_Collect(-1);
    ASSERT_TRUE(GC_CollectionCompleted());
    EXPECT_EQ(GC_DeferredRequested(), requested + 1);
    EXPECT_EQ(GC_LastPassTime(), 0);
}

TEST_F(CollectorThreadTest, CompleteCollectionsAndSwitchedOffDeferralFreeOnTheMainThread)
{
    TestValue text;
    RValue_InitString(&text.v, "shared");
    GC_Collect(-1);  // turns deferred freeing on for the next sweep
    MakeGarbage(100, text.v);
    GC_Collect(-1);
    int32_t requested = GC_DeferredRequested();

    // A complete collection waits for the batch, then frees here.
    MakeGarbage(100, text.v);
    GC_Collect(0);
    EXPECT_EQ(GC_DeferredRequested(), requested);
    EXPECT_FALSE(GC_ThreadBatchPending());
    EXPECT_EQ(text.v.str->m_refCount, 1);

    // Switching deferral off takes effect at the next sweep, also when the
    // collection it falls into had started already.
    MakeGarbage(50, text.v);
    Store(m_global, "chain", NewChain(2000));
    s_tick = 10;
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    GC_SetDeferredFreeRequested(false);
    EXPECT_TRUE(GC_DeferredFreeInUse());
    ASSERT_GT(FramesUntilComplete(-1, 50), 0);
    EXPECT_FALSE(GC_DeferredFreeInUse());
    EXPECT_EQ(GC_DeferredRequested(), requested);
    EXPECT_EQ(text.v.str->m_refCount, 1);

    GC_SetDeferredFreeRequested(true);
    ASSERT_GT(FramesUntilComplete(-1, 50), 0);
    EXPECT_TRUE(GC_DeferredFreeInUse());
}

TEST_F(CollectorThreadTest, StressWithDeferredFreesRunsConcurrently)
{
    g_ArrayCopyOnWrite = true;
    int32_t requested = GC_DeferredRequested();
    RunStress(150, 777u);
    EXPECT_GT(GC_DeferredRequested() - requested, 10);
}

TEST_F(CollectorThreadTest, StressWithDeferredFreesAndSweepsSpanningFrames)
{
    GC_SetStepMinimumsForTests(1, 16);
    int32_t requested = GC_DeferredRequested();
    // Sweeps that span frames complete fewer collections per frame.
    RunStress(250, 778u);
    EXPECT_GT(GC_DeferredRequested() - requested, 10);
}

}  // namespace
