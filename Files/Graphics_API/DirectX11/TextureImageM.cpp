// Textures made from encoded images: the kind is told by the first bytes,
// only the header is read, and the block stays the texture's source until its
// GPU copy is made. Also the two layouts no library reads: the "RAW " block
// and the DDS container.
#include <algorithm>
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kDDSPrivateFourCC = 0xFFFFFFFFu;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint32_t FourCC(const char* s) { return U32(reinterpret_cast<const uint8_t*>(s)); }

bool Starts(const uint8_t* p, uint32_t size, const char* magic, uint32_t n)
{
    return size >= n && std::memcmp(p, magic, n) == 0;
}

bool IsPNG(const uint8_t* p, uint32_t size) { return Starts(p, size, "\x89PNG", 4); }
bool IsJPEG(const uint8_t* p, uint32_t size) { return Starts(p, size, "\xFF\xD8\xFF", 3); }
bool IsQOI(const uint8_t* p, uint32_t size) { return Starts(p, size, "fioq", 4) || Starts(p, size, "2zoq", 4); }

// The "RAW " header: size and format; false when the block cannot hold its pixels.
bool RawHeader(const uint8_t* p, uint32_t size, int32_t* width, int32_t* height, uint32_t* format)
{
    if (size < 16) return false;
    const uint32_t w = U32(p + 4), h = U32(p + 8);
    *format = U32(p + 12) == 1 ? 11u : 6u;
    const uint64_t need = uint64_t(w) * uint64_t(h) * Graphics::BytesPerPixel(*format);
    if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || need > uint64_t(size) - 16) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

void Describe(TextureDescription* out, const GPUTexture* t)
{
    if (!out) return;
    out->width = t->width;
    out->height = t->height;
    out->bitsPerPixel = t->format == 6 ? 32 : 16;
    out->mipCount = t->mipCount;
    out->format = t->format;
}

}  // namespace

bool DDS_ReadHeader(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    uint32_t* format, uint32_t* reserved0, uint32_t* reserved1)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 128 || std::memcmp(p, "DDS ", 4) != 0) return false;
    if (U32(p + 4) != 124 || U32(p + 76) != 32 || U32(p + 80) != 4) return false;
    const uint32_t fourCC = U32(p + 84);
    if (fourCC == FourCC("DXT5")) {
        *format = 5;
    } else if (fourCC == kDDSPrivateFourCC) {
        *format = 17;
        if (reserved0) *reserved0 = U32(p + 32);
        if (reserved1) *reserved1 = U32(p + 36);
    } else if (fourCC == FourCC("DX10")) {
        if (size < 148) return false;
        if (U32(p + 128) == 98) *format = 16;
    } else {
        return false;
    }
    *height = int32_t(std::min(U32(p + 12), 0x7FFFFFFFu));
    *width = int32_t(std::min(U32(p + 16), 0x7FFFFFFFu));
    *mipCount = int32_t(std::min(U32(p + 28), 0x7FFFFFFFu));
    return true;
}

uint8_t* DDS_CopyPixelData(const void* data, uint32_t size, uint32_t* outSize)
{
    const auto* p = static_cast<const uint8_t*>(data);
    *outSize = 0;
    if (!p || size < 128) return nullptr;
    const uint32_t offset = size >= 148 && U32(p + 84) == FourCC("DX10") ? 148 : 128;
    const uint32_t bytes = size - offset;
    auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(std::max(bytes, 1u), __FILE__, __LINE__, false));
    if (bytes) std::memcpy(block, p + offset, bytes);
    *outSize = bytes;
    return block;
}

