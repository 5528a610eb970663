// groupDigits(value): the text of value with "," between groups of three digits before the point.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(groupDigits)
{
    Value s = asText(arg(0));
    Value point = string_pos("."_s, s);
    if (point == 0) point = string_length(s) + 1;
    // A sign is not a digit: no separator right after it.
    const int32_t first = string_char_at(s, 1) == "-"_s ? 2 : 1;
    for (Value i = point - 3; i > first; i -= 3) s = string_insert(","_s, s, i);
    return s;
}
PKX_BIND_SCRIPT(groupDigits)

}  // namespace game
