// Animation curves: sampling (linear, Catmull-Rom, Bezier), evaluation with
// clamping and extrapolation, rebuilds driven by change stamps, and the table.
#include <functional>
#include <string>

#include "SequenceTestSupport.h"
#include "tests/support/ConsoleCapture.h"

namespace {

using AnimCurveTest = SequenceTest;

TEST_F(AnimCurveTest, LinearChannelsClampTheirPositionAndExtrapolateInsideIt)
{
    CAnimCurveChannel* c = MakeCurve(0, {{0, 0}, {1, 10}})->channels[0];
    EXPECT_FLOAT_EQ(c->Evaluate(0.25f), 2.5f);
    EXPECT_FLOAT_EQ(c->Evaluate(-3), 0.0f);
    EXPECT_FLOAT_EQ(c->Evaluate(7), 10.0f);
    CAnimCurveChannel* late = MakeCurve(0, {{0.2f, 0}, {1, 1}})->channels[0];
    EXPECT_FLOAT_EQ(late->Evaluate(0), -0.25f);
    // A segment whose two samples share their x: the earlier one's value.
    CAnimCurveChannel* step = MakeCurve(0, {{0, 1}, {0.5f, 2}, {0.5f, 8}})->channels[0];
    EXPECT_FLOAT_EQ(step->Evaluate(0.5f), 2.0f);
}

TEST_F(AnimCurveTest, ChannelsWithTooFewSamplesEvaluateWithoutReadingPastThem)
{
    ConsoleCapture console;
    EXPECT_EQ(MakeCurve(0, {})->channels[0]->Evaluate(0.5f), 0.0f);
    EXPECT_EQ(MakeCurve(0, {{0.3f, 4}})->channels[0]->Evaluate(0.9f), 4.0f);
    EXPECT_EQ(MakeCurve(1, {{0.3f, 4}})->channels[0]->Evaluate(0.9f), 0.0f);
    EXPECT_EQ(MakeCurve(2, {})->channels[0]->Evaluate(0.1f), 0.0f);
    // No iterations: only the last point remains.
    EXPECT_EQ(MakeCurve(1, {{0, 1}, {1, 3}}, 0)->channels[0]->Evaluate(0.2f), 3.0f);
    EXPECT_NE(console.text().find("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required"),
              std::string::npos);
    EXPECT_NE(console.text().find("Cannot evaluate bezier animation curve, a minimum of 2 points is required"),
              std::string::npos);
}

TEST_F(AnimCurveTest, CatmullRomSamplesRiseInXWithExactEnds)
{
    for (float scale : {1.0f, 100.0f}) {
        CAnimCurveChannel* c = MakeCurve(1, {{0, 0}, {0.4f, 1 * scale}, {1, 0.2f * scale}})->channels[0];
        c->UpdateSamples();
        ASSERT_EQ(c->samples.size(), 33u);
        EXPECT_EQ(c->samples.front().x, 0.0f);
        EXPECT_EQ(c->samples.front().y, 0.0f);
        EXPECT_EQ(c->samples.back().x, 1.0f);
        EXPECT_EQ(c->samples.back().y, 0.2f * scale);
        for (size_t i = 1; i < c->samples.size(); ++i) {
            EXPECT_GE(c->samples[i].x, c->samples[i - 1].x) << i;
            const float segmentEnd = i <= 16 ? 0.4f : 1.0f;
            EXPECT_LE(c->samples[i].x, segmentEnd) << i;
        }
        EXPECT_EQ(c->samples[16].x, 0.4f);
        EXPECT_FLOAT_EQ(c->samples[16].y, 1 * scale);
    }
}

TEST_F(AnimCurveTest, AStraightBezierAndARebuildAfterAPointChanges)
{
    CAnimCurveChannel* c = MakeCurve(2, {{0, 0}, {1, 4}})->channels[0];
    c->UpdateSamples();
    ASSERT_EQ(c->samples.size(), 33u);
    for (const AnimCurveSample& s : c->samples) EXPECT_NEAR(s.y, 4 * s.x, 1e-5f);
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 2.0f);

