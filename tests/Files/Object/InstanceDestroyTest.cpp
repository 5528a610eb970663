#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

struct DestroySeen {
    int32_t id;
    int32_t type;
};
std::vector<DestroySeen> g_destroySeen;

void RecordDestroy(CInstance* self, CInstance*) { g_destroySeen.push_back({self->id, g_EventType}); }
const CompiledCodeEntry kRecordDestroy{"pkx_Object_destroy_test", reinterpret_cast<CompiledFunction>(&RecordDestroy), nullptr};

class InstanceDestroyTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry parent;
        parent.name = "oParent";
        parent.events = {{EVENT_DESTROY, 0, 1}, {EVENT_CLEANUP, 0, 1}};
        ObjectImageEntry child;
        child.name = "oChild";
        child.parent = 0;
        ObjectImageEntry other;
        other.name = "oOther";
        m_image = ObjectImage::Build({parent, child, other}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t i = 0; i < Object_Get(0)->events.Capacity(); ++i)
            if (Object_Get(0)->events.At(i).hash != 0) Object_Get(0)->events.At(i).value->code->m_functionEntry = &kRecordDestroy;
        g_RoomLink = RoomLink{true, false, nullptr};
        g_destroySeen.clear();
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        g_RoomLink = RoomLink{};
        ManagedReadOnlyCount = 0;
        g_RollbackActive = false;
        g_RollbackCurrentFrame = 0;
        g_DeferredDestroyCount = 0;
        ScriptError_ResetForTests();
        EventObjectLists_Free();
        Instance_ClearPendingLists();
        Object_FreeAll();
    }
    // A created instance at the front of the room's active list and in the id map.
    CInstance* Add(int32_t id, int32_t objectIndex)
    {
        auto* instance = new CInstance(0, 0, id, objectIndex, true);
        instance->m_Instflags |= INSTANCE_CREATED;
        instance->next = g_RoomLink.activeHead;
        g_RoomLink.activeHead = instance;
        CInstance_AddToIdMap(instance);
        return instance;
    }
    std::vector<uint8_t> m_image;
};

TEST_F(InstanceDestroyTest, DestroyRunsDestroyThenCleanUpOnceAndTheSweepFreesTheMarked)
{
    CInstance* keep = Add(100001, 1);
    CInstance* gone = Add(100002, 1);
    DestroyInstances(gone, nullptr, -1, true, false);
    DestroyInstances(gone, nullptr, -1, true, false);
    CInstance_Destroy(gone);
    ASSERT_EQ(g_destroySeen.size(), 2u);
    EXPECT_EQ(g_destroySeen[0].type, EVENT_DESTROY);
    EXPECT_EQ(g_destroySeen[1].type, EVENT_CLEANUP);
    EXPECT_EQ(gone->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROYING), INSTANCE_DELETED | INSTANCE_DESTROYING);
    EXPECT_EQ(g_RoomLink.markedCount, 1);
    // Marked, but still listed until the sweep.
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 2);
    EXPECT_EQ(CInstance_FindById(100002), gone);

    Instances_RemoveDestroyed();
    EXPECT_EQ(g_RoomLink.markedCount, 0);
    EXPECT_EQ(g_RoomLink.activeHead, keep);
    EXPECT_EQ(keep->next, nullptr);
    EXPECT_EQ(CInstance_FindById(100002), nullptr);
    EXPECT_EQ(CInstance_FindById(100001), keep);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 1);
    EXPECT_EQ(Object_Get(1)->instances.count, 1);
}

TEST_F(InstanceDestroyTest, WithoutTheDestroyEventCleanUpRunsOnlyForCreatedInstances)
{
    CInstance* created = Add(100001, 0);
    CInstance* unborn = Add(100002, 0);
    unborn->m_Instflags &= ~INSTANCE_CREATED;
    DestroyInstances(nullptr, nullptr, 0, false, false);
    ASSERT_EQ(g_destroySeen.size(), 1u);
    EXPECT_EQ(g_destroySeen[0].id, 100001);
    EXPECT_EQ(g_destroySeen[0].type, EVENT_CLEANUP);
    EXPECT_NE(created->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_NE(unborn->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(created->m_Instflags & INSTANCE_DESTROYING, 0u);
    Instances_RemoveDestroyed();
    EXPECT_EQ(g_RoomLink.activeHead, nullptr);
    EXPECT_EQ(Object_Get(0)->instances.count, 0);
}

TEST_F(InstanceDestroyTest, TargetsSelectTheirInstancesAndDeactivatedOnesAreSkippedUntilActivated)
{
    CInstance* child = Add(100001, 1);
    CInstance* other = Add(100002, 2);
    CInstance* parent = Add(100003, 0);
    parent->Deactivate();
    DestroyInstances(nullptr, nullptr, 0, true, false);  // the parent object with its children
    EXPECT_NE(child->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(parent->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(other->m_Instflags & INSTANCE_DELETED, 0u);

    parent->Activate();
    DestroyInstances(nullptr, nullptr, 100003, true, false);
    EXPECT_NE(parent->m_Instflags & INSTANCE_DELETED, 0u);
    DestroyInstances(nullptr, nullptr, -3, true, false);
    EXPECT_NE(other->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(g_RoomLink.markedCount, 3);
    Instances_RemoveDestroyed();
    EXPECT_EQ(g_RoomLink.activeHead, nullptr);
}

TEST_F(InstanceDestroyTest, ManagedInstancesAreDeferredDuringRollbackAndRefusedWhileReadOnly)
{
    CInstance* managed = Add(100001, 0);
    managed->m_Instflags |= INSTANCE_MANAGED;
    g_RollbackActive = true;
    g_RollbackCurrentFrame = 42;
    DestroyInstances(managed, nullptr, -1, false, false);
    DestroyInstances(managed, nullptr, -1, true, false);  // already deferred: kept as first asked
    EXPECT_TRUE(g_destroySeen.empty());
    EXPECT_EQ(g_DeferredDestroyCount, 1);
    EXPECT_EQ(managed->destroyFrame, 42);
    EXPECT_EQ(managed->m_Instflags & (INSTANCE_DESTROY_DEFERRED | INSTANCE_DEFERRED_RUNS_DESTROY | INSTANCE_DELETED),
              INSTANCE_DESTROY_DEFERRED);

    // The deferred run itself destroys at once.
    DestroyInstances(managed, nullptr, -1, true, true);
    EXPECT_EQ(g_destroySeen.size(), 2u);
    EXPECT_NE(managed->m_Instflags & INSTANCE_DELETED, 0u);

    CInstance* readOnly = Add(100002, 0);
    Object_Get(0)->flags |= OBJECT_MANAGED;
    ManagedReadOnlyCount = 1;
    g_RollbackActive = false;
    g_ErrorReportsSuppressed = true;
    readOnly->m_Instflags &= ~INSTANCE_CREATED;  // no event runs that could take the report
    DestroyInstances(readOnly, nullptr, -1, false, false);
    EXPECT_TRUE(g_ErrorPending);
    // After the report the destruction goes on.
    EXPECT_NE(readOnly->m_Instflags & INSTANCE_DELETED, 0u);
    Instances_RemoveDestroyed();
}

}  // namespace
