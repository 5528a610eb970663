// pickRandomInstance(obj, fallback): a random instance of obj, or fallback when it has none.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(pickRandomInstance)
{
    Value obj = arg(0), fallback = arg(1);
    if (obj.isUndefined()) obj = object(oEnemyStandard);
    if (fallback.isUndefined()) fallback = object(oPlayer);
    Value n = instance_number(obj);
    if (n > 0) return instance_find(obj, irandom(n - 1));
    return fallback;
}
PKX_BIND_SCRIPT(pickRandomInstance)

}  // namespace game
