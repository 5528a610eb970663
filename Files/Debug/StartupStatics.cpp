#include "Files/Debug/StartupStatics.h"

#include <cstdlib>

DebugLogText g_ImGuiLogText;
RunnerMutex g_ImGuiTextMutex;

namespace {

struct OverlayLogLifetime {
    OverlayLogLifetime() { RunnerMutex_Create(&g_ImGuiTextMutex, "g_ImGuiTextMutex"); }
    ~OverlayLogLifetime()
    {
        std::free(g_ImGuiLogText.data);
        g_ImGuiLogText = DebugLogText{};
        RunnerMutex_Destroy(&g_ImGuiTextMutex);
    }
};
// Defined after the records in this file, so it is made after them and gone before them.
OverlayLogLifetime g_overlayLogLifetime;

}  // namespace
