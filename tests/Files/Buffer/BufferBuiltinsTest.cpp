// The buffer table and the buffer_* built-ins as scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../Function/BuiltinTestSupport.h"
#include "../Support/FileTestSandbox.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "support/ConsoleCapture.h"

namespace {

RValue N(double d)
{
    RValue v{};
    RValue_InitReal(&v, d);
    return v;
}

RValue Ref(int32_t index)
{
    RValue v{0, 0, VALUE_UNDEFINED};
    Buffer_InitRef(&v, index);
    return v;
}

int32_t IndexOf(const RValue& value)
{
    if (RValue_Kind(&value) != VALUE_REF || uint32_t(value.bits >> 32) != REFTYPE_TAG_BUFFER) return -100;
    return int32_t(uint32_t(value.bits));
}

class BufferBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Buffer_FreeAll();
        Buffer_AsyncReset();
        RegisterBufferFunctions();
    }
    void TearDown() override
    {
        Buffer_AsyncReset();
        Buffer_FreeAll();
        BuiltinTest::TearDown();
    }
    int32_t Create(int size, int kind, int alignment)
    {
        TestValue result;
        Call(result, "buffer_create", {N(size), N(kind), N(alignment)});
        return IndexOf(result.v);
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(BufferBuiltinsTest, TableReusesSlotsAndGrows)
{
    const int32_t a = Create(4, buffer_fixed, 1), b = Create(4, buffer_fixed, 1), c = Create(4, buffer_fixed, 1);
    EXPECT_EQ(b, a + 1);
    TestValue ignored;
    Call(ignored, "buffer_delete", {Ref(b)});
    EXPECT_EQ(GetIBuffer(b), nullptr);
    EXPECT_EQ(Create(4, buffer_grow, 1), b);
    EXPECT_EQ(c, a + 2);
    for (int i = 3; i < 32; ++i) Create(1, buffer_fixed, 1);
    int32_t highest = 0, allocated = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &allocated), 32);
    EXPECT_EQ(allocated, 32);
    EXPECT_EQ(Create(1, buffer_fixed, 1), 32);
    Buffer_CountLive(&highest, &allocated);
    EXPECT_EQ(highest, 32);
    EXPECT_EQ(allocated, 64);
}

TEST_F(BufferBuiltinsTest, CreateChecksItsArguments)
{
    struct Case {
        int size, kind, alignment;
        int expectedAlignment;  // 0: refused
        const char* error;
    };
    const Case cases[] = {{4, 0, 3, 4, ""},
                          {4, 0, 600, 128, ""},
                          {4, 0, 512, 1, ""},
                          {4, 0, 1024, 1, ""},
                          {0, 1, 1, 1, ""},
                          {4, 0, 0, 0, "buffer_create: Illegal alignment size 0"},
                          {4, 0, 1025, 0, "buffer_create: Illegal alignment size 1025"},
                          {-1, 0, 1, 0, "buffer_create: Illegal size -1"},
                          {4, 7, 1, 0,
                           "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                           "buffer_vbuffer"}};
    for (const Case& c : cases) {
        TestValue result;
        Call(result, "buffer_create", {N(c.size), N(c.kind), N(c.alignment)});
        EXPECT_EQ(TakeError(), c.error);
        if (c.expectedAlignment == 0) {
            EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL));
            EXPECT_EQ(result.v.real, -1.0);
            continue;
        }
        EXPECT_EQ(CallReal("buffer_get_alignment", {result.v}), c.expectedAlignment);
    }
    // A refused kind leaves no slot reserved.
    int32_t highest = 0;
    Buffer_CountLive(&highest, nullptr);
    EXPECT_EQ(Create(1, buffer_fixed, 1), highest + 1);

    // A grow buffer of size 0 becomes 4 bytes at its first write.
    const int32_t grow = Create(0, buffer_grow, 1);
    EXPECT_EQ(CallReal("buffer_write", {Ref(grow), N(buffer_u8), N(1)}), 0.0);
    EXPECT_EQ(CallReal("buffer_get_size", {Ref(grow)}), 4.0);
}

