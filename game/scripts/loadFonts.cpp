// loadFonts(): font100, the play field's damage-number font, which does not
// follow the interface scale, made again from fontName at the extra-large
// base size plus the large-text extra.
#include "game/scripts/Fonts.h"

namespace game {

PKX_PROCEDURE(loadFonts)
{
    show_debug_message("loading unscaled fonts"_s);
    Value start = builtin[current_time];
    if (toBool(font_exists(global[font100]))) font_delete(global[font100]);
    Value size = global[fontXXLarge_base_size] + call(pkx_Script_roundToInteger, global[font_extra_size]);
    global[font100] = fonts::Add(global[fontName], size);
    show_debug_message(builtin_string("loading unscaled fonts took {0} milliseconds"_s, builtin[current_time] - start));
}
PKX_BIND_SCRIPT(loadFonts)

}  // namespace game
