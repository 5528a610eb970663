#pragma once
// The two file areas and the rules that map a file name into them.
//
// Bundle area: the folder that holds the game data file (by default the
// executable's folder), where the shipped files lie. Save area: a per-user
// folder named after the game, under $XDG_DATA_HOME (or ~/.local/share), or
// under $XDG_CONFIG_HOME (or ~/.config) when the game asks for the roaming
// folder. Everything the game writes goes to the save area; reading looks in
// the save area first, then in the bundle.
//
// Names are UTF-8, relative or absolute; '\' counts as a separator. A name is
// made absolute and its . and .. steps are folded before any rule is applied,
// and "lies under a folder" compares whole path components, so no name can
// climb out of an area with "..". A name that is not found in the bundle as
// written is looked up letter case aside, as the game's own platform does.
#include <cstdint>
#include <cstdio>
#include <string>

// Absolute paths outside the areas are accepted as they are. Start-up sets it
// from the game's options (never in live-wallpaper mode).
extern bool FileSandboxDisabled;

// The bundle folder and the save folder, each ending in '/'. The save folder is
// the empty text while the game has no name; it is logged once as
// "SavePrePend = %s\n".
const char* GetBundleFolder();
const char* GetSavePrePend();
// Start-up (and tests) may place the areas elsewhere; null goes back to the
// default, computed again on next use.
void FileAreas_SetBundleFolder(const char* folder);
void FileAreas_SetSaveFolder(const char* folder);

// ---- Allow-lists: paths outside the areas that the user picked or that the
// runner made. Entries are only added; they live until the lists are cleared
// at the end of the run.
struct AllowedPathEntry {
    AllowedPathEntry* next;
    char* path;  // owned copy, as given
    bool isDirectory;
};
struct AllowedPathList {
    AllowedPathEntry* head = nullptr;
};
extern AllowedPathList AllowedReadPaths;
extern AllowedPathList AllowedWritePaths;

// Pushes an entry to the front and returns its copy of the path.
const char* AllowedPathList_Add(AllowedPathList* list, const char* path, bool isDirectory);
// A file entry matches one path, letters compared without case; a directory
// entry matches every path inside it (whole components, letter case kept).
bool AllowedPathList_Contains(const AllowedPathList* list, const char* path);
bool AllowedPathList_ContainsDirectory(const AllowedPathList* list, const char* path);
void AllowedPathList_Clear(AllowedPathList* list);

// ---- Resolvers. They return -1 with an empty result for a missing or empty
// name, else 0; an empty result then means the path is refused. A result that
// does not fit the caller's buffer is refused rather than cut.
int32_t ResolveBundlePath(char* out, int32_t outSize, const char* name);
// Refusals log "Error! not allowing file operation with filename '%s'.\n".
int32_t ResolveSavePath(char* out, int32_t outSize, const char* name);
int32_t ResolveBundlePath(std::string& out, const char* name);
int32_t ResolveSavePath(std::string& out, const char* name);

// ---- Whole-file helpers. Loaded files are new memory-manager blocks holding
// the bytes and one zero byte after them, owned by the caller; null when the
// file cannot be read (the size is then left alone).
char* ReadWholeFile(const char* path, int32_t* size);
char* LoadBundleFile(const char* name, int32_t* size);
char* LoadSaveFile(const char* name, int32_t* size);
bool BundleFileExists(const char* name);
bool SaveFileExists(const char* name);
// True when the path names a file that can be opened for reading (a folder
// does not count).
bool FileExistsUTF8(const char* path);
// Writes the whole file into the save area, creating its folder; the old file
// is replaced only once the new one is complete on disk.
bool WriteSaveFile(const char* name, const void* data, int32_t length);
bool DeleteSaveFile(const char* name);
FILE* FOpenUTF8(const char* path, const char* mode);
// Creates the folder part of the path with its parents; nothing when the path
// has no separator.
void CreateParentDirectory(const char* path);

// The path a save-area name is read from: the save-area path when the file is
// there, else the bundle path when it is there, else (for operations that may
// create the file) the save-area path. False, with an empty result, when the
// name exists nowhere and orElseSave is not set.
bool ResolveExistingPath(std::string& out, const char* name, bool orElseSave);

// ---- Path text helpers.
// The name made absolute against base (when relative), '\' turned into '/',
// repeated separators merged and . and .. steps folded (.. never climbs above
// the root); no trailing separator except for the root. A relative name with
// no base stays relative.
std::string Path_Normalise(const char* base, const char* name);
// Whether the path lies strictly inside the folder, compared by whole
// components after both are normalised.
bool Path_IsInsideDirectory(const char* folder, const char* path);

// Reads a whole file (an already resolved path) on a job worker, which then
// calls the callback with the block (as ReadWholeFile gives it, owned by the
// callback; null and 0 when the file cannot be read) and the user value.
// False, with nothing queued, when there is no worker to take the read.
using FileReadCallback = void (*)(char* data, int32_t size, uint64_t user);
bool LoadBundleFileAsync(const char* path, FileReadCallback callback, uint64_t user);
