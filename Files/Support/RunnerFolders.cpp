#include "Files/Support/RunnerFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "Files/Debug/DebugConsole.h"
#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"
#include "Files/Support/TextHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

bool g_tempCreated = false;
std::string g_tempFolder;
bool g_cacheMade = false;
std::string g_cacheFolder;
bool g_tempRootSet = false;
std::string g_tempRoot;
bool g_cacheRootSet = false;
std::string g_cacheRoot;

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string Environment(const char* name)
{
    char* value = Env_GetUtf8(name);
    std::string text = value != nullptr ? value : "";
    MemoryManager_Free(value);
    return text;
}

std::string SystemTempFolder()
{
    if (g_tempRootSet) return WithSeparator(g_tempRoot);
    std::string folder = Environment("TMPDIR");
    if (folder.empty() || folder[0] != '/') folder = "/tmp";
    return WithSeparator(folder);
}

std::string CacheRoot()
{
    if (g_cacheRootSet) return WithSeparator(g_cacheRoot);
    std::string folder = Environment("XDG_CACHE_HOME");
    if (!folder.empty() && folder[0] == '/') return WithSeparator(folder);
    std::string home = Environment("HOME");
    return home.empty() ? std::string() : WithSeparator(home) + ".cache/";
}

void Admit(const std::string& folder)
{
    AllowedPathList_Add(&AllowedReadPaths, folder.c_str(), true);
    AllowedPathList_Add(&AllowedWritePaths, folder.c_str(), true);
}

}  // namespace

void CreateTempDirectory()
{
    if (g_tempCreated) return;
    std::string root = SystemTempFolder();
    if (!DirectoryExistsUTF8(root.c_str())) {
        DebugConsole().Output("Unable to create temporary directory - GetTempPath() failed with error %u\n", unsigned(ENOENT));
        return;
    }
    const char* name = GameIdentity_Name();
    long long number = static_cast<long long>(std::time(nullptr));
    for (;;) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%lld/", number);
        std::string folder = root + (name != nullptr ? name : "Kilnmark") + suffix;
        if (::mkdir(folder.c_str(), 0700) == 0) {
            g_tempFolder = folder;
            g_tempCreated = true;
            Admit(folder);
            return;
        }
        if (errno != EEXIST) {
            DebugConsole().Output("Unable to create temporary directory %s (%u)\n", folder.c_str(), unsigned(errno));
            return;
        }
        ++number;
    }
}

const char* GetTempDirectory() { return g_tempCreated ? g_tempFolder.c_str() : nullptr; }

void DeleteTempDirectory()
{
    if (!g_tempCreated) return;
    DeleteDirectoryTree(g_tempFolder.c_str());
    g_tempCreated = false;
    g_tempFolder.clear();
}

const char* GetCacheDirectory()
{
    if (g_cacheMade) return g_cacheFolder.c_str();
    const char* name = GameIdentity_Name();
    if (name == nullptr) return nullptr;
    std::string root = CacheRoot();
    if (root.empty()) {
        DebugConsole().Output("Unable to create cache directory - GetTempPath() failed with error %u\n", unsigned(ENOENT));
        return nullptr;
    }
    std::string folder = root + name + "/";
    if (!CreateDirectoryRecursive(folder.c_str())) {
        DebugConsole().Output("Unable to create cache directory %s (%u)\n", folder.c_str(), unsigned(errno));
        return nullptr;
    }
    g_cacheFolder = folder;
    g_cacheMade = true;
    Admit(folder);
    return g_cacheFolder.c_str();
}

void RunnerFolders_SetSystemTempFolder(const char* folder)
{
    g_tempRootSet = folder != nullptr;
    g_tempRoot = folder != nullptr ? folder : "";
}

void RunnerFolders_SetCacheRoot(const char* folder)
{
    g_cacheRootSet = folder != nullptr;
    g_cacheRoot = folder != nullptr ? folder : "";
}

void RunnerFolders_Forget()
{
    g_tempCreated = false;
    g_tempFolder.clear();
    g_cacheMade = false;
    g_cacheFolder.clear();
}
