#pragma once
// Event dispatch: finds an object's handler for an event identity, sets the
// event globals scripts read, runs the code and restores the globals.
#include <cstdint>

class CInstance;
class CEvent;

// The running event, as scripts see it (event_object, event_type, event_number).
extern int32_t g_EventObject;
extern int32_t g_EventType;
extern int32_t g_EventNumber;
// How many dispatches are running one inside the other.
extern int32_t g_EventDepth;
constexpr int32_t EVENT_DEPTH_LIMIT = 32;
// Other event raised when an instance's path reaches an end.
constexpr int32_t EVENT_OTHER_PATH_END = 8;

// False when refused (no room, CleanUp refused, filtered during a room
// change, self not an instance); true otherwise, also when the object or the
// event does not exist.
bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number, bool force);
// PerformEvent with self's object; a script exception leaving the event is
// reported as unhandled.
bool PerformEventSafe(CInstance* self, CInstance* other, int32_t type, int32_t number);
// PerformEventSafe where the caller has already found self's object's event
// (null: the object has none), for passes that raise one event on many
// instances of one object.
bool PerformFoundEventSafe(CInstance* self, CEvent* event, int32_t type, int32_t number);
// Every active instance of the current room, its successor taken before each call.
void PerformEventAllInstances(int32_t type, int32_t number);
// Asynchronous events: no instance, room or room-change checks.
void PerformEventAsync(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// One dispatch pass of the frame update: for every object on the event's
// object list, each of its own instances that takes part in the game and
// existed when the pass began (instances created during the pass are left
// for the next one).
void PerformEventPass(int32_t type, int32_t number);
// Runs one moment of a timeline on self as an event of type 100000 (event
// object = the timeline, event number = the moment's step time). Nothing
// while a room change is pending or when the timeline or the moment's action
// is missing. Moments do not count towards the nesting depth.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex);
