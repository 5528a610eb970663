#pragma once
// The debug overlay's settings, read by the overlay each frame.
//
// Window mask: bit 0x40000000 shows the overlay; the lower bits open its
// windows (2 FPS, 4 Log, 16 Audio, 256 debug view, 512 Memory, 1024 Texture,
// 4096 flex panel). Collapsed mask: the windows shown collapsed, same bits.
// The two masks are the words the "-debug" option sets (start-up clears the
// window mask before the command line is read).
#include <cstdint>

#include "Files/Run/CommandLine.h"

constexpr uint32_t DEBUG_OVERLAY_SHOWN = 0x40000000;
constexpr uint32_t DEBUG_OVERLAY_FPS = 0x2;
constexpr uint32_t DEBUG_OVERLAY_LOG = 0x4;

inline uint32_t& DebugOverlay_WindowMask = g_RunOptions.debugOverlayFlags;
inline uint32_t& DebugOverlay_CollapsedMask = g_RunOptions.debugOverlayFlags2;

// The overlay's scale, kept between 0.5 and 4, and its windows' background
// alpha, kept between 0 and 1.
inline float DebugOverlay_Scale = 1.0f;
inline float DebugOverlay_Alpha = 0.8f;

// The overlay's input and drawing hooks. Least form until the overlay is
// built: it takes no characters and wants neither keyboard nor mouse; its
// draw bracket saves the render states and sets a window-pixel projection,
// and restores the states afterwards.
inline void DebugOverlay_AddChar(uint32_t /*codePoint*/) {}
inline bool DebugOverlay_WantsKeyboard() { return false; }
inline bool DebugOverlay_WantsMouse() { return false; }
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
