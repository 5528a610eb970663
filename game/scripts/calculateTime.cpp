// calculateTime(ms): splits a duration into the caller's hours, minutes, seconds and hundrethSeconds.
#include <cstdint>

#include "game/Game.h"

namespace game {

PKX_PROCEDURE(calculateTime)
{
    const int64_t t = toInt64(int64(arg(0)));
    self[hours] = double(t / 3600000);
    self[minutes] = double((t / 60000) % 60);
    self[seconds] = double((t / 1000) % 60);
    self[hundrethSeconds] = double((t / 10) % 100);
}
PKX_BIND_SCRIPT(calculateTime)

}  // namespace game
