// A debug input recording loaded from outside bytes (a compressed stream),
// then played back frame by frame into the input snapshot until it stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/IO/InputRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Fuzz_QuietRuntime();
    InputRecorder_Reset();
    InputRecorder_LoadPlaybackBytes(data, int32_t(size));
    InputRecorder_StartPlayback();
    for (int32_t i = 0; i < 256 && g_InputRecorder.playing; ++i) {
        InputRecorder_PlayFrame();
        const int32_t length = g_InputSide.keyboardStringLength;
        if (length < 0 || length > IO_KEYBOARD_STRING_MAX || g_PendingInput.keyboardString[length] != 0) std::abort();
    }
    InputRecorder_Reset();
    HTTP_ClearContexts();
    return 0;
}
