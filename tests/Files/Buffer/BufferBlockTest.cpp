// Half floats, peeks and pokes, the fast kind, and the block operations:
// raw writes and reads, copies, strides, fills and resizes, with the extreme
// offsets and sizes that must fail without wrapping.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "../Code/ValueTestSupport.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "support/TestFiles.h"

namespace {

std::vector<int> Bytes(const IBuffer& buffer, int from, int count)
{
    std::vector<int> out;
    for (int i = from; i < from + count; ++i) out.push_back(buffer.data[i]);
    return out;
}

void FillPattern(IBuffer& buffer)
{
    for (int i = 0; i < buffer.size; ++i) buffer.data[i] = uint8_t(i);
    buffer.usedSize = buffer.size;
}

TEST(BufferValueTest, HalfFloatConversions)
{
    struct Case {
        double real;
        uint16_t half;
    };
    const Case cases[] = {{65504.0, 0x7BFF},  {65520.0, 0x7C00},    {-65536.0, 0xFC00}, {1e-20, 0x0000},
                          {-1e-20, 0x8000},   {1.0, 0x3C00},        {-2.0, 0xC000},     {5.960464477539063e-8, 0x0001},
                          {0.5, 0x3800},      {1.0009765625, 0x3C01}, {1.00048828125, 0x3C01}};
    for (const Case& c : cases) EXPECT_EQ(FloatToHalf(c.real), c.half) << c.real;
    EXPECT_EQ(FloatToHalf(double(std::numeric_limits<float>::quiet_NaN())) & 0x7FFF, 0x7E00);
    EXPECT_EQ(HalfToFloat(0x0001), 5.960464477539063e-8f);
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_TRUE(std::isinf(HalfToFloat(0xFC00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));

    Buffer_Standard buffer(4, buffer_fixed, 1);
    RValue value = Real(-1.5);
    ASSERT_EQ(buffer.Write(buffer_f16, &value), BUFFER_OK);
    buffer.Seek(buffer_seek_start, 0);
    RValue out{0, 0, VALUE_UNDEFINED};
    ASSERT_EQ(buffer.Read(buffer_f16, &out), BUFFER_OK);
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.real, -1.5);
}

TEST(BufferValueTest, PeekAndPokePerKind)
{
    RValue word = Int32(0x04030201);
    RValue out{0, 0, VALUE_UNDEFINED};
    // Fixed: out of range does nothing, neither moves the position.
    Buffer_Standard fixed(6, buffer_fixed, 4);
    fixed.Poke(3, buffer_u32, &word);
    EXPECT_EQ(Bytes(fixed, 3, 3), (std::vector<int>{0, 0, 0}));
    fixed.Poke(2, buffer_u32, &word);
    EXPECT_EQ(Bytes(fixed, 2, 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(fixed.usedSize, 6);
    EXPECT_EQ(fixed.position, 0);
    fixed.Peek(3, buffer_u32, &out);
    EXPECT_EQ(out.kind, uint32_t(VALUE_UNDEFINED));
    fixed.Peek(-1, buffer_u8, &out);
    EXPECT_EQ(out.kind, uint32_t(VALUE_UNDEFINED));
    fixed.Peek(2, buffer_u32, &out);
    EXPECT_EQ(out.v64, 0x04030201);
    fixed.Peek(0, 99, &out);
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.real, 0.0);

    // Wrap: offsets reduce and values split across the end.
    Buffer_Standard wrap(4, buffer_wrap, 1);
    wrap.Poke(7, buffer_u16, &word);
    EXPECT_EQ(wrap.data[3], 1);
    EXPECT_EQ(wrap.data[0], 2);
    wrap.Peek(11, buffer_u16, &out);
    EXPECT_EQ(out.v32, 0x0201);
    Buffer_Standard emptyWrap(0, buffer_wrap, 1);
    RValue untouched = Int32(7);
    emptyWrap.Peek(0, buffer_u8, &untouched);
    EXPECT_EQ(untouched.v32, 7);
    EXPECT_EQ(emptyWrap.Write(buffer_u8, &word), BUFFER_NO_ROOM);
    EXPECT_EQ(emptyWrap.Seek(buffer_seek_relative, 5), 0);
}

TEST(BufferValueTest, FastKindTakesOnlyBytes)
{
    Buffer_Fast fast(2, buffer_fast, 8);
    RValue byte = Int32(0x1FF), out{0, 0, VALUE_UNDEFINED};
    EXPECT_EQ(fast.Write(buffer_u16, &byte), BUFFER_U8_ONLY);
    EXPECT_EQ(fast.Write(buffer_u8, &byte), BUFFER_OK);
    EXPECT_EQ(fast.Write(buffer_u8, &byte), BUFFER_OK);  // no alignment
    EXPECT_EQ(fast.Write(buffer_u8, &byte), BUFFER_NO_ROOM);
    EXPECT_EQ(fast.usedSize, 2);
    fast.Seek(buffer_seek_start, 1);
    ASSERT_EQ(fast.Read(buffer_u8, &out), BUFFER_OK);
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.real, 255.0);
    EXPECT_EQ(fast.Read(buffer_s8, &out), BUFFER_U8_ONLY);
    fast.Peek(5, buffer_u8, &out);
    EXPECT_EQ(out.real, 0.0);
    fast.Poke(0, buffer_u8, &byte);
    EXPECT_EQ(fast.data[0], 0xFF);
}

TEST(BufferBlockTest, WriteArrayRefusesWhereWriteBytesWraps)
{
    std::vector<uint8_t> ten(10);
    for (int i = 0; i < 10; ++i) ten[size_t(i)] = uint8_t(100 + i);
    Buffer_Standard wrap(8, buffer_wrap, 1);
    wrap.Seek(buffer_seek_start, 4);
    EXPECT_EQ(wrap.WriteArray(buffer_u8, ten.data(), 10), BUFFER_NO_ROOM);
    EXPECT_EQ(Bytes(wrap, 0, 8), std::vector<int>(8, 0));
    EXPECT_EQ(wrap.WriteBytes(ten.data(), 1, 10), 10);
    EXPECT_EQ(Bytes(wrap, 0, 8), (std::vector<int>{104, 105, 106, 107, 108, 109, 102, 103}));
    EXPECT_EQ(wrap.position, 6);
    EXPECT_EQ(wrap.usedSize, 8);

    Buffer_Standard fixed(8, buffer_fixed, 1);
    fixed.Seek(buffer_seek_start, 5);
    EXPECT_EQ(fixed.WriteBytes(ten.data(), 2, 5), 3);
    EXPECT_EQ(fixed.position, 8);
    uint8_t back[10] = {};
    fixed.Seek(buffer_seek_start, 6);
    EXPECT_EQ(fixed.ReadBytes(back, 1, 10), 2);
    EXPECT_EQ(fixed.WriteArray(buffer_s8, ten.data(), 1), BUFFER_U8_ONLY);

    Buffer_Standard grow(2, buffer_grow, 1);
    EXPECT_EQ(grow.WriteArray(buffer_u8, ten.data(), 3), BUFFER_OK);
    EXPECT_EQ(grow.size, 4);
    EXPECT_EQ(grow.WriteBytes(ten.data(), 1, 10), 10);
    EXPECT_EQ(grow.size, 13);
}

TEST(BufferBlockTest, CopiesClipGrowAndWrap)
{
    std::vector<uint8_t> source(10);
    for (int i = 0; i < 10; ++i) source[size_t(i)] = uint8_t(i + 1);
    Buffer_Standard fixed(8, buffer_fixed, 1);
    EXPECT_EQ(Buffer_CopyMemory(&fixed, source.data(), 10, 0, 10, 4, false, false, false), 8);
    EXPECT_EQ(Bytes(fixed, 4, 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(fixed.usedSize, 8);
    EXPECT_EQ(fixed.position, 0);
    EXPECT_EQ(Buffer_CopyMemory(&fixed, source.data(), 10, 0, 10, 8, false, false, false), -1);

    Buffer_Standard grow(8, buffer_grow, 1);
    EXPECT_EQ(Buffer_CopyMemory(&grow, source.data(), 10, 0, 10, 4, true, false, false), 14);
    EXPECT_EQ(grow.size, 14);

    Buffer_Standard wrap(4, buffer_wrap, 1);
    Buffer_CopyMemory(&wrap, source.data(), 10, 8, 4, -1, false, true, true);
    EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<int>{10, 1, 2, 9}));

    // Offsets and counts past the int32 range copy nothing.
    Buffer_Standard big(4, buffer_grow, 1);
    EXPECT_EQ(Buffer_CopyMemory(&big, source.data(), 10, 0, 10, INT32_MAX - 2, true, false, false), -1);
    EXPECT_EQ(big.size, 4);

    uint8_t block[6] = {};
    EXPECT_EQ(Buffer_CopyBlocks(block, 6, source.data(), 10, 2, -1, 3, false, false), 6);
    EXPECT_EQ(block[3], 3);
    EXPECT_EQ(block[5], 5);
}

TEST(BufferBlockTest, CopyToLimitsOnlyAnEmptyUsedRange)
{
    Buffer_Standard source(6, buffer_fixed, 1);
    FillPattern(source);
    source.usedSize = 0;
    Buffer_Standard target(6, buffer_fixed, 1);
    source.CopyTo(0, 4, &target, 0, true);
    EXPECT_EQ(target.usedSize, 0);
    source.CopyTo(0, -1, &target, 0, true);
    EXPECT_EQ(Bytes(target, 0, 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    Buffer_Standard empty(0, buffer_grow, 1);
    source.usedSize = 1;
    source.CopyTo(0, 3, &empty, 1, true);  // the count is not cut to the used size
    EXPECT_EQ(empty.size, 4);
    EXPECT_EQ(Bytes(empty, 1, 3), (std::vector<int>{0, 1, 2}));
}

TEST(BufferBlockTest, StrideCopies)
{
    Buffer_Standard source(12, buffer_fixed, 1);
    FillPattern(source);
    Buffer_Standard target(8, buffer_fixed, 1);
    Buffer_CopyStride(&source, 0, 2, 4, 3, &target, 1, 2);
    EXPECT_EQ(Bytes(target, 1, 6), (std::vector<int>{0, 1, 4, 5, 8, 9}));
    EXPECT_EQ(target.usedSize, 7);

    // Past the end of a fixed source: stops at that byte, earlier items stay.
    Buffer_Standard partial(8, buffer_fixed, 1);
    Buffer_CopyStride(&source, 6, 3, 4, 3, &partial, 0, 3);
    EXPECT_EQ(Bytes(partial, 0, 6), (std::vector<int>{6, 7, 8, 10, 11, 0}));

    // A negative offset counts back from the end even for a fixed buffer.
    Buffer_Standard back(2, buffer_fixed, 1);
    Buffer_CopyStride(&source, -2, 2, 0, 1, &back, 0, 0);
    EXPECT_EQ(Bytes(back, 0, 2), (std::vector<int>{10, 11}));

    // Grows a grow destination exactly; an empty side or huge extents do nothing.
    Buffer_Standard grow(1, buffer_grow, 1);
    Buffer_CopyStride(&source, 0, 2, 2, 3, &grow, 0, 10);
    EXPECT_EQ(grow.size, 22);
    Buffer_Standard empty(0, buffer_fixed, 1);
    Buffer_CopyStride(&source, -1, 1, 1, 1, &empty, -1, 1);
    Buffer_CopyStride(&empty, -1, 1, 1, 1, &source, 0, 1);
    Buffer_CopyStride(&source, 0, 1, 1, 3, &grow, 0, INT32_MAX);
    EXPECT_EQ(grow.size, 22);

    Buffer_CopyStride(&source, 0, -1, 1, 1, &target, 0, 1);
    EXPECT_EQ(TakeError(), "Size cannot be a negative number");
    Buffer_CopyStride(&source, 0, 1, 1, -1, &target, 0, 1);
    EXPECT_EQ(TakeError(), "Count cannot be a negative number");
    Buffer_CopyStride(&source, 0, 1, 1, 1, &source, 0, 1);
    EXPECT_EQ(TakeError(), "Source and Destination buffers can't be the same");
}

TEST(BufferBlockTest, FillsAlignedItemsAndZeroesGaps)
{
    struct Case {
        int offset;
        std::vector<int> expected;
    };
    const Case cases[] = {{0, {7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 9, 9}}, {1, {9, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 9}}};
    RValue seven = Int32(7);
    for (const Case& c : cases) {
        Buffer_Standard buffer(12, buffer_fixed, 4);
        std::memset(buffer.data, 9, 12);
        buffer.Fill(c.offset, 10, buffer_u8, &seven, -1, true);
        EXPECT_EQ(Bytes(buffer, 0, 12), c.expected) << c.offset;
        EXPECT_EQ(buffer.position, 0);
    }
    // A stride places items from the offset; a wrap buffer continues at its start.
    Buffer_Standard wrap(6, buffer_wrap, 1);
    RValue word = Int32(0x0201);
    wrap.Fill(4, 6, buffer_u16, &word, 3, true);
    EXPECT_EQ(Bytes(wrap, 0, 6), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    RValue text{};
    RValue_InitString(&text, "ab");
    Buffer_Standard texts(7, buffer_fixed, 1);
    texts.Fill(0, -1, buffer_string, &text, -1, true);
    EXPECT_EQ(Bytes(texts, 0, 7), (std::vector<int>{'a', 'b', 0, 'a', 'b', 0, 0}));
    RValue_Release(&text);
}

TEST(BufferBlockTest, ResizeMovesThePositionAndRefusesNegativeSizes)
{
    Buffer_Standard buffer(8, buffer_fixed, 4);
    FillPattern(buffer);
    buffer.Seek(buffer_seek_start, 6);
    EXPECT_EQ(buffer.Resize(4), 4);
    EXPECT_EQ(buffer.position, 0);
    EXPECT_EQ(buffer.size, 4);
    EXPECT_EQ(Bytes(buffer, 0, 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(buffer.Resize(-5), 4);
    EXPECT_EQ(buffer.size, 4);
    buffer.Resize(6);
    EXPECT_EQ(Bytes(buffer, 4, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data) % 4, 0u);

    // Growth that would leave the int32 range fails as a write that does not fit.
    Buffer_Standard grow(4, buffer_grow, 1);
    grow.Seek(buffer_seek_start, INT32_MAX - 2);
    RValue real = Real(1.0);
    EXPECT_EQ(grow.Write(buffer_f64, &real), BUFFER_NO_ROOM);
    EXPECT_EQ(grow.size, 4);
    EXPECT_EQ(grow.WriteArray(buffer_u8, reinterpret_cast<const uint8_t*>("abcdef"), 6), BUFFER_NO_ROOM);
    EXPECT_EQ(grow.WriteBytes("abcdef", INT32_MAX, 4), 0);
}

}  // namespace
