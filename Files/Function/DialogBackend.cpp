#include "Files/Function/DialogBackend.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Files/Debug/InputQuery.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/RunConsoles.h"
#include "Platform/MemoryManager.h"

extern char** environ;

void FileDialog_ParseFilter(const char* filter, FileDialogRequest* request)
{
    const std::string text = filter != nullptr ? filter : "";
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(text.substr(start));
    for (size_t i = 0; i + 1 < parts.size(); i += 2) request->filters.emplace_back(parts[i], parts[i + 1]);
    request->defaultExtension.clear();
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return;
    const size_t dot = text.find('.', bar + 1);
    if (dot == std::string::npos) return;
    const size_t end = text.find_first_of(";|", dot + 1);
    request->defaultExtension = text.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    if (request->defaultExtension.find_first_of("*?") != std::string::npos) request->defaultExtension.clear();
}

namespace {

// The zenity program on PATH, or the empty text.
std::string FindZenity()
{
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string dir = list.substr(start, colon - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/zenity";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = colon + 1;
    }
    return "";
}

// Runs zenity's file chooser with an argument vector (no shell) and reads the
// chosen path from its output; false when cancelled or when it fails.
bool RunZenity(const FileDialogRequest& request, bool save, std::string* path)
{
    const std::string program = FindZenity();
    if (program.empty()) {
        RunConsole_Error().Output("File dialog unavailable (zenity is not installed): the dialog counts as cancelled\n");
        return false;
    }
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!request.title.empty()) args.push_back("--title=" + request.title);
    std::string start = request.startFolder;
    if (!start.empty() && start.back() != '/') start += '/';
    if (!start.empty() || !request.defaultName.empty()) args.push_back("--filename=" + start + request.defaultName);
    for (const auto& [description, patterns] : request.filters) {
        std::string spaced = patterns;
        for (char& c : spaced)
            if (c == ';') c = ' ';
        args.push_back("--file-filter=" + description + " | " + spaced);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string output;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) output.append(chunk, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    const size_t newline = output.find('\n');
    if (newline != std::string::npos) output.resize(newline);
    if (output.empty()) return false;
    *path = output;
    return true;
}

class SystemDialogs final : public DialogBackend {
public:
    void Message(const std::string& caption, const std::string& text) override
    {
        if (g_RunOptions.headless) {
            RunConsole_Error().Output("%s\n", text.c_str());
            return;
        }
        (void)caption;  // the game window's message box carries the same caption
        ShowMessageBox(text.c_str());
    }
    bool Question(const std::string& caption, const std::string& text) override
    {
        return Question_Show(caption.c_str(), text.c_str());
    }
    bool Input(const std::string& caption, const std::string& prompt, const std::string& defaultText,
               std::string* answer) override
    {
        char* out = nullptr;
        const bool ok = InputQuery_Show(caption.c_str(), prompt.c_str(), defaultText.c_str(), &out);
        if (ok) *answer = out != nullptr ? out : "";
        MemoryManager_Free(out);
        return ok;
    }
    bool OpenFile(const FileDialogRequest& request, std::string* path) override
    {
        return !g_RunOptions.headless && RunZenity(request, false, path);
    }
    bool SaveFile(const FileDialogRequest& request, std::string* path) override
    {
        if (g_RunOptions.headless || !RunZenity(request, true, path)) return false;
        const size_t slash = path->rfind('/');
        const std::string leaf = path->substr(slash == std::string::npos ? 0 : slash + 1);
        if (!request.defaultExtension.empty() && leaf.find('.') == std::string::npos)
            *path += "." + request.defaultExtension;
        return true;
    }
};

SystemDialogs g_system;
DialogBackend* g_backend = &g_system;

}  // namespace

DialogBackend& Dialogs_Backend() { return *g_backend; }
void Dialogs_SetBackend(DialogBackend* backend) { g_backend = backend != nullptr ? backend : &g_system; }
