// destroyOutside(margin = 128): destroys the caller once it is outside the view by more than the margin; true when it did.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(destroyOutside)
{
    Value m = arg(0);
    if (m.isUndefined()) m = 128;
    if (self[x] > global[viewXSpan] + m || self[y] > global[viewYSpan] + m || self[x] < global[viewX] - m ||
        self[y] < global[viewY] - m) {
        instance_destroy();
        return true;
    }
    return undefined;
}
PKX_BIND_SCRIPT(destroyOutside)

}  // namespace game
