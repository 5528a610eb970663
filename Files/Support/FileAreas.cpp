#include "Files/Support/FileAreas.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileSystem.h"
#include "Files/Support/TextHelpers.h"
#include "Platform/MemoryManager.h"

bool FileSandboxDisabled = false;
AllowedPathList AllowedReadPaths;
AllowedPathList AllowedWritePaths;

namespace {

constexpr const char* kSource = "FileAreas";

std::mutex g_folderMutex;
std::string g_bundleFolder;
bool g_bundleKnown = false;
std::string g_saveFolder;
bool g_saveKnown = false;

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string HomeFolder()
{
    char* home = Env_GetUtf8("HOME");
    std::string result = home != nullptr ? home : "";
    MemoryManager_Free(home);
    if (result.empty()) {
        if (passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) result = entry->pw_dir;
    }
    return result;
}

// $variable when it names an absolute folder, else the home folder with the
// fallback below it.
std::string XdgFolder(const char* variable, const char* fallback)
{
    char* value = Env_GetUtf8(variable);
    std::string result = value != nullptr ? value : "";
    MemoryManager_Free(value);
    if (!result.empty() && result[0] == '/') return result;
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    return WithSeparator(home) + fallback;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::string();
    std::string path(buffer.data(), size_t(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CurrentFolder()
{
    char* cwd = GetWorkingDirectoryUTF8();
    std::string result = cwd != nullptr ? cwd : "";
    MemoryManager_Free(cwd);
    return Path_Normalise(nullptr, result.c_str());
}

// A folder as the comparisons want it: normalised, no trailing separator.
std::string AsFolder(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0') return std::string();
    return Path_Normalise(nullptr, folder);
}

// Strictly inside: longer than the folder, with a separator right after it.
bool Inside(const std::string& path, const std::string& folder, std::string* rest)
{
    if (folder.empty() || path.size() <= folder.size()) return false;
    if (path.compare(0, folder.size(), folder) != 0) return false;
    size_t restAt;
    if (folder == "/") {
        restAt = 1;
    } else {
        if (path[folder.size()] != '/') return false;
        restAt = folder.size() + 1;
    }
    if (rest != nullptr) *rest = path.substr(restAt);
    return true;
}

std::string Join(const std::string& folder, const std::string& rest)
{
    if (folder.empty()) return rest;
    if (rest.empty()) return folder;
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The shipped files were named on a platform that ignores letter case: when
// the path below the bundle folder does not exist as written, each component
// is looked up letter case aside. A last component that matches nothing stays
// as written; a folder that matches nothing leaves the whole path as written.
std::string MatchBundleCase(const std::string& bundle, const std::string& rest, const std::string& asWritten)
{
    if (PathExists(asWritten)) return asWritten;
    std::string path = bundle;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        bool last = end == std::string::npos;
        std::string component = rest.substr(start, last ? std::string::npos : end - start);
        std::string candidate = Join(path, component);
        if (!PathExists(candidate)) {
            std::string found;
            if (DIR* dir = opendir(path.c_str())) {
                while (dirent* entry = readdir(dir)) {
                    if (strcasecmp(entry->d_name, component.c_str()) != 0) continue;
                    // Several spellings may exist; take a fixed one.
                    if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
                }
                closedir(dir);
            }
            if (!found.empty()) {
                candidate = Join(path, found);
            } else if (!last) {
                return asWritten;
            }
        }
        path = candidate;
        if (last) break;
        start = end + 1;
    }
    return path;
}

bool CopyOut(char* out, int32_t outSize, const std::string& result)
{
    if (out == nullptr || outSize <= 0) return false;
    if (result.size() + 1 > size_t(outSize)) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

uint32_t NextCodePoint(const char*& text)
{
    auto byte = uint8_t(*text++);
    if (byte < 0x80) return byte;
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    uint32_t code = byte & (0x3Fu >> extra);
    for (int i = 0; i < extra && (uint8_t(*text) & 0xC0) == 0x80; ++i) code = (code << 6) | (uint8_t(*text++) & 0x3F);
    return code;
}

uint32_t LowerCase(uint32_t code)
{
    if (code >= 'A' && code <= 'Z') return code + 32;
    // Latin-1 capitals, except the multiplication sign.
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 32;
    return code;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    const char* x = a.c_str();
    const char* y = b.c_str();
    while (*x != '\0' && *y != '\0') {
        if (LowerCase(NextCodePoint(x)) != LowerCase(NextCodePoint(y))) return false;
    }
    return *x == '\0' && *y == '\0';
}

bool EntryMatches(const AllowedPathEntry* entry, const std::string& path, bool directoriesOnly)
{
    std::string entryPath = Path_Normalise(nullptr, entry->path);
    if (entry->isDirectory) return path == entryPath || Inside(path, entryPath, nullptr);
    return !directoriesOnly && SameIgnoringCase(path, entryPath);
}

}  // namespace

// ---- Folders

const char* GetBundleFolder()
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_bundleKnown) {
        g_bundleFolder = ExecutableFolder();
        g_bundleKnown = true;
    }
    return g_bundleFolder.c_str();
}

const char* GetSavePrePend()
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (g_saveKnown) return g_saveFolder.c_str();
    const char* name = GameIdentity_Name();
    if (name == nullptr) return "";
    bool roaming = (GameIdentity_OptionFlags() & GAME_OPTION_ROAMING_SAVE) != 0;
    std::string base = roaming ? XdgFolder("XDG_CONFIG_HOME", ".config") : XdgFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) return "";
    // The project name comes from the game data file: it names one folder and
    // never climbs out of (or reaches across) the data folder.
    std::string folderName = name;
    for (char& c : folderName)
        if (c == '/' || c == '\\') c = '_';
    if (folderName.empty() || folderName == "." || folderName == "..") folderName = "_";
    g_saveFolder = WithSeparator(Path_Normalise(nullptr, base.c_str())) + folderName + "/";
    g_saveKnown = true;
    DebugConsole().Output("SavePrePend = %s\n", g_saveFolder.c_str());
    return g_saveFolder.c_str();
}

