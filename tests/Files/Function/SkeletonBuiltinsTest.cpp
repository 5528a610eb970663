// The skeleton built-ins over a scripted glue: position and frame arithmetic,
// frame counts at the game speed, slot colour defaults, skins by object and
// by name, bounding boxes and the instance-context rule.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "BuiltinTestSupport.h"
#include "Files/Code/Array.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/SkeletonAnimation.h"
#include "Files/Run/FrameTimer.h"

namespace {

// A glue that answers from fields and records what it was asked to do.
class ScriptedGlue : public SkeletonGlue {
public:
    float trackDuration = 0.0f;
    float trackFrame = 0.0f;
    int32_t setFrame = -100;
    std::map<std::string, float> durations;
    std::string skinName;
    CSkeletonSkin* skinObject = nullptr;
    std::vector<SkeletonBoundingBox> boxes;

    float GetTrackFrame(void*, int32_t) override { return trackFrame; }
    void SetTrackFrame(void*, int32_t, int32_t frame) override { setFrame = frame; }
    float GetTrackDuration(void*, int32_t) override { return trackDuration; }
    float GetAnimationDuration(void*, const char* name) override
    {
        const auto found = durations.find(name);
        return found != durations.end() ? found->second : 0.0f;
    }
    void SetSkinByName(void*, const char* name) override { skinName = name; }
    void SetSkinObject(void*, CSkeletonSkin* skin) override { skinObject = skin; }
    int32_t GetBoundingBoxCount(void*) override { return int32_t(boxes.size()); }
    bool GetBoundingBox(void*, int32_t index, SkeletonBoundingBox& out) override
    {
        if (index < 0 || size_t(index) >= boxes.size()) return false;
        out = boxes[size_t(index)];
        return true;
    }
};

class SkeletonBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        Skeleton_RegisterBuiltins();
        SkeletonGlue_Set(&glue);
        instance = new CInstance(0, 0, 100001, 0, false);
        instance->spriteSkeleton = &animationState;
        FrameTimer_SetFPS(30.0);
    }
    void TearDown() override
    {
        instance->spriteSkeleton = nullptr;
        AsObject(instance)->FreeObject(false);
        SkeletonGlue_Set(nullptr);
        FrameTimer_SetFPS(0.0);
        BuiltinTest::TearDown();
    }

    // name(args...) run by `self`.
    void CallAs(TestValue& result, CInstance* self, const char* name, std::initializer_list<RValue> values)
    {
        Args args(values);
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        const BuiltinFunctionEntry* entry = Function_Entry(id);
        RValue_ReleaseIfRef(&result.v);
        result.v.kind = VALUE_UNDEFINED;
        BuiltinNameScope running(entry->name);
        entry->function(result.v, self, nullptr, args.size(), args.data());
    }
    double RealAs(const char* name, std::initializer_list<RValue> values)
    {
        TestValue r;
        CallAs(r, instance, name, values);
        return RValue_Kind(&r.v) == VALUE_REAL ? r.v.real : std::nan("");
    }

    ScriptedGlue glue;
    int32_t animationState = 0;
    CInstance* instance = nullptr;
};

TEST_F(SkeletonBuiltinsTest, PositionsMapOntoTrackFrames)
{
    glue.trackDuration = 40.0f / 30.0f;  // 40 frames at 30 per second
    const std::pair<double, int32_t> cases[] = {{0.25, 10}, {1.0, 0}, {-0.25, 30}, {std::nan(""), 0}, {0.999, 39}};
    for (const auto& [position, frame] : cases) {
        glue.setFrame = -100;
        EXPECT_EQ(RealAs("skeleton_animation_set_position", {Real(0), Real(position)}), 0.0);
        EXPECT_EQ(glue.setFrame, frame) << position;
    }
    glue.trackFrame = 10.7f;
    EXPECT_EQ(RealAs("skeleton_animation_get_position", {Real(0)}), 0.25);
    // Shorter than one frame: no position, and setting one changes nothing.
    glue.trackDuration = 0.01f;
    EXPECT_EQ(RealAs("skeleton_animation_get_position", {Real(0)}), -1.0);
    glue.setFrame = -100;
    RealAs("skeleton_animation_set_position", {Real(0), Real(0.5)});
    EXPECT_EQ(glue.setFrame, -100);
}

