// The readers of animation curves ("ACRV"), sequences ("SEQN") and asset tags
// ("TAGS"): the input is a game data file; each of those chunks goes to its
// reader as the loader hands it over, and everything read is freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Tags/TagManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    Fuzz_ForEachChunk(image, [](uint32_t tag, ChunkReader& chunk) {
        if (tag == ChunkTag("ACRV")) AnimCurve_LoadChunk(chunk);
        else if (tag == ChunkTag("SEQN")) SequenceChunk_Load(chunk) && Sequence_Prepare();
        else if (tag == ChunkTag("TAGS")) TagManager_LoadChunk(chunk);
    });
    GameData_ClearLoadError();
    Sequence_FreeTables();
    TagManager_Free();
    Objects_DestroyAllForTests();
    return 0;
}
