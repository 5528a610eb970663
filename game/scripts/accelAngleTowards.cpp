// accelAngleTowards(angle, target, maxTurn, stiffness, timeStep = 1): the turn rate of a critically damped spring on the heading error.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(accelAngleTowards)
{
    Value angle = arg(0), target = arg(1), maxTurn = arg(2), stiffness = arg(3), timeStep = arg(4);
    if (timeStep.isUndefined()) timeStep = 1;
    Value prevDiff = self[diff];
    self[diff] = angle_difference(target, angle);
    Value damping = 2 * call(pkx_Script_sqrtSafe, stiffness);
    Value maxAccel = maxTurn * damping;
    Value accel = stiffness * self[diff] + damping * (self[diff] - prevDiff) / timeStep;
    accel = clamp(accel, -maxAccel, maxAccel);
    self[turn] = clamp(self[turn] + accel, -maxTurn, maxTurn);
    if (is_nan(self[turn])) self[turn] = 0;
    return self[turn];
}
PKX_BIND_SCRIPT(accelAngleTowards)

}  // namespace game
