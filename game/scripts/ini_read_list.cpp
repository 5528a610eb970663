// ini_read_list(section, key, list), ini_write_list(section, key, list): a
// list kept as its serialised text. An absent or empty key leaves the
// caller's list as it was.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(ini_read_list)
{
    Value list = arg(2);
    Value text = ini_read_string(arg(0), arg(1), ""_s);
    if (text != ""_s) {
        ds_list_clear(list);
        ds_list_read(list, text);
    }
    return list;
}
PKX_BIND_SCRIPT(ini_read_list)

PKX_PROCEDURE(ini_write_list) { ini_write_string(arg(0), arg(1), ds_list_write(arg(2))); }
PKX_BIND_SCRIPT(ini_write_list)

}  // namespace game
