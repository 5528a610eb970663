// RIFF WAVE images made into audio buffers, as sounds in the data file are.
#include <cstddef>
#include <cstdint>

#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"
#include "VQAL/src/VQOpenAL/vqal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AudioContext* context = [] {
        AudioContext* made = vqalCreateContext(nullptr);
        vqalSetCurrentContext(made);
        return made;
    }();
    (void)context;
    vqalGetError();
    int32_t id = CreateBufferFromWavImage(data, size);
    if (id != 0) {
        if (!vqalIsBuffer(id)) __builtin_trap();
        vqalDeleteBuffers(1, &id);
    }
    vqalGetError();
    return 0;
}
