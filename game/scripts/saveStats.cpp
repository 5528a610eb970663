// saveStats(), saveDailyStats(): a finished run recorded into a highscore
// table's file sections at its recorded slot (the caller is the results
// screen, whose damage figures the entry takes). Memory is left as it was.
#include "game/scripts/HighscoreTables.h"

namespace game {

PKX_PROCEDURE(saveStats) { highscore_tables::Record(highscore_tables::kStandard, self); }
PKX_BIND_SCRIPT(saveStats)

PKX_PROCEDURE(saveDailyStats) { highscore_tables::Record(highscore_tables::kDaily, self); }
PKX_BIND_SCRIPT(saveDailyStats)

}  // namespace game
