// The vector sprite readers: the first byte picks SWF data (even: the data
// of a kind 1 record or a ".vqs" file) or SVG data (odd: kind 3), and the
// rest of the input is the payload.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Sprite/Sprite_Class.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    {
        CSprite sprite;
        const auto n = uint32_t(size - 1);
        if ((data[0] & 1) == 0) sprite.LoadSWFData(data + 1, n, 2, 3, (data[0] & 2) != 0);
        else sprite.LoadSVGData(data + 1, n, 2, 3, (data[0] & 2) != 0);
    }
    // The ramps and bitmaps went back with the sprite; the table's slots go too.
    Texture_FreeAll();
    return 0;
}
