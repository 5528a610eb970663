// ini_read_object(section, key, default), ini_write_object(section, key,
// object): an object kept by name. Older files hold object index numbers,
// which are converted (and reported) on reading.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(ini_read_object)
{
    Value section = arg(0), key = arg(1), fallback = arg(2);
    Value text = ini_read_string(section, key, ""_s);
    Value result = fallback;
    if (text != ""_s) {
        if (toBool(call(pkx_Script_isStringReal, text))) {
            result = call(pkx_Script_convertOldType, real(text));
            if (toBool(object_exists(result)))
                show_debug_message("convert "_s + section + " entry "_s + key + ": "_s + text + " -> "_s +
                                   asText(result) + " "_s + object_get_name(result));
            else
                show_debug_message("unknown "_s + section + " entry "_s + key + ": "_s + text);
        } else {
            result = call(pkx_Script_getAssetByName, text);
        }
    }
    if (!toBool(object_exists(result))) result = fallback;
    return result;
}
PKX_BIND_SCRIPT(ini_read_object)

PKX_PROCEDURE(ini_write_object) { ini_write_string(arg(0), arg(1), object_get_name(arg(2))); }
PKX_BIND_SCRIPT(ini_write_object)

}  // namespace game
