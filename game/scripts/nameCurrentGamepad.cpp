#include "game/Game.h"

namespace game {

// nameCurrentGamepad(): the display names of the gamepad screen's bindings.
// The screen that shows them is not written yet: nothing to name.
PKX_PROCEDURE(nameCurrentGamepad) {}
PKX_BIND_SCRIPT(nameCurrentGamepad)

}  // namespace game
