#pragma once
// The frame figures that scripts read: fps (frames counted over the last
// second), fps_real (the rate implied by the last frame's processing time) and
// delta_time (microseconds between the starts of the last two frames).
//
// The main loop fills fps and delta_time; fps_real waits for the debug
// overlay's frame timing. All zero until then.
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
