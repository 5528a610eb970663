// roundToDivisor(value, divisor): the nearest multiple of 1 / divisor, halves up.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(roundToDivisor)
{
    Value q = arg(0) * arg(1);
    return 1.0 * floor(q + 0.5) / arg(1);  // a real division
}
PKX_BIND_SCRIPT(roundToDivisor)

}  // namespace game
