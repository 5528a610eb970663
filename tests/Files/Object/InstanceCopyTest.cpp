// Instance copy and the copy of a struct's members into an instance.
#include <gtest/gtest.h>

#include "Files/Code/SlotMap.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Variable/VariableNames.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

class InstanceCopyTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry parent;
        parent.name = "oParent";
        ObjectImageEntry child;
        child.name = "oChild";
        child.parent = 0;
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
    static std::string Text(VQObjectBase* object, const char* name)
    {
        RValue* value = object->FindProperty(name);
        return value == nullptr ? "<none>" : TextOf(*value);
    }
    std::vector<uint8_t> m_image;
};

TEST_F(InstanceCopyTest, CopyTakesStateAndObjectButKeepsItsOwnVariables)
{
    auto* source = new CInstance(5.0f, 6.0f, 100001, 1, true);
    source->SetHSpeed(3.0f);
    source->i_friction = 0.25f;
    source->i_imageblend = 0x123456;
    source->i_depth = -4.0f;
    source->SetAlarm(11, 9);
    source->layerId = 3;
    source->m_Instflags |= INSTANCE_ON_LAYER | INSTANCE_CREATED | INSTANCE_IN_COLLISION_TREE | INSTANCE_OBJECT_CHANGED;
    source->i_bbox[2] = 40.0f;
    source->SetPropertyString("name", "abc", 0);
    source->SetPropertyReal("hp", 7.0, 0);
    source->SetPathIndex(2);
    source->SetPathPosition(0.5f);
    source->SetPathSpeed(4.0f);
    source->SetPathOriginX(30.0f);
    source->SetTimelineIndex(1);
    source->SetTimelineSpeed(2.0f);
    source->passStamp = 77;

    // Made for another object, with a variable of its own.
    auto* copy = new CInstance(0.0f, 0.0f, 100002, 2, true);
    copy->SetPropertyString("stale", "gone", 0);
    copy->passStamp = 3;
    copy->CopyFrom(source, true);

    // Every instance shares the "[[Instance]]" holder as prototype.
    ASSERT_NE(source->m_prototype, nullptr);
    EXPECT_STREQ(source->m_prototype->m_className, "[[Instance]]");
    EXPECT_EQ(copy->m_prototype, source->m_prototype);
    EXPECT_EQ(copy->id, 100001);  // the caller puts its own id back
    EXPECT_EQ(copy->object, Object_Get(1));
    EXPECT_EQ(copy->i_objectindex, 1);
    EXPECT_EQ(Object_Get(2)->instances.count, 0);
    EXPECT_EQ(Object_Get(1)->instances.count, 2);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 2);
    EXPECT_EQ(copy->i_x, 5.0f);
    EXPECT_EQ(copy->i_hspeed, 3.0f);
    EXPECT_EQ(copy->i_speed, 3.0f);
    EXPECT_EQ(copy->i_friction, 0.25f);
    EXPECT_EQ(copy->i_imageblend, 0x123456u);
    EXPECT_EQ(copy->i_depth, -4.0f);
    EXPECT_EQ(copy->GetAlarm(11), 9);
    EXPECT_EQ(copy->i_bbox[2], 40.0f);
    EXPECT_EQ(copy->layerId, 3);
    // Every flag but those of list membership, which the copy does not share.
    EXPECT_EQ(copy->m_Instflags, source->m_Instflags & ~(INSTANCE_IN_COLLISION_TREE | INSTANCE_OBJECT_CHANGED));
    EXPECT_EQ(copy->passStamp, 3);
    EXPECT_EQ(copy->i_lastImageNumber, -1.0f);
    ASSERT_NE(copy->pPath, nullptr);
    EXPECT_NE(copy->pPath, source->pPath);
    EXPECT_EQ(copy->pPath->i_pathindex, 2);
    EXPECT_EQ(copy->pPath->i_pathposition, 0.5f);
    EXPECT_EQ(copy->pPath->i_pathspeed, 4.0f);
    EXPECT_EQ(copy->pPath->i_pathxstart, 30.0f);
    EXPECT_EQ(copy->pPath->i_timelineindex, 1);
    EXPECT_EQ(copy->pPath->i_timelinespeed, 2.0f);

    // Its own map: a change to the copy leaves the source alone.
    EXPECT_EQ(Text(copy, "stale"), "<none>");
    EXPECT_EQ(Text(copy, "name"), "abc");
    EXPECT_EQ(Text(copy, "hp"), "7");
    copy->SetPropertyString("name", "xyz", 0);
    EXPECT_EQ(Text(source, "name"), "abc");
    EXPECT_EQ(Text(copy, "name"), "xyz");

    AsObject(source)->FreeObject(false);
    EXPECT_EQ(Text(copy, "hp"), "7");
    EXPECT_EQ(Object_Get(1)->instances.count, 1);
}

