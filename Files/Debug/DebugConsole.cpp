#include "Files/Debug/DebugConsole.h"

#include <cstdio>
#include <cstring>

void TConsole::OutputV(const char* format, va_list args)
{
    if (format == nullptr) return;
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, args);
    if (m_callback != nullptr) m_callback(m_user, buffer);
    if (!m_stdout) return;
    // CR LF pairs become LF on the way out.
    char out[4096];
    size_t n = 0;
    for (size_t i = 0; buffer[i] != '\0'; ++i) {
        if (buffer[i] == '\r' && buffer[i + 1] == '\n') continue;
        out[n++] = buffer[i];
    }
    fwrite(out, 1, n, stdout);
    fflush(stdout);
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

TConsole& DebugConsole()
{
    static TConsole console;
    return console;
}

TConsole& StartupLog()
{
    static TConsole console;
    return console;
}

void DebugConsole_Printf(const char* format, ...)
{
    if (format == nullptr) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    DebugConsole().Output("%s", buffer);
}
