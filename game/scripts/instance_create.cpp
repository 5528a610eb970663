// instance_create(x, y, obj, vars): an instance of obj at its default depth; vars (a struct) fill it before its Create event.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(instance_create)
{
    Value px = arg(0), py = arg(1), obj = arg(2), vars = arg(3);
    Value depth = call(pkx_Script_object_get_depth, obj);
    if (!vars.isUndefined()) return instance_create_depth(px, py, depth, obj, vars);
    return instance_create_depth(px, py, depth, obj);
}
PKX_BIND_SCRIPT(instance_create)

}  // namespace game
