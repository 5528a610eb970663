#pragma once
// The CPU-side 32-bit image: width x height pixel words (alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7; in memory blue, green, red, alpha), rows
// top to bottom. A pixel is transparent when its alpha is 0.
#include <cstdint>
#include <vector>

// A plain 32-bit image handed between the sprite and surface code: pixel
// words as CBitmap32 keeps them, rows top first.
struct TBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class CBitmap32 {
public:
    // Filled with the colour (a 24-bit runner colour) at alpha 255; sizes below 1 become 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    CBitmap32(const CBitmap32& other);
    // A rectangle of the source; empty and not valid when it does not lie inside.
    CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
    // A copy of width x height pixel words (the remove-background pass applied when asked).
    CBitmap32(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground, bool smooth);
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

private:
    void Allocate(int32_t width, int32_t height);
    void RemoveBackground(bool smooth);

    uint8_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
