#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Compiled/CompiledWith.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

class WithTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry pe, ce;
        pe.name = "P";
        ce.name = "C";
        ce.parent = 0;
        m_image = ObjectImage::Build({pe, ce}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false));
        a = Make(100001, 0);
        b = Make(100002, 1);
        c = Make(100003, 1);
        a->next = b;
        b->next = c;
        g_RoomLink = RoomLink{true, false, a, nullptr};
        outerSelf = Make(100009, 0);
        outerOther = Make(100010, 0);
        outerSelf->m_Instflags &= ~INSTANCE_CREATED;  // not a target of object 0
        outerOther->m_Instflags &= ~INSTANCE_CREATED;
        pkx::g_Context = pkx::Context{outerSelf, outerOther};
    }
    void TearDown() override
    {
        a->next = b->next = nullptr;
        pkx::g_Context = pkx::Context{};
        g_RoomLink = RoomLink{};
        ScriptError_ResetForTests();
        Instance_ClearPendingLists();
        ObjectRuntimeTest::TearDown();
        Object_FreeAll();
    }
    CInstance* Make(int32_t id, int32_t object)
    {
        auto* instance = new CInstance(0, 0, id, object, true);
        instance->m_Instflags |= INSTANCE_CREATED;
        CInstance_AddToIdMap(instance);
        return instance;
    }
    std::vector<int32_t> Visit(const pkx::Value& target)
    {
        std::vector<int32_t> ids;
        pkx::With(target, [&] {
            EXPECT_EQ(pkx::g_Context.other, outerSelf);
            ids.push_back(pkx::g_Context.self->id);
        });
        EXPECT_EQ(pkx::g_Context.self, outerSelf);
        EXPECT_EQ(pkx::g_Context.other, outerOther);
        return ids;
    }
    std::vector<uint8_t> m_image;
    CInstance *a, *b, *c, *outerSelf, *outerOther;
};

TEST_F(WithTest, TargetsRunInTheirOrderWithSelfAndOtherSwapped)
{
    EXPECT_EQ(Visit(-3), (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(Visit(0), (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(Visit(1), (std::vector<int32_t>{100003, 100002}));
    EXPECT_EQ(Visit(100002), (std::vector<int32_t>{100002}));
    EXPECT_EQ(Visit(-1), (std::vector<int32_t>{100009}));
    EXPECT_TRUE(Visit(-4).empty());
    EXPECT_TRUE(Visit(pkx::Value()).empty());
    EXPECT_TRUE(Visit(55).empty());

    b->Deactivate();
    EXPECT_TRUE(Visit(100002).empty());
    EXPECT_EQ(Visit(1), (std::vector<int32_t>{100003}));

    // -2: self is the old other, other the old self.
    int runs = 0;
    pkx::With(-2, [&] {
        ++runs;
        EXPECT_EQ(pkx::g_Context.self, outerOther);
        EXPECT_EQ(pkx::g_Context.other, outerSelf);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pkx::g_Context.self, outerSelf);
}

TEST_F(WithTest, BodyChangesDoNotDisturbTheWalk)
{
    // Destroying an instance and changing an object in the body: the list was
    // collected before, so each target is still visited once.
    std::vector<int32_t> ids;
    pkx::With(0, [&] {
        ids.push_back(pkx::g_Context.self->id);
        c->m_Instflags |= INSTANCE_DELETED;
        a->ChangeObjectCore(1);
    });
    EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100002, 100001}));
    // a is in P's list and on the change list: collected once.
    c->m_Instflags &= ~INSTANCE_DELETED;
    EXPECT_EQ(Visit(1), (std::vector<int32_t>{100001, 100003, 100002}));
}

TEST_F(WithTest, StructsRunOnceAndOtherValuesVisitNothing)
{
    VQObjectBase* s = NewStruct();
    int runs = 0;
    RValue value{};
    RValue_InitObject(&value, s);
    pkx::Value target;
    *target.raw() = value;
    pkx::With(target, [&] {
        ++runs;
        EXPECT_EQ(AsObject(pkx::g_Context.self), s);
    });
    EXPECT_EQ(runs, 1);

    g_ErrorReportsSuppressed = true;
    RValue pointer{};
    pointer.kind = VALUE_PTR;
    WithIterator it;
    VQObjectBase* self = AsObject(outerSelf);
    VQObjectBase* other = AsObject(outerOther);
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, &pointer), 0);
    EXPECT_TRUE(g_ErrorPending);
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(self, AsObject(outerSelf));
}

}  // namespace
