// purgeSprites(): deletes the custom skin's ship, force armour and drone
// sprites that exist (-1, the built-in look, deletes nothing); the three
// globals keep their values.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(purgeSprites)
{
    for (const Var* held : {&customSkinSprite, &customSkinForceSprite, &customSkinDroneSprite}) {
        Value sprite = global[*held];
        if (sprite != -1 && toBool(sprite_exists(sprite))) sprite_delete(sprite);
    }
}
PKX_BIND_SCRIPT(purgeSprites)

}  // namespace game
