// resetProgress(): the account back to its start (experience, level, lifetime
// score, the final boss) and every game mode off, in memory and in the save
// file. Settings, bindings and the highscore tables stay as they are.
#include "game/scripts/SaveFile.h"

namespace game {

namespace resetProgress_file {

// The game modes in the order they are switched off (and their keys made in a
// file without them).
const Var* const kModes[] = {&gameModPractice,       &gameModEndless,     &gameModEnemyTerritory, &gameModDangerZone,
                             &gameModHostileUniverse, &gameModEliteEnemy, &gameModNemesis,         &gameModMayhem,
                             &gameModAnnihilation,   &gameModWildMetamorphosis, &gameModDraft,   &gameModDailyChallenge};

Value KeyOf(const Var* flag)
{
    for (const save_file::GameMode& mode : save_file::kGameModes)
        if (mode.global == flag) return Value(mode.key);
    return Value();
}

}  // namespace resetProgress_file

PKX_PROCEDURE(resetProgress)
{
    save_file::Bracket bracket;
    global[accountEXP] = 0;
    ini_write_real(save_file::kAccount, save_file::kAccountEXP, 0);
    global[accountLevel] = 0;
    ini_write_real(save_file::kAccount, save_file::kAccountLevel, 0);
    for (const Var* flag : resetProgress_file::kModes) {
        global[*flag] = false;
        call(pkx_Script_ini_write_bool, save_file::kGameMods, resetProgress_file::KeyOf(flag), false);
    }
    global[lifetimeScore] = 0;
    call(pkx_Script_ini_write_bool, save_file::kAccount, save_file::kLifetimeScore, false);
    global[finalBossDefeated] = 0;
    call(pkx_Script_ini_write_bool, save_file::kFinalBoss, save_file::kFinalBossDefeated, false);
}
PKX_BIND_SCRIPT(resetProgress)

}  // namespace game
