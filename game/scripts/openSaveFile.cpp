// openSaveFile(), closeSaveFile(): the two ends of every access to the save
// file. Opening while another INI file is open writes that one back first.
#include "game/scripts/SaveFile.h"

namespace game {

PKX_PROCEDURE(openSaveFile) { ini_open(Value(save_file::kFileName)); }
PKX_BIND_SCRIPT(openSaveFile)

PKX_PROCEDURE(closeSaveFile) { ini_close(); }
PKX_BIND_SCRIPT(closeSaveFile)

}  // namespace game
