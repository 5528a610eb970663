// wrapWithMargin(margin = wrapBuffer): moves a caller that left the view by more than the margin to the opposite side; true when it moved.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(wrapWithMargin)
{
    Value m = arg(0);
    if (m.isUndefined()) m = self[wrapBuffer];
    bool wrapped = false;
    Value left = global[viewX] - m;
    Value right = global[viewX] + global[viewWidth] + m;
    if (self[x] > right) {
        self[x] = left;
        wrapped = true;
    } else if (self[x] < left) {
        self[x] = right;
        wrapped = true;
    }
    Value top = global[viewY] - m;
    Value bottom = global[viewY] + global[viewHeight] + m;
    if (self[y] > bottom) {
        self[y] = top;
        wrapped = true;
    } else if (self[y] < top) {
        self[y] = bottom;
        wrapped = true;
    }
    return wrapped;
}
PKX_BIND_SCRIPT(wrapWithMargin)

}  // namespace game
