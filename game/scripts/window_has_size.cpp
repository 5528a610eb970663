// window_has_size(), window_get_width_safe(), window_get_height_safe(): the
// game window's client size, remembering the last positive one so that a
// minimised window still answers with a usable size.
#include "game/Game.h"

namespace game {

namespace window_has_size_file {

double lastWidth = 1280;
double lastHeight = 720;

}  // namespace window_has_size_file

// selector 0: the width, 1: the height, 2: whether the window has a size now.
PKX_SCRIPT(_window_get_sizes_caching)
{
    Value selector = arg(0);
    Value w = window_get_width(), h = window_get_height();
    if (w > 0 && h > 0) {
        window_has_size_file::lastWidth = w.toReal();
        window_has_size_file::lastHeight = h.toReal();
        if (selector == 2) return true;
    }
    if (selector == 0) return window_has_size_file::lastWidth;
    if (selector == 1) return window_has_size_file::lastHeight;
    if (selector == 2) return false;
    return undefined;
}
PKX_BIND_SCRIPT(_window_get_sizes_caching)

PKX_SCRIPT(window_has_size) { return call(pkx_Script__window_get_sizes_caching, 2); }
PKX_BIND_SCRIPT(window_has_size)

PKX_SCRIPT(window_get_width_safe) { return call(pkx_Script__window_get_sizes_caching, 0); }
PKX_BIND_SCRIPT(window_get_width_safe)

PKX_SCRIPT(window_get_height_safe) { return call(pkx_Script__window_get_sizes_caching, 1); }
PKX_BIND_SCRIPT(window_get_height_safe)

}  // namespace game
