// callRandomFunc(f, ...): calls one of its arguments, chosen at random, with no arguments.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(callRandomFunc)
{
    // With nothing to choose from there is nothing to call.
    if (arg.count() == 0) return;
    const int32_t i = toInt(irandom(arg.count() - 1));
    call(arg(i));
}
PKX_BIND_SCRIPT(callRandomFunc)

}  // namespace game
