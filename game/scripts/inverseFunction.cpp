// inverseFunction(t, high = 4, rate = 0.1, low = 1, drift = 0): rises from low toward high along a hyperbola over time t (steps), plus a drift line; rate and drift per second.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(inverseFunction)
{
    Value t = arg(0), h = arg(1), r = arg(2), l = arg(3), s = arg(4);
    if (h.isUndefined()) h = 4;
    if (r.isUndefined()) r = 0.1;
    if (l.isUndefined()) l = 1;
    if (s.isUndefined()) s = 0;
    Value rs = r / 60.0;
    Value ss = s / 60.0;
    Value span = h - l;
    Value lin = ss * t;
    Value k = rs * t;
    Value f = 1 - 1.0 / (1 + k);
    return (l + span * f) + lin;
}
PKX_BIND_SCRIPT(inverseFunction)

}  // namespace game
