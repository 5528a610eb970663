// setControls(): every binding from the settings: the gamepad presets or,
// with custom gamepad controls on, the stored "customGamepad" bindings; the
// keyboard layout of controlScheme (0 arrow keys, 1 letter keys, 4 the stored
// "customKeys"; any other value leaves the keys as they are); and the
// construct-key labels. Stored values are taken as they are.
#include "game/scripts/Bindings.h"
#include "game/scripts/SaveFile.h"

namespace game {

PKX_PROCEDURE(setControls)
{
    using namespace bindings;
    AssignPadPresets();
    if (global[customGamepadControls] == 1) {
        save_file::Bracket bracket;
        for (Pad& pad : kPads) {
            Value fallback = pad.stabilize ? StabilizePreset() : Value(pad.absent);
            global[pad.var] = ini_read_real(kGamepadSection, pad.var.name, fallback);
        }
    }
    call(pkx_Script_setGamepadStick);

    Value scheme = global[controlScheme];
    if (scheme == 0) {
        for (Key& key : kKeys) global[key.var] = key.scheme0;
    } else if (scheme == 1) {
        for (Key& key : kKeys) global[key.var] = key.scheme1;
    } else if (scheme == 4) {
        save_file::Bracket bracket;
        for (Key& key : kKeys) global[key.var] = ini_read_real(kKeysSection, key.var.name, key.absent);
    }
    SetConstructLabels();
}
PKX_BIND_SCRIPT(setControls)

}  // namespace game
