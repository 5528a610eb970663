// setGamepadStick(): the steering axes of the stick the player steers with
// (gamepadSteeringLeftStick 1: the left stick, else the right).
#include "game/scripts/Bindings.h"

namespace game {

PKX_PROCEDURE(setGamepadStick)
{
    using namespace bindings;
    const bool left = global[gamepadSteeringLeftStick] == 1;
    global[gamepadAxisHorizontal] = left ? kAxisLeftH : kAxisRightH;
    global[gamepadAxisVertical] = left ? kAxisLeftV : kAxisRightV;
}
PKX_BIND_SCRIPT(setGamepadStick)

}  // namespace game
