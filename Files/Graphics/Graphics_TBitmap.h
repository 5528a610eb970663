#pragma once
// Decoded images as the runner hands them around: a width, a height, a pixel
// format and one memory block laid out like a BMP file without its two
// signature bytes (a 50-byte header, pixels at the header's pixel offset).
// Blocks the runner builds itself put their pixels at byte 52.
#include <cstdint>

// Bytes of the header of blocks the runner builds; their pixels start here.
inline constexpr int32_t kBitmapHeaderBytes = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // The pixel pointer; the address of row `row` and the stride when asked.
    virtual uint8_t* Lock(int32_t row, uint8_t** outRow, int32_t* outStride) = 0;
    virtual void Unlock() = 0;
    virtual void CopyFrom(const IBitmap* source) = 0;
    virtual void FreeBits() = 0;
    virtual void* GetExtra() const = 0;
    virtual int32_t SetData(uint8_t* block, int32_t size) = 0;
};

// Pixel formats: 1, 4, 8, 15, 16, 24 and 32 bits per pixel.
enum : int32_t {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,  // blue, green, red
    BITMAP_FORMAT_32 = 7,  // blue, green, red, alpha
};

class TBitmap final : public IBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** outRow, int32_t* outStride) override;
    void Unlock() override {}
    void CopyFrom(const IBitmap* source) override;
    void FreeBits() override;
    void* GetExtra() const override { return m_extra; }
    int32_t SetData(uint8_t* block, int32_t size) override;

    int32_t GetStride() const { return m_stride; }
    int32_t GetChangeCount() const { return m_changes; }
    const uint8_t* GetBlock() const { return m_block; }
    int32_t GetBlockSize() const { return m_blockSize; }

private:
    void UpdateStride();
    void DropBlock();
    bool BlockCoversRows() const;

    uint8_t* m_block = nullptr;
    void* m_extra = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = BITMAP_FORMAT_32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

// An empty bitmap: no block, format 7, 0 x 0, change counter -1.
TBitmap* TBitmap_Create();

// Bytes per row of a bitmap of the given width in the given format.
int32_t TBitmap_Stride(int32_t format, int32_t width);

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool GetFlag() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    virtual TBitmap* GetFrame(int32_t index) = 0;
};

// One 32-bit frame copied from caller memory.
class BitmapLoader final : public IBitmapLoader {
public:
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    ~BitmapLoader() override;

    bool GetFlag() const override { return false; }
    int32_t GetFrameCount() const override { return m_frameCount; }
    // A new bitmap the caller owns, or null past the last frame.
    TBitmap* GetFrame(int32_t index) override;

private:
    uint8_t* m_block = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_frameCount = 1;
    [[maybe_unused]] int32_t m_one = 1;
};

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);
