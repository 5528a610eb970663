// TBitmap and BitmapLoader: BMP-shaped pixel blocks owned by the memory manager.
#include "Files/Graphics/Graphics_TBitmap.h"

#include <climits>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

// Header fields, at their offsets in a block without the "BM" signature.
constexpr int32_t kOffsetPixels = 8;
constexpr int32_t kOffsetInfoSize = 12;
constexpr int32_t kOffsetWidth = 16;
constexpr int32_t kOffsetHeight = 20;
constexpr int32_t kOffsetPlanes = 24;
constexpr int32_t kOffsetBits = 26;
constexpr int32_t kOffsetCompression = 28;

template <typename T>
T ReadField(const uint8_t* block, int32_t offset)
{
    T v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

template <typename T>
void WriteField(uint8_t* block, int32_t offset, T v)
{
    std::memcpy(block + offset, &v, sizeof v);
}

int32_t FormatOfBits(uint32_t bits)
{
    switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
    }
}

// Bytes of `height` rows of `stride`, or -1 when that is negative or does not fit a block.
int64_t RowBytes(int32_t stride, int32_t height)
{
    const int64_t bytes = int64_t(stride) * int64_t(height);
    if (stride < 0 || height < 0 || bytes > INT32_MAX - kBitmapHeaderBytes) return -1;
    return bytes;
}

uint8_t* AllocateBlock(int32_t size, bool clear)
{
    return static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(size), __FILE__, __LINE__, clear));
}

}  // namespace

