// createSafe(x, y, obj, vars): another name for instance_create.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(createSafe)
{
    Value px = arg(0), py = arg(1), obj = arg(2), vars = arg(3);
    Value depth = call(pkx_Script_object_get_depth, obj);
    if (!vars.isUndefined()) return instance_create_depth(px, py, depth, obj, vars);
    return instance_create_depth(px, py, depth, obj);
}
PKX_BIND_SCRIPT(createSafe)

}  // namespace game
