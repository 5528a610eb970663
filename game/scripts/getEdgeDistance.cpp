// getEdgeDistance(px, py, dir, margin): the length of the ray from the point along dir to the view shrunk by margin.
#include <limits>

#include "game/Game.h"

namespace game {

PKX_SCRIPT(getEdgeDistance)
{
    Value px = arg(0), py = arg(1), dir = arg(2), m = arg(3);
    Value best = std::numeric_limits<double>::infinity();
    Value dx = lengthdir_x(1, dir);
    if (dx < 0)
        best = min(best, (global[viewX] + m - px) / dx);
    else if (dx > 0)
        best = min(best, (global[viewX] + global[viewWidth] - m - px) / dx);
    Value dy = lengthdir_y(1, dir);
    if (dy < 0)
        best = min(best, (global[viewY] + m - py) / dy);
    else if (dy > 0)
        best = min(best, (global[viewY] + global[viewHeight] - m - py) / dy);
    return best;
}
PKX_BIND_SCRIPT(getEdgeDistance)

}  // namespace game