// Saturates instead of wrapping for widths no block could hold.
int32_t TBitmap_Stride(int32_t format, int32_t width)
{
    const int64_t w = width;
    const int64_t stride = format == BITMAP_FORMAT_1 ? w / 8
                         : format == BITMAP_FORMAT_4 ? w / 2
                         : format == BITMAP_FORMAT_8 ? w
                         : format == BITMAP_FORMAT_15 || format == BITMAP_FORMAT_16 ? w * 2
                         : format == BITMAP_FORMAT_24 ? w * 3
                                                      : w * 4;
    return stride > INT32_MAX ? INT32_MAX : stride < INT32_MIN ? INT32_MIN : int32_t(stride);
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

TBitmap::~TBitmap() { MemoryManager_Free(m_block); }

void TBitmap::UpdateStride() { m_stride = TBitmap_Stride(m_format, m_width); }

void TBitmap::SetWidth(int32_t width)
{
    ++m_changes;
    m_width = width;
    UpdateStride();
}

void TBitmap::SetHeight(int32_t height)
{
    ++m_changes;
    m_height = height;
    UpdateStride();
}

void TBitmap::SetFormat(int32_t format)
{
    ++m_changes;
    m_format = format;
    UpdateStride();
}

bool TBitmap::BlockCoversRows() const
{
    const int64_t rows = RowBytes(m_stride, m_height);
    return m_block != nullptr && rows >= 0 && (m_pixels - m_block) + rows <= m_blockSize;
}

// A block made before the size or format grew would be too small for the rows
// now asked for: it is replaced by a fresh one rather than read past its end.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** outRow, int32_t* outStride)
{
    if (!BlockCoversRows()) {
        const int64_t rows = RowBytes(m_stride, m_height);
        if (rows < 0) return nullptr;
        MemoryManager_Free(m_block);
        m_blockSize = int32_t(rows) + kBitmapHeaderBytes;
        m_block = AllocateBlock(m_blockSize, true);
        WriteField<uint32_t>(m_block, kOffsetPixels, uint32_t(kBitmapHeaderBytes));
        m_pixels = m_block + kBitmapHeaderBytes;
    }
    if (outStride != nullptr) *outStride = m_stride;
    if (outRow != nullptr) *outRow = m_pixels + int64_t(row) * m_stride;
    return m_pixels;
}

void TBitmap::DropBlock()
{
    MemoryManager_Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

void TBitmap::FreeBits()
{
    DropBlock();
    ++m_changes;
}

// A block whose header promises more rows than it holds is refused (freed,
// the bitmap left empty, 0 returned) instead of being read past its end.
int32_t TBitmap::SetData(uint8_t* block, int32_t size)
{
    DropBlock();
    ++m_changes;
    if (block == nullptr) return 0;
    const int32_t width = size >= kBitmapHeaderBytes ? ReadField<int32_t>(block, kOffsetWidth) : -1;
    const int32_t height = size >= kBitmapHeaderBytes ? ReadField<int32_t>(block, kOffsetHeight) : -1;
    const uint32_t offset = size >= kBitmapHeaderBytes ? ReadField<uint32_t>(block, kOffsetPixels) : 0;
    const int64_t rows = width >= 0 && width <= INT32_MAX / 4 ? RowBytes(width * 4, height) : -1;
    if (rows < 0 || offset < uint32_t(kBitmapHeaderBytes) || int64_t(offset) + rows > size) {
        MemoryManager_Free(block);
        return 0;
    }
    m_block = block;
    m_blockSize = size;
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_format = BITMAP_FORMAT_32;
    m_stride = width * 4;
    return m_stride;
}

// The source's block is a BMP file read from disk: its pixel offset counts the
// two signature bytes the block lacks. A header whose rows would not fit the
// block leaves this bitmap empty.
void TBitmap::CopyFrom(const IBitmap* source)
{
    if (source == this) return;
    DropBlock();
    ++m_changes;
    if (source == nullptr) return;
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    UpdateStride();
    const auto* from = dynamic_cast<const TBitmap*>(source);
    if (from == nullptr || from->m_block == nullptr || from->m_blockSize < kBitmapHeaderBytes) return;
    const uint8_t* b = from->m_block;
    const int32_t width = ReadField<int32_t>(b, kOffsetWidth);
    const int32_t height = ReadField<int32_t>(b, kOffsetHeight);
    const uint32_t offset = ReadField<uint32_t>(b, kOffsetPixels);
    const int32_t format = FormatOfBits(ReadField<uint16_t>(b, kOffsetBits));
    const int32_t stride = width >= 0 ? TBitmap_Stride(format, width) : -1;
    const int64_t rows = width >= 0 && width <= INT32_MAX / 4 ? RowBytes(stride, height) : -1;
    if (rows < 0 || offset < 2 || int64_t(offset) - 2 + rows > from->m_blockSize) return;
    m_blockSize = from->m_blockSize;
    m_block = AllocateBlock(m_blockSize, true);
    std::memcpy(m_block, b, size_t(m_blockSize));
    m_pixels = m_block + offset - 2;
    m_width = width;
    m_height = height;
    m_format = format;
    m_stride = stride;
}

// Negative sizes are taken as 0: the block size would otherwise go negative.
BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (width < 0 || pixels == nullptr) width = 0;
    if (height < 0 || pixels == nullptr) height = 0;
    const int64_t rows = width <= INT32_MAX / 4 ? RowBytes(width * 4, height) : -1;
    if (rows < 0) width = height = 0;
    m_blockSize = int32_t(rows < 0 ? 0 : rows) + kBitmapHeaderBytes;
    m_block = AllocateBlock(m_blockSize, true);
    WriteField<uint32_t>(m_block, kOffsetPixels, uint32_t(kBitmapHeaderBytes));
    WriteField<uint32_t>(m_block, kOffsetInfoSize, 40u);
    WriteField<int32_t>(m_block, kOffsetWidth, width);
    WriteField<int32_t>(m_block, kOffsetHeight, height);
    WriteField<uint16_t>(m_block, kOffsetPlanes, 1);
    WriteField<uint16_t>(m_block, kOffsetBits, 32);
    WriteField<uint32_t>(m_block, kOffsetCompression, 0u);
    if (width > 0 && height > 0)
        std::memcpy(m_block + kBitmapHeaderBytes, pixels, size_t(width) * size_t(height) * 4);
}

BitmapLoader::~BitmapLoader() { MemoryManager_Free(m_block); }

TBitmap* BitmapLoader::GetFrame(int32_t index)
{
    if (index < 0 || index >= m_frameCount) return nullptr;
    uint8_t* copy = AllocateBlock(m_blockSize, false);
    std::memcpy(copy, m_block, size_t(m_blockSize));
    auto* bitmap = TBitmap_Create();
    bitmap->SetData(copy, m_blockSize);
    return bitmap;
}

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height)
{
    return new BitmapLoader(pixels, width, height);
}
