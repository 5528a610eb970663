// The readers of sound assets ("SOND"), audio groups ("AGRP") and their data
// ("AUDO"), and of the group files "audiogroup<N>.dat": the input is a game
// data file whose audio chunks go to their readers as the loader hands them
// over; the same bytes are then handed over as the file of group 1. The
// library's tables are emptied again after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    uint32_t at = 8;  // after the "FORM" header
    while (uint64_t(at) + 8 <= image.size()) {
        const uint32_t tag = ReadLE32(image.data() + at);
        const uint32_t length = ReadLE32(image.data() + at + 4);
        const uint32_t payload = at + 8;
        if (uint64_t(payload) + length > image.size()) break;
        ChunkReader chunk(tag, image.data(), uint32_t(image.size()), payload, length);
        try {
            if (tag == ChunkTag("SOND")) Audio_LoadSoundChunk(chunk);
            else if (tag == ChunkTag("AGRP")) Audio_LoadGroupChunk(chunk);
            else if (tag == ChunkTag("AUDO")) Audio_LoadDataChunk(chunk);
        } catch (const VQPKXException&) {
        }
        at = payload + length;
    }
    auto* copy = static_cast<uint8_t*>(MemoryManager_Allocate(size + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, data, size);
    try {
        Audio_HandOverGroupFile("audiogroup1.dat", 1, copy, int32_t(size));
    } catch (const VQPKXException&) {
    }
    GameData_ClearLoadError();
    VQAL_Quit();
    int32_t group = 0;
    const void* block = nullptr;
    while (VQAL_GroupGetNextLoaded(&group) == 0) {}
    while (VQAL_GroupGetNextDataToFree(&block) == 0) MemoryManager_Free(const_cast<void*>(block));
    Objects_DestroyAllForTests();
    return 0;
}
