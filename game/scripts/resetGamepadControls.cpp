// resetGamepadControls(): the gamepad presets back (stabilize by the stick
// steered with before the reset), stored except the four menu directions;
// then left-stick steering and the presets in force, stored, and the gamepad
// screen's working copy and names refreshed. The steering axes keep their
// stick until the next setGamepadStick.
#include "game/scripts/Bindings.h"
#include "game/scripts/SaveFile.h"

namespace game {

PKX_PROCEDURE(resetGamepadControls)
{
    using namespace bindings;
    AssignPadPresets();
    {
        save_file::Bracket bracket;
        for (Pad& pad : kPads)
            if (!pad.menuDirection) ini_write_real(kGamepadSection, pad.var.name, global[pad.var]);
        global[gamepadSteeringLeftStick] = 1;
        ini_write_real(save_file::kSettings, gamepadSteeringLeftStick.name, 1);
        global[customGamepadControls] = 0;
        ini_write_real(save_file::kSettings, customGamepadControls.name, 0);
    }
    call(pkx_Script_copyCurrentGamepad);
    call(pkx_Script_nameCurrentGamepad);
}
PKX_BIND_SCRIPT(resetGamepadControls)

}  // namespace game
