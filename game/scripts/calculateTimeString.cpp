// calculateTimeString(): the caller's time parts as clock text "hh:mm:ss.cc", kept in strTime.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(calculateTimeString)
{
    auto padded = [](const In& part) { return (part < 10 ? "0"_s : ""_s) + asText(part); };
    self[strTime] = padded(self[hours]) + ":"_s + padded(self[minutes]) + ":"_s + padded(self[seconds]) + "."_s +
                    padded(self[hundrethSeconds]);
    return self[strTime];
}
PKX_BIND_SCRIPT(calculateTimeString)

}  // namespace game
