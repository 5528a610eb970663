// resetCalibrate(): a bound name with nothing to do.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(resetCalibrate)
{

}
PKX_BIND_SCRIPT(resetCalibrate)

}  // namespace game
