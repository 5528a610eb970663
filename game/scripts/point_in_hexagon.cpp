// point_in_hexagon(px, py, left, top, right, bottom): the point lies in the hexagon inscribed in the rectangle (pointed top and bottom).
#include "game/Game.h"

namespace game {

PKX_SCRIPT(point_in_hexagon)
{
    Value px = arg(0), py = arg(1), left = arg(2), top = arg(3), right = arg(4), bottom = arg(5);
    if (px < left || px > right || py < top || py > bottom) return false;
    Value midX = (right + left) * 0.5;
    Value midY = (bottom + top) * 0.5;
    Value halfW = (right - left) * 0.5;
    Value halfH = (bottom - top) * 0.5;
    Value dx = abs(px - midX);
    Value dy = abs(py - midY);
    return halfW * halfH - 0.5 * halfH * dx - halfW * dy >= 0;
}
PKX_BIND_SCRIPT(point_in_hexagon)

}  // namespace game
