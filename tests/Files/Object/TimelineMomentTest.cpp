// Timeline moments run as events of type 100000.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/FunctionTypes.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "Files/Time/TimeLine.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/TestGame.h"

namespace {

struct Call {
    int32_t script;
    CInstance* self;
    CInstance* other;
    int32_t type, object, number, depth;
};
std::vector<Call> g_calls;

template <int N>
RValue* Moment(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    g_calls.push_back({N, self, other, g_EventType, g_EventObject, g_EventNumber, g_EventDepth});
    return result;
}
void EventMoment(CInstance* self, CInstance* other) { Moment<-1>(self, other, nullptr, 0, nullptr); }
const CompiledCodeEntry kEventMoment{"pkx_Timeline_test", reinterpret_cast<CompiledFunction>(&EventMoment), nullptr};

class TimelineMomentTest : public ObjectRuntimeTest {
protected:
    void TearDown() override
    {
        TimeLine_Free();
        ObjectRuntimeTest::TearDown();
    }
};

TEST_F(TimelineMomentTest, TaggedIdsAndEventsRunWithTheMomentGlobals)
{
    TestGame game;
    game.AddScriptFunction("m0", &Moment<0>);
    game.AddScriptFunction("m1", &Moment<1>);
    game.AddScriptFunction("m2", &Moment<2>);
    game.AddScriptFunction("m3", &Moment<3>);
    game.AddScriptFunction("m4", &Moment<4>);
    game.AddScriptFunction("m5", &Moment<5>);
    game.AddScriptFunction("m6", &Moment<6>);
    game.AddScriptFunction("m7", &Moment<7>);
    ASSERT_TRUE(game.Load());
    g_calls.clear();

    TimeLine_Add();
    int32_t index = TimeLine_Add();
    CTimeLine* timeLine = TimeLine_Find(index);
    auto* event = new CEvent;
    event->code = new CCode(0, 0);
    event->code->m_functionEntry = &kEventMoment;
    timeLine->AddMomentAction(30, event);
    timeLine->AddMoment(10, 5);
    timeLine->AddMoment(20, 100007);
    timeLine->AddMoment(10, 6);  // the time is taken: nothing changes
    timeLine->AddMomentAction(25, nullptr);
    ASSERT_EQ(timeLine->GetMomentCount(), 4);
    EXPECT_EQ(timeLine->GetMomentTime(2), 25);
    EXPECT_EQ(timeLine->GetMomentTime(4), 0);

    auto* self = new CInstance(0.0f, 0.0f, 100001, 0, false);
    auto* other = new CInstance(0.0f, 0.0f, 100002, 0, false);
    g_EventType = 3;
    g_EventObject = 8;
    g_EventNumber = 1;
    for (int32_t moment = 0; moment < 5; ++moment) PerformTimelineMoment(self, other, index, moment);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].script, 5);  // 5 is taken as script id 100005
    EXPECT_EQ(g_calls[0].number, 10);
    EXPECT_EQ(g_calls[1].script, 7);
    EXPECT_EQ(g_calls[1].number, 20);
    EXPECT_EQ(g_calls[2].script, -1);
    EXPECT_EQ(g_calls[2].number, 30);
    for (const Call& call : g_calls) {
        EXPECT_EQ(call.self, self);
        EXPECT_EQ(call.other, other);
        EXPECT_EQ(call.type, EVENT_TIMELINE_MOMENT);
        EXPECT_EQ(call.object, index);
        EXPECT_EQ(call.depth, 0);  // moments are not nested dispatches
    }
    EXPECT_EQ(g_EventType, 3);
    EXPECT_EQ(g_EventObject, 8);
    EXPECT_EQ(g_EventNumber, 1);

    // Missing timelines and a pending room change run nothing.
    g_calls.clear();
    PerformTimelineMoment(self, other, 9, 0);
    PerformTimelineMoment(self, other, -1, 0);
    PendingRoom = 2;
    PerformTimelineMoment(self, other, index, 0);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
