#pragma once
// The process-wide paths start-up works with: the executable and the game's
// folder. Start-up hands the game's folder, name and header flags to the file
// areas, which place the bundle and save areas (GetSavePrePend).
#include <string>

// The executable's path and folder (the folder ends in '/').
const std::string& GetExecutablePath();
std::string GetExecutableDirectory();
// "data.win" beside the executable.
std::string DefaultGameFilePath();

// A path made absolute against the current folder, with "." and ".." steps
// folded; the empty text stays empty.
std::string Path_MakeAbsolute(const std::string& path);

// Remembers the game file; the game's folder is derived from it and becomes
// the bundle area.
void RunnerPaths_SetGameFile(const std::string& gameFile);
// The game file's folder with a trailing separator; empty before a game file is known.
const std::string& GetGameDirectory();
// Forgets the game folder, the game's name and the save area (between restart passes).
void RunnerPaths_ResetPerPass();
