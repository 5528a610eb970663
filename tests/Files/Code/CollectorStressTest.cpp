#include "CollectorTestSupport.h"

namespace {

class CollectorStressTest : public CollectorTest, public ::testing::WithParamInterface<bool> {};

// Under AddressSanitizer a graph freed while still stored, or a member released
// after its array was deleted, fails at once.
TEST_P(CollectorStressTest, GraphsStoredIntoOldObjectsSurviveEveryFrameAndGarbageGoes)
{
    g_ArrayCopyOnWrite = GetParam();
    RunStress(300, 12345u);
}

INSTANTIATE_TEST_SUITE_P(CopyOnWrite, CollectorStressTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace

namespace {

// The same with sweeps and compactions cut into many small steps, between
// which the graphs change.
TEST_F(CollectorTest, GraphsSurviveSweepsAndCompactionsSpanningFrames)
{
    GC_SetStepMinimumsForTests(1, 16);
    RunStress(300, 4242u);
}

}  // namespace
