// The per-step event passes over a small room: the pass stamp rule, the
// alarms, the timelines, outside room and boundary, views, the asynchronous
// events and the legacy joysticks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Conversion.h"
#include "Files/Code/String.h"
#include "Files/Graphics/Graphics_Support/Camera.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/EventPasses.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Time/TimeLine.h"
#include "tests/Files/Object/CollisionTestSupport.h"

namespace {

// Runs after an event has been recorded, with the event's self.
std::function<void(CInstance*)> g_onEvent;

void RecordAndAct(CInstance* self, CInstance* other)
{
    RecordEvent(self, other);
    if (g_onEvent) g_onEvent(self);
}
const CompiledCodeEntry kRecordAndAct{"pkx_EventPasses_test", reinterpret_cast<CompiledFunction>(&RecordAndAct),
                                      nullptr};

std::vector<ObjectImageEvent> EventsOf(std::initializer_list<std::pair<int32_t, int32_t>> list)
{
    std::vector<ObjectImageEvent> events;
    for (auto [type, number] : list) events.push_back({type, number, 1});
    return events;
}

class EventPassesTest : public CollisionRoomTest {
protected:
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        g_onEvent = nullptr;
        m_room = new CRoom();
        m_room->width = 100;
        m_room->height = 80;
        RoomTable_SetCurrent(m_room);
    }
    void TearDown() override
    {
        g_onEvent = nullptr;
        HTTP_ClearContexts();
        TimeLine_Free();
        Joystick_SetQuery(nullptr);
        Joystick_Reset();
        g_RunOptions.noDirectInput = false;
        DeleteCurrentRoom(m_room);
        CollisionRoomTest::TearDown();
    }

    // Objects whose every event records itself and then runs g_onEvent.
    void Load(const std::vector<std::optional<ObjectImageEntry>>& entries)
    {
        LoadObjects(entries);
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr)
                    entry.value->code->m_functionEntry = &kRecordAndAct;
            }
        });
    }

    // "id:number" for each recorded event of the type, in order; cleared.
    static std::string Take(int32_t type)
    {
        std::string s;
        for (const SeenEvent& e : SeenEvents())
            if (e.type == type) s += std::to_string(e.self) + ":" + std::to_string(e.number) + " ";
        SeenEvents().clear();
        return s;
    }

    CRoom* m_room = nullptr;
};

TEST_F(EventPassesTest, StepPassesSkipNewAndRetiredInstances)
{
    Load({CollisionObject("oStep", -1, false, EventsOf({{EVENT_STEP, 0}, {EVENT_STEP, 1}, {EVENT_STEP, 2}}))});
    CInstance* a = Make(0, 10, 10);
    // a's Step makes another instance of the same object: the pass leaves it
    // for the next step, whichever sub-type is running.
    g_onEvent = [&](CInstance* self) {
        if (self == a) Make(0, 20, 20);
    };
    struct Case {
        int32_t subType;
        const char* firstStep;
        const char* secondStep;
    };
    for (Case c : {Case{STEP_BEGIN, "100001:1 ", "100001:1 100002:1 "},
                   Case{STEP_NORMAL, "100001:0 100002:0 ", "100001:0 100002:0 100003:0 "},
                   Case{STEP_END, "100001:2 100002:2 100003:2 ", "100001:2 100002:2 100003:2 100004:2 "}}) {
        SCOPED_TRACE(c.subType);
        HandleStepEvents(c.subType);
        EXPECT_EQ(Take(EVENT_STEP), c.firstStep);
        g_onEvent = nullptr;
        HandleStepEvents(c.subType);
        EXPECT_EQ(Take(EVENT_STEP), c.secondStep);
        g_onEvent = [&](CInstance* self) {
            if (self == a) Make(0, 20, 20);
        };
    }
    g_onEvent = nullptr;

    // Marked for deletion, deactivated and deferred destruction take part in no pass.
    CInstance* b = Make(0, 0, 0);
    CInstance* c = Make(0, 0, 0);
    CInstance* d = Make(0, 0, 0);
    b->m_Instflags |= INSTANCE_DELETED;
    c->m_Instflags |= INSTANCE_DEACTIVATED;
    d->m_Instflags |= INSTANCE_DESTROY_DEFERRED;
    HandleStepEvents(STEP_NORMAL);
    const std::string seen = Take(EVENT_STEP);
    for (CInstance* gone : {b, c, d}) EXPECT_EQ(seen.find(std::to_string(gone->id)), std::string::npos) << seen;
}

