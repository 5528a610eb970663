// pulseChain(): a bound name with nothing to do.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(pulseChain)
{

}
PKX_BIND_SCRIPT(pulseChain)

}  // namespace game
