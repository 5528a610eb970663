// The font chunk reader ("FONT"): the input is a game data file; the header's
// format version picks the entry layout, each "FONT" chunk goes to the reader,
// and every loaded font is looked up and measured before the table is freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    g_GameHeader.version = 17;
    uint32_t at = 8;  // after the "FORM" header
    while (uint64_t(at) + 8 <= image.size()) {
        const uint32_t tag = ReadLE32(image.data() + at);
        const uint32_t length = ReadLE32(image.data() + at + 4);
        const uint32_t payload = at + 8;
        if (uint64_t(payload) + length > image.size()) break;
        ChunkReader chunk(tag, image.data(), uint32_t(image.size()), payload, length);
        if (tag == ChunkTag("GEN8") && length >= 2) g_GameHeader.version = image[payload + 1];
        else if (tag == ChunkTag("FONT") && Font_LoadChunk(chunk)) {
            static const uint32_t text[] = {'A', 'V', 0x25AF, 'a', 0x1F600, 0};
            for (int32_t i = 0; i < Font_Count(); ++i) {
                CFontBX* font = Font_Get(i);
                if (font == nullptr) continue;
                for (const Glyph* g : font->glyphs) CFontBX::FindKerning(g, 'A');
                font->GetTextWidth(text, 1.0f);
                font->GetTextWidthRange(text, 5, 1.0f);
            }
        }
        at = payload + length;
    }
    GameData_ClearLoadError();
    Font_Free();
    g_GameHeader.version = 0;
    return 0;
}
