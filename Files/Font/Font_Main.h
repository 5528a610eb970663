#pragma once
// The font table as loading and shutdown use it.
//
// Least form until fonts are built: the table is empty ("FONT" is accepted and
// skipped by the loader).
#include <cstdint>
inline void Font_Init() {}
inline void Font_Free() {}
// Font slots (debug_event's resource report); none in the least form.
inline int32_t Font_Count() { return 0; }
