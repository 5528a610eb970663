#include <gtest/gtest.h>

#include "Files/Code/FunctionTypes.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

class InstanceTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry parent;
        parent.name = "oParent";
        parent.solid = true;
        parent.depth = 7;
        parent.sprite = 4;
        ObjectImageEntry child;
        child.name = "oChild";
        child.parent = 0;
        child.visible = false;
        child.persistent = true;
        ObjectImageEntry other;
        other.name = "oOther";
        m_image = ObjectImage::Build({parent, child, other}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false));
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        Instance_ClearPendingLists();
        Object_FreeAll();
    }
    std::vector<uint8_t> m_image;
};

TEST_F(InstanceTest, NewInstanceTakesObjectDefaultsAndJoinsLists)
{
    auto* a = new CInstance(10.5f, -3.0f, 100001, 1, true);
    EXPECT_EQ(AsObject(a), static_cast<VQObjectBase*>(a));
    EXPECT_EQ(a->m_kind, OBJECT_KIND_INSTANCE);
    EXPECT_EQ(a->object, Object_Get(1));
    EXPECT_EQ(a->i_xstart, 10.5f);
    EXPECT_EQ(a->i_yprevious, -3.0f);
    EXPECT_EQ(a->m_Instflags & (INSTANCE_VISIBLE | INSTANCE_PERSISTENT | INSTANCE_SOLID), INSTANCE_PERSISTENT);
    EXPECT_NE(a->m_Instflags & INSTANCE_DRAWN_BY_SEQUENCE, 0u);
    EXPECT_EQ(a->timer[11], -1);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 1);
    EXPECT_EQ(Object_Get(0)->instances.count, 0);

    auto* b = new CInstance(0, 0, 100002, 0, true);
    EXPECT_EQ(b->i_depth, 7.0f);
    EXPECT_EQ(b->i_spriteindex, 4);
    EXPECT_NE(b->m_Instflags & INSTANCE_SOLID, 0u);
    CInstance_AddToIdMap(a);
    CInstance_AddToIdMap(b);
    EXPECT_EQ(CInstance_FindById(100002), b);
    EXPECT_EQ(CInstance_FindById(-1), nullptr);

    AsObject(a)->FreeObject(false);
    EXPECT_EQ(CInstance_FindById(100001), nullptr);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 1);
    EXPECT_EQ(Object_Get(1)->instances.count, 0);
    AsObject(b)->FreeObject(false);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 0);
}

TEST_F(InstanceTest, AnInstanceOfNoObjectReadsAsObjectZeroButStaysUnlinked)
{
    // Object 0 is solid, at depth 7, with sprite 4: none of it reaches the instance.
    auto* none = new CInstance(0, 0, 100003, -1, true);
    EXPECT_EQ(none->i_objectindex, 0);
    EXPECT_EQ(none->object, nullptr);
    EXPECT_EQ(none->m_Instflags & INSTANCE_SOLID, 0u);
    EXPECT_EQ(none->i_spriteindex, -1);
    EXPECT_EQ(none->i_depth, 0.0f);
    EXPECT_EQ(Object_Get(0)->instances.count, 0);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 0);
    AsObject(none)->FreeObject(false);
}

TEST_F(InstanceTest, ChangeOfObjectCompletesOnRelinkAndActivationQueuesOnce)
{
    auto* a = new CInstance(0, 0, 100001, 1, true);
    a->ChangeObjectCore(2);
    a->ChangeObjectCore(0);
    EXPECT_EQ(g_ObjectChangeList.count, 1);
    EXPECT_EQ(a->previousObject, Object_Get(1));
    EXPECT_NE(a->m_Instflags & INSTANCE_SOLID, 0u);
    a->RelinkObjectLists();
    EXPECT_EQ(Object_Get(1)->instances.count, 0);
    EXPECT_EQ(Object_Get(0)->instances.count, 1);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 1);
    EXPECT_EQ(Object_Get(2)->instancesRecursive.count, 0);

    // Changing into no object leaves it unlinked; freeing it then still
    // clears the lists it was in before.
    a->ChangeObjectCore(55);
    EXPECT_EQ(a->object, nullptr);
    g_InstanceListsChanged = false;
    a->Deactivate();
    a->Deactivate();
    EXPECT_TRUE(g_InstanceListsChanged);
    EXPECT_EQ(g_ActivationChangeList.count, 1);
    a->Activate();  // not yet in the deactivated list: nothing more to queue
    EXPECT_EQ(g_ActivationChangeList.count, 1);
    // Freed while still queued: the queues forget it.
    AsObject(a)->FreeObject(false);
    EXPECT_EQ(g_ActivationChangeList.count, 0);
    EXPECT_EQ(g_ObjectChangeList.count, 0);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 0);
}

}  // namespace
