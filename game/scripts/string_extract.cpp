// string_extract(str, sep, index): field number index (from 0) of a list separated by sep.
#include <cstdint>

#include "game/Game.h"

namespace game {

PKX_SCRIPT(string_extract)
{
    Value str = arg(0), sep = arg(1);
    const int64_t index = toInt64(arg(2));
    Value off = string_length(sep) - 1;
    Value pos = string_pos(sep, str);
    // Past the last separator the last field stays (a longer separator would
    // otherwise eat into it a character per step).
    for (int64_t i = 0; i < index && pos > 0; ++i) {
        str = string_delete(str, 1, pos + off);
        pos = string_pos(sep, str);
    }
    if (pos > 0) str = string_delete(str, pos, string_length(str));
    return str;
}
PKX_BIND_SCRIPT(string_extract)

}  // namespace game