TEST_F(EventPassesTest, AlarmsCountDownAndFireOnce)
{
    Load({CollisionObject("oAlarm", -1, false, EventsOf({{EVENT_ALARM, 0}, {EVENT_ALARM, 11}})),
          CollisionObject("oNoAlarm", -1)});
    struct Case {
        int32_t set;           // alarm 0 before the first pass
        const char* fireSteps;  // the passes (1-based) in which it fired
    };
    for (Case c : {Case{1, "1 "}, Case{3, "3 "}, Case{0, ""}, Case{-1, ""}}) {
        SCOPED_TRACE(c.set);
        CInstance* a = Make(0, 0, 0);
        a->SetAlarm(0, c.set);
        std::string fired;
        for (int32_t step = 1; step <= 5; ++step) {
            HandleAlarms();
            if (!Take(EVENT_ALARM).empty()) fired += std::to_string(step) + " ";
        }
        EXPECT_EQ(fired, c.fireSteps);
        EXPECT_EQ(a->GetAlarm(0), -1);
        a->m_Instflags |= INSTANCE_DELETED;
    }

    // Alarm 11 fires with its own number; an alarm set again in its own event
    // runs again; an object without that alarm event keeps its alarm still.
    CInstance* a = Make(0, 0, 0);
    CInstance* quiet = Make(1, 0, 0);
    quiet->SetAlarm(0, 2);
    a->SetAlarm(11, 1);
    int32_t rearm = 1;
    g_onEvent = [&](CInstance* self) {
        if (rearm-- > 0) self->SetAlarm(11, 2);
    };
    std::string seen;
    for (int32_t step = 1; step <= 4; ++step) {
        HandleAlarms();
        seen += Take(EVENT_ALARM);
    }
    EXPECT_EQ(seen, std::to_string(a->id) + ":11 " + std::to_string(a->id) + ":11 ");
    EXPECT_EQ(quiet->GetAlarm(0), 2);

    // An instance made by an alarm event in the pass is not counted down by it.
    CInstance* b = Make(0, 0, 0);
    b->SetAlarm(0, 1);
    CInstance* made = nullptr;
    g_onEvent = [&](CInstance*) {
        if (made == nullptr) {
            made = Make(0, 0, 0);
            made->SetAlarm(0, 1);
        }
    };
    HandleAlarms();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetAlarm(0), 1);
    HandleAlarms();
    EXPECT_EQ(made->GetAlarm(0), 0);
}

