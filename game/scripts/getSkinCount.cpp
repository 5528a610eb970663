// getSkinCount(): the number of skins in "custom_skins/custom_skins.csv": its
// data lines less the header; 0 when the file cannot be opened.
#include "game/scripts/SkinFile.h"

namespace game {

PKX_SCRIPT(getSkinCount)
{
    Value file = file_text_open_read(skin_file::kFileName);
    if (file < 0) return 0;
    Value count = 0;
    while (!toBool(file_text_eof(file)))
        if (skin_file::IsDataLine(skin_file::ReadStripped(file))) count += 1;
    file_text_close(file);
    return count - 1;
}
PKX_BIND_SCRIPT(getSkinCount)

}  // namespace game
