#pragma once
// What the two mirror scripts share.
#include "game/Game.h"

namespace game {

// The full turn: two pi when radians is true, else 360.
Value MirrorFullTurn(const Value& radians);

}  // namespace game
