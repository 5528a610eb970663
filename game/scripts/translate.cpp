// translate(value, fromLow, fromHigh, toLow, toHigh, clampResult = false): value mapped from one range onto another.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(translate)
{
    Value value = arg(0), fromLow = arg(1), fromHigh = arg(2), toLow = arg(3), toHigh = arg(4);
    Value t = 1.0 * (value - fromLow) / (fromHigh - fromLow);  // a real division
    if (toBool(arg(5))) t = clamp(t, 0, 1);
    return t * (toHigh - toLow) + toLow;
}
PKX_BIND_SCRIPT(translate)

}  // namespace game
