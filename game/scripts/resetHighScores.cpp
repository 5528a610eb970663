// resetHighScores(): both highscore tables emptied in the save file; memory
// keeps the old tables until they are loaded again.
#include "game/scripts/HighscoreTables.h"

namespace game {

PKX_PROCEDURE(resetHighScores)
{
    highscore_clear();
    save_file::Bracket bracket;
    highscore_tables::Clear(highscore_tables::kStandard);
    highscore_tables::Clear(highscore_tables::kDaily);
}
PKX_BIND_SCRIPT(resetHighScores)

}  // namespace game
