#include "Files/Run/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "Files/Code/ScriptError.h"
#include "Files/Support/FileAreas.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

// Prepared at install; read only by the handler.
char g_directory[1024] = {};
char g_path[1100] = {};
bool g_full = false;
bool g_installed = false;
void* g_altStack = nullptr;
volatile sig_atomic_t g_inHandler = 0;
// Set when a write into the report fails.
volatile sig_atomic_t g_reportWriteFailed = 0;

// ---- Async-signal-safe output.

void Put(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (fd != STDOUT_FILENO) g_reportWriteFailed = 1;
            return;
        }
        text += n;
        left -= size_t(n);
    }
}
void Out(const char* text) { Put(STDOUT_FILENO, text); }

// Hex digits of a value, `digits` wide (0: as many as needed).
void Hex(char* out, uint64_t value, int digits)
{
    char reversed[17];
    int n = 0;
    do {
        reversed[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0 && n < 16);
    while (n < digits && n < 16) reversed[n++] = '0';
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    out[n] = '\0';
}

void Decimal(char* out, uint64_t value)
{
    char reversed[21];
    int n = 0;
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    out[n] = '\0';
}

void PutAddress(int fd, const void* address)
{
    char hex[20];
    Hex(hex, uint64_t(reinterpret_cast<uintptr_t>(address)), 16);
    Put(fd, "0x");
    Put(fd, hex);
}

void PutScriptStack(int fd)
{
    int depth = 0;
    for (const StackTraceFrame* frame = g_StackTraceHead; frame != nullptr && depth < 1000;
         frame = frame->previous, ++depth) {
        if (frame->name == nullptr) continue;
        Put(fd, frame->name);
        Put(fd, "\n");
    }
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// mkdir of every folder along the path (each result unchecked).
void MakeDirectories(const char* directory)
{
    char partial[sizeof g_directory];
    size_t n = 0;
    for (const char* p = directory; *p != '\0' && n + 1 < sizeof partial; ++p) {
        partial[n++] = *p;
        if (*p == '/' && n > 1) {
            partial[n] = '\0';
            ::mkdir(partial, 0777);
        }
    }
    partial[n] = '\0';
    if (n > 0) ::mkdir(partial, 0777);
}

// Copies /proc/self/maps into the report.
void PutMemoryMap(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(maps, block, sizeof block - 1);
        if (n <= 0) break;
        block[n] = '\0';
        Put(fd, block);
    }
    ::close(maps);
}

void WriteReport(int signal, const void* address)
{
    Out("CreateMiniDump called...\n");
    Out("minidump - ");
    Out(g_path);
    Out("\n");
    if (g_directory[0] != '\0') MakeDirectories(g_directory);
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        char number[24];
        Decimal(number, uint64_t(errno));
        Out("CreateFile ");
        Out(g_path);
        Out(" failed. Error: ");
        Out(number);
        Out(" \n");
        return;
    }
    char number[24];
    Decimal(number, uint64_t(signal));
    Put(fd, "signal ");
    Put(fd, number);
    Put(fd, " (");
    Put(fd, SignalName(signal));
    Put(fd, ")\naddress ");
    PutAddress(fd, address);
    Put(fd, "\nscript stack:\n");
    PutScriptStack(fd);
    Put(fd, "backtrace:\n");
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    if (g_full) {
        Put(fd, "memory map:\n");
        PutMemoryMap(fd);
    }
    if (g_reportWriteFailed == 0) {
        Out("Minidump created.\n");
    } else {
        Decimal(number, uint64_t(errno));
        Out("MiniDumpWriteDump failed. Error: ");
        Out(number);
        Out(" \n");
    }
    Out("Minidump filepath is ");
    Out(g_path);
    Out(".\n");
    ::close(fd);
}

void CrashHandler(int signal, siginfo_t* info, void*)
{
    // A fault inside the handler ends the process at once.
    if (g_inHandler != 0) ::_exit(1);
    g_inHandler = 1;
    Out("\n");
    Out("Exception detected during headless!\n");
    Out("PKX stack frame is!\n");
    PutScriptStack(STDOUT_FILENO);
    if (g_StackTraceHead != nullptr && g_StackTraceHead->name != nullptr) {
        Out("Failing function is\n");
        Out(g_StackTraceHead->name);
        Out("\n");
    }
    const void* address = info != nullptr ? info->si_addr : nullptr;
    WriteReport(signal, address);
    char code[20];
    Hex(code, uint32_t(signal), 8);
    Out("Exception happened code=");
    Out(code);
    Out(" address=");
    PutAddress(STDOUT_FILENO, address);
    Out("\n");
    ::_exit(1);
}

[[noreturn]] void OnTerminate()
{
    const char* message = "terminate called";
    std::string what;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
            message = what.c_str();
        } catch (...) {
            message = "unknown exception";
        }
    }
    RuntimeLibraryErrorHook(2, "unknown", 0, message);
}

// A version 4 UUID in its text form, from the system's random source.
std::string NewUuid()
{
    uint8_t bytes[16] = {};
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool filled = false;
    if (fd >= 0) {
        filled = ::read(fd, bytes, sizeof bytes) == ssize_t(sizeof bytes);
        ::close(fd);
    }
    if (!filled) {
        // Still unique per process and moment.
        const uint64_t a = uint64_t(::getpid()) << 32 ^ uint64_t(reinterpret_cast<uintptr_t>(&bytes));
        const uint64_t b = uint64_t(std::time(nullptr));
        std::memcpy(bytes, &a, 8);
        std::memcpy(bytes + 8, &b, 8);
    }
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    return text;
}

}  // namespace

void CrashHandler_Install(const char* directory, bool full)
{
    std::string folder = directory != nullptr && directory[0] != '\0' ? directory : GetSavePrePend();
    if (folder.size() >= sizeof g_directory) folder.clear();
    // One separator before the name: none added after a trailing one.
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += NewUuid() + ".dmp";
    std::snprintf(g_directory, sizeof g_directory, "%s", folder.c_str());
    std::snprintf(g_path, sizeof g_path, "%s", path.c_str());
    g_full = full;
    if (g_installed) return;

    // The first backtrace loads the unwinder, which allocates.
    void* frames[4];
    ::backtrace(frames, 4);
    const size_t stackSize = size_t(SIGSTKSZ) < 65536 ? 65536 : size_t(SIGSTKSZ);
    g_altStack = std::malloc(stackSize);
    if (g_altStack != nullptr) {
        stack_t stack = {};
        stack.ss_sp = g_altStack;
        stack.ss_size = stackSize;
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action = {};
    action.sa_sigaction = &CrashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
    std::set_terminate(&OnTerminate);
    g_installed = true;
}

bool CrashHandler_Installed() { return g_installed; }

std::string CrashHandler_ReportPath() { return g_path; }

void RuntimeLibraryErrorHook(int32_t type, const char* file, int32_t line, const char* message)
{
    std::printf("Error type %d at %s line %d in %s", type, file != nullptr ? file : "", line,
                message != nullptr ? message : "");
    std::fflush(stdout);
    ::_exit(1);
}
