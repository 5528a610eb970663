// CBitmap32: construction, the background pass, opaque bounds, alpha from
// another bitmap and nearest-pixel resizing.
#include "Files/Graphics/Graphics_Bitmap32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "Platform/MemoryManager.h"

namespace {

// A runner colour (red in the low byte) as a pixel word (red in bits 16-23), opaque.
uint32_t PixelOfColour(uint32_t colour)
{
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

bool Opaque(uint32_t pixel) { return pixel >= 0x1000000u; }

}  // namespace

void CBitmap32::Allocate(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
    m_pixels = static_cast<uint32_t*>(MemoryManager_Allocate(uint64_t(m_byteSize), __FILE__, __LINE__, true));
    m_valid = 1;
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
{
    Allocate(std::max(width, 1), std::max(height, 1));
    std::fill(m_pixels, m_pixels + size_t(m_width) * size_t(m_height), PixelOfColour(colour));
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    if (!other.IsValid()) return;
    Allocate(other.m_width, other.m_height);
    std::memcpy(m_pixels, other.m_pixels, size_t(m_byteSize));
}

// A rectangle starting left of or above the source, or of no size, gives the
// empty bitmap: it would read outside the source's pixels.
CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!source.IsValid() || x < 0 || y < 0 || width < 1 || height < 1) return;
    if (int64_t(x) + width > source.m_width || int64_t(y) + height > source.m_height) return;
    Allocate(width, height);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(m_pixels + size_t(row) * size_t(width), source.m_pixels + size_t(y + row) * size_t(source.m_width) + x,
                    size_t(width) * 4);
}

CBitmap32::CBitmap32(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground, bool smooth)
{
    if (pixels == nullptr || width < 1 || height < 1) return;
    Allocate(width, height);
    std::memcpy(m_pixels, pixels, size_t(m_byteSize));
    if (removeBackground) RemoveBackground(smooth);
}

// Sizes below 1 give the invalid bitmap, as for every other constructor.
CBitmap32::CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth)
{
    if (bitmap == nullptr) return;
    TBitmap* read = bitmap;
    TBitmap* converted = nullptr;
    if (bitmap->GetFormat() != BITMAP_FORMAT_24 && bitmap->GetFormat() != BITMAP_FORMAT_32) {
        converted = TBitmap_Create();
        converted->CopyFrom(bitmap);
        read = converted;
    }
    const int32_t format = read->GetFormat();
    if ((format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32) && read->GetWidth() > 0 && read->GetHeight() > 0 &&
        int64_t(read->GetWidth()) * read->GetHeight() <= INT32_MAX / 4 && read->Lock(0, nullptr, nullptr) != nullptr) {
        const size_t step = format == BITMAP_FORMAT_24 ? 3 : 4;
        Allocate(read->GetWidth(), read->GetHeight());
        for (int32_t y = 0; y < m_height; ++y) {
            uint8_t* row = nullptr;
            read->Lock(y, &row, nullptr);
            uint32_t* out = m_pixels + size_t(y) * size_t(m_width);
            for (int32_t x = 0; x < m_width; ++x) {
                const uint8_t* p = row + size_t(x) * step;
                out[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
        }
        read->Unlock();
    }
    delete converted;
    if (removeBackground) RemoveBackground(smooth);
}

CBitmap32::CBitmap32(KeepRows, TBitmap* bitmap, bool removeBackground, bool smooth)
{
    // A bitmap with no attached source has nothing to refresh from.
    if (bitmap == nullptr || bitmap->GetFormat() != BITMAP_FORMAT_32 || bitmap->GetWidth() < 1 ||
        bitmap->GetHeight() < 1 || bitmap->Lock(0, nullptr, nullptr) == nullptr)
        return;
    Allocate(bitmap->GetWidth(), bitmap->GetHeight());
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = nullptr;
        bitmap->Lock(y, &row, nullptr);
        std::memcpy(m_pixels + size_t(y) * size_t(m_width), row, size_t(m_width) * 4);
    }
    bitmap->Unlock();
    if (removeBackground) RemoveBackground(smooth);
}

CBitmap32::CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    CBitmap32* made = keepAlpha ? new CBitmap32(KeepRows{}, bitmap, removeBackground, smooth)
                                : new CBitmap32(bitmap, removeBackground, smooth);
    std::swap(m_valid, made->m_valid);
    std::swap(m_width, made->m_width);
    std::swap(m_height, made->m_height);
    std::swap(m_byteSize, made->m_byteSize);
    std::swap(m_pixels, made->m_pixels);
    delete made;
}

