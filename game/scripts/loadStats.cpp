// loadStats(): the standard highscore table from the save file into memory,
// best score first; the file is rewritten when that order moved an entry.
#include "game/scripts/HighscoreTables.h"

namespace game {

PKX_PROCEDURE(loadStats) { highscore_tables::Load(highscore_tables::kStandard); }
PKX_BIND_SCRIPT(loadStats)

}  // namespace game
