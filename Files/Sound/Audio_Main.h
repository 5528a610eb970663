#pragma once
// The audio interface as start-up and shutdown use it.
//
// Least form until the audio interface is built: audio starts with nothing to
// play and reports itself unavailable.
#include <cstdint>
inline bool Audio_Init() { return true; }
inline void Audio_Quit() {}
// Whether an output device is playing ("available" / "unavailable").
inline bool Audio_IsAvailable() { return false; }
// The audio tick of every main-loop turn (also while the live wallpaper is
// hidden) and the sub-tick after the instance-list changes of each phase.
inline void Audio_Tick() {}
inline void Audio_SubTick() {}
// Stops every playing sound (the end of a game).
inline void Audio_SoundStopAll() {}
// Audio emitters: the used slots, *highest the highest used index (-1 when
// none), *allocated the table's size. No emitters exist in the least form.
inline int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return 0;
}
