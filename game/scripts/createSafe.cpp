// createSafe(x, y, obj, vars): another name for instance_create, argument for
// argument and result for result.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(createSafe) { return call(pkx_Script_instance_create, arg(0), arg(1), arg(2), arg(3)); }
PKX_BIND_SCRIPT(createSafe)

}  // namespace game
