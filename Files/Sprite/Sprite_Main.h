#pragma once
// The sprite table as loading and shutdown use it.
//
// Least form until sprites are built: the table is empty ("SPRT", "TGIN" and
// "EMBI" are accepted and skipped by the loader).
#include <cstdint>
inline void Sprite_Init() {}
inline void Sprite_InitTextures() {}
inline void Sprite_Free() {}
// The texture-loading manager's per-frame work.
inline void TextureLoadManager_Update() {}
// Sprite slots (debug_event's resource report); none in the least form.
inline int32_t Sprite_Count() { return 0; }
