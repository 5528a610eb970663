// easeValue(value, target, divisor): value moved the divisor-th part of the way to target.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(easeValue)
{
    Value v = arg(0), g = arg(1), n = arg(2);
    Value d = g - v;
    d = 1.0 * d / n;  // a real division, whatever kind of number the caller passes
    return v + d;
}
PKX_BIND_SCRIPT(easeValue)

}  // namespace game
