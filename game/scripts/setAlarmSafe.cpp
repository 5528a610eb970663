// setAlarmSafe(index, steps): the alarm fires after steps steps, or at once below one step.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(setAlarmSafe)
{
    Value index = arg(0), steps = arg(1);
    constexpr int32_t kAlarmEvent = 2;
    if (steps < 1) {
        event_perform(kAlarmEvent, index);
        return;
    }
    self[alarm][toInt(index)] = floor(steps);
}
PKX_BIND_SCRIPT(setAlarmSafe)

}  // namespace game
