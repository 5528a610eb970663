// resaveStats(), resaveDailyStats(): a highscore table in memory written whole
// into the save file, each entry under its slot.
#include "game/scripts/HighscoreTables.h"

namespace game {

PKX_PROCEDURE(resaveStats) { highscore_tables::Resave(highscore_tables::kStandard); }
PKX_BIND_SCRIPT(resaveStats)

PKX_PROCEDURE(resaveDailyStats) { highscore_tables::Resave(highscore_tables::kDaily); }
PKX_BIND_SCRIPT(resaveDailyStats)

}  // namespace game