GPUTexture* Graphics::CreateTextureFromImage(const void* data, uint32_t size, TextureDescription* out,
                                             int32_t /*ignored*/, bool applyScale)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 4) return nullptr;
    const bool raw = std::memcmp(p, "RAW ", 4) == 0;
    const bool dds = std::memcmp(p, "DDS ", 4) == 0;
    const bool gif = std::memcmp(p, "GIF8", 4) == 0;
    if (!raw && !dds && !gif && !IsPNG(p, size) && !IsJPEG(p, size) && !IsQOI(p, size)) return nullptr;

    GPUTexture* t = CreateTexture(0, 0, 0, 0, 0);
    t->width = t->height = 1;
    t->mipCount = 0;
    t->sourceData = const_cast<uint8_t*>(p);
    t->sourceSize = size;
    if (raw) {
        int32_t w = 0, h = 0;
        uint32_t format = 0;
        if (RawHeader(p, size, &w, &h, &format)) {
            t->width = w, t->height = h, t->format = format;
        } else {
            DebugConsole().Output("an error occured\n");
        }
    } else if (dds) {
        int32_t w = 0, h = 0, mips = 0;
        uint32_t format = 6;
        if (DDS_ReadHeader(p, size, &w, &h, &mips, &format, nullptr, nullptr)) {
            t->width = w, t->height = h, t->format = format;
            if (mips > 1) {
                t->flags |= TEX_DDS_LEVELS;
                t->mipCount = mips;
            }
        }
    } else {
        if (!applyScale) t->flags |= TEX_FULL_SIZE;
        int32_t w = -1, h = -1;
        bool ok;
        if (IsPNG(p, size))
            ok = GetPNGSize(p, size, &w, &h);
        else if (gif)
            ok = GetGIFSize(p, size, &w, &h);
        else if (IsJPEG(p, size))
            ok = GetJPEGSize(p, size, &w, &h);
        else
            ok = GetQOISize(p, size, &w, &h);
        if (ok) {
            t->width = w, t->height = h, t->format = 6;
        } else {
            DebugConsole().Output("an error occured\n");
        }
    }
    Describe(out, t);
    return t;
}

bool Texture_DecodeSource(const GPUTexture* t, DecodedSource* out)
{
    *out = DecodedSource{};
    const uint8_t* p = t->sourceData;
    const uint32_t size = t->sourceSize;
    if (!p || size < 4) return false;
    int32_t w = -1, h = -1;
    if (std::memcmp(p, "RAW ", 4) == 0) {
        uint32_t format = 0;
        if (!RawHeader(p, size, &w, &h, &format)) return false;
        out->pixels = p + 16;
        out->bytes = uint64_t(size) - 16;
    } else if (IsPNG(p, size)) {
        out->pixels = DecodePNG(p, size, &w, &h, !(t->flags & TEX_FULL_SIZE));
        out->release = DecodedSource::kPNG;
    } else if (IsQOI(p, size)) {
        out->pixels = DecodeQOI(p, size, &w, &h);
        out->release = DecodedSource::kBlock;
    } else if (std::memcmp(p, "GIF8", 4) == 0) {
        out->pixels = ReadGIF(p, size, &w, &h, 0, true);
        out->release = DecodedSource::kBlock;
    } else if (IsJPEG(p, size)) {
        out->pixels = ReadJPEG(p, size, &w, &h);
        out->release = DecodedSource::kBlock;
    } else if (std::memcmp(p, "DDS ", 4) == 0) {
        uint32_t bytes = 0;
        out->pixels = DDS_CopyPixelData(p, size, &bytes);
        out->bytes = bytes;
        out->release = DecodedSource::kDDS;
        w = t->width, h = t->height;
    }
    if (!out->pixels) {
        *out = DecodedSource{};
        return false;
    }
    if (out->bytes == 0 && out->release != DecodedSource::kDDS) out->bytes = uint64_t(w) * uint64_t(h) * 4;
    out->width = w;
    out->height = h;
    return true;
}

void Texture_ReleaseDecoded(DecodedSource* source)
{
    if (source->release == DecodedSource::kPNG) FreePNGDecoder();
    if (source->release == DecodedSource::kBlock || source->release == DecodedSource::kDDS)
        MemoryManager_Free(const_cast<uint8_t*>(source->pixels));
    *source = DecodedSource{};
}
