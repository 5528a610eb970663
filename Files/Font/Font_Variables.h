#pragma once
// The font texture page size (font_texture_page_size): the size of the pages
// new font glyphs are packed into.
//
// Least form until fonts are built: a value kept here, 1024 at start.
#include <cstdint>

inline int32_t g_FontTexturePageSize = 1024;

inline int32_t Font_GetTexturePageSize() { return g_FontTexturePageSize; }
inline void Font_SetTexturePageSize(int32_t size) { g_FontTexturePageSize = size; }
