// tryLoadSpriteFromSkinData(row, column, directory, label): the image named
// in a skin's field as a one-frame sprite, or -1: silently when the field is
// empty, after a message to the player when the file is missing or is no image.
// getSkinArtwork(row): the skin's ship, force armour and drone sprites,
// centred, ship and drone with a precise collision mask; the previous skin's
// sprites are deleted only once the new ones exist, so the globals never name
// a deleted sprite.
#include "game/scripts/SkinFile.h"

namespace game {

namespace getSkinArtwork_file {

constexpr int32_t kMaskAutomatic = 0;
constexpr int32_t kMaskPrecise = 0;
constexpr int32_t kAlphaTolerance = 200;

Var getSkinArtwork{"getSkinArtwork"};
Var tryLoadSpriteFromSkinData{"tryLoadSpriteFromSkinData"};

void Centre(const Value& sprite)
{
    sprite_set_offset(sprite, div(sprite_get_width(sprite), 2), div(sprite_get_height(sprite), 2));
}

void PreciseMask(const Value& sprite)
{
    sprite_collision_mask(sprite, false, kMaskAutomatic, 0, 0, sprite_get_width(sprite), sprite_get_height(sprite),
                          kMaskPrecise, kAlphaTolerance);
}

}  // namespace getSkinArtwork_file

PKX_SCRIPT(tryLoadSpriteFromSkinData)
{
    Value row = arg(0), column = arg(1), directory = arg(2), label = arg(3);
    Value name = call(pkx_Script_getSkinData, row, column);
    if (name.isUndefined()) return -1;
    Value path = directory + name;
    auto tell = [&](const char* reason) {
        show_message(builtin_string("{0}\n(data row {1}, column {2})\n{3}\n"_s + Value(reason), label, row + 1,
                                        column + 1, path));
    };
    if (!toBool(file_exists(path))) {
        tell("File does not exist");
        return -1;
    }
    Value sprite = sprite_add(path, 1, false, false, 0, 0);
    if (sprite < 0) tell("File could not be loaded as a sprite image");
    return sprite;
}

PKX_PROCEDURE(getSkinArtwork)
{
    using namespace getSkinArtwork_file;
    Value row = arg(0);
    Value folder = skin_file::kFolder;
    Value ship = call(pkx_Script_tryLoadSpriteFromSkinData, row, 1, folder, "Loading custom skin sprite"_s);
    if (ship >= 0) {
        Centre(ship);
        PreciseMask(ship);
    }
    Value force = call(pkx_Script_tryLoadSpriteFromSkinData, row, 2, folder, "Loading custom skin force sprite"_s);
    if (force >= 0) Centre(force);
    Value drone = call(pkx_Script_tryLoadSpriteFromSkinData, row, 3, folder, "Loading custom skin drone sprite"_s);
    if (drone >= 0) {
        Centre(drone);
        PreciseMask(drone);
    }
    call(pkx_Script_purgeSprites);
    global[customSkinSprite] = ship;
    global[customSkinForceSprite] = force;
    global[customSkinDroneSprite] = drone;
}

PKX_GLOBAL_SCRIPT(getSkinArtwork)
{
    global[getSkinArtwork_file::getSkinArtwork] = method(undefined, &pkx_Script_getSkinArtwork);
    global[getSkinArtwork_file::tryLoadSpriteFromSkinData] = method(undefined, &pkx_Script_tryLoadSpriteFromSkinData);
}

}  // namespace game