TEST_F(BufferBuiltinsTest, ReadWriteAndQueries)
{
    const int32_t b = Create(8, buffer_fixed, 1);
    EXPECT_EQ(CallReal("buffer_write", {Ref(b), N(buffer_s16), N(-2)}), 0.0);
    EXPECT_EQ(CallReal("buffer_tell", {Ref(b)}), 2.0);
    TestValue undefined;
    EXPECT_EQ(CallReal("buffer_write", {Ref(b), N(buffer_u8), undefined.v}), -1.0);
    EXPECT_EQ(TakeError(), "buffer_write: argument 3 incorrect type (undefined) expecting a Number (VQGR)");
    EXPECT_EQ(CallReal("buffer_seek", {Ref(b), N(buffer_seek_start), N(0)}), 0.0);
    TestValue read;
    Call(read, "buffer_read", {Ref(b), N(buffer_s16)});
    EXPECT_EQ(RValue_Kind(&read.v), uint32_t(VALUE_INT32));
    EXPECT_EQ(read.v.v32, -2);
    CallReal("buffer_seek", {Ref(b), N(buffer_seek_start), N(7)});
    EXPECT_EQ(CallReal("buffer_read", {Ref(b), N(buffer_u32)}), 0.0);
    EXPECT_EQ(TakeError(), "Attempting to read from outside the buffer, returning 0");
    TestValue peek;
    Call(peek, "buffer_peek", {Ref(b), N(6), N(buffer_u32)});
    EXPECT_EQ(RValue_Kind(&peek.v), uint32_t(VALUE_UNDEFINED));

    EXPECT_EQ(CallReal("buffer_get_used_size", {Ref(b)}), 2.0);
    TestValue ignored;
    Call(ignored, "buffer_set_used_size", {Ref(b), N(1)});
    EXPECT_EQ(CallReal("buffer_get_used_size", {Ref(b)}), 2.0);
    Call(ignored, "buffer_set_used_size", {Ref(b), N(100)});
    EXPECT_EQ(CallReal("buffer_get_used_size", {Ref(b)}), 8.0);
    Call(ignored, "buffer_set_used_size", {Ref(b), N(-1)});
    EXPECT_EQ(TakeError(), "Illegal size passed to buffer_set_used_size -1");
    Call(ignored, "buffer_resize", {Ref(b), N(-4)});
    EXPECT_EQ(TakeError(), "buffer_resize: Illegal size -4");
    EXPECT_EQ(CallReal("buffer_get_size", {Ref(b)}), 8.0);

    EXPECT_EQ(CallReal("buffer_sizeof", {N(buffer_f64)}), 8.0);
    EXPECT_EQ(CallReal("buffer_sizeof", {N(buffer_string)}), 0.0);
    EXPECT_EQ(CallReal("buffer_get_type", {N(99)}), -1.0);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("buffer_get_size", {N(99)}), -1.0);
    EXPECT_EQ(TakeError(), "Illegal Buffer Index 99");
}

TEST_F(BufferBuiltinsTest, MemoryTheAudioEnginePlaysIsNeitherMovedNorFreed)
{
    const int32_t b = Create(8, buffer_fixed, 1);
    IBuffer* buffer = GetIBuffer(b);
    const uint8_t* memory = buffer->data;
    buffer->audioUseCount = 1;
    TestValue ignored;
    Call(ignored, "buffer_resize", {Ref(b), N(64)});
    EXPECT_EQ(buffer->data, memory);
    EXPECT_EQ(buffer->size, 8);
    EXPECT_NE(console.text().find("buffer_resize: Cannot resize buffer, it's in use by 1 others"), std::string::npos);
    Call(ignored, "buffer_delete", {Ref(b)});
    EXPECT_EQ(TakeError(), "Cannot delete buffer, it's in use by 1 others");
    ASSERT_EQ(GetIBuffer(b), buffer);
    buffer->audioUseCount = 0;
    Call(ignored, "buffer_resize", {Ref(b), N(64)});
    EXPECT_EQ(buffer->size, 64);
    Call(ignored, "buffer_delete", {Ref(b)});
    EXPECT_EQ(GetIBuffer(b), nullptr);
}

