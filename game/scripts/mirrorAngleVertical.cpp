// mirrorAngleVertical(angle, radians = false): reflects an angle up-down.
#include "game/Game.h"
#include "game/scripts/Mirror.h"

namespace game {

PKX_SCRIPT(mirrorAngleVertical)
{
    Value full = MirrorFullTurn(arg(1));
    Value a = arg(0) % full;
    return full - a;
}
PKX_BIND_SCRIPT(mirrorAngleVertical)

}  // namespace game