void FileAreas_SetBundleFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_bundleKnown = folder != nullptr;
    g_bundleFolder = folder != nullptr ? WithSeparator(Path_Normalise(nullptr, folder)) : "";
}

void FileAreas_SetSaveFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_saveKnown = folder != nullptr;
    g_saveFolder = folder != nullptr ? WithSeparator(Path_Normalise(nullptr, folder)) : "";
}

// ---- Allow-lists

const char* AllowedPathList_Add(AllowedPathList* list, const char* path, bool isDirectory)
{
    if (list == nullptr || path == nullptr) return nullptr;
    auto* entry = static_cast<AllowedPathEntry*>(MemoryManager_Allocate(sizeof(AllowedPathEntry), kSource, __LINE__, true));
    entry->path = String_Duplicate(path);
    entry->isDirectory = isDirectory;
    entry->next = list->head;
    list->head = entry;
    return entry->path;
}

bool AllowedPathList_Contains(const AllowedPathList* list, const char* path)
{
    if (list == nullptr || path == nullptr) return false;
    std::string normal = Path_Normalise(nullptr, path);
    for (const AllowedPathEntry* entry = list->head; entry != nullptr; entry = entry->next)
        if (EntryMatches(entry, normal, false)) return true;
    return false;
}

bool AllowedPathList_ContainsDirectory(const AllowedPathList* list, const char* path)
{
    if (list == nullptr || path == nullptr) return false;
    std::string normal = Path_Normalise(nullptr, path);
    for (const AllowedPathEntry* entry = list->head; entry != nullptr; entry = entry->next)
        if (EntryMatches(entry, normal, true)) return true;
    return false;
}

void AllowedPathList_Clear(AllowedPathList* list)
{
    if (list == nullptr) return;
    AllowedPathEntry* entry = list->head;
    while (entry != nullptr) {
        AllowedPathEntry* next = entry->next;
        MemoryManager_Free(entry->path);
        MemoryManager_Free(entry);
        entry = next;
    }
    list->head = nullptr;
}

// ---- Path text

std::string Path_Normalise(const char* base, const char* name)
{
    std::string text = name != nullptr ? name : "";
    for (char& c : text)
        if (c == '\\') c = '/';
    bool absolute = !text.empty() && text[0] == '/';
    if (!absolute && base != nullptr && base[0] != '\0') {
        std::string prefix = base;
        for (char& c : prefix)
            if (c == '\\') c = '/';
        text = prefix + "/" + text;
        absolute = prefix[0] == '/';
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part.empty() || part == ".") {
            // nothing
        } else if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    return result;
}

bool Path_IsInsideDirectory(const char* folder, const char* path)
{
    if (folder == nullptr || path == nullptr || folder[0] == '\0') return false;
    return Inside(Path_Normalise(nullptr, path), Path_Normalise(nullptr, folder), nullptr);
}

// ---- Resolvers

int32_t ResolveBundlePath(std::string& out, const char* name)
{
    out.clear();
    if (name == nullptr || name[0] == '\0') return -1;
    std::string cwd = CurrentFolder();
    std::string full = Path_Normalise(cwd.c_str(), name);
    std::string bundle = AsFolder(GetBundleFolder());
    const char* gameFolderText = GameIdentity_GameFileFolder();
    std::string gameFolder = AsFolder(gameFolderText);
    std::string rest;

    // Folders the runner made or registered are used where they are, also
    // when they lie under the working folder (a home folder holds the cache).
    if (AllowedPathList_ContainsDirectory(&AllowedReadPaths, full.c_str())) {
        out = full;
    } else if (Inside(full, cwd, &rest)) {
        out = Inside(full, bundle, nullptr) ? full : Join(bundle, rest);
    } else if (gameFolderText != nullptr && Inside(full, gameFolder, &rest)) {
        out = Join(bundle, rest);
    } else if (FileSandboxDisabled || AllowedPathList_Contains(&AllowedReadPaths, full.c_str())) {
        out = full;
    } else {
        return 0;
    }
    if (Inside(out, bundle, &rest)) out = MatchBundleCase(bundle, rest, out);
    return 0;
}

