// PNG decoding through libpng into 32-bit RGBA pixels, the header reader,
// and the box halving by the texture global scale.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Platform/MemoryManager.h"

std::atomic<int32_t> g_TextureGlobalScale{1};

namespace {

// The shared decoder of DecodePNG (main thread only).
PNGDecoder* g_sharedDecoder = nullptr;

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Reads from the decoder's block; running past its end is a library error.
void ReadFromBlock(png_structp png, png_bytep out, png_size_t length)
{
    auto* d = static_cast<PNGDecoder*>(png_get_io_ptr(png));
    if (uint64_t(d->position) + length > uint64_t(d->size)) png_error(png, "read past the end of the data");
    std::memcpy(out, d->data + d->position, length);
    d->position += uint32_t(length);
}

void DestroyStructs(PNGDecoder* d)
{
    if (d->png) {
        png_structp png = static_cast<png_structp>(d->png);
        png_infop info = static_cast<png_infop>(d->info);
        png_infop end = static_cast<png_infop>(d->endInfo);
        png_destroy_read_struct(&png, info ? &info : nullptr, end ? &end : nullptr);
    }
    d->png = d->info = d->endInfo = nullptr;
}

// Steps 1 to 4 of a decode: signature, structures, header, transformations.
// setjmp lives in the caller; this only sets up what does not jump.
bool OpenDecoder(PNGDecoder* d)
{
    if (!d->data || d->size < 8 || std::memcmp(d->data, kSignature, 8) != 0) {
        DebugConsole().Output("Not a PNG\n");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    d->png = png;
    d->info = png_create_info_struct(png);
    d->endInfo = png_create_info_struct(png);
    if (!d->info || !d->endInfo) return false;
    d->position = 8;
    png_set_read_fn(png, d, &ReadFromBlock);
    png_set_sig_bytes(png, 8);
    return true;
}

// Asks for RGBA output of every colour type. Call after png_read_info.
void SetTransforms(png_structp png, png_infop info, bool strip16)
{
    const int colourType = png_get_color_type(png, info);
    const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
        (colourType == PNG_COLOR_TYPE_PALETTE && !tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (tRNS) png_set_tRNS_to_alpha(png);
    }
    if (strip16) png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

void FailPath(PNGDecoder* d)
{
    d->error = 1;
    DestroyStructs(d);
    DebugConsole().Output("ReadPNG :: a PNG error occured\n");
}

}  // namespace

void PNGDecoder_Destroy(PNGDecoder* d, bool keepPixels)
{
    if (!d) return;
    DestroyStructs(d);
    if (d->rows) MemoryManager_Free(d->rows);
    d->rows = nullptr;
    if (!keepPixels && d->pixels && !d->pixelsHandedIn) MemoryManager_Free(d->pixels);
    if (!keepPixels) d->pixels = nullptr;
}

namespace {

// The decode steps: signature, structures, header and transformations, then
// (readRows) the rows. setjmp must live in the function the library jumps
// back into, so both entries share this one.
bool ReadPNGSteps(PNGDecoder* d, bool readRows)
{
    if (!OpenDecoder(d)) {
        FailPath(d);
        return false;
    }
    png_structp png = static_cast<png_structp>(d->png);
    png_infop info = static_cast<png_infop>(d->info);
    if (setjmp(png_jmpbuf(png))) {
        FailPath(d);
        return false;
    }
    // Refused before anything the size of the image is allocated; the header
    // alone may report any size.
    if (readRows) png_set_user_limits(png, kImageMaxDimension, kImageMaxDimension);
    png_read_info(png, info);
    SetTransforms(png, info, readRows);
    d->width = int32_t(png_get_image_width(png, info));
    d->height = int32_t(png_get_image_height(png, info));
    if (!readRows) return true;
    const uint32_t w = uint32_t(d->width), h = uint32_t(d->height);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != size_t(w) * 4) png_error(png, "unexpected row layout");
    if (!d->pixels) {
        d->pixels = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(rowBytes) * h, __FILE__, __LINE__, false));
        d->pixelsHandedIn = 0;
    }
    d->rows = static_cast<uint8_t**>(MemoryManager_Allocate(uint64_t(h) * sizeof(uint8_t*), __FILE__, __LINE__, false));
    for (uint32_t y = 0; y < h; ++y) d->rows[y] = d->pixels + size_t(y) * rowBytes;
    png_read_image(png, d->rows);
    return true;
}

}  // namespace

