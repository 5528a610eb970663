#include "Files/Run/RunnerPaths.h"

#include <filesystem>

#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"

namespace {
std::string g_gameDirectory;
}

const std::string& GetExecutablePath()
{
    static const std::string path = [] {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : p.string();
    }();
    return path;
}

std::string GetExecutableDirectory()
{
    const std::string& exe = GetExecutablePath();
    const size_t sep = exe.find_last_of('/');
    return sep == std::string::npos ? std::string("./") : exe.substr(0, sep + 1);
}

std::string DefaultGameFilePath() { return GetExecutableDirectory() + "data.win"; }

std::string Path_MakeAbsolute(const std::string& path)
{
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return abs.lexically_normal().string();
}

void RunnerPaths_SetGameFile(const std::string& gameFile)
{
    size_t sep = gameFile.find_last_of('/');
    if (sep == std::string::npos) sep = gameFile.find_last_of('\\');
    g_gameDirectory = sep == std::string::npos ? std::string("./") : gameFile.substr(0, sep + 1);
    GameIdentity_SetGameFileFolder(g_gameDirectory.c_str());
    FileAreas_SetBundleFolder(g_gameDirectory.c_str());
}

const std::string& GetGameDirectory() { return g_gameDirectory; }

void RunnerPaths_ResetPerPass()
{
    g_gameDirectory.clear();
    GameIdentity_SetName(nullptr);
    GameIdentity_SetGameFileFolder(nullptr);
    FileAreas_SetBundleFolder(nullptr);
    FileAreas_SetSaveFolder(nullptr);
}
