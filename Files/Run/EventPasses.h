#pragma once
// The per-step event passes that the update step calls, each at its place in
// the step: Step events of each sub-type, alarms, timelines, time sources,
// outside-room, boundary and view events, the collision pass, asynchronous
// events and the legacy joystick events.
//
// Every pass takes its pass value from the instance pass counter and raises
// the counter by one before it walks; an instance made during the pass has a
// stamp above the pass value and is left for the next step. Instances marked
// for deletion, deactivated or with their destruction deferred take part in
// no pass.
#include <cstdint>

// Step sub-types.
constexpr int32_t STEP_NORMAL = 0;
constexpr int32_t STEP_BEGIN = 1;
constexpr int32_t STEP_END = 2;

// Other event sub-types raised here.
constexpr int32_t OTHER_OUTSIDE_ROOM = 0;
constexpr int32_t OTHER_INTERSECT_BOUNDARY = 1;
constexpr int32_t OTHER_OUTSIDE_VIEW0 = 40;
constexpr int32_t OTHER_BOUNDARY_VIEW0 = 50;

// Step events (type 3) of one sub-type.
void HandleStepEvents(int32_t subType);
// Alarms 0..11: each set alarm of an instance whose object has that alarm
// event falls by one; one that reaches 0 fires.
void HandleAlarms();
// Timeline moments of the running timelines of the current room's instances.
void HandleTimelines();
// The built-in time sources.
void HandleTimeSources();
// Outside room, intersect boundary, outside view i and intersect view
// boundary i (Other events 0, 1, 40..47, 50..57).
void HandleOutsideEvents();
// The collision event step, as the update step calls it.
void HandleCollisionEvents();
// The debug-view callbacks, then the list of asynchronous request contexts
// (Files/IO/HTTP_Req.h): finished HTTP threads are reaped, progress events
// raised for contexts receiving a body, and finished contexts delivered and
// deleted.
void HandleAsyncEvents();
// Raises one asynchronous Other event sub-type (60..80 except 65 and 76..79)
// on every instance of the objects that have it.
void PerformAsyncEvent(int32_t subType);
// Legacy joystick events (Mouse events 16..19, 21..28, 31..34, 36..43).
void HandleJoystickEvents();
// A device arrived or left: the joystick presence is looked at again, once
// the joystick pass has found joystick events.
void Joystick_Detect();

// ---- The legacy joystick device, read through an installed query (none is
// installed where the platform has no legacy joystick API: no joystick is
// then present).
struct LegacyJoystickState {
    uint32_t x = 32768;
    uint32_t y = 32768;
    uint32_t buttons = 0;  // bit k: button k pressed
};
using LegacyJoystickQuery = bool (*)(int32_t device, LegacyJoystickState* out);
void Joystick_SetQuery(LegacyJoystickQuery query);
// Forgets the cached answer and asks for a re-detect (game start, tests).
void Joystick_Reset();
