// Crash reports: a child process (this test program run again with the
// child's filter) installs the handler and crashes; it must exit with code 1,
// print the crash lines with the script stack and leave one new report.
#include <gtest/gtest.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Run/CrashHandler.h"
#include "tests/Files/Support/FileTestSandbox.h"

extern char** environ;

namespace {

__attribute__((no_sanitize("undefined"), noinline)) void WriteThroughNull(volatile int* target) { *target = 1; }

// The child's side: does nothing unless the parent started it.
TEST(CrashHandlerChild, CrashesAsAsked)
{
    const char* how = std::getenv("PKX_CRASH_CHILD");
    if (how == nullptr) GTEST_SKIP() << "run by CrashHandlerTest only";
    CrashHandler_Install(std::getenv("PKX_CRASH_DIR"), std::getenv("PKX_CRASH_FULL") != nullptr);
    StackTraceFrameScope outer("pkx_Script_scr_outer", 2);
    StackTraceFrameScope inner("pkx_Script_scr_crash", 7);
    if (std::strcmp(how, "segv") == 0) WriteThroughNull(nullptr);
    std::abort();
}

struct ChildResult {
    int exitCode = -1;
    std::string out;
};

ChildResult RunChild(const std::string& how, const std::string& directory, bool full)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("UBSAN_OPTIONS=", 0) == 0 ||
            entry.rfind("PKX_CRASH_", 0) == 0)
            continue;
        env.push_back(entry);
    }
    // The sanitizer must leave the fatal signals to the handler.
    env.push_back("ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
                  "detect_leaks=0:allow_user_segv_handler=1");
    env.push_back("UBSAN_OPTIONS=halt_on_error=0");
    env.push_back("PKX_CRASH_CHILD=" + how);
    env.push_back("PKX_CRASH_DIR=" + directory);
    if (full) env.push_back("PKX_CRASH_FULL=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=CrashHandlerChild.CrashesAsAsked";
    char* argv[] = {self.data(), filter.data(), nullptr};

    int pipeFds[2];
    ChildResult result;
    if (::pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned == 0) {
        char block[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], block, sizeof block)) > 0) result.out.append(block, size_t(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(pipeFds[0]);
    return result;
}

std::vector<std::string> Reports(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0) names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

TEST(CrashHandlerTest, ACrashedChildExitsWithOneAndLeavesOneReport)
{
    struct Case {
        const char* how;
        bool trailingSlash;
        bool full;
        int signal;
    };
    FileTestSandbox box;
    const std::string folder = box.root + "reports";
    for (const Case& c : {Case{"segv", true, false, SIGSEGV}, Case{"abort", false, false, SIGABRT},
                          Case{"segv", false, true, SIGSEGV}}) {
        SCOPED_TRACE(std::string(c.how) + (c.trailingSlash ? " with slash" : "") + (c.full ? " full" : ""));
        const std::vector<std::string> before = Reports(folder);
        const ChildResult child = RunChild(c.how, c.trailingSlash ? folder + "/" : folder, c.full);
        EXPECT_EQ(child.exitCode, 1) << child.out;
        const std::string& out = child.out;
        EXPECT_NE(out.find("\nException detected during headless!\nPKX stack frame is!\n"
                           "pkx_Script_scr_crash\npkx_Script_scr_outer\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Failing function is\npkx_Script_scr_crash\n"), std::string::npos);
        char code[64];
        std::snprintf(code, sizeof code, "Exception happened code=%08x address=", c.signal);
        EXPECT_NE(out.find(code), std::string::npos) << out;
        EXPECT_NE(out.find("Minidump created.\n"), std::string::npos) << out;
        // One separator between the folder and the name.
        EXPECT_NE(out.find("Minidump filepath is " + folder + "/"), std::string::npos) << out;
        EXPECT_EQ(out.find("//"), std::string::npos);

        const std::vector<std::string> after = Reports(folder);
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string added;
        for (const std::string& name : after)
            if (std::find(before.begin(), before.end(), name) == before.end()) added = name;
        EXPECT_EQ(added.size(), 36u + 4u);  // a UUID text and ".dmp"
        const std::string report = FileTestSandbox::Read(folder + "/" + added);
        EXPECT_NE(report.find("signal " + std::to_string(c.signal)), std::string::npos);
        EXPECT_NE(report.find("script stack:\npkx_Script_scr_crash\n"), std::string::npos);
        EXPECT_NE(report.find("backtrace:\n"), std::string::npos);
        EXPECT_EQ(report.find("memory map:\n") != std::string::npos, c.full);
    }
}

}  // namespace
