// smoothStep(from, to, t): the cubic smooth-step blend, unclamped.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(smoothStep)
{
    Value a = arg(0), b = arg(1), t = arg(2);
    Value d = b - a;
    Value w = 3 - 2 * t;
    return ((t * t) * w) * d + a;
}
PKX_BIND_SCRIPT(smoothStep)

}  // namespace game
