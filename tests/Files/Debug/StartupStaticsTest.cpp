#include <gtest/gtest.h>

#include "Files/Debug/StartupStatics.h"

namespace {

TEST(StartupStatics, RecordsAreReadyBeforeMain)
{
    ASSERT_NE(g_ImGuiTextMutex.section, nullptr);
    // The overlay's log lock is re-entrant.
    RunnerMutex_Lock(&g_ImGuiTextMutex);
    RunnerMutex_Lock(&g_ImGuiTextMutex);
    RunnerMutex_Unlock(&g_ImGuiTextMutex);
    RunnerMutex_Unlock(&g_ImGuiTextMutex);
    EXPECT_EQ(g_ImGuiLogText.size, 0);
}

}  // namespace
