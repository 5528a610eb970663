// The script views of sequences, instances, tracks, keyframes, keys and
// evaluation nodes: the value conventions, the limited setters and their
// console lines, list replacement and its refusals, and every message.
#include <string>
#include <vector>

#include "Files/Code/Conversion.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Sequence/ScriptViewSupport.h"
#include "Files/Sequence/SequencePlayer.h"
#include "SequenceTestSupport.h"
#include "tests/support/ConsoleCapture.h"

namespace {

RValue Real(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}
RValue Object(VQObjectBase* o)
{
    RValue r;
    RValue_InitObject(&r, o);
    return r;
}
RValue Reals(std::vector<double> values)
{
    RValue r;
    RValue_InitUndefined(&r);
    script_view::SetNewArray(&r, int32_t(values.size()), [&](RValue* item, int32_t i) { RValue_SetReal(item, values[size_t(i)]); });
    return r;
}
RValue Objects(std::vector<VQObjectBase*> objects)
{
    RValue r;
    RValue_InitUndefined(&r);
    script_view::SetNewArray(&r, int32_t(objects.size()), [&](RValue* item, int32_t i) { RValue_SetObject(item, objects[size_t(i)]); });
    return r;
}
std::vector<double> RealsOf(const RValue& array)
{
    std::vector<double> out;
    for (int32_t i = 0; i < ArrayRef_Length(array.arr); ++i) out.push_back(RValue_ToReal(ArrayRef_ItemAt(array.arr, i)));
    return out;
}
std::vector<VQObjectBase*> ObjectsOf(const RValue& array)
{
    std::vector<VQObjectBase*> out;
    for (int32_t i = 0; i < ArrayRef_Length(array.arr); ++i) out.push_back(ArrayRef_ItemAt(array.arr, i)->obj);
    return out;
}
double Num(VQObjectBase* o, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    RValue v = Get(o, name, index);
    const double d = RValue_ToReal(&v);
    RValue_Release(&v);
    return d;
}

class SequenceViewsTest : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        // Errors are reported and recorded; none ends the game.
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
    }
    void TearDown() override
    {
        ErrorReport_ResetForTests();
        SequenceTest::TearDown();
    }
    ConsoleCapture console;
};

TEST_F(SequenceViewsTest, SequenceDefaultsLimitedSettersAndClampedValues)
{
    CSequence* s = SequenceManager::CreateSequence();
    EXPECT_STREQ(s->m_className, "Sequence");
    EXPECT_EQ(Num(s, "loopmode"), 0.0);
    EXPECT_EQ(Num(s, "playbackSpeed"), 30.0);
    EXPECT_EQ(Num(s, "playbackSpeedType"), 0.0);
    EXPECT_EQ(Num(s, "length"), 0.0);
    EXPECT_EQ(Num(s, "volume"), 1.0);
    EXPECT_TRUE(RealsOf(Get(s, "tracks")).empty());
    for (double bad : {3.0, -1.0}) {
        RValue v = Real(bad);
        Set(s, "loopmode", &v);
    }
    EXPECT_NE(console.text().find("Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"),
              std::string::npos);
    EXPECT_NE(console.text().find("out-of-bounds value -1.000000\n"), std::string::npos);
    EXPECT_EQ(s->loopmode, 0);
    RValue v = Real(2.7);
    Set(s, "loopmode", &v);
    EXPECT_EQ(s->loopmode, 2);
    v = Real(-5);
    Set(s, "length", &v);
    EXPECT_EQ(Num(s, "length"), 0.0);
    v = Real(-0.5);
    Set(s, "volume", &v);
    EXPECT_EQ(Num(s, "volume"), 0.0);
    EXPECT_EQ(Reported([&] { Get(s, "messageEventKeyframes", 0); }), "trying to index a property which is not an array");
    RValue none = Objects({});
    EXPECT_EQ(Reported([&] { Set(s, "tracks", &none, 0); }),
              "Can't currently set an individual element of the tracks property");
}

