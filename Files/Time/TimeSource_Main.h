#pragma once
// Time sources as the main loop drives them.
//
// Least form until time sources are built: there are none to advance.
#include <cstdint>

// Adds the real time that passed since the previous main-loop turn to the two
// built-in real-time global sources.
inline void TimeSources_AdvanceRealTime(int64_t /*micros*/) {}
// The per-step time-source pass: the two global sources hand their gathered
// time to their children, the stateful source adds the frame's delta time,
// then each of the three fires its due children.
inline void TimeSources_Step(int64_t /*deltaMicros*/) {}
// Destroys every child of the game's built-in global time source (the end
// of a game).
inline void TimeSources_DestroyGameChildren() {}
// Time sources that exist (debug_event's resource report); none in the least form.
inline int32_t TimeSource_Count() { return 0; }
