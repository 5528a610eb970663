#pragma once
// Backgrounds and tilesets as loading and shutdown use them.
//
// Least form until backgrounds are built: the table is empty ("BGND" is
// accepted and skipped by the loader).
inline void Background_Init() {}
inline void Tileset_InitTextures() {}
inline void Background_Free() {}
