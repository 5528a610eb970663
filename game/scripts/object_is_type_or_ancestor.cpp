// object_is_type_or_ancestor(obj, parent): obj is parent or descends from it.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(object_is_type_or_ancestor)
{
    Value obj = arg(0), parent = arg(1);
    if (obj == parent) return true;
    return toBool(object_is_ancestor(obj, parent));
}
PKX_BIND_SCRIPT(object_is_type_or_ancestor)

}  // namespace game
