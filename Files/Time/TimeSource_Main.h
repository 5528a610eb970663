#pragma once
// Time sources as the main loop drives them.
//
// Least form until time sources are built: there are none to advance.
#include <cstdint>

// Adds the real time that passed since the previous main-loop turn to the two
// built-in real-time global sources.
inline void TimeSources_AdvanceRealTime(int64_t /*micros*/) {}
