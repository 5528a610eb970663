// createStats(): the per-slot mod lists of both highscore tables, made once at
// start-up; the loaders clear and refill them, so handles stay valid.
#include "game/scripts/HighscoreTables.h"

namespace game {

PKX_PROCEDURE(createStats)
{
    highscore_tables::CreateLists(highscore_tables::kStandard);
    highscore_tables::CreateLists(highscore_tables::kDaily);
}
PKX_BIND_SCRIPT(createStats)

}  // namespace game
