// mirrorAngleHorizontal(angle, radians = false) and mirrorAngleVertical:
// reflect an angle left-right or up-down, in degrees or radians.
#include "game/Game.h"
#include "game/scripts/Mirror.h"

namespace game {

namespace mirrorAngleHorizontal_file {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace mirrorAngleHorizontal_file

Value MirrorFullTurn(const Value& radians) { return toBool(radians) ? Value(mirrorAngleHorizontal_file::kTwoPi) : Value(360); }

PKX_SCRIPT(mirrorAngleHorizontal)
{
    Value full = MirrorFullTurn(arg(1));
    Value a = arg(0) % full;
    a = full / 2.0 - a;
    if (a < 0) a = a + full;
    return a;
}
PKX_BIND_SCRIPT(mirrorAngleHorizontal)

}  // namespace game
