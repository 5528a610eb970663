#pragma once
// The font table as loading and shutdown use it.
//
// Least form until fonts are built: the table is empty ("FONT" is accepted and
// skipped by the loader).
inline void Font_Init() {}
inline void Font_Free() {}
