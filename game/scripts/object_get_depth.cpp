// object_get_depth(obj): the object's default depth from the table the game fills at load; 0 outside it.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(object_get_depth)
{
    Value obj = arg(0);
    Value depth = 0.0;
    // Before the table is filled it counts as empty: every object then sits at depth 0.
    if (!variable_global_exists("__objectID2Depth"_s)) return depth;
    Value table = global[__objectID2Depth];
    Value length = array_length(table);
    if (obj >= 0 && obj < length) depth = table[toInt(obj)];
    return depth;
}
PKX_BIND_SCRIPT(object_get_depth)

}  // namespace game
