// saveSettings(): the settings globals back into the save file, in a fixed
// order (the order new keys take in a file that lacks them). The text size,
// window and cursor keys are left alone on a Steam Deck, which forces them.
#include "game/scripts/SaveFile.h"

namespace game {

namespace saveSettings_file {

struct Saved {
    const Var* var;
    bool truth;      // else a number
    bool notOnDeck;  // skipped while steamDeck is true
};

const Saved kSaved[] = {
    {&languageOverride, false, false},     {&largeText, true, true},
    {&volume, false, false},               {&volumeSFX, false, false},
    {&volumeMusic, false, false},          {&mute, true, false},
    {&controlScheme, false, false},        {&directionalControlScheme, false, false},
    {&showControls, true, false},          {&speedrunMode, true, false},
    {&assistMode, true, false},            {&disableUpgradeChaining, true, false},
    {&autoDrone, true, false},             {&autoMine, true, false},
    {&autoTurret, true, false},            {&displayEnemyHull, true, false},
    {&showDamageNumbers, true, false},     {&showHealingNumbers, true, false},
    {&showSelfDamageNumbers, true, false}, {&windowedMode, true, true},
    {&borderlessWindow, true, true},       {&windowedWidthAspect, false, true},
    {&windowedHeightAspect, false, true},  {&windowXPos, false, true},
    {&windowYPos, false, true},            {&enableVSync, true, false},
    {&customSkin, false, false},           {&ataraxiaReminders, false, false},
    {&borderedAiming, true, true},         {&disableShake, true, false},
    {&disableFlash, true, false},          {&backgroundDetail, false, false},
    {&reduceVFX, true, false},             {&asteroidBrightness, false, false},
    {&enhancedVisibility, false, false},   {&disableKaleidoscope, true, false},
    {&customControls, false, false},      {&customGamepadControls, false, false},
    {&disableMouseAim, true, true},        {&hideCursor, true, true},
    {&gamepadSteeringLeftStick, false, false}, {&toggleAutoFiring, false, false},
};

}  // namespace saveSettings_file

PKX_PROCEDURE(saveSettings)
{
    const bool deck = toBool(global[steamDeck]);
    save_file::Bracket bracket;
    for (const saveSettings_file::Saved& s : saveSettings_file::kSaved) {
        if (s.notOnDeck && deck) continue;
        Value key(s.var->name), value = global[*s.var];
        if (s.truth)
            call(pkx_Script_ini_write_bool, save_file::kSettings, key, value);
        else
            ini_write_real(save_file::kSettings, key, value);
    }
}
PKX_BIND_SCRIPT(saveSettings)

// saveWindowPosition(): the window position into the save file; a window
// without a size (minimised) stores nothing.
PKX_PROCEDURE(saveWindowPosition)
{
    if (!toBool(call(pkx_Script_window_has_size))) return;
    save_file::Bracket bracket;
    if (toBool(global[windowedMode])) {
        global[windowXPos] = window_get_x();
        global[windowYPos] = window_get_y();
    }
    ini_write_real(save_file::kSettings, Value(windowXPos.name), global[windowXPos]);
    ini_write_real(save_file::kSettings, Value(windowYPos.name), global[windowYPos]);
}
PKX_BIND_SCRIPT(saveWindowPosition)

}  // namespace game
