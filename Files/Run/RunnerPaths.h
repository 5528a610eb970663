#pragma once
// The process-wide paths: the executable, the game's folder and the save area.
//
// The save area is a per-user folder named after the game's project name, under
// $XDG_DATA_HOME (else ~/.local/share), or under $XDG_CONFIG_HOME (else
// ~/.config) when the game's header asks for the roaming folder. This is the
// least that start-up needs until the runner's file areas take the computation
// over.
#include <string>

// The executable's path and folder (the folder ends in '/').
const std::string& GetExecutablePath();
std::string GetExecutableDirectory();
// "data.win" beside the executable.
std::string DefaultGameFilePath();

// A path made absolute against the current folder, with "." and ".." steps
// folded; the empty text stays empty.
std::string Path_MakeAbsolute(const std::string& path);

// Remembers the game file; the game's folder is derived from it.
void RunnerPaths_SetGameFile(const std::string& gameFile);
// The game file's folder with a trailing '/'; empty before a game file is known.
const std::string& GetGameDirectory();
// The save area with a trailing '/'; empty while the game has no usable name.
const std::string& GetSavePrePend();
// Forgets the game folder and the save area (between restart passes).
void RunnerPaths_ResetPerPass();
