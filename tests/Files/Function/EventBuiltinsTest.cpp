// The event and alarm built-ins and their direct entries over a small object
// family: grandparent, parent and child, each event recording which object's
// code ran.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Run/EventPasses.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "tests/Files/Object/CollisionTestSupport.h"

namespace {

struct EventRun {
    int32_t object, type, number;
};
std::vector<EventRun> g_eventRuns;
std::function<void(CInstance*, CInstance*)> g_eventAction;
int32_t g_asyncMapSeen = -2;

void RecordEventRun(CInstance* self, CInstance* other)
{
    g_eventRuns.push_back({g_EventObject, g_EventType, g_EventNumber});
    if (g_EventType == EVENT_OTHER && g_EventNumber >= 60) g_asyncMapSeen = g_AsyncLoadMapIndex;
    if (g_eventAction) g_eventAction(self, other);
}
const CompiledCodeEntry kEventRun{"pkx_Function_event_builtins_test", reinterpret_cast<CompiledFunction>(&RecordEventRun),
                                  nullptr};

constexpr int32_t kGrand = 0, kParent = 1, kChild = 2, kHeir = 3;

class EventBuiltinsTest : public CollisionRoomTest {
protected:
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        g_eventRuns.clear();
        g_eventAction = nullptr;
        g_asyncMapSeen = -2;
        auto events = [](std::vector<std::pair<int32_t, int32_t>> list) {
            std::vector<ObjectImageEvent> out;
            for (auto [type, number] : list) out.push_back({type, number, 1});
            return out;
        };
        ObjectImageEntry grand = CollisionObject("oGrand", -1, false, events({{EVENT_STEP, 0}, {EVENT_OTHER, 10}}));
        ObjectImageEntry parent = CollisionObject("oParent", -1, false, events({{EVENT_STEP, 0}}));
        parent.parent = kGrand;
        ObjectImageEntry child = CollisionObject(
            "oChild", -1, false,
            events({{EVENT_STEP, 0}, {EVENT_OTHER, 25}, {EVENT_ALARM, 0}, {EVENT_OTHER, 75}, {EVENT_OTHER, 10}}));
        child.parent = kParent;
        ObjectImageEntry heir = CollisionObject("oHeir", -1, false, events({{EVENT_OTHER, 10}}));
        heir.parent = kParent;  // inherits the parent's Step
        LoadObjects({grand, parent, child, heir});
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr) entry.value->code->m_functionEntry = &kEventRun;
            }
        });
        Function_FreeTable();
        Misc_RegisterBuiltins();
        m_room = new CRoom();
        RoomTable_SetCurrent(m_room);
    }
    void TearDown() override
    {
        g_eventAction = nullptr;
        HTTP_ClearContexts();
        Function_FreeTable();
        RValue_ReleaseIfRef(&m_result);
        DeleteCurrentRoom(m_room);
        CollisionRoomTest::TearDown();
    }

    const RValue& Call(const char* name, CInstance* self, std::vector<double> arguments)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) RValue_InitReal(&args[i], arguments[i]);
        RValue_ReleaseIfRef(&m_result);
        RValue_InitUndefined(&m_result);
        BuiltinNameScope scope(name);
        Function_Entry(id)->function(m_result, self, self, int32_t(args.size()), args.data());
        return m_result;
    }
    // "object:type:number" of each event that ran; cleared.
    static std::string Runs()
    {
        std::string s;
        for (const EventRun& r : g_eventRuns)
            s += std::to_string(r.object) + ":" + std::to_string(r.type) + ":" + std::to_string(r.number) + " ";
        g_eventRuns.clear();
        return s;
    }

    CRoom* m_room = nullptr;
    RValue m_result{};
};

