// getLocFromFile(fileName, [firstRow]): one localisation table into global
// texts: for each row from firstRow on whose key (column 0) holds only
// letters, digits and underscores, "str" + key = the text of column 1. Rows
// with any other key are skipped; a later row wins over an earlier one.
#include "game/Game.h"

namespace game {

namespace getLocFromFile_file {
constexpr int32_t kGridType = 5;
}

PKX_PROCEDURE(getLocFromFile)
{
    Value fileName = arg(0), firstRow = arg(1);
    if (firstRow.isUndefined()) firstRow = 0;
    show_debug_message("Using localization file: "_s + asText(fileName));
    Value grid = call(pkx_Script_csv_to_grid, fileName);
    if (grid.isUndefined() || !toBool(ds_exists(grid, getLocFromFile_file::kGridType))) return;
    Value allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"_s;
    Value height = ds_grid_height(grid);
    for (Value row = firstRow; row < height; row += 1) {
        Value key = asText(ds_grid_get(grid, 0, row));
        Value length = string_length(key);
        if (length == 0) continue;
        bool valid = true;
        for (Value i = 1; valid && i <= length; i += 1)
            if (string_pos(string_char_at(key, i), allowed) == 0) valid = false;
        if (!valid) continue;
        variable_global_set("str"_s + key, asText(ds_grid_get(grid, 1, row)));
    }
    ds_grid_destroy(grid);
}
PKX_BIND_SCRIPT(getLocFromFile)

}  // namespace game
