#pragma once
// Input as start-up and the main loop use it.
//
// Least form until the input devices are built: no device, and an input
// snapshot that stays empty.
#include <cstdint>
#include <cstring>

class IBuffer;

struct InputSnapshot {
    uint8_t bytes[2560];
};

// The snapshot the devices fill and the working copy that a frame reads.
inline InputSnapshot g_InputSnapshot{};
inline InputSnapshot g_InputWorking{};

inline bool IO_Init() { return true; }
inline void IO_Clear() {}
// Touch gestures and devices released at shutdown.
inline void IO_Free() {}
inline void InputSnapshot_Clear() { std::memset(&g_InputSnapshot, 0, sizeof g_InputSnapshot); }
inline void InputSnapshot_CopyToWorking() { g_InputWorking = g_InputSnapshot; }
// The last block of a saved game: marker 854 and the virtual key table.
// Not readable until the input devices are built.
inline bool VirtualKeys_ReadState(IBuffer* /*buffer*/) { return false; }
