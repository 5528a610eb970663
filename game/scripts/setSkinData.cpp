// setSkinData(): applies the chosen custom skin (customSkin 1 to
// customSkinCount) with its label; any other choice falls back to the
// built-in look, deletes the custom sprites and resets the choice to 0.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(setSkinData)
{
    Value count = global[customSkinCount], chosen = global[customSkin];
    if (toBool(is_numeric(count)) && toBool(is_numeric(chosen)) && count > 0 && chosen > 0 && !(chosen > count)) {
        global[customSkinString] = asText(global[strSettingsCustomSkinsCustom]) + " "_s +
                                   asText(call(pkx_Script_getSkinData, chosen - 1, 0));
        call(pkx_Script_getSkinArtwork, chosen - 1);
        return;
    }
    call(pkx_Script_purgeSprites);
    global[customSkin] = 0;
    global[customSkinString] = global[strSettingsCustomSkinsDefault];
    global[customSkinSprite] = -1;
    global[customSkinForceSprite] = -1;
    global[customSkinDroneSprite] = -1;
    global[customSkinSize] = 1;
}
PKX_BIND_SCRIPT(setSkinData)

}  // namespace game