bool ReadPNGInfo(PNGDecoder* d) { return ReadPNGSteps(d, false); }
bool ReadPNG(PNGDecoder* d) { return ReadPNGSteps(d, true); }

void Image_HalveBox(int32_t newWidth, int32_t newHeight, uint8_t* out, int32_t oldWidth, int32_t oldHeight,
                    const uint8_t* in)
{
    if (newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0) return;
    const uint32_t stepX = uint32_t((int64_t(oldWidth) << 16) / newWidth);
    const uint32_t stepY = uint32_t((int64_t(oldHeight) << 16) / newHeight);
    for (int32_t y = 0; y < newHeight; ++y) {
        const int32_t sy = int32_t((uint64_t(y) * stepY) >> 16);
        const int32_t sy1 = sy + 1 < oldHeight ? sy + 1 : sy;
        for (int32_t x = 0; x < newWidth; ++x) {
            const int32_t sx = int32_t((uint64_t(x) * stepX) >> 16);
            const int32_t sx1 = sx + 1 < oldWidth ? sx + 1 : sx;
            const uint8_t* a = in + (size_t(sy) * oldWidth + sx) * 4;
            const uint8_t* b = in + (size_t(sy) * oldWidth + sx1) * 4;
            const uint8_t* c = in + (size_t(sy1) * oldWidth + sx) * 4;
            const uint8_t* e = in + (size_t(sy1) * oldWidth + sx1) * 4;
            uint8_t* o = out + (size_t(y) * newWidth + x) * 4;
            for (int32_t ch = 0; ch < 4; ++ch) o[ch] = uint8_t((a[ch] + b[ch] + c[ch] + e[ch]) / 4);
        }
    }
}

void Image_HalveByScale(uint8_t* pixels, int32_t* width, int32_t* height, int32_t scale)
{
    for (int32_t n = scale; n >= 2 && *width >= 2 && *height >= 2; n /= 2) {
        Image_HalveBox(*width / 2, *height / 2, pixels, *width, *height, pixels);
        *width /= 2;
        *height /= 2;
    }
}

uint8_t* DecodePNG(const void* data, uint32_t size, int32_t* width, int32_t* height, bool applyScale)
{
    if (!g_sharedDecoder) {
        auto* d = new PNGDecoder;
        d->data = static_cast<const uint8_t*>(data);
        d->size = int32_t(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size);
        if (!ReadPNG(d)) {
            PNGDecoder_Destroy(d, false);
            delete d;
            *width = *height = -1;
            return nullptr;
        }
        Image_HalveByScale(d->pixels, &d->width, &d->height, applyScale ? g_TextureGlobalScale.load() : 1);
        g_sharedDecoder = d;
    }
    *width = g_sharedDecoder->width;
    *height = g_sharedDecoder->height;
    return g_sharedDecoder->pixels;
}

void FreePNGDecoder()
{
    if (!g_sharedDecoder) return;
    PNGDecoder_Destroy(g_sharedDecoder, false);
    delete g_sharedDecoder;
    g_sharedDecoder = nullptr;
}

bool GetPNGSize(const void* data, uint32_t size, int32_t* width, int32_t* height)
{
    PNGDecoder d;
    d.data = static_cast<const uint8_t*>(data);
    d.size = int32_t(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size);
    const bool ok = ReadPNGInfo(&d);
    PNGDecoder_Destroy(&d, false);
    *width = ok ? d.width : -1;
    *height = ok ? d.height : -1;
    return ok;
}
