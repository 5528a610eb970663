#pragma once
// What start-up learns about the game from the game data file and hands to the
// rest of the runner: the project name (which names the save, temporary and
// cache folders), the general option flags of the header and the folder the
// data file was loaded from.
//
// Start-up fills it while it loads the data file; before that the game has no
// name, no option bits and no data-file folder.
#include <cstdint>

// General header option bit: keep the save area in the roaming per-user folder
// instead of the local one.
constexpr uint64_t GAME_OPTION_ROAMING_SAVE = 0x2000;

// The project name; null or the empty text means the game has none.
void GameIdentity_SetName(const char* name);
// Null when the game has no name.
const char* GameIdentity_Name();

void GameIdentity_SetOptionFlags(uint64_t flags);
uint64_t GameIdentity_OptionFlags();

// The data file's folder with a trailing separator, recorded while the data
// file is loaded; null before that (and after setting null).
void GameIdentity_SetGameFileFolder(const char* folder);
const char* GameIdentity_GameFileFolder();