class TimelinePassTest : public EventPassesTest {
protected:
    void SetUp() override
    {
        EventPassesTest::SetUp();
        Load({CollisionObject("oTimeline", -1)});
        m_index = TimeLine_Add();
        Fill(m_index, {0, 2, 5, 10});
        m_instance = Make(0, 0, 0);
        m_instance->SetTimelineIndex(m_index);
        m_instance->m_Instflags |= INSTANCE_TIMELINE_RUNNING;
    }
    void TearDown() override
    {
        TimeLine_Free();
        EventPassesTest::TearDown();
    }
    // Moments at the times, each an event that records itself and runs g_onEvent.
    static void Fill(int32_t index, std::initializer_list<int32_t> times)
    {
        for (int32_t time : times) {
            // The timeline owns its actions and their code.
            auto* event = new CEvent;
            event->code = new CCode(0, 0);
            event->code->m_functionEntry = &kRecordAndAct;
            TimeLine_Find(index)->AddMomentAction(time, event);
        }
    }
    // The instance runs a new timeline with moments at the times.
    InstanceMotionState* Run(std::initializer_list<int32_t> times, float position, float speed)
    {
        const int32_t index = TimeLine_Add();
        Fill(index, times);
        m_instance->SetTimelineIndex(index);
        m_instance->SetTimelinePosition(position);
        m_instance->SetTimelineSpeed(speed);
        return m_instance->pPath;
    }
    // The moment times raised by one pass.
    std::string Moments()
    {
        HandleTimelines();
        std::string s;
        for (const SeenEvent& e : SeenEvents())
            if (e.type == EVENT_TIMELINE_MOMENT) s += std::to_string(e.number) + " ";
        SeenEvents().clear();
        return s;
    }
    int32_t m_index = -1;
    CInstance* m_instance = nullptr;
};

TEST_F(TimelinePassTest, SpeedsPositionsAndLooping)
{
    InstanceMotionState* state = m_instance->pPath;
    ASSERT_NE(state, nullptr);

    // Forward at speed 1: the moment at each whole position, in [pos, pos + 1).
    state->i_timelinespeed = 1.0f;
    std::string seen;
    for (int32_t step = 0; step < 6; ++step) seen += "[" + Moments() + "]";
    EXPECT_EQ(seen, "[0 ][][2 ][][][5 ]");
    EXPECT_EQ(state->i_timelineposition, 6.0f);
    EXPECT_EQ(state->i_timelineprevposition, 5.0f);

    // Speed 0 with the position moved by a script: every moment from the old
    // position up to, not including, the new one.
    state->i_timelinespeed = 0.0f;
    state->i_timelineposition = 0.0f;
    state->i_timelineprevposition = 0.0f;
    EXPECT_EQ(Moments(), "");
    state->i_timelineposition = 10.0f;
    EXPECT_EQ(Moments(), "0 2 5 ");
    EXPECT_EQ(Moments(), "");

    // Backwards: the moments in (pos + speed, pos], highest first.
    state->i_timelinespeed = -6.0f;
    state->i_timelineposition = 10.0f;
    EXPECT_EQ(Moments(), "10 5 ");
    EXPECT_EQ(state->i_timelineposition, 4.0f);

    // A moment that sets the position keeps it: the speed is not added.
    state->i_timelinespeed = 1.0f;
    state->i_timelineposition = 2.0f;
    g_onEvent = [&](CInstance* self) { self->SetTimelinePosition(8.0f); };
    EXPECT_EQ(Moments(), "2 ");
    EXPECT_EQ(state->i_timelineposition, 8.0f);
    g_onEvent = nullptr;

    // Looping at speed 1: the moment at 10 is raised, then the position passes
    // 10 and starts again from 0.
    m_instance->m_Instflags |= INSTANCE_TIMELINE_LOOPS;
    state->i_timelineposition = 10.0f;
    EXPECT_EQ(Moments(), "10 ");
    EXPECT_EQ(state->i_timelineposition, 0.0f);
    EXPECT_EQ(Moments(), "0 ");
    // Looping backwards: below 0 it continues from the last moment.
    state->i_timelinespeed = -1.0f;
    state->i_timelineposition = 0.0f;
    EXPECT_EQ(Moments(), "0 ");
    EXPECT_EQ(state->i_timelineposition, 10.0f);

    // Nothing without the running flag, for a missing timeline or one without moments.
    m_instance->m_Instflags &= ~INSTANCE_TIMELINE_RUNNING;
    EXPECT_EQ(Moments(), "");
    m_instance->m_Instflags |= INSTANCE_TIMELINE_RUNNING;
    m_instance->SetTimelineIndex(TimeLine_Add());
    state->i_timelineposition = 3.0f;
    EXPECT_EQ(Moments(), "");
    EXPECT_EQ(state->i_timelineposition, 3.0f);
    m_instance->SetTimelineIndex(99);
    EXPECT_EQ(Moments(), "");
}

