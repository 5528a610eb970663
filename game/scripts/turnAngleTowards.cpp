// turnAngleTowards(angle, target, maxTurn): the turn toward target, at most maxTurn; kept in diff and turn.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(turnAngleTowards)
{
    Value angle = arg(0), target = arg(1), maxTurn = arg(2);
    self[diff] = angle_difference(target, angle);
    self[turn] = clamp(self[diff], -maxTurn, maxTurn);
    if (is_nan(self[turn])) self[turn] = 0;
    return self[turn];
}
PKX_BIND_SCRIPT(turnAngleTowards)

}  // namespace game
