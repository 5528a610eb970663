// normalizeFacing(factor): turns the caller's direction away from (or, negative, toward) the view centre by factor of the difference.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(normalizeFacing)
{
    Value factor = arg(0);
    Value centreX = global[viewX] + global[viewWidth] / 2.0;
    Value centreY = global[viewY] + global[viewHeight] / 2.0;
    Value toCentre = point_direction(self[x], self[y], centreX, centreY);
    self[direction] = self[direction] + angle_difference(self[direction], toCentre) * factor;
}
PKX_BIND_SCRIPT(normalizeFacing)

}  // namespace game
