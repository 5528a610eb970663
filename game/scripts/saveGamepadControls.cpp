// saveGamepadControls(): on the gamepad customisation screen, once the player
// changed something: the screen's 23 bindings become the global ones and are
// stored with the steering stick, and custom gamepad controls go on.
#include "game/scripts/Bindings.h"
#include "game/scripts/SaveFile.h"

namespace game {

PKX_PROCEDURE(saveGamepadControls)
{
    using namespace bindings;
    Value changed = self[controlsChanged];
    if (changed != true) return;
    for (Pad& pad : kPads) global[pad.var] = self[pad.var];
    save_file::Bracket bracket;
    for (Pad& pad : kPads) ini_write_real(kGamepadSection, pad.var.name, global[pad.var]);
    ini_write_real(save_file::kSettings, gamepadSteeringLeftStick.name, global[gamepadSteeringLeftStick]);
    call(pkx_Script_setGamepadStick);
    global[customGamepadControls] = 1;
    ini_write_real(save_file::kSettings, customGamepadControls.name, 1);
}
PKX_BIND_SCRIPT(saveGamepadControls)

}  // namespace game