TEST_F(BufferBuiltinsTest, ExistsLooksOnlyAtPlainValues)
{
    const int32_t b = Create(1, buffer_fixed, 1);
    EXPECT_EQ(CallReal("buffer_exists", {Ref(b)}), 1.0);
    EXPECT_EQ(CallReal("buffer_exists", {N(b)}), 1.0);
    EXPECT_EQ(CallReal("buffer_exists", {N(-1)}), 0.0);
    RValue array = MakeArray({N(b)});
    EXPECT_EQ(CallReal("buffer_exists", {array}), 0.0);
    RValue_Release(&array);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(BufferBuiltinsTest, DigestsOfAnEmptyBufferAndCompressedCopies)
{
    const int32_t empty = Create(0, buffer_fixed, 1);
    TestValue md5;
    Call(md5, "buffer_md5", {Ref(empty), N(0), N(-1)});
    EXPECT_EQ(RValue_Kind(&md5.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(CallText("buffer_sha1", {Ref(empty), N(0), N(-1)}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    // A compressed copy keeps the kind; the fast kind's position ends at its end.
    for (int kind : {buffer_fixed, buffer_fast}) {
        const int32_t source = Create(16, kind, 1);
        for (int i = 0; i < 16; ++i) CallReal("buffer_write", {Ref(source), N(buffer_u8), N(i)});
        TestValue packed;
        Call(packed, "buffer_compress", {Ref(source), N(0), N(-1)});
        ASSERT_GE(IndexOf(packed.v), 0);
        EXPECT_EQ(CallReal("buffer_get_type", {packed.v}), kind);
        const double size = CallReal("buffer_get_size", {packed.v});
        EXPECT_EQ(CallReal("buffer_tell", {packed.v}), kind == buffer_fast ? size : 0.0);
        TestValue unpacked;
        Call(unpacked, "buffer_decompress", {packed.v});
        ASSERT_GE(IndexOf(unpacked.v), 0);
        EXPECT_EQ(CallReal("buffer_get_size", {unpacked.v}), 16.0);
        EXPECT_EQ(CallText("buffer_md5", {unpacked.v, N(0), N(-1)}),
                  CallText("buffer_md5", {Ref(source), N(0), N(-1)}));
    }
    TestValue none;
    Call(none, "buffer_decompress", {Ref(empty)});
    EXPECT_EQ(IndexOf(none.v), -1);
    Call(none, "buffer_base64_decode", {Str("!!")});
    EXPECT_EQ(IndexOf(none.v), -1);
    Call(none, "buffer_base64_decode", {Str("aGk=")});
    EXPECT_EQ(CallText("buffer_base64_encode", {none.v, N(0), N(-1)}), "aGk=");
}

TEST_F(BufferBuiltinsTest, SavesAndLoadsFiles)
{
    TestValue missing;
    Call(missing, "buffer_load", {Str("nothing.bin")});
    EXPECT_EQ(RValue_Kind(&missing.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(missing.v.real, -1.0);
    EXPECT_NE(console.text().find("ERROR!!! :: Failed to open file: nothing.bin for buffer_load()"),
              std::string::npos);
    int32_t highest = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 0);

    // An immediate save clamps to the used bytes: offset 10 of 4 used is 3.
    const int32_t b = Create(8, buffer_fixed, 1);
    for (int i = 0; i < 4; ++i) CallReal("buffer_write", {Ref(b), N(buffer_u8), N('a' + i)});
    TestValue ignored;
    Call(ignored, "buffer_save_ext", {Ref(b), Str("tail.bin"), N(10), N(-1)});
    EXPECT_EQ(FileTestSandbox::Read(box.save + "tail.bin"), "d");
    EXPECT_EQ(CallReal("buffer_save", {Ref(b), Str("all.bin")}), 0.0);

    TestValue loaded;
    Call(loaded, "buffer_load", {Str("all.bin")});
    ASSERT_GE(IndexOf(loaded.v), 0);
    EXPECT_EQ(CallReal("buffer_get_size", {loaded.v}), 4.0);
    EXPECT_EQ(CallReal("buffer_get_used_size", {loaded.v}), 4.0);
    EXPECT_EQ(CallReal("buffer_get_type", {loaded.v}), buffer_grow);

    // 100 bytes into a fixed 10-byte buffer at 5: the first 5 bytes land at 5..9.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += char('0' + i % 10);
    FileTestSandbox::Write(box.bundle + "hundred.bin", hundred);
    const int32_t fixed = Create(10, buffer_fixed, 1);
    Call(ignored, "buffer_load_ext", {Ref(fixed), Str("hundred.bin"), N(5)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(fixed)->data) + 5, 5), "01234");
    Call(ignored, "buffer_load_partial", {Ref(fixed), Str("hundred.bin"), N(97), N(50), N(0)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(fixed)->data), 3), "789");
    EXPECT_FALSE(GetIBuffer(fixed)->Load("http://example.invalid/x", 0, -1, 0));
}

TEST_F(BufferBuiltinsTest, CopiesBetweenBuffers)
{
    const int32_t a = Create(4, buffer_fixed, 1), b = Create(4, buffer_grow, 1);
    CallReal("buffer_write", {Ref(a), N(buffer_u32), N(0x04030201)});
    TestValue ignored;
    EXPECT_EQ(CallReal("buffer_copy", {Ref(a), N(0), N(4), Ref(b), N(2)}), 0.0);
    EXPECT_EQ(CallReal("buffer_get_size", {Ref(b)}), 6.0);
    EXPECT_EQ(CallReal("buffer_copy", {Ref(a), N(0), N(4), Ref(a), N(0)}), 0.0);
    EXPECT_EQ(TakeError(), "Source and Destination buffers can't be the same");
    EXPECT_EQ(CallReal("buffer_copy_stride", {N(a), N(0), N(1), N(1), N(2), N(77), N(0), N(1)}), 0.0);
    EXPECT_EQ(TakeError(), "Illegal Destination Buffer Index 77");
    Call(ignored, "buffer_fill", {Ref(a), N(1), N(buffer_u8), N(9), N(2)});
    EXPECT_EQ(GetIBuffer(a)->data[2], 9);
}

}  // namespace

namespace {

TEST_F(BufferBuiltinsTest, SurfaceCopiesNameAMissingSurface)
{
    const int32_t b = Create(16, buffer_grow, 1);
    for (const char* name : {"buffer_get_surface", "buffer_set_surface", "buffer_get_surface_depth",
                             "buffer_set_surface_depth"}) {
        SCOPED_TRACE(name);
        TestValue result;
        Call(result, name, {Ref(b), N(7), N(0)});
        EXPECT_EQ(TakeError(), "surface does not exist 7");
        if (std::string(name).find("depth") != std::string::npos) EXPECT_EQ(result.v.real, 0.0);
    }
    EXPECT_EQ(CallReal("buffer_tell", {Ref(b)}), 0.0);
}

}  // namespace
