#pragma once
// The audio interface as start-up and shutdown use it.
//
// Least form until the audio interface is built: audio starts with nothing to
// play and reports itself unavailable.
inline bool Audio_Init() { return true; }
inline void Audio_Quit() {}
// Whether an output device is playing ("available" / "unavailable").
inline bool Audio_IsAvailable() { return false; }
