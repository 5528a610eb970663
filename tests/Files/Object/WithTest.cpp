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
#include "tests/Files/Compiled/game/Names.h"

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
        pkx::With(target, [&](pkx::Object, pkx::Object) {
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
    pkx::With(-2, [&](pkx::Object, pkx::Object) {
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
    pkx::With(0, [&](pkx::Object, pkx::Object) {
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
    pkx::With(target, [&](pkx::Object, pkx::Object) {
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

namespace {

using testgame::hp;
using testgame::shield;

class WithBlockTest : public WithTest {
protected:
    void FullHealth()
    {
        for (CInstance* i : {a, b, c, outerSelf, outerOther}) {
            pkx::Object{i}[hp] = 10;
            pkx::Object{i}[shield] = 0;
        }
    }
    std::vector<double> Hps() const
    {
        std::vector<double> hps;
        for (CInstance* i : {a, b, c, outerSelf}) hps.push_back(pkx::toReal(pkx::Object{i}[hp]));
        return hps;
    }
};

TEST_F(WithBlockTest, TheBodySeesTheTargetAsSelf)
{
    using pkx::Object;
    struct Case {
        const char* what;
        int32_t target;
        bool breakAtFirst;
        std::vector<double> hps;  // a, b, c, the caller
        int32_t runs;
    } cases[] = {
        {"every instance", -3, false, {9, 9, 9, 10}, 3},
        {"object P and its child", 0, false, {9, 9, 9, 10}, 3},
        {"object C", 1, false, {10, 9, 9, 10}, 2},
        {"one instance", 100002, false, {10, 9, 10, 10}, 1},
        {"break after the first", -3, true, {10, 10, 9, 10}, 1},
        {"self", -1, false, {10, 10, 10, 9}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FullHealth();
        pkx::Frame frame("test", outerSelf, outerOther);
        int32_t runs = 0;
        PKX_WITH(c.target)
        {
            ++runs;
            self[hp] -= 1;
            EXPECT_EQ(other.instance(), outerSelf);
            EXPECT_EQ(pkx::g_Context.self, self.instance());  // calls run on the target too
            if (c.breakAtFirst) break;
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(Hps(), c.hps);
        EXPECT_EQ(pkx::g_Context.self, outerSelf);
        EXPECT_EQ(pkx::g_Context.other, outerOther);
    }
}

TEST_F(WithBlockTest, NestedWithsRestoreBothAndReturnLeavesTheScript)
{
    FullHealth();
    pkx::Frame frame("test", outerSelf, outerOther);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    PKX_WITH(1)
    {
        PKX_WITH(100001)
        {
            pairs.push_back({self.instance()->id, other.instance()->id});
        }
        pairs.push_back({self.instance()->id, other.instance()->id});
    }
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{
                         {100001, 100003}, {100003, 100009}, {100001, 100002}, {100002, 100009}}));
    EXPECT_EQ(pkx::g_Context.self, outerSelf);
    EXPECT_EQ(pkx::g_Context.other, outerOther);

    // The lambda form: the body takes self and other; WithBreak ends the walk.
    int32_t runs = 0;
    pkx::With(-3, [&](pkx::Object self, pkx::Object other) {
        ++runs;
        EXPECT_EQ(other.instance(), outerSelf);
        return self.instance() == c ? pkx::WithBreak : pkx::WithContinue;
    });
    EXPECT_EQ(runs, 1);

    // A script whose with-body returns: the walk ends, the script is left,
    // self and other come back.
    StackTraceFrame* head = g_StackTraceHead;
    pkx::Object{b}[hp] = 1;
    pkx::call(testgame::pkx_Script_damageOthers, -3);
    EXPECT_EQ(Hps(), (std::vector<double>{10, 0, 9, 10}));  // c, then b at 0: returned
    pkx::Object{a}[shield] = 1;
    pkx::Object{b}[hp] = 10;
    pkx::call(testgame::pkx_Script_damageOthers, 0);  // c, b, then a is shielded: break
    EXPECT_EQ(Hps(), (std::vector<double>{9, 9, 8, 110}));
    EXPECT_EQ(pkx::g_Context.self, outerSelf);
    EXPECT_EQ(pkx::g_Context.other, outerOther);
    EXPECT_EQ(g_StackTraceHead, head);
}

}  // namespace