TEST_F(TimelinePassTest, StepsAtFractionalAndNegativeSpeedsAndLoopAtTheEnds)
{
    struct Case {
        const char* what;
        std::initializer_list<int32_t> times;
        float position, speed;
        bool loops;
        const char* moments;  // one pass each, "|" between passes
        float end;
    };
    const Case cases[] = {
        {"speed 1 from 0", {0, 1, 2}, 0.0f, 1.0f, false, "0 |1 ", 2.0f},
        {"speed 2.5 from 0", {0, 1, 2, 3}, 0.0f, 2.5f, false, "0 1 2 ", 2.5f},
        {"speed -10 from 15", {0, 10, 20}, 15.0f, -10.0f, false, "10 |0 ", -5.0f},
        {"speed -10 from 20", {0, 10, 20}, 20.0f, -10.0f, false, "20 ", 10.0f},
        {"looping forward past the last moment", {0, 10, 20}, 20.0f, 1.0f, true, "20 ", 0.0f},
        {"looping backward below 0", {0, 10, 20}, 0.0f, -1.0f, true, "0 ", 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.loops) m_instance->m_Instflags |= INSTANCE_TIMELINE_LOOPS;
        else m_instance->m_Instflags &= ~INSTANCE_TIMELINE_LOOPS;
        InstanceMotionState* state = Run(c.times, c.position, c.speed);
        std::string seen;
        for (const char* pass = c.moments; pass != nullptr;) {
            seen += Moments();
            pass = std::strchr(pass, '|');
            if (pass != nullptr) {
                seen += "|";
                ++pass;
            }
        }
        EXPECT_EQ(seen, c.moments);
        EXPECT_EQ(state->i_timelineposition, c.end);
    }
}

// A moment that deletes or clears its own timeline, or clears itself, is
// freed only after it returns; the walk ends once the timeline is gone.
TEST_F(TimelinePassTest, AMomentMayDeleteOrClearItsOwnTimeline)
{
    const int32_t first = m_index;
    InstanceMotionState* state = Run({0, 1, 2}, 0.0f, 5.0f);
    const int32_t index = m_instance->pPath->i_timelineindex;
    const int32_t after = TimeLine_Add();  // moves down to the deleted one's index
    Fill(after, {3, 4});
    g_onEvent = [&](CInstance*) {
        g_onEvent = nullptr;
        ASSERT_TRUE(TimeLine_Delete(index));
    };
    EXPECT_EQ(Moments(), "0 ");
    EXPECT_EQ(TimeLine_Find(index)->GetMomentCount(), 2);
    EXPECT_EQ(state->i_timelineposition, 5.0f);

    m_instance->SetTimelineIndex(first);
    m_instance->SetTimelinePosition(0.0f);
    g_onEvent = [&](CInstance*) {
        g_onEvent = nullptr;
        TimeLine_Find(first)->Clear();
    };
    EXPECT_EQ(Moments(), "0 ");
    EXPECT_EQ(TimeLine_Find(first)->GetMomentCount(), 0);

    // Clearing its own moment moves the later ones down under the walk.
    Run({0, 1, 2}, 0.0f, 3.0f);
    const int32_t cleared = m_instance->pPath->i_timelineindex;
    g_onEvent = [&](CInstance*) {
        g_onEvent = nullptr;
        TimeLine_Find(cleared)->ClearMoment(0);
    };
    EXPECT_EQ(Moments(), "0 2 ");
    EXPECT_EQ(TimeLine_Find(cleared)->GetMomentCount(), 3);
}

