// groupDigits(value): the text of value with "," between groups of three digits before the point.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(groupDigits)
{
    Value s = asText(arg(0));
    Value point = string_pos("."_s, s);
    if (point == 0) point = string_length(s) + 1;
    for (Value i = point - 3; i > 1; i -= 3) s = string_insert(","_s, s, i);
    return s;
}
PKX_BIND_SCRIPT(groupDigits)

}  // namespace game