TEST_F(EventBuiltinsTest, PerformUserAndInheritedEvents)
{
    CInstance* child = Make(kChild, 0, 0);
    CInstance* heir = Make(kHeir, 0, 0);
    // Every Step calls event_inherited: one level up per call, ending at the
    // object without a parent.
    g_eventAction = [&](CInstance* self, CInstance* other) {
        if (g_EventType == EVENT_STEP) EventInherited(self, other);
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* runs;
        double result;  // -1: no result to check
    };
    const std::vector<Case> cases = {
        {"user 15 is Other 25", [&] { Call("event_user", child, {15}); }, "2:7:25 ", -1},
        {"user 0 is Other 10", [&] { Call("event_user", child, {0}); }, "2:7:10 ", -1},
        {"nested inherited climbs", [&] { Call("event_perform", child, {EVENT_STEP, 0}); }, "2:3:0 1:3:0 0:3:0 ", 1},
        {"inherited event starts at its owner", [&] { Call("event_perform", heir, {EVENT_STEP, 0}); },
         "1:3:0 0:3:0 ", 1},
        {"missing event is true", [&] { Call("event_perform", child, {EVENT_STEP, 2}); }, "", 1},
        {"another object's event", [&] { Call("event_perform_object", child, {kGrand, EVENT_OTHER, 10}); }, "0:7:10 ",
         1},
        {"direct user entry", [&] { EXPECT_TRUE(EventUser(heir, heir, 0)); }, "3:7:10 ", -1},
        {"direct perform entries",
         [&] {
             EXPECT_TRUE(EventPerform(heir, heir, EVENT_OTHER, 10));
             EXPECT_TRUE(EventPerformObject(heir, heir, kChild, EVENT_OTHER, 25));
         },
         "3:7:10 2:7:25 ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_EQ(Runs(), c.runs);
        if (c.result >= 0) {
            EXPECT_EQ(RValue_Kind(&m_result), VALUE_BOOL);
            EXPECT_EQ(m_result.real, c.result);
        }
    }

    // Outside any event there is no object to climb from.
    ScriptError_ResetForTests();
    Call("event_inherited", child, {});
    EXPECT_EQ(RuntimeError_LastMessage(), std::string("Attempt to dispatch event on non-instance object"));
    EXPECT_EQ(Runs(), "");
}

TEST_F(EventBuiltinsTest, ExceptionsAreReportedOnlyUnderEventPerform)
{
    CInstance* child = Make(kChild, 0, 0);
    g_eventAction = [](CInstance*, CInstance*) {
        RValue thrown;
        RValue_InitReal(&thrown, 7);
        throw VQPKXException(thrown);
    };
    bool passedOut = false;
    try {
        Call("event_perform_object", child, {kChild, EVENT_OTHER, 25});
    } catch (const VQPKXException& e) {
        passedOut = e.Value().real == 7;
    }
    EXPECT_TRUE(passedOut);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Call("event_perform", child, {EVENT_OTHER, 25}), ::testing::ExitedWithCode(1), "");
}

TEST_F(EventBuiltinsTest, AlarmsSetReadAndFire)
{
    CInstance* child = Make(kChild, 0, 0);
    CInstance* grand = Make(kGrand, 0, 0);  // no Alarm 0 event
    auto step = [&] {
        HandleAlarms();
        std::string fired;
        for (const EventRun& r : g_eventRuns)
            if (r.type == EVENT_ALARM) fired += std::to_string(r.number) + " ";
        g_eventRuns.clear();
        return fired;
    };

    Call("alarm_set", child, {0, 1});
    EXPECT_EQ(Call("alarm_get", child, {0}).real, 1.0);
    EXPECT_EQ(step(), "0 ");

    Call("alarm_set", child, {0, 0});
    EXPECT_EQ(step(), "");
    EXPECT_EQ(Call("alarm_get", child, {0}).real, -1.0);
    EXPECT_EQ(step(), "");

    // Without the event the counter keeps its value.
    Call("alarm_set", grand, {0, 3});
    step();
    EXPECT_EQ(Call("alarm_get", grand, {0}).real, 3.0);

    // Indices outside 0..11: read as -1, written nowhere.
    Call("alarm_set", child, {11, 9});
    Call("alarm_set", child, {-1, 5});
    Call("alarm_set", child, {12, 5});
    EXPECT_EQ(Call("alarm_get", child, {11}).real, 9.0);
    EXPECT_EQ(Call("alarm_get", child, {12}).real, -1.0);
    EXPECT_EQ(Call("alarm_get", child, {-1}).real, -1.0);
    for (int32_t i = 0; i < 11; ++i) EXPECT_NE(child->GetAlarm(i), 5) << i;
}

TEST_F(EventBuiltinsTest, AsyncEventsRunWithTheirMapAndDestroyIt)
{
    CInstance* child = Make(kChild, 0, 0);
    (void)child;
    for (int32_t number : {75, 10}) {
        SCOPED_TRACE(number);
        const int32_t map = CreateDsMap(0);
        Call("event_perform_async", child, {double(number), double(map)});
        EXPECT_EQ(Runs(), "");  // nothing until the asynchronous pass
        g_asyncMapSeen = -2;
        HandleAsyncEvents();
        EXPECT_EQ(Runs(), number == 75 ? "2:7:75 " : "");
        EXPECT_EQ(g_asyncMapSeen, number == 75 ? map : -2);
        EXPECT_EQ(DS_MapAt(map), nullptr);
    }
}

}  // namespace
