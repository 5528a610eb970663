#pragma once
// Backgrounds and tilesets as loading and shutdown use them.
//
// Least form until backgrounds are built: the table is empty ("BGND" is
// accepted and skipped by the loader).
#include <cstdint>

inline void Background_Init() {}
inline void Tileset_InitTextures() {}
// The texture page entry of a tileset; least form: no tileset exists.
struct TPE;
inline TPE* Tileset_GetEntry(int32_t /*index*/) { return nullptr; }
inline bool Tileset_Exists(int32_t /*index*/) { return false; }
inline void Background_Free() {}
