// clamp_loop(value, low, high): past one end of the range to the other end (menu lists).
#include "game/Game.h"

namespace game {

PKX_SCRIPT(clamp_loop)
{
    Value result = arg(0), low = arg(1), high = arg(2);
    if (result < low) result = high;
    if (result > high) result = low;
    return result;
}
PKX_BIND_SCRIPT(clamp_loop)

}  // namespace game
