#pragma once
// Process-wide records that exist before the runner's main function starts and
// are torn down at process exit: the debug overlay's log text with its lock.
#include <cstdint>

#include "Platform/Mutex.h"

// The overlay's log text, which the console hook appends to. Guarded by
// g_ImGuiTextMutex, made before start-up and deleted at exit; the text's
// storage (malloc) is freed at exit.
struct DebugLogText {
    char* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
};
extern DebugLogText g_ImGuiLogText;
extern RunnerMutex g_ImGuiTextMutex;