TEST_F(EventPassesTest, OutsideRoomComesOnceOnLeavingAndBoundaryEveryStep)
{
    // A 10x10 box sprite with its origin at its top left corner.
    const int32_t sprite = AddSprite(0, 0, 9, 9, 0, 0);
    Load({CollisionObject("oPoint", -1, false, EventsOf({{EVENT_OTHER, 0}, {EVENT_OTHER, 1}})),
          CollisionObject("oBox", sprite, false, EventsOf({{EVENT_OTHER, 0}, {EVENT_OTHER, 1}}))});
    struct Case {
        int32_t object;
        float x, y;
        bool outside;   // Outside Room raised in this step
        bool boundary;  // Intersect Boundary raised in this step
    };
    // The room is 100 x 80. Each table is one instance's walk, step by step.
    const std::vector<std::vector<Case>> walks = {
        {{0, 50, 40, false, false},
         {0, 100, 80, false, false},   // on the edge counts as inside
         {0, 101, 40, true, true},     // leaves
         {0, 150, 40, false, true},    // still outside: no second Outside Room
         {0, 50, 40, false, false},    // back inside
         {0, 50, -1, true, true}},     // leaves again
        {{1, 10, 10, false, false},
         {1, 95, 10, false, true},     // box crosses the right edge
         {1, -9, 10, false, true},     // box crosses the left edge, still inside
         {1, -11, 10, true, true},     // box wholly outside
         {1, 10, 75, false, true},     // back inside, crossing the bottom
         {1, 10, 81, true, true}},
    };
    for (const auto& walk : walks) {
        CInstance* instance = Make(walk[0].object, walk[0].x, walk[0].y);
        for (size_t step = 0; step < walk.size(); ++step) {
            const Case& c = walk[step];
            SCOPED_TRACE(testing::Message() << "object " << c.object << " step " << step);
            instance->SetPosition(c.x, c.y);
            HandleOutsideEvents();
            const std::string seen = Take(EVENT_OTHER);
            const std::string id = std::to_string(instance->id);
            EXPECT_EQ(seen.find(id + ":0 ") != std::string::npos, c.outside) << seen;
            EXPECT_EQ(seen.find(id + ":1 ") != std::string::npos, c.boundary) << seen;
        }
        instance->m_Instflags |= INSTANCE_DELETED;
    }

    // Instances on a non-room layer keep their outside-room test but take no
    // part in the boundary pass.
    CInstance* ui = Make(0, -5, -5);
    ui->m_Instflags |= INSTANCE_COLLISION_SPACE1;
    HandleOutsideEvents();
    EXPECT_EQ(Take(EVENT_OTHER), std::to_string(ui->id) + ":0 ");
    // Without a current room nothing is tested.
    ui->m_Instflags &= ~INSTANCE_OUTSIDE_ROOM;
    CInstance* head = g_RoomLink.activeHead;
    RoomTable_SetCurrent(nullptr);
    g_RoomLink.exists = true;
    g_RoomLink.activeHead = head;
    HandleOutsideEvents();
    EXPECT_EQ(Take(EVENT_OTHER), "");
    RoomTable_SetCurrent(m_room);
    g_RoomLink.activeHead = head;
}

TEST_F(EventPassesTest, ViewsWithoutACameraHaveAnEmptyBoxAtTheOrigin)
{
    const int32_t sprite = AddSprite(0, 0, 9, 9, 0, 0);
    Load({CollisionObject("oView", sprite, false, EventsOf({{EVENT_OTHER, 41}, {EVENT_OTHER, 51}})),
          CollisionObject("oPoint", -1, false, EventsOf({{EVENT_OTHER, 41}, {EVENT_OTHER, 51}}))});
    m_room->enableViews = 1;
    m_room->views[1]->visible = 1;
    m_room->views[1]->cameraID = -1;
    struct Case {
        int32_t object;
        float x, y;
        const char* events;
    };
    for (Case c : {Case{0, 20, 20, "41 "},       // wholly outside the empty box
                   Case{0, -5, -5, "51 "},       // meets it: no outside-view event without a camera
                   Case{1, 0, 0, ""},            // a point on the box: neither
                   Case{1, 1, 0, "41 "}}) {      // a point beside it
        SCOPED_TRACE(testing::Message() << c.object << " " << c.x << "," << c.y);
        CInstance* instance = Make(c.object, c.x, c.y);
        HandleOutsideEvents();
        std::string numbers;
        for (const SeenEvent& e : SeenEvents()) numbers += std::to_string(e.number) + " ";
        SeenEvents().clear();
        EXPECT_EQ(numbers, c.events);
        instance->m_Instflags |= INSTANCE_DELETED;
    }
    // Views switched off: nothing.
    m_room->enableViews = 0;
    Make(0, 20, 20);
    HandleOutsideEvents();
    EXPECT_EQ(Take(EVENT_OTHER), "");
}

