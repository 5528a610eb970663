// string_format_safe(value, total, dec): a number formatted with fixed places, anything else as its text.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(string_format_safe)
{
    Value value = arg(0);
    if (is_numeric(value)) return string_format(value, arg(1), arg(2));
    return asText(value);
}
PKX_BIND_SCRIPT(string_format_safe)

}  // namespace game
