// transform2d_x(x, angle, forward, side) and transform2d_y: an offset given
// along a heading (forward) and to its left (side) in room coordinates.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(transform2d_x)
{
    Value px = arg(0), angle = arg(1), forward = arg(2), side = arg(3);
    return px + lengthdir_x(forward, angle) + lengthdir_x(side, angle + 90);
}

PKX_SCRIPT(transform2d_y)
{
    Value py = arg(0), angle = arg(1), forward = arg(2), side = arg(3);
    return py + lengthdir_y(forward, angle) + lengthdir_y(side, angle + 90);
}

namespace transform2d_file {
Var transform2d_x{"transform2d_x"};
Var transform2d_y{"transform2d_y"};
}  // namespace transform2d_file

PKX_GLOBAL_SCRIPT(transform2d)
{
    global[transform2d_file::transform2d_x] = method(undefined, &pkx_Script_transform2d_x);
    global[transform2d_file::transform2d_y] = method(undefined, &pkx_Script_transform2d_y);
}

}  // namespace game
