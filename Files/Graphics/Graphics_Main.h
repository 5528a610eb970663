#pragma once
// Drawing and surfaces as rooms and cameras use them.
//
// Least form until drawing is built: no surface target stack exists, so no
// entry remembers a camera. The drawing area replaces these bodies, keeping
// the names.
#include <cstdint>

// Every entry of the surface target stack that saved this camera id forgets
// it (gets -2, no camera).
inline void Surface_ForgetCamera(int32_t /*cameraId*/) {}
// Surfaces that exist (debug_event's resource report); none in the least form.
inline int32_t Surface_Count() { return 0; }
// Frees every surface (the renderer calls it before a swap-chain rebuild and
// at shutdown); none exist in the least form.
inline void Surface_FreeAll() {}
