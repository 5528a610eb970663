// A raw input recording frame from outside bytes (whole or cut short) read
// into a snapshot; the string stays terminated, and a whole frame written
// again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/IO/InputRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2 * RAW_INPUT_FRAME_SIZE) return -1;
    static InputSnapshot snapshot;
    std::memset(&snapshot, 0, sizeof snapshot);
    RawInput_DecodeFrame(data, size, snapshot);
    if (snapshot.keyboardString[IO_KEYBOARD_STRING_SIZE - 1] != 0) std::abort();
    if (size < size_t(RAW_INPUT_FRAME_SIZE)) return 0;
    static uint8_t again[RAW_INPUT_FRAME_SIZE];
    RawInput_EncodeFrame(snapshot, again);
    // Equal apart from the terminating entry that decoding forces to 0.
    constexpr size_t kLastChar = 4 + 4 * (IO_KEYBOARD_STRING_SIZE - 1);
    for (size_t i = 0; i < size_t(RAW_INPUT_FRAME_SIZE); ++i)
        if ((i < kLastChar || i >= kLastChar + 4) && again[i] != data[i]) std::abort();
    return 0;
}
