#include <gtest/gtest.h>

#include "Files/Debug/StartupStatics.h"

namespace {

TEST(StartupStatics, RecordsAreReadyBeforeMain)
{
    EXPECT_EQ(g_InputRecorder.playbackData, nullptr);
    EXPECT_EQ(g_InputRecorder.recordBuffer, -1);
    EXPECT_EQ(g_InputRecorder.playbackBuffer, -1);
    EXPECT_FALSE(g_InputRecorder.recording || g_InputRecorder.playingBack);
    ASSERT_NE(g_ImGuiTextMutex.section, nullptr);
    // The overlay's log lock is re-entrant.
    RunnerMutex_Lock(&g_ImGuiTextMutex);
    RunnerMutex_Lock(&g_ImGuiTextMutex);
    RunnerMutex_Unlock(&g_ImGuiTextMutex);
    RunnerMutex_Unlock(&g_ImGuiTextMutex);
    EXPECT_EQ(g_ImGuiLogText.size, 0);
}

}  // namespace
