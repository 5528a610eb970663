// centerVelocityEdge(k): pulls a caller outside the inner field (the view less a fifth of its smaller side) back toward it.
#include "game/Game.h"
#include "game/scripts/Spring.h"

namespace game {

PKX_PROCEDURE(centerVelocityEdge)
{
    Value k = arg(0);
    Value inset = min(global[viewWidth], global[viewHeight]) / 5.0;
    Value tx = clamp(self[x], global[viewX] + inset, global[viewX] + global[viewWidth] - inset);
    Value ty = clamp(self[y], global[viewY] + inset, global[viewY] + global[viewHeight] - inset);
    if (self[x] == tx && self[y] == ty) return;
    PullVelocityToward(self, tx, ty, k);
}
PKX_BIND_SCRIPT(centerVelocityEdge)

}  // namespace game
