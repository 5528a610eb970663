#pragma once
// The built-in default font: 96 glyphs (characters 32 to 127) of a
// monospaced face on one 256 x 128 page, nine pixels a character.
#include <cstdint>

class CFontBX;

// A new default font over the built-in images' glyph sheet, with its page
// texture and owned page entry.
CFontBX* DefaultFont_Create();
