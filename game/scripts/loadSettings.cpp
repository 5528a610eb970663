// loadSettings(): the player's settings from the save file into the globals
// of the same names, with what cannot be used as stored repaired: a window
// off every monitor, a skin beyond those present, the endless mode before the
// final boss has fallen; a Steam Deck forces its text, window and cursor values.
#include "game/scripts/SaveFile.h"

namespace game {

namespace loadSettings_file {

struct Setting {
    const Var* var;
    bool truth;  // else a number
    double fallback;
};

void Load(std::initializer_list<Setting> settings)
{
    for (const Setting& s : settings) {
        Value key(s.var->name);
        global[*s.var] = s.truth ? save_file::ReadTruth(save_file::kSettings, key, s.fallback != 0)
                                 : save_file::ReadNumber(save_file::kSettings, key, s.fallback);
    }
}

// Places the window at the stored position, or at the fallback (normally the
// display's centre) when no part of it would be on any monitor.
void LoadWindowPosition()
{
    Value displayW = display_get_width(), displayH = display_get_height();
    Value w = global[windowedWidthAspect], h = global[windowedHeightAspect];
    if (displayW < displayH) {
        w = global[windowedHeightAspect];
        h = global[windowedWidthAspect];
    }
    // Integer division: the centre, truncated toward zero.
    const bool haveX = toBool(variable_global_exists(Value(windowXPos.name)));
    const bool haveY = toBool(variable_global_exists(Value(windowYPos.name)));
    Value fallbackX = haveX ? Value(global[windowXPos]) : div(displayW - w, 2);
    Value fallbackY = haveY ? Value(global[windowYPos]) : div(displayH - h, 2);
    global[windowXPos] = save_file::ReadNumber(save_file::kSettings, Value(windowXPos.name), fallbackX);
    global[windowYPos] = save_file::ReadNumber(save_file::kSettings, Value(windowYPos.name), fallbackY);

    Value x = global[windowXPos], y = global[windowYPos];
    Value rects = window_get_visible_rects(x, y, x + w, y + h);
    bool visible = false;
    const int32_t length = array_length(rects).toInt();
    for (int32_t i = 0; i + 3 < length && !visible; i += 8)
        for (int32_t j = i; j < i + 4; ++j)
            if (rects[j] != 0) visible = true;
    if (!visible) {
        global[windowXPos] = fallbackX;
        global[windowYPos] = fallbackY;
    }
}

}  // namespace loadSettings_file

PKX_PROCEDURE(loadSettings)
{
    using loadSettings_file::Load;
    call(pkx_Script_openSaveFile);
    Load({{&languageOverride, false, 0}});
    if (toBool(global[steamDeck]))
        global[largeText] = true;
    else
        global[largeText] = save_file::ReadTruth(save_file::kSettings, Value(largeText.name), global[defaultLargeText]);
    Load({{&volume, false, 10},
          {&volumeSFX, false, 10},
          {&volumeMusic, false, 10},
          {&mute, true, 0},
          {&controlScheme, false, 0},
          {&directionalControlScheme, false, 0},
          {&showControls, true, 1},
          {&speedrunMode, true, 0},
          {&assistMode, true, 0},
          {&disableUpgradeChaining, true, 0},
          {&autoDrone, true, 1},
          {&autoMine, true, 0},
          {&autoTurret, true, 0},
          {&displayEnemyHull, true, 1},
          {&showDamageNumbers, true, 0},
          {&showHealingNumbers, true, 0},
          {&showSelfDamageNumbers, true, 0},
          {&toggleAutoFiring, true, 0}});
    global[dailyChallengeDay] = save_file::ReadNumber(save_file::kAccount, save_file::kDay, -1);
    if (toBool(global[steamDeck])) {
        for (const Var* off : {&borderedAiming, &hideCursor, &disableMouseAim, &windowedMode, &borderlessWindow})
            global[*off] = false;
        global[windowedWidthAspect] = display_get_width();
        global[windowedHeightAspect] = display_get_height();
    } else {
        Load({{&borderedAiming, true, 0},
              {&hideCursor, true, 0},
              {&disableMouseAim, true, 0},
              {&windowedMode, true, 0},
              {&borderlessWindow, true, 1},
              {&windowedWidthAspect, false, 1920},
              {&windowedHeightAspect, false, 1080}});
        loadSettings_file::LoadWindowPosition();
    }
    Load({{&enableVSync, true, 0},
          {&reduceVFX, true, 0},
          {&disableKaleidoscope, true, 0},
          {&customSkin, false, 0},
          {&ataraxiaReminders, false, 0},
          {&backgroundDetail, false, 3},
          {&asteroidBrightness, false, 0},
          {&enhancedVisibility, false, 0},
          {&disableShake, true, 0},
          {&disableFlash, true, 0},
          {&customControls, false, 0},
          {&customGamepadControls, false, 0},
          {&screenShotNumber, false, 1}});
    Load({{&gamepadSteeringLeftStick, false, global[directionalControlScheme] == 2 ? 0.0 : 1.0}});
    global[finalBossDefeated] = save_file::ReadTruth(save_file::kFinalBoss, save_file::kFinalBossDefeated, false);
    if (!toBool(global[finalBossDefeated])) global[gameModEndless] = false;
    Value count = call(pkx_Script_getSkinCount);
    if (global[customSkin] > count) global[customSkin] = count;
    ini_close();
}
PKX_BIND_SCRIPT(loadSettings)

}  // namespace game
