#include "Files/Run/RunnerPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"

namespace {
std::string g_gameDirectory;
std::string g_savePrePend;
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
}

const std::string& GetGameDirectory() { return g_gameDirectory; }

namespace {

std::string UserBase(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return std::string();
    return std::string(home) + "/" + fallback;
}

}  // namespace

const std::string& GetSavePrePend()
{
    if (!g_savePrePend.empty()) return g_savePrePend;
    const std::string& name = g_GameHeader.projectName;
    if (name.empty()) return g_savePrePend;
    if (name == "." || name == ".." || name.find('/') != std::string::npos) {
        RunConsole_Error().Output("The game's project name '%s' cannot name a folder; no save area\n", name.c_str());
        return g_savePrePend;
    }
    const bool roaming = (g_GameHeader.flags & HEADER_FLAG_ROAMING_SAVE) != 0;
    const std::string base = roaming ? UserBase("XDG_CONFIG_HOME", ".config") : UserBase("XDG_DATA_HOME", ".local/share");
    if (base.empty()) return g_savePrePend;
    g_savePrePend = base + "/" + name + "/";
    RunConsole_Verbose().Output("SavePrePend = %s\n", g_savePrePend.c_str());
    return g_savePrePend;
}

void RunnerPaths_ResetPerPass()
{
    g_gameDirectory.clear();
    g_savePrePend.clear();
}
