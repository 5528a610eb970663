// getSkinCount(): the number of skins in "custom_skins/custom_skins.csv": its
// data lines less the header; 0 when the file cannot be opened.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(getSkinCount)
{
    Value file = file_text_open_read("custom_skins/custom_skins.csv"_s);
    if (file < 0) return 0;
    Value count = 0;
    while (!toBool(file_text_eof(file))) {
        Value line = string_trim(file_text_read_string(file));
        file_text_readln(file);
        if (line == ""_s || toBool(string_starts_with(line, "#"_s)) || toBool(string_starts_with(line, "//"_s)))
            continue;
        if (string_pos(","_s, line) != 0) count += 1;
    }
    file_text_close(file);
    return count - 1;
}
PKX_BIND_SCRIPT(getSkinCount)

}  // namespace game
