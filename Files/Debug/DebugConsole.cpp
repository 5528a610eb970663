#include "Files/Debug/DebugConsole.h"

#include <cstdio>
#include <cstring>
#include <mutex>

constinit TConsole g_RunnerConsole(false);
constinit TConsole g_DebugConsole(true);
constinit TConsole g_VerboseConsole(true, true);

namespace {

constexpr size_t kLineBytes = 4096;
constexpr size_t kPathBytes = 4096;
constexpr size_t kCaptureBytes = 0x8000;
constexpr size_t kCaptureLimit = 32766;

// Everything below is guarded by g_lock. The lock is re-entrant per thread, so
// that a callback may print again; std::mutex can be constant-initialised, so
// lines printed before main (or by static constructors) are safe.
constinit std::mutex g_lock;
thread_local int t_lockDepth = 0;

class ConsoleLock {
public:
    ConsoleLock()
    {
        if (t_lockDepth++ == 0) g_lock.lock();
    }
    ~ConsoleLock()
    {
        if (--t_lockDepth == 0) g_lock.unlock();
    }
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;
};

struct LogFile {
    bool on;
    char path[kPathBytes];
};
constinit LogFile g_outputFile{};
constinit LogFile g_debugOutputFile{};
constinit bool g_outputDebugString = false;

// The capture buffer lives in static storage: a line can be printed while the
// memory manager holds its own lock, so capturing must not allocate.
constinit bool g_captureOn = false;
constinit bool g_captureExists = false;
constinit size_t g_captureLength = 0;
constinit char g_capture[kCaptureBytes]{};

void SetLogFile(LogFile& file, const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        file.on = false;
        file.path[0] = '\0';
        return;
    }
    file.on = true;
    std::snprintf(file.path, sizeof file.path, "%s", path);
}

void AppendToCapture(const char* text, size_t length)
{
    if (g_captureLength + length > kCaptureLimit) return;
    std::memcpy(g_capture + g_captureLength, text, length);
    g_captureLength += length;
    g_capture[g_captureLength] = '\0';
}

void AppendToFile(const LogFile& file, const char* text)
{
    if (!file.on) return;
    FILE* f = std::fopen(file.path, "a+");
    if (f == nullptr) return;
    std::fprintf(f, "%s", text);
    std::fclose(f);
}

// Standard output gets "\r\n" and "\n\r" pairs as one "\n"; a lone "\r" stays.
void WriteToStdout(const char* text)
{
    char out[kLineBytes];
    size_t n = 0;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (n == sizeof out) {
            std::fwrite(out, 1, n, stdout);
            n = 0;
        }
        char c = text[i];
        char next = text[i + 1];
        if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) {
            out[n++] = '\n';
            ++i;
            continue;
        }
        out[n++] = c;
    }
    std::fwrite(out, 1, n, stdout);
    std::fflush(stdout);
}

}  // namespace

void TConsole::OutputText(const char* text)
{
    if (text == nullptr) text = "";
    ConsoleLock lock;
    if (m_silent) return;
    if (g_captureOn) AppendToCapture(text, std::strlen(text));
    if (m_callback != nullptr) m_callback(m_user, text);
    if (g_outputDebugString) std::fputs(text, stderr);
    AppendToFile(m_useDebugFile ? g_debugOutputFile : g_outputFile, text);
    if (m_stdout) WriteToStdout(text);
}

void TConsole::OutputV(const char* format, va_list args)
{
    char buffer[kLineBytes];
    if (format == nullptr)
        std::snprintf(buffer, sizeof buffer, "\n");
    else
        std::vsnprintf(buffer, sizeof buffer, format, args);
    OutputText(buffer);
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::SetOutputCallback(Callback cb, void* user)
{
    ConsoleLock lock;
    m_callback = cb;
    m_user = user;
}

void TConsole::SetStdoutEnabled(bool on)
{
    ConsoleLock lock;
    m_stdout = on;
}

void TConsole::SetSilent(bool silent)
{
    ConsoleLock lock;
    m_silent = silent;
}

bool TConsole::IsSilent() const
{
    ConsoleLock lock;
    return m_silent;
}

TConsole& RunnerConsole() { return g_RunnerConsole; }
TConsole& DebugConsole() { return g_DebugConsole; }
TConsole& VerboseConsole() { return g_VerboseConsole; }
TConsole& StartupLog() { return g_VerboseConsole; }

void DebugConsole_Printf(const char* format, ...)
{
    if (format == nullptr) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_DebugConsole.OutputText(buffer);
}

void Console_SetOutputFile(const char* path)
{
    ConsoleLock lock;
    SetLogFile(g_outputFile, path);
}

void Console_SetDebugOutputFile(const char* path)
{
    ConsoleLock lock;
    SetLogFile(g_debugOutputFile, path);
    g_VerboseConsole.SetSilent(!g_debugOutputFile.on);
}

void Console_SetOutputDebugString(bool on)
{
    ConsoleLock lock;
    g_outputDebugString = on;
}

bool Console_OutputDebugString()
{
    ConsoleLock lock;
    return g_outputDebugString;
}

void Console_SetCaptureEnabled(bool on)
{
    ConsoleLock lock;
    g_captureOn = on;
    if (on) g_captureExists = true;
}

bool Console_CaptureExists()
{
    ConsoleLock lock;
    return g_captureExists;
}

std::string Console_TakeCapture()
{
    ConsoleLock lock;
    std::string text(g_capture, g_captureLength);
    g_captureLength = 0;
    g_capture[0] = '\0';
    return text;
}

void Console_ResetForTests()
{
    ConsoleLock lock;
    SetLogFile(g_outputFile, nullptr);
    SetLogFile(g_debugOutputFile, nullptr);
    g_outputDebugString = false;
    g_captureOn = false;
    g_captureExists = false;
    g_captureLength = 0;
    g_capture[0] = '\0';
    g_VerboseConsole.SetSilent(true);
}
