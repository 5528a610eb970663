#pragma once
// The CPU-side 32-bit image: width x height pixel words (alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7; in memory blue, green, red, alpha), rows
// top to bottom. A pixel is transparent when its alpha is 0.
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_TBitmap.h"

class CBitmap32 {
public:
    // Filled with the colour (a 24-bit runner colour) at alpha 255; sizes below 1 become 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    CBitmap32(const CBitmap32& other);
    // A rectangle of the source; empty and not valid when it does not lie inside.
    CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
    // A copy of width x height pixel words (the remove-background pass applied when asked).
    CBitmap32(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground, bool smooth);
    // Any format: 24- and 32-bit bitmaps are read directly, others through a
    // copy; each pixel takes blue, green and red from the source with alpha
    // 255. A bitmap still not 24- or 32-bit afterwards gives the invalid bitmap.
    CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth);
    // Only 32-bit bitmaps: the rows are copied as they are, alpha included.
    struct KeepRows {};
    CBitmap32(KeepRows, TBitmap* bitmap, bool removeBackground, bool smooth);
    // The 32-bit form when keepAlpha is set, else the any-format form.
    CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32();

    bool IsValid() const { return m_valid != 0; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetByteSize() const { return m_byteSize; }
    uint32_t* Pixels() const { return m_pixels; }

    void GetOpaqueBounds(float* left, float* top, float* right, float* bottom) const;
    void TakeAlphaFrom(const CBitmap32* other);
    void Resize(int32_t newWidth, int32_t newHeight);
    // A new 32-bit TBitmap of the same size and pixels (the caller owns it), or null when not valid.
    TBitmap* ToTBitmap() const;

private:
    void Allocate(int32_t width, int32_t height);
    void RemoveBackground(bool smooth);

    uint8_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
