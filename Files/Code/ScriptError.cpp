#include "Files/Code/ScriptError.h"

#include <cstdarg>
#include <cstdio>

#include "Files/Debug/DebugConsole.h"

namespace {
char g_lastError[1024];
}

void RuntimeError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(g_lastError, sizeof g_lastError, format, args);
    va_end(args);
    DebugConsole().Output("ERROR!!! :: %s\n", g_lastError);
}

const char* RuntimeError_LastMessage() { return g_lastError; }
void RuntimeError_ClearLast() { g_lastError[0] = '\0'; }
