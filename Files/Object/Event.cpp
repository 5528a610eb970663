#include "Files/Object/Event.h"

#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/EventContext.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/Code.h"
#include "Files/Script/Script.h"
#include "Files/Time/TimeLine.h"

namespace {

// An event's code, run with `relative` off; inlined into the dispatch, which
// runs it once per instance.
[[gnu::always_inline]] inline void RunEventCode(CCode* code, CInstance* self, CInstance* other)
{
    if (code == nullptr) return;
    bool savedRelative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    // A compiled event makes no result: nothing to hold or release.
    if (!Code_TryRunEvent(self, other, code)) {
        RValue result{};
        Code_RunOrReport(self, other, code, &result, 1);
        RValue_Release(&result);
    }
    g_ArgumentRelative = savedRelative;
}

}  // namespace

void CEvent::Run(CInstance* self, CInstance* other) { RunEventCode(code, self, other); }

int32_t g_EventObject = -1;
int32_t g_EventType = 0;
int32_t g_EventNumber = 0;
int32_t g_EventDepth = 0;
RoomLink g_RoomLink;

namespace {

// Nesting limit, globals and run of an event found (inlined into both
// dispatchers: a pass calls it once per instance).
[[gnu::always_inline]] inline void RunFound(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t number)
{
    if (++g_EventDepth > EVENT_DEPTH_LIMIT) {
        --g_EventDepth;
        // Reported without unwinding: the outer events go on and complete.
        RuntimeError_Report("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    int32_t savedObject = g_EventObject;
    int32_t savedType = g_EventType;
    int32_t savedNumber = g_EventNumber;
    EventContext savedContext = g_CurrentEvent;
    g_EventNumber = number;
    g_EventObject = event->objectIndex;
    g_EventType = type;
    g_CurrentEvent.eventType = type;
    g_CurrentEvent.eventNumber = number;
    g_CurrentEvent.objectIndex = event->objectIndex;
    g_CurrentEvent.actionIndex = 0;
    struct Restore {
        int32_t object, type, number;
        EventContext context;
        ~Restore()
        {
            g_EventType = type;
            g_EventNumber = number;
            g_EventObject = object;
            g_CurrentEvent = context;
            --g_EventDepth;
        }
    } restore{savedObject, savedType, savedNumber, savedContext};
    RunEventCode(event->code, self, other);
}

// Lookup, nesting limit, globals and run: shared by every dispatcher.
void Dispatch(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    CObject* object = Object_Get(objectIndex);
    if (object == nullptr) return;
    CEvent* event = object->GetEvent(type, number);
    if (event == nullptr) return;
    RunFound(self, other, event, type, number);
}

bool IsInstance(CInstance* self) { return self != nullptr && AsObject(self)->m_kind == OBJECT_KIND_INSTANCE; }

// PerformEvent's refusals: false when the event must not run.
bool Admitted(CInstance* self, int32_t type, bool force)
{
    if (!IsInstance(self)) {
        RuntimeError("Attempt to dispatch event on non-instance object");
        // Running code with something that is not an instance as self would
        // read instance fields that are not there.
        return false;
    }
    if (!g_RoomLink.exists) return false;
    if (type == EVENT_CLEANUP) {
        if (g_ErrorPending || (self->m_Instflags & INSTANCE_CREATED) == 0) return false;
    } else if (!force && PendingRoom != -1) {
        if ((self->m_Instflags & INSTANCE_PERSISTENT) == 0 && !g_RoomLink.persistent) return false;
        if (type > 14 || ((0x4087u >> type) & 1u) == 0) return false;
    }
    return true;
}

}  // namespace

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number, bool force)
{
    if (!Admitted(self, type, force)) return false;
    Dispatch(self, other, objectIndex, type, number);
    return true;
}

bool PerformFoundEventSafe(CInstance* self, CEvent* event, int32_t type, int32_t number)
{
    if (self == nullptr) return false;
    try {
        if (!Admitted(self, type, false)) return false;
        if (event != nullptr) RunFound(self, self, event, type, number);
        return true;
    } catch (const VQPKXException& exception) {
        Exception_ReportUnhandled(&exception.Value());
    }
}

bool PerformEventSafe(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    if (self == nullptr) return false;
    try {
        return PerformEvent(self, other, self->i_objectindex, type, number, false);
    } catch (const VQPKXException& exception) {
        Exception_ReportUnhandled(&exception.Value());
    }
}

void PerformEventAllInstances(int32_t type, int32_t number)
{
    if (PendingRoom != -1 || !g_RoomLink.exists) return;
    CInstance* instance = g_RoomLink.activeHead;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_GONE) == 0)
            PerformEvent(instance, instance, instance->i_objectindex, type, number, false);
        instance = next;
    }
}

void PerformEventAsync(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    Dispatch(self, other, objectIndex, type, number);
}

void PerformEventPass(int32_t type, int32_t number)
{
    const EventObjectList* list = EventObjectList_Get(type, number);
    if (list == nullptr) return;
    int64_t pass = g_InstancePassCounter++;
    for (int32_t i = 0; i < list->count; ++i) {
        CObject* object = Object_Get(list->indices[i]);
        if (object == nullptr) continue;
        // Object lists only grow during a pass (unlinking waits for the sweep
        // and the pending-list processing), so the walk may follow `next`
        // after each event.
        for (InstanceListNode* node = object->instances.head; node != nullptr; node = node->next) {
            CInstance* instance = node->instance;
            if ((instance->m_Instflags & INSTANCE_GONE) != 0 || instance->passStamp > pass) continue;
            PerformEventSafe(instance, instance, type, number);
        }
    }
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex)
{
    if (PendingRoom != -1) return;
    CTimeLine* timeLine = TimeLine_Find(timelineIndex);
    if (timeLine == nullptr) return;
    TimeLineAction action = timeLine->GetMomentAction(momentIndex);
    if (action == nullptr) return;
    struct Restore {
        int32_t object, type, number;
        ~Restore()
        {
            g_EventType = type;
            g_EventNumber = number;
            g_EventObject = object;
        }
    } restore{g_EventObject, g_EventType, g_EventNumber};
    g_EventType = EVENT_TIMELINE_MOMENT;
    g_EventObject = timelineIndex;
    g_EventNumber = timeLine->GetMomentTime(momentIndex);
    if (TimeLine_IsTagged(action)) {
        // Ids below 100000 name scripts by their index.
        int32_t id = TimeLine_TaggedId(action);
        LocalValue result;
        Script_Call(id > 99999 ? id : id + 100000, self, other, 0, &result.v, nullptr);
    } else {
        TimeLine_RunAction(action, self, other);
    }
}
