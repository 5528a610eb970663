#include "VQAL/src/AudioResult.h"

#include <cstdarg>
#include <cstdio>

namespace {

char g_lastError[1024] = "";

}  // namespace

int32_t VQAL_ReportError(int32_t code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_lastError, sizeof g_lastError, format, args);
    va_end(args);
    return code;
}

const char* VQAL_GetLastError() { return g_lastError; }
