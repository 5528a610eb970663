#include <gtest/gtest.h>

#include <cstring>

#include "../Code/ValueTestSupport.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

namespace {

struct Read {
    explicit Read(IBuffer& buffer, int32_t type) { status = buffer.Read(type, &value); }
    ~Read() { RValue_ReleaseIfRef(&value); }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    RValue value{0, 0, VALUE_UNDEFINED};
    int32_t status;
};

TEST(IBufferTest, AlignmentRoundsUpToAPowerOfTwo)
{
    EXPECT_EQ(IBuffer(4, buffer_fixed, 3).alignment, 4);
    EXPECT_EQ(IBuffer(4, buffer_fixed, 600).alignment, 128);
    EXPECT_EQ(IBuffer(4, buffer_fixed, 512).alignment, 1);
    EXPECT_EQ(IBuffer(4, buffer_fixed, 1024).alignment, 1);
}

TEST(IBufferTest, SequentialValuesAreAligned)
{
    IBuffer buffer(16, buffer_fixed, 4);
    std::memset(buffer.data, 0xEE, 16);
    RValue byte = Int32(0x7F), word = Int32(-1);
    ASSERT_EQ(buffer.Write(buffer_u8, &byte), BUFFER_OK);
    ASSERT_EQ(buffer.Write(buffer_u32, &word), BUFFER_OK);
    EXPECT_EQ(buffer.data[0], 0x7F);
    EXPECT_EQ(buffer.data[1], 0xEE);  // skipped bytes are left alone
    EXPECT_EQ(buffer.data[4], 0xFF);
    EXPECT_EQ(buffer.position, 8);

    buffer.Seek(buffer_seek_start, 0);
    Read first(buffer, buffer_u8);
    EXPECT_EQ(first.value.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(first.value.v32, 0x7F);
    Read second(buffer, buffer_u32);
    EXPECT_EQ(second.value.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(second.value.v64, 4294967295);
}

TEST(IBufferTest, FixedBufferRefusesWhatDoesNotFit)
{
    IBuffer buffer(6, buffer_fixed, 1);
    buffer.Seek(buffer_seek_start, 4);
    RValue word = Int32(1);
    EXPECT_EQ(buffer.Write(buffer_u32, &word), BUFFER_NO_ROOM);
    EXPECT_EQ(buffer.position, 4);
    EXPECT_EQ(buffer.usedSize, 0);
    Read past(buffer, buffer_u32);
    EXPECT_EQ(past.status, BUFFER_BAD_TYPE);
    EXPECT_EQ(past.value.real, -3.0);

    IBuffer small(4, buffer_fixed, 1);
    EXPECT_EQ(small.Seek(buffer_seek_end, 10), 0);
    EXPECT_EQ(small.Seek(buffer_seek_start, 100), 100);
    EXPECT_EQ(small.Write(buffer_u8, &word), BUFFER_NO_ROOM);
}

TEST(IBufferTest, GrowBufferDoubles)
{
    IBuffer buffer(1, buffer_grow, 1);
    RValue byte = Int32(9), real = Real(2.5);
    buffer.Write(buffer_u8, &byte);
    ASSERT_EQ(buffer.Write(buffer_f64, &real), BUFFER_OK);
    EXPECT_EQ(buffer.size, 16);
    EXPECT_EQ(buffer.data[0], 9);
    for (int i = 9; i < 16; ++i) EXPECT_EQ(buffer.data[i], 0) << i;

    IBuffer empty;
    ASSERT_EQ(empty.Write(buffer_u8, &byte), BUFFER_OK);
    EXPECT_EQ(empty.size, 4);
}

TEST(IBufferTest, WrapBufferWrapsValuesAndPhase)
{
    IBuffer buffer(8, buffer_wrap, 1);
    buffer.Seek(buffer_seek_start, 6);
    RValue word = Int32(0x04030201);
    ASSERT_EQ(buffer.Write(buffer_u32, &word), BUFFER_OK);
    EXPECT_EQ(buffer.data[6], 1);
    EXPECT_EQ(buffer.data[7], 2);
    EXPECT_EQ(buffer.data[0], 3);
    EXPECT_EQ(buffer.data[1], 4);
    EXPECT_EQ(buffer.position, 2);

    IBuffer phased(6, buffer_wrap, 4);
    phased.Write(buffer_u32, &word);
    phased.Write(buffer_u32, &word);
    EXPECT_EQ(phased.position, 2);
    EXPECT_EQ(phased.wrapPhase, 2);
    phased.Write(buffer_u32, &word);
    EXPECT_EQ(phased.data[2], 1);
    EXPECT_EQ(phased.data[5], 4);
    EXPECT_EQ(phased.position, 0);
    EXPECT_EQ(phased.wrapPhase, 0);
}

TEST(IBufferTest, TextsBoolsAndUnsignedValues)
{
    IBuffer buffer(0, buffer_grow, 1);
    ASSERT_EQ(buffer.WriteString("ab"), BUFFER_OK);
    EXPECT_EQ(buffer.position, 3);
    EXPECT_EQ(buffer.data[2], 0);
    RValue five = Int32(5);
    buffer.Write(buffer_bool, &five);
    EXPECT_EQ(buffer.data[3], 1);

    buffer.Seek(buffer_seek_start, 0);
    char* text = buffer.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    MemoryManager_Free(text);
    EXPECT_EQ(buffer.position, 3);
    EXPECT_EQ(buffer.scratchValue.kind, uint32_t(VALUE_UNDEFINED));

    // A text without a zero byte after it runs to the end of the buffer.
    IBuffer unterminated(2, buffer_fixed, 1);
    unterminated.data[0] = 'h';
    unterminated.data[1] = 'i';
    Read read(unterminated, buffer_string);
    EXPECT_STREQ(RValue_StringText(&read.value), "hi");
    EXPECT_EQ(unterminated.position, 3);

    IBuffer missing(2, buffer_fixed, 1);
    missing.Seek(buffer_seek_start, 2);
    EXPECT_EQ(missing.ReadString(), nullptr);
}

}  // namespace
