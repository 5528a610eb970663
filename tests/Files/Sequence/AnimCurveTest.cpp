// Animation curves: sampling (linear, Catmull-Rom, Bezier), evaluation with
// clamping and extrapolation, rebuilds driven by change stamps, and the table.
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
