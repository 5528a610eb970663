// copyCurrentGamepad(): the 23 global gamepad bindings into the calling
// gamepad customisation screen's working copy.
#include "game/scripts/Bindings.h"

namespace game {

PKX_PROCEDURE(copyCurrentGamepad)
{
    for (bindings::Pad& pad : bindings::kPads) self[pad.var] = global[pad.var];
}
PKX_BIND_SCRIPT(copyCurrentGamepad)
}  // namespace game
