#pragma once
// Process-wide records that exist before the runner's main function starts and
// are torn down at process exit: the input recorder and the debug overlay's
// log text with its lock.
#include <cstdint>

#include "Platform/Mutex.h"

// The recorder behind debug_input_record, debug_input_save and
// debug_input_playback. Starts with no data, both buffer indices -1 and
// neither recording nor playing back.
struct InputRecorder {
    uint8_t* playbackData = nullptr;
    int32_t playbackSize = 0;
    int32_t playbackPosition = 0;
    int32_t frameCount = 0;
    int32_t recordBuffer = -1;    // buffer index
    int32_t playbackBuffer = -1;  // buffer index
    int32_t headerPosition = 0;
    bool playingBack = false;
    bool recording = false;
};
extern InputRecorder g_InputRecorder;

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
