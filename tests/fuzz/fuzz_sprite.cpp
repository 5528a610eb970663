// The readers of the texture groups and of sprites added at run time: the
// first byte picks one.
//   0: the "TGIN" chunk body (its offsets taken inside the input), then the
//      page remap over whatever groups it gave;
//   1: "data:" text (the rest of the input) decoded from base64 into bytes;
//   2: an encoded image decoded (PNG, GIF or JPEG by its first bytes) and
//      split into the frames of a strip, the frame count from the second byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

void ScanStrip(const uint8_t* pixels, int32_t w, int32_t h, int32_t frames)
{
    if (pixels == nullptr || w <= 0 || h <= 0) return;
    std::vector<TPE> entries(size_t(frames > 0 ? frames : 1));
    float bounds[4];
    SpriteStrip_Scan(reinterpret_cast<const uint32_t*>(pixels), w, h, frames, entries.data(), bounds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    const uint8_t mode = data[0] % 3;
    if (mode == 0) {
        // The chunk sits in a file image of its own: "FORM", size, "TGIN", length, body.
        std::vector<uint8_t> image(16 + size - 1);
        std::memcpy(image.data(), "FORM", 4);
        const uint32_t formSize = uint32_t(image.size() - 8), length = uint32_t(size - 1);
        std::memcpy(image.data() + 4, &formSize, 4);
        std::memcpy(image.data() + 8, "TGIN", 4);
        std::memcpy(image.data() + 12, &length, 4);
        std::memcpy(image.data() + 16, data + 1, size - 1);
        ChunkReader reader(ChunkTag("TGIN"), image.data(), uint32_t(image.size()), 16, length);
        if (TextureGroup_LoadChunk(reader)) {
            TextureGroup_MapPages();
            for (int32_t i = 0; i < TextureGroup_Count(); ++i) TextureGroup_UpdateLoadState(i);
        }
        TextureGroup_Reset();
    } else if (mode == 1) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        int32_t n = 0;
        if (uint8_t* bytes = DataText_Decode(text.c_str(), &n)) MemoryManager_Free(bytes);
    } else {
        const int32_t frames = int32_t(data[1]);
        const uint8_t* p = data + 2;
        const auto n = uint32_t(size - 2);
        int32_t w = -1, h = -1;
        if (n >= 4 && p[0] == 0x89 && std::memcmp(p + 1, "PNG", 3) == 0) {
            ScanStrip(DecodePNG(p, n, &w, &h, false), w, h, frames);
            FreePNGDecoder();
        } else if (n >= 4 && std::memcmp(p, "GIF8", 4) == 0) {
            uint8_t* pixels = ReadGIF(p, n, &w, &h, 0, true);
            ScanStrip(pixels, w, h, frames);
            if (pixels != nullptr) FreeGIFPixels(pixels);
        } else if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
            uint8_t* pixels = ReadJPEG(p, n, &w, &h);
            ScanStrip(pixels, w, h, frames);
            if (pixels != nullptr) FreeJPEGPixels(pixels);
        }
    }
    return 0;
}
