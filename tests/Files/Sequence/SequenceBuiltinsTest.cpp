// The sequence built-ins called by name: the type tables of new tracks,
// keyframes and keyframe data, sequences made, tested, fetched and destroyed
// (slots reused, data-file sequences kept), the objects a sequence animates
// as references, and an instance override on a sequence instance.
#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_ResourceCurves.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/TrackPath.h"
#include "SequenceTestSupport.h"

namespace {

class SequenceBuiltinsTest : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        Function_FreeTable();
        Sequence_RegisterBuiltins();
        // Errors are ignored, as by a game set to go on after them.
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
    }
    void TearDown() override
    {
        RValue_ReleaseIfRef(&result);
        ErrorDialog_SetFunction(nullptr);
        ScriptError_ResetForTests();
        Function_FreeTable();
        SequenceTest::TearDown();
    }
    // name(args) into `result`; the message raised, if any, into `error`.
    void Call(const char* name, std::vector<RValue> args)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        RValue_ReleaseIfRef(&result);
        RValue_InitUndefined(&result);
        RuntimeError_ClearLast();
        const int32_t argc = int32_t(args.size());
        args.resize(args.empty() ? 1 : args.size());
        {
            BuiltinNameScope running(name);
            Function_Entry(id)->function(result, nullptr, nullptr, argc, args.data());
        }
        error = RuntimeError_LastMessage();
        RuntimeError_ClearLast();
        for (RValue& v : args) RValue_ReleaseIfRef(&v);
    }
    double Real(const char* name, std::vector<RValue> args)
    {
        Call(name, std::move(args));
        return RValue_Kind(&result) == VALUE_REAL ? result.real : -999;
    }
    VQObjectBase* Object(const char* name, std::vector<RValue> args)
    {
        Call(name, std::move(args));
        return RValue_Kind(&result) == VALUE_OBJECT ? result.obj : nullptr;
    }
    static RValue Num(double x)
    {
        RValue v{};
        RValue_InitReal(&v, x);
        return v;
    }
    static RValue Obj(VQObjectBase* o)
    {
        RValue v{};
        RValue_InitObject(&v, o);
        return v;
    }

    RValue result{};
    std::string error;
};

TEST_F(SequenceBuiltinsTest, TypeTablesOfTracksKeyframesAndKeyframeData)
{
    for (int32_t type = 0; type <= 20; ++type) {
        const bool track = (type >= 1 && type <= 11) || type == 13 || type == 14 || (type >= 17 && type <= 19);
        const bool keyed = (type >= 1 && type <= 7) || (type >= 13 && type <= 18);
        auto* t = static_cast<CSequenceBaseTrack*>(Object("sequence_track_new", {Num(type)}));
        EXPECT_EQ(t != nullptr, track) << type;
        if (t != nullptr) {
            EXPECT_EQ(t->type, type);
        }
        EXPECT_EQ(error, track ? "" : "Unsupported track type") << type;

        auto* k = static_cast<KeyframeBase*>(Object("sequence_keyframe_new", {Num(type)}));
        EXPECT_EQ(k != nullptr, keyed) << type;
        EXPECT_EQ(error, keyed ? "" : "Unsupported keyframe type") << type;
        if (k != nullptr) {
            EXPECT_EQ(k->m_kind, OBJECT_KIND_KEYFRAME);
            EXPECT_EQ(k->frame, 0.0f);
            EXPECT_EQ(k->length, 0.0f);
            EXPECT_FALSE(k->stretch || k->disabled);
            EXPECT_EQ(k->channels->count, 0);
        }
        auto* d = static_cast<CTrackKeyBase*>(Object("sequence_keyframedata_new", {Num(type)}));
        EXPECT_EQ(d != nullptr, keyed) << type;
        if (d != nullptr) {
            EXPECT_EQ(d->m_kind, OBJECT_KIND_TRACK_KEY);
        }
    }
    // 19 is an audio-effect track; 15 a message event keyframe.
    EXPECT_NE(dynamic_cast<CSequenceAudioEffectTrack*>(Object("sequence_track_new", {Num(19)})), nullptr);
    EXPECT_NE(dynamic_cast<Keyframe<CMessageEventKey>*>(Object("sequence_keyframe_new", {Num(15)})), nullptr);
    EXPECT_NE(dynamic_cast<CMomentEventKey*>(Object("sequence_keyframedata_new", {Num(16)})), nullptr);
    Object("sequence_track_new", {});
    EXPECT_EQ(error, "Unsupported track type");  // the count is reported, then the missing type read as 0
}

