#pragma once
// The developer-mode report of powerSafe and sqrtSafe.
#include "game/Game.h"

namespace game {

// Shows the message in a message box when the run controller's developer
// flag is on; with no controller instance the flag counts as off.
void ReportUnsafeMath(const Value& message);

}  // namespace game
