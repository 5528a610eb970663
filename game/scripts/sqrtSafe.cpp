// sqrtSafe(value, fallback = 1): sqrt(value), or the fallback for a negative value, negative zero or NaN.
#include <limits>

#include "game/scripts/UnsafeMath.h"
#include "game/Game.h"

namespace game {

PKX_SCRIPT(sqrtSafe)
{
    Value value = arg(0), fallback = arg(1);
    if (fallback.isUndefined()) fallback = 1;
    // NaN compares with nothing and would reach sqrt's script error.
    const bool unsafe =
        value < 0 || 1.0 / value == -std::numeric_limits<double>::infinity() || (is_numeric(value) && is_nan(value));
    if (unsafe) {
        ReportUnsafeMath("Sqrt math on object: "_s + asText(object_get_name(self[object_index])) +
                         " will result in an unsafe value! Value: "_s + asText(value) + ". Falling back on: "_s +
                         asText(fallback));
        return fallback;
    }
    return sqrt(value);
}
PKX_BIND_SCRIPT(sqrtSafe)

}  // namespace game

namespace game {

void ReportUnsafeMath(const Value& message)
{
    if (!instance_exists(oController)) return;
    Value controller = object(oController);
    if (controller[cheats] > 0.5) show_message(message);
}

}  // namespace game
