// The background reader ("BGND"): the input is a game data file; each BGND
// chunk goes to the reader as the loader hands it over, every asset's frame
// table is read through whole, and the table is freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Background/Background_Main.h"
#include "Files/Runner/ChunkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    Fuzz_ForEachChunk(image, [](uint32_t tag, ChunkReader& chunk) {
        if (tag != ChunkTag("BGND") || !Background_LoadChunk(chunk)) return;
        // What drawing reads: names and every entry of every frame table.
        uint32_t sum = 0;
        for (int32_t i = 0; i < Background_Count(); ++i) {
            const CBackground* b = Background_Get(i);
            if (b == nullptr) continue;
            sum += uint32_t(Background_GetName(i)[0]);
            for (int32_t t = 0; t < b->tile_count && t < 4096; ++t)
                for (int32_t f = 0; f < b->frame_count && f < 64; ++f) sum += b->FrameCell(uint32_t(t), f);
        }
        (void)sum;
    });
    GameData_ClearLoadError();
    Background_FreeAll();
    return 0;
}