TEST_F(InstanceCopyTest, CopyWithoutVariablesOrPathKeepsTheCopysOwn)
{
    auto* source = new CInstance(1.0f, 2.0f, 100001, 0, false);
    auto* copy = new CInstance(0.0f, 0.0f, 100002, 0, false);
    copy->SetPropertyReal("kept", 1.0, 0);
    copy->CopyFrom(source, false);
    EXPECT_EQ(Text(copy, "kept"), "1");
    // Onto itself: nothing changes, nothing is freed early.
    copy->CopyFrom(copy, true);
    CInstance::CopySlotsFromStruct(copy, AsObject(copy), false);
    EXPECT_EQ(Text(copy, "kept"), "1");
    EXPECT_EQ(copy->pPath, nullptr);
    EXPECT_EQ(Object_Get(0)->instances.count, 0);
}

TEST_F(InstanceCopyTest, StructMembersReplaceOrJoinTheInstancesVariables)
{
    VQObjectBase* values = NewStruct();
    values->SetPropertyString("name", "new", 0);
    values->SetPropertyReal("hp", 3.0, 0);

    auto* a = new CInstance(0.0f, 0.0f, 100001, 0, false);
    a->SetPropertyString("name", "old", 0);
    a->SetPropertyReal("speedy", 1.0, 0);
    CInstance::CopySlotsFromStruct(a, values, true);
    EXPECT_EQ(Text(a, "name"), "new");
    EXPECT_EQ(Text(a, "hp"), "3");
    EXPECT_EQ(Text(a, "speedy"), "1");
    EXPECT_EQ(a->m_slotMap->count, 3);

    CInstance::CopySlotsFromStruct(a, values, false);
    EXPECT_EQ(Text(a, "speedy"), "<none>");
    EXPECT_EQ(a->m_slotMap->count, 2);

    // Copies, not shared cells.
    a->SetPropertyString("name", "mine", 0);
    EXPECT_EQ(Text(values, "name"), "new");

    // A struct without members changes nothing.
    VQObjectBase* empty = NewStruct();
    CInstance::CopySlotsFromStruct(a, empty, false);
    EXPECT_EQ(Text(a, "name"), "mine");
}

TEST_F(InstanceCopyTest, ReplacingManyEntriesKeepsEveryOtherFindable)
{
    // Enough members for displaced entries, so that each removal shifts others back.
    VQObjectBase* values = NewStruct();
    auto* a = new CInstance(0.0f, 0.0f, 100001, 0, false);
    char name[16];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(name, sizeof name, "v%d", i);
        a->SetPropertyReal(name, i, 0);
        if (i % 3 == 0) values->SetPropertyReal(name, 1000 + i, 0);
    }
    CInstance::CopySlotsFromStruct(a, values, true);
    EXPECT_EQ(a->m_slotMap->count, 40);
    for (int i = 0; i < 40; ++i) {
        std::snprintf(name, sizeof name, "v%d", i);
        EXPECT_EQ(Text(a, name), std::to_string(i % 3 == 0 ? 1000 + i : i)) << name;
    }
}

}  // namespace
