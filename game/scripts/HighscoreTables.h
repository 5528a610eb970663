#pragma once
// The two highscore tables of the save file, the standard one and the daily
// one, described once: their slot counts, sections and the global arrays that
// hold them in memory. Loading, rewriting and recording work on either table
// through this description, so both tables share one piece of code.
#include "game/scripts/SaveFile.h"

namespace game::highscore_tables {

// The eleven game modes an entry records, in the order the loader reads them:
// the key in a stats section and the game-mode flag a new entry takes it from.
struct Mode {
    const char* key;
    const Var* flag;
};
inline constexpr int kModeCount = 11;
inline const Mode kModes[kModeCount] = {
    {"gameModeEnemyTerritory", &gameModEnemyTerritory},
    {"gameModeDangerZone", &gameModDangerZone},
    {"gameModeHostileUniverse", &gameModHostileUniverse},
    {"gameModeEliteEnemy", &gameModEliteEnemy},
    {"gameModeNemesis", &gameModNemesis},
    {"gameModeMayhem", &gameModMayhem},
    {"gameModeAnnihilation", &gameModAnnihilation},
    {"gameModeEndless", &gameModEndless},
    {"gameModeWildMetamorphosis", &gameModWildMetamorphosis},
    {"gameModeDraft", &gameModDraft},
    {"gameModeDailyChallenge", &gameModDailyChallenge},
};

// The run statistics of an entry, numbers in the order they are read and
// written; the first is the score.
inline constexpr int kNumberCount = 7;
inline const char* const kNumberKeys[kNumberCount] = {"score",       "distance",   "averageDamage", "highestDamage",
                                                       "totalDamage", "wave",       "level"};

// Keys of a stats section beside the modes and numbers.
inline constexpr const char* kWeapon = "weapon";
inline constexpr const char* kBody = "body";
inline constexpr const char* kShield = "shield";
inline constexpr const char* kModPrefix = "mod";  // "mod1", "mod2", ... without gaps
inline constexpr const char* kName = "name";
inline constexpr const char* kNameBase64 = "namebase64";
inline constexpr const char* kCustomSkinUsed = "customSkinUsed";
// The one key of a mod-list section: the mod list in its older list-text form.
inline constexpr const char* kModListKey = "0";
// The score-list section's keys are "score1", "score2", ...
inline constexpr const char* kScorePrefix = "score";

struct Table {
    const Var* slots;        // the number of slots
    const Var* recorded;     // the slot of the run being recorded
    const char* scoreList;   // the score-list section
    const char* statsPrefix; // + slot number: an entry's stats section
    const char* modsPrefix;  // + slot number: an entry's mod-list section
    const Var* weapon;
    const Var* body;
    const Var* shield;
    const Var* modLists;     // one list handle per slot, made once and refilled in place
    const Var* numbers[kNumberCount];
    const Var* name;
    const Var* customSkinUsed;
    const Var* modes[kModeCount];
};

inline const Table kStandard = {
    &highScoreSlots, &scoreSlot, "highscores", "scoreStats", "scoreModList",
    &scoreWeapon, &scoreBody, &scoreShield, &scoreModList,
    {&scoreScore, &scoreDistanceReached, &scoreAverageDamage, &scoreHighestDamage, &scoreTotalDamage,
     &scoreWaveReached, &scoreLevelReached},
    &scoreHighscoreName, &customSkinUsed,
    {&scoreModeEnemyTerritory, &scoreModeDangerZone, &scoreModeHostileUniverse, &scoreModeEliteEnemy,
     &scoreModeNemesis, &scoreModeMayhem, &scoreModeAnnihilation, &scoreModeEndless, &scoreModeWildMetamorphosis,
     &scoreModeDraft, &scoreModeDailyChallenge},
};

inline const Table kDaily = {
    &dailyHighScoreSlots, &dailyScoreSlot, "dailyHighscores", "dailyScoreStats", "dailyScoreModList",
    &dailyScoreWeapon, &dailyScoreBody, &dailyScoreShield, &dailyScoreModList,
    {&dailyScoreScore, &dailyScoreDistanceReached, &dailyScoreAverageDamage, &dailyScoreHighestDamage,
     &dailyScoreTotalDamage, &dailyScoreWaveReached, &dailyScoreLevelReached},
    &dailyScoreHighscoreName, &dailyCustomSkinUsed,
    {&dailyScoreModeEnemyTerritory, &dailyScoreModeDangerZone, &dailyScoreModeHostileUniverse,
     &dailyScoreModeEliteEnemy, &dailyScoreModeNemesis, &dailyScoreModeMayhem, &dailyScoreModeAnnihilation,
     &dailyScoreModeEndless, &dailyScoreModeWildMetamorphosis, &dailyScoreModeDraft, &dailyScoreModeDailyChallenge},
};

// A name followed by a slot number (slot index + 1), as the file names slots.
Value Numbered(const char* prefix, int32_t number);

// Makes the table's per-slot lists unless its array exists already.
void CreateLists(const Table& table);
// Replaces the table in memory with the file's, best score first, and
// rewrites the file when that order moved an entry.
void Load(const Table& table);
// Writes the whole table in memory into the file in slot order.
void Resave(const Table& table);
// Writes the score list and, when the recorded slot is a slot of the table,
// the finished run's entry into it.
void Record(const Table& table, Object caller);
// Zeroes the score list and deletes every entry's sections (in an open bracket).
void Clear(const Table& table);

}  // namespace game::highscore_tables
