#pragma once
// "save.ini": the sections and keys every reader and writer of the save file
// names, and the bracket that keeps each access to it inside one script call.
#include "game/Game.h"

namespace game::save_file {

inline constexpr const char* kFileName = "save.ini";

// Sections. The bindings and the highscore tables have sections of their own,
// named where those are kept.
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kAccount = "account";
inline constexpr const char* kGameMods = "gameMods";
inline constexpr const char* kFinalBoss = "finalBoss";

// Keys of "account" (numbers; "token" is text, 0 when none is held).
inline constexpr const char* kAccountEXP = "accountEXP";
inline constexpr const char* kAccountLevel = "accountLevel";
inline constexpr const char* kLifetimeScore = "lifetimeScore";
inline constexpr const char* kDay = "day";
inline constexpr const char* kToken = "token";
inline constexpr const char* kLevelEXP = "levelEXP";  // older files only: converted once, then deleted

// The key of "finalBoss" (a truth value).
inline constexpr const char* kFinalBossDefeated = "finalBossDefeated";

// "gameMods": one truth value per game mode, in the order they are written.
struct GameMode {
    const char* key;
    const Var* global;
};
inline const GameMode kGameModes[] = {
    {"practice", &gameModPractice},
    {"endless", &gameModEndless},
    {"dangerZone", &gameModDangerZone},
    {"enemyTerritory", &gameModEnemyTerritory},
    {"hostileUniverse", &gameModHostileUniverse},
    {"eliteEnemy", &gameModEliteEnemy},
    {"nemesis", &gameModNemesis},
    {"mayhem", &gameModMayhem},
    {"annihilation", &gameModAnnihilation},
    {"wildMetamorphosis", &gameModWildMetamorphosis},
    {"draft", &gameModDraft},
    {"dailyChallenge", &gameModDailyChallenge},
};

// A number of the save file. "nan" and "inf" pass the text-to-number
// conversion; a value that is not finite takes the default instead.
inline Value ReadNumber(const Value& section, const Value& key, const Value& fallback)
{
    Value value = ini_read_real(section, key, fallback);
    if (toBool(is_nan(value)) || toBool(is_infinity(value))) return fallback;
    return value;
}
inline Value ReadTruth(const Value& section, const Value& key, const Value& fallback)
{
    return call(pkx_Script_ini_read_bool, section, key, fallback);
}

// Opens the save file for the life of the scope and closes it on every way out.
class Bracket {
public:
    Bracket() { call(pkx_Script_openSaveFile); }
    ~Bracket() { call(pkx_Script_closeSaveFile); }
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;
};

}  // namespace game::save_file
