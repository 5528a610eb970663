#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/EventContext.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

struct Seen {
    CInstance* self;
    int32_t object;
    int32_t type;
    int32_t number;
    int32_t contextObject;
};
std::vector<Seen> g_seen;
int32_t g_recurseTo = 0;

void Record(CInstance* self, CInstance*)
{
    g_seen.push_back({self, g_EventObject, g_EventType, g_EventNumber, g_CurrentEvent.objectIndex});
    if (g_recurseTo > 0) {
        --g_recurseTo;
        PerformEvent(self, self, self->i_objectindex, g_EventType, g_EventNumber, true);
    }
}
const CompiledCodeEntry kRecord{"pkx_Object_test", reinterpret_cast<CompiledFunction>(&Record), nullptr};

class EventTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        std::vector<ObjectImageEvent> events;
        for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_STEP, EVENT_COLLISION, EVENT_KEYBOARD,
                             EVENT_MOUSE, EVENT_OTHER, EVENT_DRAW, EVENT_KEYPRESS, EVENT_KEYRELEASE, EVENT_CLEANUP,
                             EVENT_GESTURE, EVENT_PRECREATE})
            events.push_back({type, 0, 1});
        ObjectImageEntry parent;
        parent.name = "oParent";
        parent.events = events;
        ObjectImageEntry child;
        child.name = "oChild";
        child.parent = 0;
        m_image = ObjectImage::Build({parent, child}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t i = 0; i < Object_Get(0)->events.Capacity(); ++i)
            if (Object_Get(0)->events.At(i).hash != 0) Object_Get(0)->events.At(i).value->code->m_functionEntry = &kRecord;
        g_RoomLink = RoomLink{true, false, nullptr};
        g_seen.clear();
        g_recurseTo = 0;
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        g_RoomLink = RoomLink{};
        ScriptError_ResetForTests();
        Object_FreeAll();
    }
    std::vector<uint8_t> m_image;
};

TEST_F(EventTest, InheritedHandlerSeesItsDefiningObjectAndGlobalsAreRestored)
{
    auto* c = new CInstance(0, 0, 100001, 1, true);
    g_EventObject = 9;
    g_EventType = 8;
    g_EventNumber = 7;
    EXPECT_TRUE(PerformEventSafe(c, c, EVENT_STEP, 0));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].self, c);
    EXPECT_EQ(g_seen[0].object, 0);
    EXPECT_EQ(g_seen[0].contextObject, 0);
    EXPECT_EQ(g_seen[0].type, EVENT_STEP);
    EXPECT_EQ(g_EventObject, 9);
    EXPECT_EQ(g_EventType, 8);
    EXPECT_EQ(g_EventNumber, 7);
    EXPECT_EQ(g_CurrentEvent.objectIndex, -1);
    // No such object or event: true, nothing runs.
    EXPECT_TRUE(PerformEvent(c, c, 44, EVENT_STEP, 0, false));
    EXPECT_TRUE(PerformEvent(c, c, 1, EVENT_STEP, 2, false));
    EXPECT_EQ(g_seen.size(), 1u);
    // No room: refused.
    g_RoomLink.exists = false;
    EXPECT_FALSE(PerformEvent(c, c, 1, EVENT_STEP, 0, false));
}

