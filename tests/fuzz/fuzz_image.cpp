// Encoded images: the decoder is picked by the first bytes as a texture made
// from an image picks it (PNG, QOI and its bzip2 form, GIF, JPEG, DDS), then
// each header reader and decoder runs on the bytes and its pixels are freed.
// The decoders are called directly: no graphics device is needed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/ImageDecode.h"

namespace {

bool Starts(const uint8_t* p, size_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(p, magic, n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    const auto n = uint32_t(size);
    int32_t w = -1, h = -1;
    if (Starts(data, size, "\x89PNG", 4)) {
        GetPNGSize(data, n, &w, &h);
        DecodePNG(data, n, &w, &h, true);
        FreePNGDecoder();
    } else if (Starts(data, size, "fioq", 4) || Starts(data, size, "2zoq", 4)) {
        GetQOISize(data, n, &w, &h);
        if (uint8_t* pixels = DecodeQOI(data, n, &w, &h)) FreeQOIPixels(pixels);
    } else if (Starts(data, size, "GIF8", 4)) {
        GetGIFSize(data, n, &w, &h);
        if (uint8_t* pixels = ReadGIF(data, n, &w, &h, 0, true)) FreeGIFPixels(pixels);
    } else if (Starts(data, size, "\xFF\xD8\xFF", 3)) {
        GetJPEGSize(data, n, &w, &h);
        if (uint8_t* pixels = ReadJPEG(data, n, &w, &h)) FreeJPEGPixels(pixels);
    } else if (Starts(data, size, "DDS ", 4)) {
        int32_t mips = 0;
        uint32_t format = 0, reserved0 = 0, reserved1 = 0, bytes = 0;
        DDS_ReadHeader(data, n, &w, &h, &mips, &format, &reserved0, &reserved1);
        if (uint8_t* pixels = DDS_CopyPixelData(data, n, &bytes)) FreeDDSPixels(pixels);
    }
    return 0;
}
