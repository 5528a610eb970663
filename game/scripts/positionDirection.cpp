// positionDirection(): points a caller beyond an edge of the view straight back into it; image_angle follows.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(positionDirection)
{
    if (self[x] > global[viewX] + global[viewWidth]) self[direction] = 180;
    if (self[x] < global[viewX]) self[direction] = 0;
    if (self[y] > global[viewY] + global[viewHeight]) self[direction] = 90;
    if (self[y] < global[viewY]) self[direction] = 270;
    self[image_angle] = self[direction];
}
PKX_BIND_SCRIPT(positionDirection)

}  // namespace game
