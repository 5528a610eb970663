// checkOutside(margin = 128): the caller is outside the view by more than the margin.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(checkOutside)
{
    Value m = arg(0);
    if (m.isUndefined()) m = 128;
    return self[x] > global[viewX] + global[viewWidth] + m || self[y] > global[viewY] + global[viewHeight] + m ||
           self[x] < global[viewX] - m || self[y] < global[viewY] - m;
}
PKX_BIND_SCRIPT(checkOutside)

}  // namespace game
