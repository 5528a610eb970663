// getSkinData(row, column): field `column` of skin data line `row` (both from
// 0; the header line is skipped), its double quotes removed; columns 4 and 5
// (the jet trail direction and distance) as numbers. Undefined when the file
// cannot be opened, there is no such line or field, or the field is empty; a
// hand-edited number column that is no number reads as undefined too, so the
// body keeps its own value instead of the game stopping on a script error.
#include "game/scripts/SkinFile.h"

namespace game {

PKX_SCRIPT(getSkinData)
{
    Value row = arg(0), column = arg(1);
    const bool numeric = column == 4 || column == 5;
    Value file = file_text_open_read(skin_file::kFileName);
    if (file == -1) return undefined;
    file_text_readln(file);
    Value line;
    for (Value i = 0;;) {
        if (!(i <= row) || toBool(file_text_eof(file))) {
            file_text_close(file);
            return undefined;
        }
        Value candidate = skin_file::ReadStripped(file);
        if (!skin_file::IsDataLine(candidate)) continue;
        if (i != row) {
            i += 1;
            continue;
        }
        line = candidate;
        break;
    }
    Value fields = string_split(line, ","_s);
    file_text_close(file);
    if (column < 0 || !(column < array_length(fields))) return undefined;
    Value field = fields[toInt(column)];
    if (field == ""_s) return undefined;
    field = string_replace_all(field, "\""_s, ""_s);
    if (!numeric) return field;
    if (!toBool(call(pkx_Script_isStringReal, field))) return undefined;
    return real(field);
}
PKX_BIND_SCRIPT(getSkinData)

}  // namespace game