TEST_F(SequenceViewsTest, TrackListsAreReplacedWholeOrNotAtAll)
{
    CSequence* s = SequenceManager::CreateSequence();
    CSequenceBaseTrack* a = SequenceTrack_Create(TrackType_Graphic);
    CSequenceBaseTrack* b = SequenceTrack_Create(TrackType_Real);
    RValue ab = Objects({a, b});
    Set(s, "tracks", &ab);
    EXPECT_EQ(ObjectsOf(Get(s, "tracks")), (std::vector<VQObjectBase*>{b, a}));
    CSequenceBaseTrack* group = SequenceTrack_Create(TrackType_Group);
    Set(group, "tracks", &ab);  // the tracks leave the sequence's list first
    EXPECT_EQ(ObjectsOf(Get(group, "tracks")), (std::vector<VQObjectBase*>{a, b}));
    EXPECT_EQ(a->parent, group);
    EXPECT_EQ(s->tracks, nullptr);
    // A refused array leaves the list as it was.
    RValue five = Real(5);
    RValue mixed;
    RValue_InitUndefined(&mixed);
    script_view::SetNewArray(&mixed, 2, [&](RValue* item, int32_t i) {
        if (i == 0) RValue_SetObject(item, a);
        else RValue_SetReal(item, 5);
    });
    EXPECT_EQ(Reported([&] { Set(group, "tracks", &mixed); }), "Entry 1 in array passed to tracks property is not a track");
    RValue twice = Objects({a, a});
    EXPECT_NE(Reported([&] { Set(group, "tracks", &twice); }), "");
    Set(group, "tracks", &five);  // not an array: nothing, silently
    EXPECT_EQ(ObjectsOf(Get(group, "tracks")), (std::vector<VQObjectBase*>{a, b}));
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(group->subTracksTail, b);
}

TEST_F(SequenceViewsTest, TrackPropertiesTagsNamesAndKeyframes)
{
    CSequenceBaseTrack* real = SequenceTrack_Create(TrackType_Real);
    EXPECT_STREQ(real->m_className, "SequenceRealTrack");
    RValue name;
    RValue_InitUndefined(&name);
    RValue_AssignString(&name, "gain");
    Set(real, "name", &name);
    RValue_Release(&name);
    EXPECT_EQ(Num(real, "subType"), 5.0);
    RValue off = Real(0);
    Set(real, "enabled", &off);
    Set(real, "enabled", &off);
    EXPECT_TRUE(real->IsDisabled());
    RValue on = Real(1);
    Set(real, "enabled", &on);
    EXPECT_EQ(Num(real, "enabled"), 1.0);
    EXPECT_FALSE(real->IsDisabled());
    RValue three = Real(3);
    Set(real, "interpolation", &three);
    EXPECT_NE(console.text().find("Trying to set interpolation property of track to out-of-bounds value 3.000000\n"),
              std::string::npos);
    CSequenceBaseTrack* group = SequenceTrack_Create(TrackType_Group);
    EXPECT_EQ(Num(group, "keyframes"), -1.0);
    EXPECT_EQ(Num(group, "keyframes", 0), -1.0);
    RValue empty = Objects({});
    EXPECT_EQ(Reported([&] { Set(group, "keyframes", &empty); }), "Track data is corrupted");
    CSequenceBaseTrack* clip = SequenceTrack_Create(TrackType_ClipMask);
    CSequenceBaseTrack* subject = SequenceTrack_Create(TrackType_ClipMask_Subject);
    RValue wrong = Object(subject);
    EXPECT_EQ(Reported([&] { Set(clip, "mask", &wrong); }), "Attempting to set mask track to an invalid value");
    CSequenceBaseTrack* mask = SequenceTrack_Create(TrackType_ClipMask_Mask);
    CSequenceBaseTrack* second = SequenceTrack_Create(TrackType_ClipMask_Mask);
    clip->PushSubTrack(subject);
    clip->PushSubTrack(mask);
    RValue other = Object(second);
    Set(clip, "mask", &other);
    EXPECT_EQ(ObjectsOf(Get(clip, "tracks")), (std::vector<VQObjectBase*>{second, subject}));
    EXPECT_EQ(Get(clip, "mask").obj, second);
}

TEST_F(SequenceViewsTest, InstanceHeadDirectionSequenceAndElement)
{
    CSequence* s = SequenceManager::CreateSequence();
    s->length = 60;
    CSequenceInstance* i = SequenceManager::CreateInstance();
    i->sequenceIndex = s->index;
    RValue v = Real(1000);
    Set(i, "headPosition", &v);
    EXPECT_EQ(i->headPosition, 60.0f);
    EXPECT_EQ(i->previousHeadPosition, 60.0f);
    v = Real(-3);
    Set(i, "headPosition", &v);
    EXPECT_EQ(i->headPosition, 0.0f);
    v = Real(0);
    Set(i, "headDirection", &v);
    EXPECT_EQ(i->headDirection, 1.0f);
    v = Real(-0.2);
    Set(i, "headDirection", &v);
    EXPECT_EQ(i->headDirection, -1.0f);
    v = Real(12);
    Set(i, "sequence", &v);
    EXPECT_NE(console.text().find("sequence property - specified sequence does not exist\n"), std::string::npos);
    EXPECT_EQ(Get(i, "sequence").obj, s);
    EXPECT_EQ(Num(i, "elementID"), -1.0);
    EXPECT_EQ(i->cachedElementId, -1);
    EXPECT_EQ(Reported([&] { Set(i, "paused", &v); }), "Unable to set property");
}

