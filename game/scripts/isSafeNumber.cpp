// isSafeNumber(value): value is a number that is neither NaN nor infinite.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(isSafeNumber)
{
    Value value = arg(0);
    if (!is_numeric(value)) return false;
    if (is_nan(value)) return false;
    if (is_infinity(value)) return false;
    return true;
}
PKX_BIND_SCRIPT(isSafeNumber)

}  // namespace game