TEST_F(EventPassesTest, ViewsWithACameraUseTheCamerasRectangle)
{
    const int32_t sprite = AddSprite(0, 0, 9, 9, 0, 0);
    Load({CollisionObject("oView", sprite, false, EventsOf({{EVENT_OTHER, 40}, {EVENT_OTHER, 50}}))});
    CCamera* camera = g_CameraManager.Create();
    ASSERT_NE(camera, nullptr);
    camera->SetViewX(0.0f);
    camera->SetViewY(0.0f);
    camera->SetViewWidth(60.0f);
    camera->SetViewHeight(40.0f);
    camera->BuildOrtho(30.0f, 20.0f);
    m_room->enableViews = 1;
    m_room->views[0]->visible = 1;
    m_room->views[0]->cameraID = camera->id;
    struct Case {
        float x, y;
        const char* events;
    };
    for (Case c : {Case{20, 15, ""},        // wholly inside the view
                   Case{55, 15, "50 "},     // crosses its right edge
                   Case{-5, -5, "50 "},     // crosses a corner
                   Case{70, 15, "40 "},     // wholly outside
                   Case{20, 45, "40 "}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        CInstance* instance = Make(0, c.x, c.y);
        HandleOutsideEvents();
        std::string numbers;
        for (const SeenEvent& e : SeenEvents()) numbers += std::to_string(e.number) + " ";
        SeenEvents().clear();
        EXPECT_EQ(numbers, c.events);
        instance->m_Instflags |= INSTANCE_DELETED;
    }
    CameraManager_Free();
}

TEST_F(EventPassesTest, AsyncEventsAndRequests)
{
    Load({CollisionObject("oAsync", -1, false,
                          EventsOf({{EVENT_OTHER, 62}, {EVENT_OTHER, 63}, {EVENT_OTHER, 65}, {EVENT_OTHER, 70},
                                    {EVENT_OTHER, 76}, {EVENT_OTHER, 50}}))});
    CInstance* a = Make(0, 0, 0);
    const std::string id = std::to_string(a->id);

    struct Case {
        int32_t subType;
        bool raised;
    };
    for (Case c : {Case{62, true}, Case{70, true}, Case{65, false}, Case{76, false}, Case{50, false}}) {
        SCOPED_TRACE(c.subType);
        PerformAsyncEvent(c.subType);
        EXPECT_EQ(Take(EVENT_OTHER), c.raised ? id + ":" + std::to_string(c.subType) + " " : "");
    }

    // Finished requests: the handler's map is destroyed whatever sub-type it
    // returns; one below 60 raises nothing. The request leaves the list and
    // its clean-up runs.
    static int32_t handlerMap = -1;
    static int32_t cleanedUp = 0;
    cleanedUp = 0;
    int32_t mapSeenInEvent = -2;
    g_onEvent = [&](CInstance*) { mapSeenInEvent = g_AsyncLoadMapIndex; };
    for (int32_t returned : {50, 63}) {
        SCOPED_TRACE(returned);
        auto* request = new HTTP_REQ_CONTEXT(
            nullptr, 0,
            [](HTTP_REQ_CONTEXT*, void* data, int32_t* asyncLoad) {
                handlerMap = CreateDsMap(0);
                *asyncLoad = handlerMap;
                return int32_t(reinterpret_cast<intptr_t>(data));
            },
            [](HTTP_REQ_CONTEXT*) { ++cleanedUp; }, reinterpret_cast<void*>(intptr_t(returned)), true);
        request->status = HTTP_STATUS_FINISHED;
        mapSeenInEvent = -2;
        HandleAsyncEvents();
        EXPECT_EQ(Take(EVENT_OTHER), returned >= 60 ? id + ":63 " : "");
        EXPECT_EQ(mapSeenInEvent, returned >= 60 ? handlerMap : -2);
        EXPECT_EQ(DS_MapAt(handlerMap), nullptr);
        EXPECT_EQ(g_AsyncLoadMapIndex, -1);
        EXPECT_EQ(HTTP_ContextCount(), 0);
    }
    EXPECT_EQ(cleanedUp, 2);

    // A context receiving a body with a process callback raises 62 with a map
    // of its progress and stays; one not enabled is passed over.
    double seenId = -1.0;
    g_onEvent = [&](CInstance*) {
        CDS_Map* map = DS_MapAt(g_AsyncLoadMapIndex);
        ASSERT_NE(map, nullptr);
        RValue key;
        RValue_InitUnset(&key);
        RValue_AssignString(&key, "id");
        if (MapEntry* entry = map->Find(&key)) seenId = RValue_ToReal(&entry->value);
        RValue_Release(&key);
    };
    auto* progress = new HTTP_REQ_CONTEXT(
        "http://example.invalid/", 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 0; }, nullptr, nullptr, true);
    progress->status = HTTP_STATUS_RECEIVING;
    auto* waiting = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);
    waiting->enabled = false;
    waiting->status = HTTP_STATUS_FINISHED;
    HandleAsyncEvents();
    EXPECT_EQ(Take(EVENT_OTHER), id + ":62 ");
    EXPECT_EQ(seenId, double(progress->id));
    EXPECT_EQ(g_AsyncLoadMapIndex, -1);
    EXPECT_EQ(HTTP_ContextCount(), 2);
}