TEST_F(SequenceViewsTest, KeyframeChannelsAreSortedOnAWholeRead)
{
    auto* k = new Keyframe<CRealTrackKey>();
    EXPECT_STREQ(k->m_className, "SequenceKeyframe");
    EXPECT_EQ(Num(k, "frame"), 0.0);
    EXPECT_EQ(Reported([&] { Get(k, "channels", 0); }), "trying to access index 0 from an array with 0 elements");
    std::vector<VQObjectBase*> keys;
    for (int32_t c : {2, 0, 1}) {
        auto* key = new CRealTrackKey();
        key->channel = c;
        keys.push_back(key);
    }
    RValue array = Objects(keys);
    Set(k, "channels", &array);
    EXPECT_EQ(ObjectsOf(Get(k, "channels")), (std::vector<VQObjectBase*>{keys[1], keys[2], keys[0]}));
    auto* again = new CRealTrackKey();
    again->channel = 0;
    RValue twice = Objects({keys[1], again});
    Set(k, "channels", &twice);
    EXPECT_EQ(ObjectsOf(Get(k, "channels")), (std::vector<VQObjectBase*>{again}));
    RValue notKey = Objects({k});
    EXPECT_EQ(Reported([&] { Set(k, "channels", &notKey); }),
              "Entry 0 in array passed to channels property is not an keyframe channel");
    EXPECT_EQ(k->GetKey(0), again);
}

