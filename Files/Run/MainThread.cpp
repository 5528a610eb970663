#include "Files/Run/MainThread.h"

#include <cstdint>

#include "Files/Debug/DebugConsole.h"

namespace {
constexpr uint32_t kMainThreadMarker = 0x1337C0DE;
thread_local uint32_t t_threadMarker = 0;
}

void MainThread_Register() { t_threadMarker = kMainThreadMarker; }

bool MainThread_IsCurrent() { return t_threadMarker == kMainThreadMarker; }

void MainThread_Check(const char* context)
{
    if (MainThread_IsCurrent()) return;
    DebugConsole_Printf("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                        context != nullptr ? context : "");
}