TEST_F(EventTest, CleanUpNeedsCreatedAndRoomChangeFiltersEvents)
{
    auto* c = new CInstance(0, 0, 100001, 1, true);
    EXPECT_FALSE(PerformEventSafe(c, c, EVENT_CLEANUP, 0));
    c->m_Instflags |= INSTANCE_CREATED;
    EXPECT_TRUE(PerformEventSafe(c, c, EVENT_CLEANUP, 0));

    PendingRoom = 3;
    const int32_t allowed[] = {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_OTHER, EVENT_PRECREATE};
    for (int32_t persistentCase = 0; persistentCase < 3; ++persistentCase) {
        c->m_Instflags &= ~INSTANCE_PERSISTENT;
        g_RoomLink.persistent = persistentCase == 2;
        if (persistentCase == 1) c->m_Instflags |= INSTANCE_PERSISTENT;
        for (int32_t type = 0; type <= 14; ++type) {
            if (type == 11) continue;
            bool expect = type == EVENT_CLEANUP;
            if (persistentCase > 0)
                for (int32_t a : allowed) expect = expect || type == a;
            SCOPED_TRACE(testing::Message() << persistentCase << " type " << type);
            EXPECT_EQ(PerformEvent(c, c, 1, type, 0, false), expect);
            EXPECT_TRUE(PerformEvent(c, c, 1, type, 0, true));
        }
    }
    g_seen.clear();
    PerformEventAsync(c, c, 1, EVENT_STEP, 0);
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(EventTest, NestingStopsAtTheLimitAndNonInstancesAreNotDispatched)
{
    auto* c = new CInstance(0, 0, 100001, 1, true);
    g_ErrorReportsSuppressed = true;
    g_recurseTo = 100;
    EXPECT_TRUE(PerformEvent(c, c, 1, EVENT_STEP, 0, false));
    EXPECT_EQ(g_seen.size(), size_t(EVENT_DEPTH_LIMIT));
    EXPECT_TRUE(g_ErrorPending);
    EXPECT_EQ(g_EventDepth, 0);

    g_ErrorPending = false;
    g_seen.clear();
    VQObjectBase* notInstance = NewStruct();
    EXPECT_FALSE(PerformEvent(AsInstance(notInstance), c, 1, EVENT_STEP, 0, false));
    EXPECT_TRUE(g_ErrorPending);
    EXPECT_TRUE(g_seen.empty());
}

bool g_relativeSeen = true;
bool g_pendingSeen = true;
void RecordFlags(CInstance* self, CInstance* other)
{
    Record(self, other);
    g_relativeSeen = g_ArgumentRelative;
    g_pendingSeen = g_ErrorPending;
}
RValue* RecordFlagsAsScript(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    RecordFlags(self, other);
    RValue_InitString(result, "made and dropped by the dispatch");
    return result;
}

TEST_F(EventTest, EventCodeOfEitherKindRunsWithRelativeOffAndNoPendingError)
{
    auto* c = new CInstance(0, 0, 100001, 1, true);
    CCode* code = Object_Get(0)->GetEvent(EVENT_STEP, 0)->code;
    // A compiled event takes the dispatch's shortcut; a script under an event
    // takes the general path and its result is released.
    const CompiledCodeEntry asEvent{"pkx_Object_step", reinterpret_cast<CompiledFunction>(&RecordFlags), nullptr};
    const CompiledCodeEntry asScript{"pkx_Script_step", reinterpret_cast<CompiledFunction>(&RecordFlagsAsScript),
                                     nullptr};
    for (int32_t isScript : {0, 1}) {
        SCOPED_TRACE(isScript);
        code->m_isScript = isScript;
        code->m_functionEntry = isScript == 1 ? &asScript : &asEvent;
        g_seen.clear();
        g_ArgumentRelative = true;
        g_ErrorPending = true;
        g_relativeSeen = g_pendingSeen = true;
        EXPECT_TRUE(PerformEventSafe(c, c, EVENT_STEP, 0));
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].type, EVENT_STEP);
        EXPECT_FALSE(g_relativeSeen);
        EXPECT_FALSE(g_pendingSeen);
        EXPECT_TRUE(g_ArgumentRelative);
    }
    code->m_isScript = 0;
    code->m_functionEntry = &kRecord;
    g_ArgumentRelative = false;
    g_ErrorPending = false;
}

}  // namespace

namespace {

std::vector<CInstance*> g_made;
std::vector<int32_t> g_visits;

void ChurnStep(CInstance* self, CInstance*)
{
    g_visits.push_back(self->id);
    if (self->id != 100001) return;
    // Create two (one of each object), destroy, deactivate and change the object of others.
    g_made.push_back(new CInstance(0, 0, 100010, 0, true));
    g_made.push_back(new CInstance(0, 0, 100011, 1, true));
    for (CInstance* other : g_made) {
        // Still ahead in this pass: destroyed and deactivated.
        if (other->id == 100005) other->m_Instflags |= INSTANCE_DELETED;
        if (other->id == 100003) other->Deactivate();
        // Already visited: moved into the object whose list is walked next.
        if (other->id == 100004 || other->id == 100006) other->ChangeObjectCore(1);
    }
}
const CompiledCodeEntry kChurn{"pkx_Object_churn", reinterpret_cast<CompiledFunction>(&ChurnStep), nullptr};

TEST_F(EventTest, StepPassVisitsEachInstanceOnceWhileTheListsChange)
{
    Object_Get(0)->GetEvent(EVENT_STEP, 0)->code->m_functionEntry = &kChurn;
    EventObjectLists_Build();
    g_made.clear();
    g_visits.clear();
    for (int32_t id = 100001; id <= 100006; ++id) g_made.push_back(new CInstance(0, 0, id, id % 2, true));
    PerformEventPass(EVENT_STEP, 0);
    std::sort(g_visits.begin(), g_visits.end());
    // Object 0 (100002, 100004, 100006) is walked before object 1 (100001, 100003, 100005).
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100001, 100002, 100004, 100006}));

    // Relinking completes the changes; every list holds each instance once.
    for (int32_t i = 0; i < g_ObjectChangeList.count; ++i) {
        g_ObjectChangeList.items[i]->RelinkObjectLists();
        g_ObjectChangeList.items[i]->m_Instflags &= ~INSTANCE_OBJECT_CHANGED;
    }
    g_ObjectChangeList.count = 0;
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 8);
    EXPECT_EQ(Object_Get(0)->instances.count, 2);
    EXPECT_EQ(Object_Get(1)->instances.count, 6);
    for (CInstance* instance : g_made) {
        EXPECT_TRUE(instance->object->instances.Contains(instance)) << instance->id;
        EXPECT_EQ(instance->object->index, instance->i_objectindex);
    }

    g_visits.clear();
    PerformEventPass(EVENT_STEP, 0);
    std::sort(g_visits.begin(), g_visits.end());
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100001, 100002, 100004, 100006, 100010, 100011}));
    Instance_ClearPendingLists();
    EventObjectLists_Free();
}

}  // namespace
