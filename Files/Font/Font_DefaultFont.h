#pragma once
// The built-in default font: 96 glyphs (characters 32 to 127) of a
// monospaced face on one 256 x 128 page, nine pixels a character.
#include <cstdint>
#include <vector>

class CFontBX;

// A new default font with its page texture and owned page entry.
CFontBX* DefaultFont_Create();
// The page's RGBA pixels (white, coverage in alpha): DejaVu Sans Mono
// rendered with FreeType into the glyph rectangles. Empty when the face
// cannot be read, and the font then draws nothing.
std::vector<uint32_t> DefaultFont_RenderPage();