TEST_F(SkeletonBuiltinsTest, FrameCountsTruncateTheGameSpeed)
{
    glue.durations["walk"] = 1.5f;
    const std::pair<double, double> cases[] = {{60.0, 90.0}, {59.9, 89.0}};
    for (const auto& [speed, frames] : cases) {
        FrameTimer_SetFPS(speed);
        EXPECT_EQ(RealAs("skeleton_animation_get_frames", {Str("walk")}), frames) << speed;
    }
    EXPECT_EQ(RealAs("skeleton_animation_get_frames", {Str("missing")}), 0.0);
    EXPECT_EQ(RealAs("skeleton_animation_get_duration", {Str("walk")}), 1.5);
}

TEST_F(SkeletonBuiltinsTest, MissingSlotsAndSkins)
{
    EXPECT_EQ(RealAs("skeleton_slot_colour_get", {Str("nope")}), 4294967295.0);
    EXPECT_EQ(RealAs("skeleton_slot_color_get", {Str("nope")}), 4294967295.0);
    EXPECT_EQ(RealAs("skeleton_slot_alpha_get", {Str("nope")}), 1.0);

    // A skin object is set but the call answers -1; a name answers 1.
    auto* skin = new CSkeletonSkin(nullptr);
    EXPECT_EQ(RealAs("skeleton_skin_set", {StructValue(skin)}), -1.0);
    EXPECT_EQ(glue.skinObject, skin);
    EXPECT_EQ(RealAs("skeleton_skin_set", {Str("armoured")}), 1.0);
    EXPECT_EQ(glue.skinName, "armoured");

    TestValue r;
    CallAs(r, instance, "skeleton_skin_create", {Str("mix"), Real(3)});
    EXPECT_EQ(TakeError(), "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_UNDEFINED);
}

TEST_F(SkeletonBuiltinsTest, BoundsPastTheEndAreEmpty)
{
    glue.boxes.push_back({"hitbox", {1, 2, 3, 4}});
    TestValue r;
    CallAs(r, instance, "skeleton_get_bounds", {Real(0)});
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_ARRAY);
    ASSERT_EQ(ArrayRef_Length(r.v.arr), 6);
    EXPECT_EQ(ArrayRef_ItemAt(r.v.arr, 0)->real, 2.0);
    EXPECT_STREQ(RValue_StringTextOrEmpty(ArrayRef_ItemAt(r.v.arr, 1)), "hitbox");
    EXPECT_EQ(ArrayRef_ItemAt(r.v.arr, 5)->real, 4.0);
    CallAs(r, instance, "skeleton_get_bounds", {Real(1)});
    ASSERT_EQ(ArrayRef_Length(r.v.arr), 2);
    EXPECT_EQ(ArrayRef_ItemAt(r.v.arr, 0)->real, 0.0);
    EXPECT_STREQ(RValue_StringTextOrEmpty(ArrayRef_ItemAt(r.v.arr, 1)), "");
    EXPECT_EQ(RealAs("skeleton_get_num_bounds", {}), 1.0);
}

TEST_F(SkeletonBuiltinsTest, InstanceBuiltinsNeedAnInstanceWithASkeleton)
{
    TestValue r;
    CallAs(r, nullptr, "skeleton_animation_get_frame", {Real(0)});
    EXPECT_EQ(TakeError(), "skeleton_animation_get_frame() must be called in an instance context");
    EXPECT_EQ(r.v.real, -1.0);
    // Without an animation state every call keeps its default.
    instance->spriteSkeleton = nullptr;
    EXPECT_EQ(RealAs("skeleton_animation_get_frames", {Str("walk")}), 0.0);
    EXPECT_EQ(RealAs("skeleton_slot_alpha_get", {Str("a")}), -1.0);
    CallAs(r, instance, "skeleton_animation_get_event_frames", {Str("walk"), Str("step")});
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_ARRAY);
    EXPECT_EQ(ArrayRef_ItemAt(r.v.arr, 0)->real, -1.0);
    CallAs(r, instance, "skeleton_get_minmax", {});
    EXPECT_EQ(ArrayRef_Length(r.v.arr), 4);
}

}  // namespace
