// TBitmap and BitmapLoader: strides, block allocation, taking and copying
// BMP-shaped blocks, and frames handed out by the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Graphics/Graphics_TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {

// A block shaped like a BMP file without "BM": width, height, bits per pixel,
// pixel offset field, and `size` bytes in all; pixel bytes count up from 1.
uint8_t* BmpBlock(int32_t width, int32_t height, uint16_t bits, uint32_t offset, int32_t size)
{
    auto* b = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(size), __FILE__, __LINE__, true));
    std::memcpy(b + 8, &offset, 4);
    const uint32_t info = 40;
    std::memcpy(b + 12, &info, 4);
    std::memcpy(b + 16, &width, 4);
    std::memcpy(b + 20, &height, 4);
    std::memcpy(b + 26, &bits, 2);
    for (int32_t i = kBitmapHeaderBytes; i < size; ++i) b[i] = uint8_t(i - kBitmapHeaderBytes + 1);
    return b;
}

// A bitmap holding a BMP-file block (as read from disk) whose header says `bits`.
std::unique_ptr<TBitmap> FileBitmap(int32_t width, int32_t height, uint16_t bits, int32_t size)
{
    auto bitmap = std::make_unique<TBitmap>();
    // Offset 54 counts the two signature bytes; SetData reads 32-bit rows from
    // there, so the block is sized for both readings.
    EXPECT_GT(bitmap->SetData(BmpBlock(width, height, bits, 54, size), size), 0);
    return bitmap;
}

TEST(TBitmapTest, StridesFollowTheFormatAndEveryChangeCounts)
{
    std::unique_ptr<TBitmap> b(TBitmap_Create());
    EXPECT_EQ(b->GetFormat(), 7);
    EXPECT_EQ(b->GetWidth(), 0);
    EXPECT_EQ(b->GetChangeCount(), -1);
    EXPECT_EQ(b->GetExtra(), nullptr);
    b->SetWidth(10);
    b->SetHeight(4);
    EXPECT_EQ(b->GetChangeCount(), 1);
    struct Case {
        int32_t format, stride;
    };
    for (const Case c : {Case{1, 1}, Case{2, 5}, Case{3, 10}, Case{4, 20}, Case{5, 20}, Case{6, 30}, Case{7, 40},
                         Case{0, 40}, Case{9, 40}}) {
        b->SetFormat(c.format);
        EXPECT_EQ(b->GetStride(), c.stride) << "format " << c.format;
    }
    EXPECT_EQ(b->GetChangeCount(), 10);
}

TEST(TBitmapTest, LockAllocatesOnceZeroFilledWithPixelsAfterTheHeader)
{
    TBitmap b;
    b.SetWidth(16);
    b.SetHeight(16);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* pixels = b.Lock(3, &row, &stride);
    ASSERT_NE(b.GetBlock(), nullptr);
    EXPECT_EQ(b.GetBlockSize(), 16 * 64 + 52);
    EXPECT_EQ(pixels, b.GetBlock() + 52);
    EXPECT_EQ(stride, 64);
    EXPECT_EQ(row, pixels + 3 * 64);
    uint32_t offset = 0;
    std::memcpy(&offset, b.GetBlock() + 8, 4);
    EXPECT_EQ(offset, 52u);
    const std::vector<uint8_t> zeros(16 * 64, 0);
    EXPECT_EQ(std::memcmp(pixels, zeros.data(), zeros.size()), 0);
    pixels[0] = 9;
    EXPECT_EQ(b.Lock(0, nullptr, nullptr), pixels);
    EXPECT_EQ(pixels[0], 9);

    // Growing after the block was made gives rows that fit, never reads past it.
    b.SetHeight(40);
    uint8_t* last = nullptr;
    b.Lock(39, &last, nullptr);
    EXPECT_EQ(b.GetBlockSize(), 40 * 64 + 52);
    last[63] = 1;

    const int32_t before = b.GetChangeCount();
    b.FreeBits();
    EXPECT_EQ(b.GetBlock(), nullptr);
    EXPECT_EQ(b.GetChangeCount(), before + 1);
}