TBitmap* CBitmap32::ToTBitmap() const
{
    if (!IsValid()) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = nullptr;
        bitmap->Lock(y, &row, nullptr);
        const uint32_t* in = m_pixels + size_t(y) * size_t(m_width);
        for (int32_t x = 0; x < m_width; ++x) {
            row[x * 4 + 0] = uint8_t(in[x]);
            row[x * 4 + 1] = uint8_t(in[x] >> 8);
            row[x * 4 + 2] = uint8_t(in[x] >> 16);
            row[x * 4 + 3] = uint8_t(in[x] >> 24);
        }
    }
    bitmap->Unlock();
    return bitmap;
}

CBitmap32::~CBitmap32()
{
    MemoryManager_Free(m_pixels);
    m_pixels = nullptr;
    m_byteSize = 0;
    m_valid = 0;
}

void CBitmap32::RemoveBackground(bool smooth)
{
    if (!IsValid() || m_width == 0 || m_height == 0) return;
    const int32_t w = m_width, h = m_height;
    uint32_t* p = m_pixels;
    const uint32_t key = p[size_t(h - 1) * size_t(w)] & 0xFFFFFFu;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        if ((p[i] & 0xFFFFFFu) == key) p[i] &= 0xFFFFFFu;
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return p[size_t(y) * size_t(w) + size_t(x)]; };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (Opaque(at(x, y))) continue;
            const uint32_t* source = nullptr;
            if (x > 0 && Opaque(at(x - 1, y))) source = &at(x - 1, y);
            else if (x + 1 < w && Opaque(at(x + 1, y))) source = &at(x + 1, y);
            else if (y > 0 && Opaque(at(x, y - 1))) source = &at(x, y - 1);
            else if (y + 1 < h && Opaque(at(x, y + 1))) source = &at(x, y + 1);
            if (source != nullptr) at(x, y) = *source & 0xFFFFFFu;
        }
    }
    if (!smooth) return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (Opaque(at(x, y))) continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& q = at(nx, ny);
                    if ((q >> 24) >= 32) q -= 32u << 24;
                }
            }
        }
    }
}

void CBitmap32::GetOpaqueBounds(float* left, float* top, float* right, float* bottom) const
{
    *left = *top = *right = *bottom = 0.0f;
    if (!IsValid() || m_width == 0 || m_height == 0) return;
    int32_t l = m_width - 1, t = m_height - 1, r = 0, b = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if ((m_pixels[size_t(y) * size_t(m_width) + size_t(x)] >> 24) == 0) continue;
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
    }
    if (l > r) return;
    *left = float(l), *top = float(t), *right = float(r), *bottom = float(b);
}

void CBitmap32::TakeAlphaFrom(const CBitmap32* other)
{
    if (!IsValid() || other == nullptr || !other->IsValid()) return;
    const int32_t w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& pixel = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            const uint32_t o = other->m_pixels[size_t(y) * size_t(other->m_width) + size_t(x)];
            const uint32_t brightness = ((o & 0xFF) + ((o >> 8) & 0xFF) + ((o >> 16) & 0xFF)) / 3;
            const uint32_t alpha = std::min(pixel >> 24, brightness);
            pixel = (alpha << 24) | (pixel & 0xFFFFFFu);
        }
    }
}

// A size below 1 leaves the bitmap as it is (the resampling would divide by it).
void CBitmap32::Resize(int32_t newWidth, int32_t newHeight)
{
    if (!IsValid() || newWidth < 1 || newHeight < 1 || (newWidth == m_width && newHeight == m_height)) return;
    uint32_t* old = m_pixels;
    const int32_t oldWidth = m_width, oldHeight = m_height;
    Allocate(newWidth, newHeight);
    for (int32_t y = 0; y < newHeight; ++y) {
        const int32_t sy = int32_t(int64_t(y) * oldHeight / newHeight);
        for (int32_t x = 0; x < newWidth; ++x) {
            const int32_t sx = int32_t(int64_t(x) * oldWidth / newWidth);
            if (sx < oldWidth && sy < oldHeight)
                m_pixels[size_t(y) * size_t(newWidth) + size_t(x)] = old[size_t(sy) * size_t(oldWidth) + size_t(sx)];
        }
    }
    MemoryManager_Free(old);
}
