// getWrapBuffer(width = sprite_width, height = sprite_height): the wrap margin of an object of that size.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(getWrapBuffer)
{
    Value w = arg(0), h = arg(1);
    if (w.isUndefined()) w = self[sprite_width];
    if (h.isUndefined()) h = self[sprite_height];
    Value margin = 16 + 0.5 * mean(w, h);
    if (variable_instance_exists(Value(self), "sizeBuffer"_s)) margin += self[sizeBuffer];
    return margin;
}
PKX_BIND_SCRIPT(getWrapBuffer)

}  // namespace game
