// isStringReal(str): str is a plain decimal number: an optional leading "-", digits and at most one ".".
#include "game/Game.h"

namespace game {

PKX_SCRIPT(isStringReal)
{
    Value str = arg(0);
    Value n = string_length(string_digits(str));
    if (n == 0) return false;
    const int32_t sign = string_char_at(str, 1) == "-"_s ? 1 : 0;
    const int32_t dot = string_pos("."_s, str) != 0 ? 1 : 0;
    return n == string_length(str) - sign - dot;
}
PKX_BIND_SCRIPT(isStringReal)

}  // namespace game