TEST_F(EventPassesTest, LegacyJoysticks)
{
    Load({CollisionObject("oPad", -1, false, EventsOf({{EVENT_MOUSE, 16}, {EVENT_MOUSE, 19}, {EVENT_MOUSE, 21},
                                                        {EVENT_MOUSE, 23}, {EVENT_MOUSE, 32}}))});
    CInstance* a = Make(0, 0, 0);
    const std::string id = std::to_string(a->id);
    static LegacyJoystickState pads[2];
    static bool present[2];
    pads[0] = {1000, 50000, 0x5};  // left, down, buttons 1 and 3
    pads[1] = {60000, 32768, 0};   // right
    present[0] = true;
    present[1] = false;
    Joystick_SetQuery([](int32_t device, LegacyJoystickState* out) {
        if (device < 0 || device > 1 || !present[device]) return false;
        *out = pads[device];
        return true;
    });
    HandleJoystickEvents();
    EXPECT_EQ(Take(EVENT_MOUSE), id + ":16 " + id + ":19 " + id + ":21 " + id + ":23 ");
    // Joystick 2 arrives: seen only after a re-detect.
    present[1] = true;
    pads[0] = {32768, 32768, 0};
    HandleJoystickEvents();
    EXPECT_EQ(Take(EVENT_MOUSE), "");
    Joystick_Detect();
    HandleJoystickEvents();
    EXPECT_EQ(Take(EVENT_MOUSE), id + ":32 ");
    // Switched off by the command line.
    g_RunOptions.noDirectInput = true;
    HandleJoystickEvents();
    EXPECT_EQ(Take(EVENT_MOUSE), "");
}

}  // namespace
