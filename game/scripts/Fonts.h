#pragma once
// Fonts made at run time from the language's font files.
#include "game/Game.h"

namespace game::fonts {

// A font from a file beside the game: plain, characters 32 to 255; -1 when
// the file cannot be loaded.
inline Value Add(const Value& file, const Value& size) { return font_add(file, size, false, false, 32, 255); }

}  // namespace game::fonts
