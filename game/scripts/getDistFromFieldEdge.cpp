// getDistFromFieldEdge(): signed distance of the caller to the nearest view edge (negative outside).
#include "game/Game.h"

namespace game {

PKX_SCRIPT(getDistFromFieldEdge)
{
    return min(self[x] - global[viewX], global[viewX] + global[viewWidth] - self[x], self[y] - global[viewY],
               global[viewY] + global[viewHeight] - self[y]);
}
PKX_BIND_SCRIPT(getDistFromFieldEdge)

}  // namespace game
