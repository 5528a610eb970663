// roundToInteger(value): the nearest whole number, halves up.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(roundToInteger)
{
    return floor(arg(0) + 0.5);
}
PKX_BIND_SCRIPT(roundToInteger)

}  // namespace game