TEST(TBitmapTest, SetDataTakesConsistentBlocksAndRefusesShortOnes)
{
    TBitmap b;
    const int32_t size = 52 + 3 * 2 * 4;
    EXPECT_EQ(b.SetData(BmpBlock(3, 2, 32, 52, size), size), 12);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(b.GetFormat(), 7);
    EXPECT_EQ(b.Lock(0, nullptr, nullptr), b.GetBlock() + 52);
    EXPECT_EQ(b.Lock(0, nullptr, nullptr)[0], 1);

    // Headers promising more than the block holds, a negative size, an offset inside the header.
    struct Bad {
        int32_t width, height;
        uint32_t offset;
        int32_t size;
    };
    for (const Bad c : {Bad{3, 3, 52, size}, Bad{3, 2, 60, size}, Bad{-1, 2, 52, size}, Bad{3, 2, 8, size},
                        Bad{0x40000000, 0x40000000, 52, size}, Bad{3, 2, 52, 40}}) {
        TBitmap refused;
        const int32_t alloc = std::max(c.size, 52);
        EXPECT_EQ(refused.SetData(BmpBlock(c.width, c.height, 32, c.offset, alloc), c.size), 0);
        EXPECT_EQ(refused.GetBlock(), nullptr);
    }
}

TEST(TBitmapTest, CopyFromReadsBmpFileBlocksTwoBytesBeforeTheirOffset)
{
    struct Case {
        uint16_t bits;
        int32_t format, stride;
    };
    for (const Case c : {Case{1, 1, 0}, Case{4, 2, 1}, Case{8, 3, 2}, Case{15, 4, 4}, Case{16, 5, 4},
                         Case{24, 6, 6}, Case{32, 7, 8}, Case{12, 7, 8}}) {
        const auto source = FileBitmap(2, 2, c.bits, 72);
        TBitmap copy;
        copy.CopyFrom(source.get());
        ASSERT_NE(copy.GetBlock(), nullptr) << c.bits;
        EXPECT_NE(copy.GetBlock(), source->GetBlock());
        EXPECT_EQ(copy.GetFormat(), c.format) << c.bits;
        EXPECT_EQ(copy.GetStride(), c.stride) << c.bits;
        EXPECT_EQ(copy.GetWidth(), 2);
        EXPECT_EQ(copy.GetChangeCount(), 0);
        uint8_t* pixels = copy.Lock(0, nullptr, nullptr);
        EXPECT_EQ(pixels, copy.GetBlock() + 52);
        EXPECT_EQ(pixels[0], 1);
    }

    // A source without a block: only its size is taken.
    TBitmap blank;
    blank.SetWidth(5);
    blank.SetHeight(6);
    TBitmap copy;
    copy.CopyFrom(&blank);
    EXPECT_EQ(copy.GetBlock(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 5);
    EXPECT_EQ(copy.GetHeight(), 6);
    EXPECT_EQ(copy.GetChangeCount(), 0);

    // A header whose rows would run past the block leaves the copy empty.
    const auto tall = FileBitmap(1, 2, 32, 64);
    *const_cast<uint8_t*>(tall->GetBlock() + 20) = 200;
    copy.CopyFrom(tall.get());
    EXPECT_EQ(copy.GetBlock(), nullptr);

    // Copying onto itself keeps the data.
    const auto self = FileBitmap(2, 2, 24, 72);
    self->CopyFrom(self.get());
    EXPECT_NE(self->GetBlock(), nullptr);
}

TEST(TBitmapTest, LoaderHandsOutCopiesOfItsOneFrame)
{
    const std::vector<uint32_t> pixels = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u, 1u, 2u};
    std::unique_ptr<IBitmapLoader> loader(BitmapLoader_Create(pixels.data(), 3, 2));
    EXPECT_FALSE(loader->GetFlag());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    std::unique_ptr<TBitmap> a(loader->GetFrame(0));
    std::unique_ptr<TBitmap> b(loader->GetFrame(0));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->GetBlock(), b->GetBlock());
    EXPECT_EQ(a->GetWidth(), 3);
    EXPECT_EQ(a->GetHeight(), 2);
    EXPECT_EQ(a->GetFormat(), 7);
    EXPECT_EQ(a->GetBlockSize(), 3 * 2 * 4 + 52);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    a->Lock(1, &row, &stride);
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(std::memcmp(row, pixels.data() + 3, 12), 0);
    uint16_t bits = 0, planes = 0;
    std::memcpy(&planes, a->GetBlock() + 24, 2);
    std::memcpy(&bits, a->GetBlock() + 26, 2);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    EXPECT_EQ(loader->GetFrame(-1), nullptr);

    // Negative sizes make an empty frame rather than a negative block.
    std::unique_ptr<IBitmapLoader> empty(BitmapLoader_Create(pixels.data(), -4, 2));
    std::unique_ptr<TBitmap> none(empty->GetFrame(0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetWidth(), 0);
    EXPECT_EQ(none->GetBlockSize(), 52);
}

}  // namespace
