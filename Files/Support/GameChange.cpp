#include "Files/Support/GameChange.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"
#include "Platform/MemoryManager.h"

extern char** environ;

namespace {

GameChangeHooks g_hooks;
int32_t g_timeoutMs = 10000;
int32_t g_lastChild = -1;

std::vector<std::string> SplitParameters(const char* text)
{
    std::vector<std::string> parts;
    if (text == nullptr) return parts;
    std::string current;
    bool inQuotes = false;
    bool started = false;
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        if (c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (started) parts.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) parts.push_back(current);
    return parts;
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), size_t(length)) : std::string();
}

void WaitForHandover(int channel)
{
    pollfd waiting{channel, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, g_timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0) {
        char ack;
        while (::read(channel, &ack, 1) < 0 && errno == EINTR) {
        }
    } else if (ready == 0) {
        DebugConsole().Output("game_change: the new process did not take over within %d ms\n", g_timeoutMs);
    }
}

}  // namespace

void GameChange_SetHooks(const GameChangeHooks& hooks) { g_hooks = hooks; }
void GameChange_SetHandoverTimeout(int32_t milliseconds) { g_timeoutMs = milliseconds < 0 ? 0 : milliseconds; }
int32_t GameChange_LastChildId() { return g_lastChild; }

bool GameChange_Launch(const char* program, const char* parameters, const char* workingFolder)
{
    std::string programPath = program != nullptr ? program : "";
    std::string folder = workingFolder != nullptr ? workingFolder : "";
    if (programPath.empty()) {
        programPath = ExecutablePath();
        if (programPath.empty() || programPath.size() >= 1024) return false;
        char* cwd = GetWorkingDirectoryUTF8();
        folder = Path_Normalise(cwd != nullptr ? cwd : "", folder.c_str());
        MemoryManager_Free(cwd);
        DebugConsole().Output("Setting workingdir to %s\n", folder.c_str());
    }

    std::vector<std::string> arguments = SplitParameters(parameters);
    arguments.insert(arguments.begin(), programPath);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        DebugConsole().Output("CreateProcess() failed with error code: 0x%x\n", unsigned(errno));
        return false;
    }
    // Only the writing end goes to the new process.
    ::fcntl(channel[1], F_SETFD, 0);
    char variable[96];
    std::snprintf(variable, sizeof variable, "%s=%x", GAME_CHANGE_HANDOVER_VARIABLE, unsigned(channel[1]));
    std::vector<char*> envp;
    size_t nameLength = std::strlen(GAME_CHANGE_HANDOVER_VARIABLE);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, GAME_CHANGE_HANDOVER_VARIABLE, nameLength) == 0 && (*entry)[nameLength] == '=') continue;
        envp.push_back(*entry);
    }
    envp.push_back(variable);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = -1;
    int error = posix_spawnp(&child, programPath.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (error != 0) {
        ::close(channel[0]);
        DebugConsole().Output("CreateProcess() failed with error code: 0x%x\n", unsigned(error));
        return false;
    }
    g_lastChild = int32_t(child);

    if (g_hooks.handOver != nullptr) g_hooks.handOver();
    WaitForHandover(channel[0]);
    ::close(channel[0]);
    if (g_hooks.exitProcess != nullptr)
        g_hooks.exitProcess(0);
    else
        std::exit(0);
    return true;
}

void GameChange_AcknowledgeHandover()
{
    const char* value = std::getenv(GAME_CHANGE_HANDOVER_VARIABLE);
    if (value == nullptr) return;
    char* end = nullptr;
    long fd = std::strtol(value, &end, 16);
    ::unsetenv(GAME_CHANGE_HANDOVER_VARIABLE);
    if (end == nullptr || *end != '\0' || fd < 0 || fd > 65535) return;
    // Only a pipe is ours to answer on.
    struct stat info;
    if (::fstat(int(fd), &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    char ack = 1;
    while (::write(int(fd), &ack, 1) < 0 && errno == EINTR) {
    }
    ::close(int(fd));
}