TEST_F(SequenceBuiltinsTest, SequencesAreMadeTestedAndDestroyedWithTheirSlotsReused)
{
    Real("sequence_create", {});
    Call("sequence_create", {});
    ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_OBJECT));
    auto* second = static_cast<CSequence*>(result.obj);
    auto* first = SequenceManager::GetSequence(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second->index, 1);
    first->name = Sequence_CopyText("seqFirst");

    EXPECT_EQ(Real("sequence_exists", {Obj(second)}), 1);
    EXPECT_EQ(Real("sequence_exists", {Num(1)}), 1);
    RValue name{};
    RValue_InitString(&name, "seqFirst");
    EXPECT_EQ(Real("sequence_exists", {name}), 0);  // names are not looked up here
    EXPECT_EQ(Real("sequence_exists", {Num(40)}), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Real("sequence_exists", {}), -1);
    EXPECT_EQ(error, "sequence_exists() - requires a sequence ID or struct");

    RValue_InitString(&name, "seqFirst");
    EXPECT_EQ(Object("sequence_get", {name}), first);
    AssetRef_Make(&name, ASSET_SEQUENCE, 1);
    EXPECT_EQ(Object("sequence_get", {name}), second);

    // A data-file sequence stays.
    first->fromDataFile = true;
    EXPECT_EQ(Real("sequence_destroy", {Num(0)}), -1);
    EXPECT_EQ(error, "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_EQ(SequenceManager::GetSequence(0), first);

    Real("sequence_destroy", {Obj(second)});
    EXPECT_EQ(error, "");
    EXPECT_EQ(Real("sequence_exists", {Obj(second)}), 0);
    EXPECT_EQ(Real("sequence_exists", {Num(1)}), 0);
    Real("sequence_destroy", {Num(1)});
    EXPECT_EQ(error, "sequence_destroy() - specified sequence not valid");
    auto* again = static_cast<CSequence*>(Object("sequence_create", {}));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->index, 1);
}

TEST_F(SequenceBuiltinsTest, ObjectsAreListedAsReferencesThroughNestedSequences)
{
    CSequence* outer = SequenceManager::CreateSequence();
    CSequence* inner = SequenceManager::CreateSequence();
    auto* objects = new CSequenceInstanceTrack();
    outer->PushTrack(objects);
    AddKey(objects->keyframes, 0, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 4; });
    AddKey(objects->keyframes, 5, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 4; });
    auto* nested = new CSequenceSequenceTrack();
    objects->PushSubTrack(nested);
    AddKey(nested->keyframes, 0, 1, false, [&](CSequenceTrackKey* k) { k->sequence = inner->index; });
    auto* innerObjects = new CSequenceInstanceTrack();
    inner->PushTrack(innerObjects);
    AddKey(innerObjects->keyframes, 0, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 9; });

    Call("sequence_get_objects", {Obj(outer)});
    ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(result.arr), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const RValue* item = ArrayRef_ItemAt(result.arr, i);
        ASSERT_EQ(RValue_Kind(item), uint32_t(VALUE_REF));
        EXPECT_EQ(uint32_t(item->bits >> 32), 0x1000000u);
        EXPECT_EQ(int32_t(uint32_t(item->bits)), i == 0 ? 4 : 9);
    }
    EXPECT_EQ(Real("sequence_get_objects", {Num(-1)}), -1);
}

TEST_F(SequenceBuiltinsTest, AnOverrideMakesTheInstanceTracksOfAnObjectDriveTheGivenInstance)
{
    CSequence* sequence = SequenceManager::CreateSequence();
    auto* track = new CSequenceInstanceTrack();
    sequence->PushTrack(track);
    AddKey(track->keyframes, 0, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 0; });
    CSequenceInstance* instance = SequenceManager::CreateInstance();
    instance->sequenceIndex = sequence->index;

    RValue object{};
    AssetRef_Make(&object, ASSET_OBJECT, 0);
    // (No object table is loaded here, so the reference reader reports it; the call goes on.)
    Real("sequence_instance_override_object", {Obj(instance), object, Num(100005)});
    ASSERT_EQ(instance->instances.Count(), 1);
    instance->instances.ForEach([](const TrackPath& path, SequenceInstanceSlot& slot) {
        EXPECT_EQ(slot.instance, 100005);
        EXPECT_FALSE(slot.owned);
        EXPECT_EQ(path.items.size(), 4u);  // sequence, track, keyframe, key
    });
    EXPECT_EQ(SequenceEvalStack_Count(), 0);

    Real("sequence_instance_override_object", {Obj(sequence), Num(0), Num(100005)});
    EXPECT_EQ(error, "sequence_instance_override_object() - specified sequence instance is not valid");
    Real("sequence_instance_override_object", {Obj(instance), Num(0)});
    EXPECT_EQ(error, "sequence_instance_override_object() - wrong number of arguments");
}

}  // namespace
