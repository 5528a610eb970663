#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

// VariableAccess.h cannot share a file with Instance.h (two InstanceList names).
struct InstanceTargetServices;
void InstanceTargets_SetServices(const InstanceTargetServices* services);

namespace {

class InstanceIteratorTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry p, c, u;
        p.name = "P";
        c.name = "C";
        c.parent = 0;
        u.name = "U";
        m_image = ObjectImage::Build({p, c, u}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false));
        g_RoomLink = RoomLink{true, false, nullptr, nullptr};
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        g_RoomLink = RoomLink{};
        Instance_ClearPendingLists();
        Object_FreeAll();
    }
    CInstance* Make(int32_t id, int32_t object)
    {
        auto* instance = new CInstance(0, 0, id, object, true);
        CInstance_AddToIdMap(instance);
        return instance;
    }
    static std::vector<int32_t> Walk(int32_t target, CInstance* self = nullptr, bool deactivated = false)
    {
        std::vector<int32_t> ids;
        InstanceIterator it;
        InstanceIterator_Init(&it, target, self, nullptr, deactivated);
        for (CInstance* i = it.Next(); i != nullptr; it.Advance(), i = it.Next()) {
            EXPECT_EQ(it.Next(), i);  // stable until advanced
            ids.push_back(i->id);
        }
        return ids;
    }
    std::vector<uint8_t> m_image;
};

TEST_F(InstanceIteratorTest, TargetsAndPendingLists)
{
    CInstance* c1 = Make(100001, 1);
    Make(100002, 0);
    Make(100003, 1);
    CInstance* u = Make(100004, 2);
    CInstance* moved = Make(100005, 2);
    EXPECT_EQ(Walk(0), (std::vector<int32_t>{100001, 100002, 100003}));
    EXPECT_EQ(Walk(1), (std::vector<int32_t>{100001, 100003}));
    EXPECT_TRUE(Walk(-4).empty());
    EXPECT_TRUE(Walk(77).empty());
    EXPECT_EQ(Walk(100004), (std::vector<int32_t>{100004}));
    EXPECT_TRUE(Walk(100009).empty());
    EXPECT_EQ(Walk(-1, u), (std::vector<int32_t>{100004}));

    // Changed into C: yielded after the listed ones. Changed out of P: still listed.
    moved->ChangeObjectCore(1);
    c1->ChangeObjectCore(2);
    EXPECT_EQ(Walk(0), (std::vector<int32_t>{100001, 100002, 100003, 100005}));
    // U: its listed u and moved (not relinked yet), c1 changed into it, then
    // u again as it is being activated (still held in the deactivated list).
    u->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED;
    u->Activate();
    EXPECT_EQ(Walk(2), (std::vector<int32_t>{100004, 100005, 100001, 100004}));

    // The room's lists.
    g_RoomLink.activeHead = u;
    u->next = moved;
    EXPECT_EQ(Walk(-3), (std::vector<int32_t>{100004, 100005}));
    g_RoomLink.deactivatedHead = c1;
    EXPECT_EQ(Walk(2, nullptr, true), (std::vector<int32_t>{100004, 100005, 100001, 100004, 100001}));
    g_RoomLink.exists = false;
    EXPECT_TRUE(Walk(-3).empty());
    u->next = nullptr;
}

TEST_F(InstanceIteratorTest, InstalledServicesLetNumbersNameInstances)
{
    CInstance* a = Make(100001, 1);
    EXPECT_EQ(ObjectModel_InstanceId(AsObject(a)), -1);
    Instances_InstallServices();
    EXPECT_EQ(ObjectModel_InstanceId(AsObject(a)), 100001);
    EXPECT_EQ(Instance_FindByTarget(nullptr, nullptr, 100001), a);
    EXPECT_EQ(Instance_FindByTarget(nullptr, nullptr, 0), a);
    EXPECT_EQ(Instance_FindByTarget(a, nullptr, -1), a);
    EXPECT_EQ(Instance_FindByTarget(nullptr, nullptr, 2), nullptr);
    RValue number{};
    number.real = 100001.0;
    number.kind = VALUE_REAL;
    EXPECT_EQ(RValue_GetObject(&number), AsObject(a));
    InstanceTargets_SetServices(nullptr);
    ObjectModel_SetInstanceServices(ObjectModelInstanceServices{nullptr, nullptr, nullptr});
}

}  // namespace
