// weightedChoice(weights): an index drawn in proportion to its weight; -1 for an empty list.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(weightedChoice)
{
    Value weights = arg(0);
    const int32_t n = toInt(array_length(weights));
    if (n == 0) {
        show_debug_message("ERROR: weightedChoice called with an empty weight list"_s);
        return -1;
    }
    Value total = 0;
    for (int32_t i = 0; i < n; ++i) total += weights[i];
    if (total == 0) {
        show_debug_message("WARNING: weightedChoice called with a weight list of all zeroes"_s);
        return irandom(n - 1);
    }
    Value r = random(total);
    Value cumulative = 0;
    for (int32_t i = 0; i < n; ++i) {
        cumulative += weights[i];
        if (cumulative > r) return i;
    }
    show_debug_message("WARNING: weightedChoice failed to find a valid choice"_s);
    return irandom(n - 1);
}
PKX_BIND_SCRIPT(weightedChoice)

}  // namespace game
