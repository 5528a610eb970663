// saveKeyboardControls(): on the keyboard customisation screen, once the
// player changed something: the screen's 32 bindings become the global ones,
// the layout becomes the custom one (4), and both are stored.
#include "game/scripts/Bindings.h"
#include "game/scripts/SaveFile.h"

namespace game {

PKX_PROCEDURE(saveKeyboardControls)
{
    using namespace bindings;
    Value changed = self[controlsChanged];
    if (changed != true) return;
    for (Key& key : kKeys) global[key.var] = self[key.var];
    global[controlScheme] = 4;
    save_file::Bracket bracket;
    ini_write_real(save_file::kSettings, controlScheme.name, 4);
    for (Key& key : kKeys) ini_write_real(kKeysSection, key.var.name, global[key.var]);
}
PKX_BIND_SCRIPT(saveKeyboardControls)

}  // namespace game
