#pragma once
// The per-step event passes that the update step calls, each at its place in
// the step: Step events of each sub-type, alarms, timelines, time sources,
// outside-room and boundary events, asynchronous events and the legacy
// joystick events.
//
// Least form until the passes are built: each pass does nothing.
#include <cstdint>

// Step sub-types.
constexpr int32_t STEP_NORMAL = 0;
constexpr int32_t STEP_BEGIN = 1;
constexpr int32_t STEP_END = 2;

inline void HandleStepEvents(int32_t /*subType*/) {}
inline void HandleAlarms() {}
inline void HandleTimelines() {}
inline void HandleTimeSources() {}
inline void HandleOutsideEvents() {}
inline void HandleAsyncEvents() {}
inline void HandleJoystickEvents() {}
