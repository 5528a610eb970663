// boundaryWrapValue(value, length): value shifted by one length toward -length/2 .. length/2.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(boundaryWrapValue)
{
    Value v = arg(0), length = arg(1);
    if (v < -length / 2.0) return v + length;
    if (v > length / 2.0) return v - length;
    return v;
}
PKX_BIND_SCRIPT(boundaryWrapValue)

}  // namespace game