int32_t ResolveSavePath(std::string& out, const char* name)
{
    out.clear();
    if (name == nullptr || name[0] == '\0') return -1;
    std::string save = AsFolder(GetSavePrePend());
    std::string cwd = CurrentFolder();
    std::string full = Path_Normalise(save.empty() ? cwd.c_str() : save.c_str(), name);
    bool onList = AllowedPathList_Contains(&AllowedWritePaths, full.c_str());
    if (FileSandboxDisabled) {
        out = full;
        return 0;
    }
    const char* gameFolderText = GameIdentity_GameFileFolder();
    std::string gameFolder = AsFolder(gameFolderText);
    std::string rest;
    bool placed = true;
    // A path already inside the save folder is checked first: the save folder
    // may itself lie under the working folder (a home folder), and moving its
    // files again would nest the save folder inside itself.
    if (full == save) {
        placed = false;
    } else if (Inside(full, save, nullptr)) {
        out = full;
    } else if (AllowedPathList_ContainsDirectory(&AllowedWritePaths, full.c_str())) {
        // A folder the runner made or registered (temporary, cache) is used
        // where it is, also when it lies under the working folder.
        out = full;
        onList = false;
    } else if (Inside(full, cwd, &rest)) {
        out = Join(save, rest);
    } else if (gameFolderText != nullptr && Inside(full, gameFolder, &rest)) {
        out = Join(save, rest);
    } else {
        placed = false;
    }
    if (placed) {
        if (onList) DebugConsole().Output("Warning! Save location - redirected to: '%s'\n", out.c_str());
    } else if (onList) {
        out = full;
    } else {
        DebugConsole().Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
    }
    return 0;
}

int32_t ResolveBundlePath(char* out, int32_t outSize, const char* name)
{
    std::string result;
    int32_t status = ResolveBundlePath(result, name);
    CopyOut(out, outSize, result);
    return status;
}

int32_t ResolveSavePath(char* out, int32_t outSize, const char* name)
{
    std::string result;
    int32_t status = ResolveSavePath(result, name);
    CopyOut(out, outSize, result);
    return status;
}

bool ResolveExistingPath(std::string& out, const char* name, bool orElseSave)
{
    out.clear();
    if (SaveFileExists(name)) return ResolveSavePath(out, name) == 0 && !out.empty();
    if (BundleFileExists(name)) return ResolveBundlePath(out, name) == 0 && !out.empty();
    if (orElseSave) ResolveSavePath(out, name);
    return orElseSave && !out.empty();
}

// ---- Whole files

char* ReadWholeFile(const char* path, int32_t* size)
{
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Non-blocking so that a pipe never stalls the open; only plain files are read.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > INT32_MAX - 1) {
        ::close(fd);
        return nullptr;
    }
    int64_t length = info.st_size;
    auto* block = static_cast<char*>(MemoryManager_Allocate(uint64_t(length) + 1, kSource, __LINE__, false));
    if (block == nullptr) {
        ::close(fd);
        return nullptr;
    }
    int64_t got = 0;
    while (got < length) {
        ssize_t n = ::read(fd, block + got, size_t(length - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (got < length && got >= 0) length = got;  // the file shrank while it was read
    block[length] = '\0';
    if (size != nullptr) *size = int32_t(length);
    return block;
}

char* LoadBundleFile(const char* name, int32_t* size)
{
    std::string path;
    ResolveBundlePath(path, name);
    return ReadWholeFile(path.c_str(), size);
}

char* LoadSaveFile(const char* name, int32_t* size)
{
    std::string path;
    ResolveSavePath(path, name);
    return ReadWholeFile(path.c_str(), size);
}

bool FileExistsUTF8(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    bool isFile = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return isFile;
}

bool BundleFileExists(const char* name)
{
    std::string path;
    ResolveBundlePath(path, name);
    return FileExistsUTF8(path.c_str());
}

bool SaveFileExists(const char* name)
{
    std::string path;
    ResolveSavePath(path, name);
    return FileExistsUTF8(path.c_str());
}

bool WriteSaveFile(const char* name, const void* data, int32_t length)
{
    std::string path;
    ResolveSavePath(path, name);
    if (path.empty()) return false;
    CreateParentDirectory(path.c_str());
    return AtomicWriteFile(path.c_str(), data, length < 0 ? 0 : length);
}

bool DeleteSaveFile(const char* name)
{
    std::string path;
    ResolveSavePath(path, name);
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

FILE* FOpenUTF8(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr || path[0] == '\0') return nullptr;
    return std::fopen(path, mode);
}

void CreateParentDirectory(const char* path)
{
    if (path == nullptr) return;
    char* folder = Path_GetDirectory(path, false);
    if (folder != nullptr && folder[0] != '\0') CreateDirectoryRecursive(folder);
    MemoryManager_Free(folder);
}

