#pragma once
// The debug overlay's frame-timing bars: named, coloured spans of a frame.
//
// Least form until the debug overlay is built: bars are not recorded.
#include <cstdint>

inline void FrameTiming_Begin(const char* /*name*/, uint32_t /*colour*/) {}
inline void FrameTiming_End() {}
