// centerVelocity(k) and the edge form share the spring: a critically damped
// pull toward a goal point that only ever pushes toward it.
#include "game/Game.h"
#include "game/scripts/Spring.h"

namespace game {

namespace centerVelocity_file {

constexpr double kSmallestPull = 0.0001;

}  // namespace centerVelocity_file

// Pulls the caller's velocity toward (goalX, goalY) with stiffness k.
void PullVelocityToward(Object self, const Value& goalX, const Value& goalY, const Value& k)
{
    Value damping = 2 * sqrt(k);
    Value d = point_distance(self[x], self[y], goalX, goalY);
    if (d < centerVelocity_file::kSmallestPull) return;
    Value nx = (goalX - self[x]) / d;
    Value ny = (goalY - self[y]) / d;
    Value vr = self[hspeed] * nx + self[vspeed] * ny;
    Value a = k * d - damping * vr;
    if (a > 0) {
        self[hspeed] += a * nx;
        self[vspeed] += a * ny;
    }
}

// centerVelocity(k): pulls the caller's velocity toward the view centre.
PKX_PROCEDURE(centerVelocity)
{
    Value k = arg(0);
    Value cx = global[viewX] + 0.5 * global[viewWidth];
    Value cy = global[viewY] + 0.5 * global[viewHeight];
    PullVelocityToward(self, cx, cy, k);
}
PKX_BIND_SCRIPT(centerVelocity)

}  // namespace game
