// loadScaledFonts(): the twelve interface fonts made again at the interface
// scale guiScale (nothing while it is undefined). All twelve are deleted
// before any is made, so two calls leave twelve fonts, not twenty-four. The
// boss title font draws with signed distance fields; a title font file that
// cannot be loaded leaves it at -1 without ending the game.
#include "game/scripts/Fonts.h"

namespace game {

namespace loadScaledFonts_file {

enum class File { Console, Body, Title };

struct Scaled {
    const Var* font;
    File file;
    double factor;
    const Var* base;
    double extra;  // share of font_extra_size added to the base
};

const Scaled kScaled[] = {
    {&fontConsole, File::Console, 0.5, &fontConsole_base_size, 0},
    {&fontSmallAlt, File::Body, 0.5, &fontSmall_base_size, 0.5},
    {&fontSmall, File::Body, 0.5, &fontSmall_base_size, 1},
    {&fontMedium, File::Body, 0.5, &fontMedium_base_size, 1},
    {&fontLarge, File::Body, 0.5, &fontLarge_base_size, 1},
    {&fontXLarge, File::Body, 0.5, &fontXLarge_base_size, 1},
    {&fontXXLarge, File::Body, 0.5, &fontXXLarge_base_size, 1},
    {&fontHeading, File::Title, 0.275, &fontTitle_base_size, 1},
    {&fontTitle, File::Title, 0.4, &fontTitle_base_size, 1},
    {&fontBoss, File::Title, 0.6, &fontTitle_base_size, 1},
    {&fontStart, File::Title, 0.5, &fontTitle_base_size, 1},
    {&fontChallenge, File::Body, 0.6, &fontXLarge_base_size, 1},
};

Value FileOf(File file)
{
    switch (file) {
    case File::Console:
        return global[fontConsoleName];
    case File::Body:
        return global[fontName];
    case File::Title:
        break;
    }
    return global[fontTitleName];
}

}  // namespace loadScaledFonts_file

PKX_PROCEDURE(loadScaledFonts)
{
    using namespace loadScaledFonts_file;
    Value scale = global[guiScale];
    if (scale.isUndefined()) {
        show_debug_message("skipping scaled fonts because gui scale is undefined"_s);
        return;
    }
    show_debug_message(builtin_string("loading scaled fonts for gui scale {0}"_s, scale));
    Value start = builtin[current_time];
    for (const Scaled& s : kScaled)
        if (toBool(font_exists(global[*s.font]))) font_delete(global[*s.font]);
    Value extra = global[font_extra_size];
    for (const Scaled& s : kScaled) {
        Value points = scale * s.factor * (global[*s.base] + extra * s.extra);
        global[*s.font] = fonts::Add(FileOf(s.file), call(pkx_Script_roundToInteger, points));
        if (s.font == &fontBoss && toBool(font_exists(global[fontBoss]))) font_enable_sdf(global[fontBoss], true);
    }
    show_debug_message(builtin_string("loading scaled fonts took {0} milliseconds"_s, builtin[current_time] - start));
}
PKX_BIND_SCRIPT(loadScaledFonts)

}  // namespace game
