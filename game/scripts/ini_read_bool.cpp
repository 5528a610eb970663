// ini_read_bool(section, key, default), ini_write_bool(section, key, value):
// truth values stored as the numbers 1 and 0.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(ini_read_bool)
{
    Value fallback = arg(2);
    if (!fallback.isNumber()) fallback = toBool(fallback) ? 1 : 0;
    return builtin_bool(ini_read_real(arg(0), arg(1), fallback));
}
PKX_BIND_SCRIPT(ini_read_bool)

PKX_PROCEDURE(ini_write_bool) { ini_write_real(arg(0), arg(1), toBool(arg(2)) ? 1 : 0); }
PKX_BIND_SCRIPT(ini_write_bool)

}  // namespace game
