// roundToMultiple(value, step): the nearest multiple of step, halves up.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(roundToMultiple)
{
    Value q = 1.0 * arg(0) / arg(1);  // a real division
    return floor(q + 0.5) * arg(1);
}
PKX_BIND_SCRIPT(roundToMultiple)

}  // namespace game
