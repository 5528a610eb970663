// idExists(value): a with over value would visit at least one instance.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(idExists)
{
    Value target = arg(0);
    PKX_WITH(target) {
        return true;
    }
    return false;
}
PKX_BIND_SCRIPT(idExists)

}  // namespace game
