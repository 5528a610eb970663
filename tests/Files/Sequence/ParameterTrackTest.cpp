// Parameter tracks: sample lists from constant and curve keys, hold and
// linear interpolation, stretched keys, colour channels, integrals and the
// sub-type names.
#include <string>

#include "SequenceTestSupport.h"
#include "tests/support/ConsoleCapture.h"

namespace {

using ParameterTrackTest = SequenceTest;

void Real(CSequenceRealTrack* t, float frame, float length, bool stretch, float value, int32_t curve = -1)
{
    AddKey(t->keyframes, frame, length, stretch, [&](CRealTrackKey* k) {
        k->value = value;
        k->curve = curve;
    });
}

float ValueAt(CSequenceParameterTrack* t, float time, int32_t channel = 0)
{
    float v = -99;
    t->GetValue(channel, time, 60, &v);
    return v;
}

std::string Samples(CSequenceParameterTrack* t, int32_t channel = 0)
{
    float unused;
    t->GetChannelValue(channel, 0, 60, &unused);
    std::string s;
    for (const ParameterSample& p : t->channels[size_t(channel)].samples)
        s += "(" + std::to_string(int(p.time)) + "," + std::to_string(int(p.value)) + ")";
    return s;
}

TEST_F(ParameterTrackTest, HoldInterpolationAndStretchedKeys)
{
    auto* t = new CSequenceRealTrack();
    Real(t, 0, 1, false, 0);
    Real(t, 10, 0, false, 10);
    EXPECT_EQ(Samples(t), "(0,0)(10,10)");
    EXPECT_FLOAT_EQ(ValueAt(t, 5), 0.0f);
    EXPECT_FLOAT_EQ(ValueAt(t, 10), 10.0f);
    t->interpolation = 1;
    EXPECT_FLOAT_EQ(ValueAt(t, 5), 5.0f);
    // Outside the samples the ends hold whatever the interpolation.
    EXPECT_FLOAT_EQ(ValueAt(t, -4), 0.0f);
    EXPECT_FLOAT_EQ(ValueAt(t, 50), 10.0f);

    auto* held = new CSequenceRealTrack();
    Real(held, 0, 4, false, 3);
    Real(held, 10, 0, false, 7);
    held->interpolation = 1;
    EXPECT_EQ(Samples(held), "(0,3)(4,3)(10,7)");
    EXPECT_FLOAT_EQ(ValueAt(held, 7), 5.0f);

    auto* stretched = new CSequenceRealTrack();
    Real(stretched, 0, 4, true, 3);
    Real(stretched, 10, 0, false, 7);
    EXPECT_EQ(Samples(stretched), "(0,3)(10,3)(10,7)");

    // A stretched last key of a 60-frame sequence holds until frame 61.
    auto* last = new CSequenceRealTrack();
    Real(last, 20, 0, true, 2);
    EXPECT_EQ(Samples(last), "(20,2)(61,2)");

    // Keys for channel 0 only: channel 2 has nothing to say.
    float v = 42;
    EXPECT_FALSE(held->GetValue(2, 5, 60, &v));
    EXPECT_EQ(v, 42.0f);
}

TEST_F(ParameterTrackTest, ColourChannelsHoldAFrameEarlier)
{
    auto* t = new CSequenceColorTrack();
    AddKey(t->keyframes, 0, 4, true, [](CColorTrackKey* k) { k->colour = 0x80FF0000u; });
    AddKey(t->keyframes, 10, 0, false, [](CColorTrackKey* k) { k->colour = 0xFF0000FFu; });
    EXPECT_EQ(Samples(t, 0), "(0,0)(9,0)(10,1)");
    float alpha = 0, blue = 0;
    ASSERT_TRUE(t->GetChannelValue(0, 5, 60, &alpha));
    ASSERT_TRUE(t->GetChannelValue(3, 5, 60, &blue));
    EXPECT_FLOAT_EQ(alpha, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(blue, 1.0f);
    uint32_t packed = 0;
    ASSERT_TRUE(t->GetValue(0, 5, 60, &packed));
    EXPECT_EQ(packed, 0x80FF0000u);
    t->interpolation = 1;
    ASSERT_TRUE(t->GetValue(0, 9.5f, 60, &packed));
    EXPECT_EQ(packed & 0xFFu, 127u);  // red halfway over the last frame
}

TEST_F(ParameterTrackTest, CurveKeysStretchOverTheirSpanAndRebuildWhenTheCurveChanges)
{
    ConsoleCapture console;
    CAnimCurve* curve = MakeCurve(0, {{0, 1}, {0.5f, 4}, {1, 2}});
    auto* t = new CSequenceRealTrack();
    Real(t, 20, 10, false, 0, curve->index);
    EXPECT_EQ(Samples(t), "(20,1)(25,4)(30,2)");
    curve->channels[0]->points[1]->value = 6;
    curve->channels[0]->points[1]->MarkChanged();
    EXPECT_FLOAT_EQ(ValueAt(t, 25), 6.0f);

    auto* missing = new CSequenceRealTrack();
    Real(missing, 0, 10, false, 0, 99);
    float v = 7;
    EXPECT_FALSE(missing->GetValue(0, 5, 60, &v));
    EXPECT_EQ(v, 7.0f);
    EXPECT_NE(console.text().find("Could not find anim curve.\n"), std::string::npos);
}

TEST_F(ParameterTrackTest, IntegralsAndDisabledTracks)
{
    auto* t = new CSequenceRealTrack();
    Real(t, 0, 0, true, 2);
    float v = 0;
    ASSERT_TRUE(t->GetChannelValue(0, 0, 60, &v));
    ASSERT_TRUE(t->IntegrateChannel(0, 3, 8, 60, &v));
    EXPECT_FLOAT_EQ(v, 10.0f);
    ASSERT_TRUE(t->IntegrateChannel(0, 8, 3, 60, &v));
    EXPECT_FLOAT_EQ(v, 0.0f);

    auto* ramp = new CSequenceRealTrack();
    Real(ramp, 0, 0, false, 0);
    Real(ramp, 10, 0, false, 10);
    ramp->interpolation = 1;
    ASSERT_TRUE(ramp->GetChannelValue(0, 0, 60, &v));
    ASSERT_TRUE(ramp->IntegrateChannel(0, 0, 10, 60, &v));
    EXPECT_FLOAT_EQ(v, 50.0f);

    t->SetTag(new TagDisable());
    v = 3;
    EXPECT_FALSE(t->GetValue(0, 5, 60, &v));
    EXPECT_FALSE(t->IntegrateChannel(0, 3, 8, 60, &v));
    EXPECT_EQ(v, 3.0f);
}

TEST_F(ParameterTrackTest, SubTypesFromNames)
{
    auto* t = new CSequenceRealTrack();
    const std::pair<const char*, int32_t> cases[] = {
        {"IMAGE_ANGLE", 8}, {"rotation", 8}, {"gain", 5}, {"image_angle1", 0}, {"rotation ", 0},
        {"audioEffect_tremolo", 45}, {"frame_size", 20}, {nullptr, 0},
    };
    for (auto [name, expected] : cases) {
        Sequence_FreeText(t->name);
        t->name = Sequence_CopyText(name);
        Track_SetSubTypeFromName(t);
        EXPECT_EQ(t->subType, expected) << (name != nullptr ? name : "null");
    }
}

}  // namespace
