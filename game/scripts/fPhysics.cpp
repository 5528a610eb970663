// fPhysics: a script file with nothing in it; its top level does nothing.
#include "game/Game.h"

namespace game {

PKX_GLOBAL_SCRIPT(fPhysics) {}

}  // namespace game
