// positionDirectionWild(): as positionDirection with up to 30 degrees of spread, noting the side in dirOrigin.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(positionDirectionWild)
{
    constexpr int32_t kSpread = 30;
    if (self[x] > global[viewX] + global[viewWidth]) {
        self[direction] = 165 + random(kSpread);
        self[dirOrigin] = 1;
    }
    if (self[x] < global[viewX]) {
        self[direction] = 345 + random(kSpread);
        self[dirOrigin] = 0;
    }
    if (self[y] > global[viewY] + global[viewHeight]) {
        self[direction] = 75 + random(kSpread);
        self[dirOrigin] = 3;
    }
    if (self[y] < global[viewY]) {
        self[direction] = 255 + random(kSpread);
        self[dirOrigin] = 2;
    }
    self[image_angle] = self[direction];
}
PKX_BIND_SCRIPT(positionDirectionWild)

}  // namespace game
