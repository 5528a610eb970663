// powerSafe(base, exponent, fallback = 1): power(base, exponent), or the fallback for inputs that have no real result.
#include <limits>

#include "game/scripts/UnsafeMath.h"
#include "game/Game.h"

namespace game {

PKX_SCRIPT(powerSafe)
{
    Value base = arg(0), exponent = arg(1), fallback = arg(2);
    if (fallback.isUndefined()) fallback = 1;
    const bool unsafe = (base == 0 && exponent == 0) ||
                        (frac(exponent) != 0 && (base < 0 || 1.0 / base == -std::numeric_limits<double>::infinity()));
    if (unsafe) {
        ReportUnsafeMath("Power math on object: "_s + asText(object_get_name(self[object_index])) +
                         " will result in an unsafe value! Base: "_s + asText(base) + " Exponent: "_s +
                         asText(exponent) + ". Falling back on: "_s + asText(fallback));
        return fallback;
    }
    return power(base, exponent);
}
PKX_BIND_SCRIPT(powerSafe)

}  // namespace game
