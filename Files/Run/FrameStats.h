#pragma once
// The frame figures that scripts read: fps (frames counted over the last
// second), fps_real (the rate implied by the last frame's processing time) and
// delta_time (microseconds between the starts of the last two frames).
//
// Least form until the main loop measures them: one record that the main loop
// (and tests) fill; all zero until then.
#include <cstdint>

struct FrameStats {
    int32_t framesLastSecond = 0;
    double lastFrameMicros = 0.0;
    int64_t deltaMicros = 0;
};
inline FrameStats g_FrameStats{};

inline int32_t FrameStats_Fps() { return g_FrameStats.framesLastSecond; }
// 1,000,000 / the last frame's processing time; 0 before any frame was timed.
inline float FrameStats_FpsReal()
{
    return g_FrameStats.lastFrameMicros > 0.0 ? float(1000000.0 / g_FrameStats.lastFrameMicros) : 0.0f;
}
inline int64_t FrameStats_DeltaMicros() { return g_FrameStats.deltaMicros; }
