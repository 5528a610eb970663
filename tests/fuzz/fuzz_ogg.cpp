// Ogg Vorbis sounds held in memory: their stream information read and the
// whole sound decoded into one block, as sounds of the data file are.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "VQAL/src/CompressedAudioStream.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"

namespace {
void IgnoreLog(int, const char*, ...) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        // A damaged sound logs why it failed; the lines would cost most of each run.
        static const VQALLogOps ops{&IgnoreLog};
        VQAL_SetLogOps(&ops);
        return true;
    }();
    (void)quiet;
    if (size > (1 << 20)) return -1;
    CompressedStreamInfo info{};
    ReadMemoryStreamInfo(data, uint32_t(size), &info);
    std::unique_ptr<DataBlock> block(DecodeWholeMemoryStream(data, uint32_t(size)));
    // The block's samples are the caller's, as the sound that keeps them.
    if (block != nullptr) VQAL_Free(block->GetData());
    return 0;
}
