#pragma once
// The runner's own folders: a temporary folder made at start-up and deleted at
// shutdown, and a cache folder made on first use and kept between runs. Both
// are admitted for reading and writing through the allow-lists.
//
// The temporary folder is "<name>.<N>/" in the system temporary folder
// ($TMPDIR, else /tmp), N starting at the current time in seconds and counting
// up past folders that exist; only this user may enter it. The cache folder is
// "<name>/" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), which
// no other user can prepare in advance.

void CreateTempDirectory();
// The temporary folder with a trailing '/', or null when it was not made.
const char* GetTempDirectory();
void DeleteTempDirectory();
// The cache folder with a trailing '/', made on first use; null when the game
// has no name or the folder cannot be made.
const char* GetCacheDirectory();

// Tests place the system folders elsewhere (null: the defaults above) and
// forget the folders made so far without deleting them.
void RunnerFolders_SetSystemTempFolder(const char* folder);
void RunnerFolders_SetCacheRoot(const char* folder);
void RunnerFolders_Forget();