TEST_F(SequenceViewsTest, KeyDataViews)
{
    auto* colour = new CColorTrackKey();
    EXPECT_EQ(RealsOf(Get(colour, "color")), (std::vector<double>{1, 1, 1, 1}));
    RValue parts = Reals({0.5, 1, 0, 0});
    Set(colour, "color", &parts);
    EXPECT_EQ(colour->colour, 0x7F0000FFu);
    RValue wrapping = Reals({1, 1.5, 0, 0});
    Set(colour, "colour", &wrapping);
    EXPECT_EQ(colour->colour & 0xFFu, 126u);
    RValue blue = Real(0xFF0000);
    Set(colour, "color", &blue);
    EXPECT_EQ(RealsOf(Get(colour, "color")), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(Reported([&] { Get(colour, "colour", 4); }), "trying to access index 4 from an array with 4 elements");

    auto* real = new CRealTrackKey();
    CAnimCurve* loose = new CAnimCurve();
    RValue curve = Object(loose);
    Set(real, "curve", &curve);
    EXPECT_EQ(real->embedded, 1);
    EXPECT_EQ(Get(real, "curve").obj, loose);
    RValue missing = Real(99);
    EXPECT_EQ(Reported([&] { Set(real, "curve", &missing); }), "Invalid curve passed to curve property of keyframe channel");
    EXPECT_EQ(Get(real, "curve").obj, loose);
    RValue value = Real(3.5);
    Set(real, "value", &value);
    EXPECT_EQ(Num(real, "curve"), -1.0);

    auto* message = new CMessageEventKey();
    RValue texts;
    RValue_InitUndefined(&texts);
    script_view::SetNewArray(&texts, 2, [](RValue* item, int32_t i) { RValue_AssignString(item, i == 0 ? "a" : "b"); });
    Set(message, "events", &texts);
    EXPECT_EQ(message->eventCount, 2);
    EXPECT_STREQ(message->events[1], "b");
    EXPECT_EQ(Reported([&] { Get(message, "events", 2); }), "Trying to access entry 2 in an array with 2 elements");
    RValue numbers = Reals({1});
    EXPECT_EQ(Reported([&] { Set(message, "events", &numbers); }), "Entry 0 in array passed to events property is not a string");

    auto* text = new CTextTrackKey();
    text->alignment = 0x030201;
    RValue two = Real(2);
    Set(text, "alignmentV", &two);
    EXPECT_EQ(text->alignment, 0x0201u);
    EXPECT_EQ(Num(text, "alignmentV"), 2.0);
    text->alignment = 0;
    RValue big = Real(258);
    Set(text, "alignmentH", &big);
    EXPECT_EQ(text->alignment, 2u);

    auto* instance = new CInstanceTrackKey();
    EXPECT_STREQ(instance->m_className, "SequenceInstanceKeyframeData");
    EXPECT_NE(instance->m_prototype->FindProperty("objectIndex"), nullptr);
    auto* moment = new CMomentEventKey();
    EXPECT_NE(moment->m_prototype->FindProperty("channel"), nullptr);
    EXPECT_NE(moment->FindProperty("event"), nullptr);
}

TEST_F(SequenceViewsTest, EvaluationNodeView)
{
    auto* n = new TrackEvalNode();
    TrackEvalNode_InitScriptProperties(n);
    n->track = SequenceTrack_Create(TrackType_Graphic);
    EXPECT_EQ(RealsOf(Get(n, "colormultiply")), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(RealsOf(Get(n, "coloradd")), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Num(n, "falloffRef"), 100.0);
    EXPECT_EQ(Num(n, "falloffMax"), 10000.0);
    EXPECT_EQ(Num(n, "parent"), -1.0);
    EXPECT_TRUE(RealsOf(Get(n, "activeTracks")).empty());
    RValue add = Real(double(0x80FF0000u));
    Set(n, "coloradd", &add);
    EXPECT_EQ(RealsOf(Get(n, "coloradd")), (std::vector<double>{double(128.0f / 255.0f), 1, 0, 0}));
    EXPECT_EQ(n->setKinds, 1ull << 9);
    RValue short15 = Reals(std::vector<double>(15, 2.0));
    EXPECT_EQ(Reported([&] { Set(n, "matrix", &short15); }), "Invalid array passed to matrix property");
    EXPECT_EQ(n->matrix[0], 0.0f);
    EXPECT_EQ(Reported([&] { Get(n, "matrix", 16); }), "trying to access index 16 from an array with 16 elements");
    RValue full = Reals(std::vector<double>(16, 2.0));
    Set(n, "matrix", &full);
    EXPECT_EQ(n->matrix[5], 2.0f);
    RValue x = Real(7);
    Set(n, "posx", &x);
    EXPECT_EQ(n->matrix[5], 1.0f);
    EXPECT_EQ(n->matrix[12], 7.0f);
    EXPECT_EQ(Num(n, "frameSizeX"), -1.0);
    Set(n, "frameSizeX", &x);
    EXPECT_EQ(n->frameSizeX, 0.0f);
    EXPECT_EQ(Num(n, "thickness"), 0.0);
    RValue id = Get(n, "instanceID");
    EXPECT_EQ(id.kind, uint32_t(VALUE_REF));
    EXPECT_EQ(int32_t(id.v64 & 0xFFFFFFFF), -4);
    n->setKinds = 0;
    Set(n, "gain", &x);
    EXPECT_EQ(n->setKinds, 1ull << 5);
    Set(n, "xorigin", &x);
    EXPECT_TRUE(n->Has(16));
    EXPECT_EQ(n->overrideBits, NODE_OVERRIDE_XORIGIN);
    n->setKinds = 0;
    RValue half = Real(0.5);
    Set(n, "colormultiply", &half, 2);
    EXPECT_EQ(n->colormultiply[1], 0.5f);
    EXPECT_EQ(n->setKinds, 0u);

    auto* text = new TrackEvalNode();
    TrackEvalNode_InitScriptProperties(text);
    text->track = SequenceTrack_Create(TrackType_Text);
    RValue core = Reals({0.5, 1, 0, 0});
    Set(text, "coreColor", &core);
    EXPECT_EQ(text->textEffects->coreAlpha, 0.5f);
    EXPECT_EQ(text->textEffects->coreColour, 0x000000FFu);
    EXPECT_EQ(RealsOf(Get(text, "coreColour")), (std::vector<double>{0.5, 1, 0, 0}));
    Set(text, "glowEnd", &x);
    EXPECT_EQ(text->textEffects->glowEnd, 7.0f);
    EXPECT_EQ(text->textEffects->glowStart, 0.0f);
    EXPECT_TRUE(text->Has(27));
}

TEST_F(SequenceViewsTest, TableMembership)
{
    std::vector<CSequence*> made;
    for (int32_t i = 0; i < 6; ++i) made.push_back(SequenceManager::CreateSequence());
    for (int32_t i = 0; i < 5; ++i)
        if (i != 1) SequenceManager::DestroySequence(made[size_t(i)]);
    EXPECT_EQ(SequenceManager::SequenceCapacity(), 8);
    EXPECT_TRUE(SequenceManager::Contains(made[5]));
    CSequence outside;
    EXPECT_FALSE(SequenceManager::Contains(&outside));
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    EXPECT_TRUE(AnimCurveManager::Contains(curve));
    CAnimCurve loose;
    EXPECT_FALSE(AnimCurveManager::Contains(&loose));
}

}  // namespace