    CCurvePoint* end = c->points[1];
    end->value = 8;
    end->MarkChanged();
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 4.0f);
    // Changing the type empties the cache as the script setter does.
    c->type = 0;
    c->samples.clear();
    c->MarkChanged();
    c->UpdateSamples();
    EXPECT_EQ(c->samples.size(), 2u);
}

TEST_F(AnimCurveTest, TheTableReusesSlotsAndForgetsFreedCurves)
{
    for (int i = 0; i < 5; ++i) AnimCurveManager::CreateCurve();
    EXPECT_EQ(AnimCurveManager::Capacity(), 8);
    CAnimCurve* third = AnimCurveManager::GetCurve(3);
    AnimCurveManager::DestroyCurve(third);
    EXPECT_EQ(AnimCurveManager::GetCurve(3), nullptr);
    EXPECT_EQ(AnimCurveManager::Count(), 4);
    EXPECT_EQ(AnimCurveManager::CreateCurve()->index, 3);
    // Without the collector a destroyed curve goes at once, its channels with it.
    GC_SetEnabled(false);
    CAnimCurve* doomed = MakeCurve(0, {{0, 0}, {1, 1}});
    const int32_t slot = doomed->index;
    AnimCurveManager::DestroyCurve(doomed);
    EXPECT_EQ(AnimCurveManager::GetCurve(slot), nullptr);
    EXPECT_FALSE(AnimCurve_IndexExists(slot));
    EXPECT_EQ(AnimCurveManager::GetCurve(-1), nullptr);
    EXPECT_EQ(AnimCurveManager::GetCurve(99), nullptr);
}

}  // namespace

#include "Files/Code/Array.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Code/String.h"

namespace {

TEST_F(AnimCurveTest, ScriptViewsReadAndWriteCurvesChannelsAndPoints)
{
    ConsoleCapture console;
    ErrorDialog_SetFunction([](const char*, bool) { return true; });
    CAnimCurve* curve = MakeCurve(0, {{0, 0}, {1, 10}});
    EXPECT_STREQ(curve->m_className, "AnimationCurve");
    RValue name = Get(curve, "name");
    EXPECT_STREQ(RValue_StringText(&name), "");
    RValue text;
    RValue_InitUnset(&text);
    RValue_AssignString(&text, "curveNew");
    Set(curve, "name", &text);
    RValue_Release(&text);
    RValue_Release(&name);
    EXPECT_STREQ(curve->name, "curveNew");

    CAnimCurveChannel* channel = curve->channels[0];
    RValue channels = Get(curve, "channels");
    ASSERT_EQ(RValue_Kind(&channels), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(channels.arr), 1);
    EXPECT_EQ(ArrayRef_ItemAt(channels.arr, 0)->obj, channel);
    RValue first = Get(curve, "channels", 0);
    EXPECT_EQ(first.obj, channel);

    // A point's value through its view forces the channel to rebuild.
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5.0f);
    RValue number;
    RValue_InitReal(&number, 20);
    Set(channel->points[1], "value", &number);
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10.0f);
    RValue iterations = Get(channel, "iterations");
    EXPECT_EQ(iterations.real, 16.0);
    RValue_InitReal(&number, 1);
    Set(channel, "type", &number);
    EXPECT_TRUE(channel->samples.empty());

    // Replacing the points keeps the kept ones and checks every entry.
    RValue points = Get(channel, "points");
    EXPECT_EQ(Reported([&] { Set(curve, "channels", &points); }),
              "Entry 0 in array passed to channels property is not an animation curve channel");
    EXPECT_EQ(Reported([&] { Set(channel, "points", &points, 0); }),
              "Can't currently set an individual element of the points property");
    EXPECT_EQ(Reported([&] { Get(channel, "type", 2); }), "trying to index a property which is not an array");
    EXPECT_EQ(Reported([&] { Get(curve, "channels", 3); }), "Trying to access entry 3 in an array with 1 elements");
    Set(channel, "points", &channels);  // not points: refused
    EXPECT_EQ(channel->points.size(), 2u);
    RValueArray_Resize(points.arr, 1);
    Set(channel, "points", &points);
    EXPECT_EQ(channel->points.size(), 1u);
    RValue_Release(&points);
    RValue_Release(&channels);
    RValue_Release(&first);
}

}  // namespace
