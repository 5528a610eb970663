// onScreen(): true when the caller is strictly inside the view (no value otherwise).
#include "game/Game.h"

namespace game {

PKX_SCRIPT(onScreen)
{
    if (self[x] < global[viewXSpan] && self[x] > global[viewX] && self[y] < global[viewYSpan] && self[y] > global[viewY])
        return true;
    return undefined;
}
PKX_BIND_SCRIPT(onScreen)

}  // namespace game
