// The QOI image variant ("fioq") and its bzip2-compressed wrapper ("2zoq").
#include <bzlib.h>

#include <cstring>

#include "Files/Graphics_API/ImageDecode.h"
#include "Platform/MemoryManager.h"

namespace {

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The most bytes a QOI image of this many pixels can take: the header, a
// five-byte colour operation per pixel and an eight-byte end marker.
uint64_t MaxQOIBytes(uint64_t pixels) { return 12 + pixels * 5 + 8; }

inline int32_t Signed(uint32_t v, int32_t bits) { return int32_t(v << (32 - bits)) >> (32 - bits); }

// Runs the operations of data[12..size) into out until count pixels are
// written. False when the data ends first.
bool RunOperations(const uint8_t* data, uint32_t size, uint8_t* out, uint64_t count)
{
    uint8_t table[64][4] = {};
    uint8_t px[4] = {0, 0, 0, 255};
    uint64_t written = 0;
    uint32_t pos = 12;
    auto emit = [&](uint64_t n) {
        if (n > count - written) n = count - written;
        uint32_t word;
        std::memcpy(&word, px, 4);
        uint32_t* o = reinterpret_cast<uint32_t*>(out) + written;
        for (uint64_t i = 0; i < n; ++i) std::memcpy(o + i, &word, 4);
        written += n;
    };
    while (written < count) {
        if (pos >= size) return false;
        const uint8_t b = data[pos++];
        if ((b & 0xC0) == 0x00) {
            std::memcpy(px, table[b & 63], 4);
            emit(1);
            continue;
        }
        if ((b & 0xE0) == 0x40) {
            emit(uint64_t(b & 31) + 1);
            continue;
        }
        if ((b & 0xE0) == 0x60) {
            if (pos >= size) return false;
            emit(((uint64_t(b & 31) << 8) | data[pos++]) + 33);
            continue;
        }
        if ((b & 0xC0) == 0x80) {
            px[0] = uint8_t(px[0] + Signed((b >> 4) & 3, 2));
            px[1] = uint8_t(px[1] + Signed((b >> 2) & 3, 2));
            px[2] = uint8_t(px[2] + Signed(b & 3, 2));
        } else if ((b & 0xE0) == 0xC0) {
            if (pos >= size) return false;
            const uint8_t b2 = data[pos++];
            px[0] = uint8_t(px[0] + Signed(b & 31, 5));
            px[1] = uint8_t(px[1] + Signed(b2 >> 4, 4));
            px[2] = uint8_t(px[2] + Signed(b2 & 15, 4));
        } else if ((b & 0xF0) == 0xE0) {
            if (size - pos < 2) return false;
            const uint32_t v = (uint32_t(b & 15) << 16) | (uint32_t(data[pos]) << 8) | data[pos + 1];
            pos += 2;
            px[0] = uint8_t(px[0] + Signed((v >> 15) & 31, 5));
            px[1] = uint8_t(px[1] + Signed((v >> 10) & 31, 5));
            px[2] = uint8_t(px[2] + Signed((v >> 5) & 31, 5));
            px[3] = uint8_t(px[3] + Signed(v & 31, 5));
        } else {
            for (int32_t c = 0; c < 4; ++c) {
                if (!(b & (8 >> c))) continue;
                if (pos >= size) return false;
                px[c] = data[pos++];
            }
        }
        std::memcpy(table[(px[0] ^ px[1] ^ px[2] ^ px[3]) & 63], px, 4);
        emit(1);
    }
    return true;
}

}  // namespace

bool GetQOISize(const void* data, uint32_t size, int32_t* width, int32_t* height)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 8) {
        *width = *height = -1;
        return false;
    }
    *width = ReadU16(p + 4);
    *height = ReadU16(p + 6);
    return true;
}

uint8_t* DecodeQOI(const void* data, uint32_t size, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 12) return nullptr;
    const bool compressed = std::memcmp(p, "2zoq", 4) == 0;
    if (!compressed && std::memcmp(p, "fioq", 4) != 0) return nullptr;
    const int32_t outerW = ReadU16(p + 4), outerH = ReadU16(p + 6);
    if (outerW == 0 || outerH == 0 || outerW > kImageMaxDimension || outerH > kImageMaxDimension) return nullptr;
    const uint64_t pixelCount = uint64_t(outerW) * uint64_t(outerH);
    auto* pixels = static_cast<uint8_t*>(MemoryManager_Allocate(pixelCount * 4, __FILE__, __LINE__, false));
    if (!pixels) return nullptr;

    const uint8_t* image = p;
    uint32_t imageSize = size;
    uint8_t* inflated = nullptr;
    if (compressed) {
        const uint32_t count = ReadU32(p + 8);
        if (count < 12 || count > MaxQOIBytes(pixelCount)) {
            MemoryManager_Free(pixels);
            return nullptr;
        }
        inflated = static_cast<uint8_t*>(MemoryManager_Allocate(count, __FILE__, __LINE__, false));
        unsigned int produced = count;
        const int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(inflated), &produced,
                                                  const_cast<char*>(reinterpret_cast<const char*>(p + 12)),
                                                  size - 12, 1, 0);
        if (rc != BZ_OK || produced < 12) {
            MemoryManager_Free(inflated);
            MemoryManager_Free(pixels);
            return nullptr;
        }
        image = inflated;
        imageSize = produced;
    }
    const int32_t w = ReadU16(image + 4), h = ReadU16(image + 6);
    // The block has the outer size: a larger inner image is refused.
    bool ok = w != 0 && h != 0 && std::memcmp(image, "fioq", 4) == 0 && w <= outerW && h <= outerH;
    ok = ok && RunOperations(image, imageSize, pixels, uint64_t(w) * uint64_t(h));
    if (inflated) MemoryManager_Free(inflated);
    if (!ok) {
        MemoryManager_Free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}

void FreeQOIPixels(void* pixels) { MemoryManager_Free(pixels); }
