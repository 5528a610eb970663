// loadDailyStats(): the daily highscore table from the save file into memory,
// best score first; the file is rewritten when that order moved an entry.
#include "game/scripts/HighscoreTables.h"

namespace game {

PKX_PROCEDURE(loadDailyStats) { highscore_tables::Load(highscore_tables::kDaily); }
PKX_BIND_SCRIPT(loadDailyStats)

}  // namespace game
