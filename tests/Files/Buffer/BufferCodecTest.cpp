// Compression, digests, CRC and base64 of buffers, and their broken inputs.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

namespace {

// A buffer holding exactly the bytes, all of them used.
struct Bytes {
    explicit Bytes(const std::string& bytes, uint32_t kind = buffer_fixed)
        : buffer(int32_t(bytes.size()), kind, 1)
    {
        if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.usedSize = int32_t(bytes.size());
    }
    Buffer_Standard buffer;
};

struct Out {
    Out() = default;
    ~Out() { RValue_ReleaseIfRef(&value); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    std::string Text() const { return RValue_Kind(&value) == VALUE_STRING ? RValue_StringTextOrEmpty(&value) : "<none>"; }
    RValue value{0, 0, VALUE_UNDEFINED};
};

std::string Inflate(IBuffer& buffer)
{
    int32_t length = -1;
    uint8_t* block = buffer.Decompress(&length);
    if (block == nullptr) return "<null>";
    std::string out(reinterpret_cast<char*>(block), size_t(length));
    MemoryManager_Free(block);
    return out;
}

std::string Zlib(const std::string& text)
{
    uLongf length = compressBound(uLong(text.size()));
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
             uLong(text.size()));
    out.resize(length);
    return out;
}

TEST(BufferCodecTest, CompressionRoundTripsTheUsedBytes)
{
    std::string text;
    for (int i = 0; i < 5000; ++i) text += char('a' + i % 7);
    Bytes source(text + "unused tail");
    source.buffer.usedSize = int32_t(text.size());
    int32_t length = 0;
    uint8_t* packed = source.buffer.Compress(0, -1, &length);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed[0], 0x78);
    Bytes compressed(std::string(reinterpret_cast<char*>(packed), size_t(length)));
    MemoryManager_Free(packed);
    EXPECT_EQ(Inflate(compressed.buffer), text);

    // Bytes after the stream's end are ignored; an empty range gives nothing.
    Bytes trailing(Zlib("hello") + "garbage");
    EXPECT_EQ(Inflate(trailing.buffer), "hello");
    Buffer_Standard empty(4, buffer_fixed, 1);
    EXPECT_EQ(empty.Compress(0, -1, &length), nullptr);
    EXPECT_EQ(Inflate(empty), "<null>");
}

TEST(BufferCodecTest, BrokenStreamsFailWithTheConsoleLine)
{
    ConsoleCapture console;
    const std::string stream = Zlib(std::string(100000, 'x'));
    const std::string cases[] = {stream.substr(0, stream.size() / 2), "\x78\x9c\xff\xff\xff", "not zlib at all"};
    for (const std::string& bytes : cases) {
        Bytes broken(bytes);
        EXPECT_EQ(Inflate(broken.buffer), "<null>");
    }
    EXPECT_NE(console.text().find("inflate failed with error:"), std::string::npos);
    // Output bigger than the first block grows by that size and arrives whole.
    Bytes large(stream);
    EXPECT_EQ(Inflate(large.buffer).size(), 100000u);
}

TEST(BufferCodecTest, DigestsMatchTheStandardVectors)
{
    struct Case {
        std::string input, md5, sha1;
    };
    const Case cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    };
    for (const Case& c : cases) {
        Bytes bytes(c.input);
        Out md5, sha1;
        bytes.buffer.MD5(&md5.value, 0, -1);
        bytes.buffer.SHA1(&sha1.value, 0, -1);
        EXPECT_EQ(md5.Text(), c.input.empty() ? "<none>" : c.md5) << c.input;
        EXPECT_EQ(sha1.Text(), c.sha1) << c.input;
        Md5Context context;
        Md5_Init(&context);
        Md5_Update(&context, c.input.data(), c.input.size());
        uint8_t digest[16];
        Md5_Final(&context, digest);
        EXPECT_EQ(Digest_Hex(digest, 16), c.md5);
    }
    // A million a's, fed in uneven pieces.
    Sha1Context context;
    Sha1_Init(&context);
    const std::string piece(2000, 'a');
    for (int i = 0; i < 1000; ++i) Sha1_Update(&context, piece.data(), i < 999 ? 999 : 1999);
    uint8_t digest[20];
    ASSERT_TRUE(Sha1_Final(&context, digest));
    EXPECT_EQ(Digest_Hex(digest, 20), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(BufferCodecTest, CrcAndCapacityRanges)
{
    Bytes abc("abc");
    Out crc;
    abc.buffer.CRC32(&crc.value, 0, -1);
    EXPECT_EQ(crc.value.real, 3403398717.0);
    Buffer_Standard empty(0, buffer_fixed, 1);
    empty.CRC32(&crc.value, 0, -1);
    EXPECT_EQ(crc.value.real, 4294967295.0);

    // A wrap buffer's range continues at its start, even past a full turn.
    Bytes wrap("wxyz", buffer_wrap);
    Bytes turned("yzwx"), twice("yzwxyzwx");
    Out a, b, c, d;
    wrap.buffer.MD5(&a.value, 2, 4);
    turned.buffer.MD5(&b.value, 0, -1);
    EXPECT_EQ(a.Text(), b.Text());
    wrap.buffer.SHA1(&c.value, -2, 8);
    twice.buffer.SHA1(&d.value, 0, -1);
    EXPECT_EQ(c.Text(), d.Text());
    // Hashes cover the capacity, not just the used bytes.
    Bytes partly("abcd");
    partly.buffer.usedSize = 1;
    Bytes whole("abcd");
    Out e, f;
    partly.buffer.MD5(&e.value, 0, -1);
    whole.buffer.MD5(&f.value, 0, -1);
    EXPECT_EQ(e.Text(), f.Text());
}

TEST(BufferCodecTest, Base64BothWays)
{
    Bytes source("hello!?");
    source.buffer.usedSize = 5;
    Out text;
    source.buffer.Base64Encode(&text.value, 0, -1);
    EXPECT_EQ(text.Text(), "aGVsbG8=");
    source.buffer.Base64Encode(&text.value, 3, 100);
    EXPECT_EQ(text.Text(), "bG8=");

    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {{"aGk=", "hi"}, {"aGk", "hi"}, {"YWJj ZGVm", "abc"}, {"YWJjZA", "abcd"}, {"", ""},
                          {"=", ""},      {"a", ""}};
    for (const Case& c : cases) {
        Buffer_Standard target;
        const bool decoded = target.Base64Decode(c.text, 0, -1);
        EXPECT_EQ(decoded, !c.bytes.empty()) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(target.data), size_t(target.size)), c.bytes) << c.text;
    }
    EXPECT_EQ(Base64_DecodedSize("aGk="), 2);
    EXPECT_EQ(Base64_DecodedSize("YWJjZGVm"), 6);
    EXPECT_FALSE(Buffer_Standard().Base64Decode(nullptr, 0, -1));

    ConsoleCapture console;
    char small[4];
    base64_encode(reinterpret_cast<const uint8_t*>("abcd"), 4, small, 4);
    EXPECT_NE(console.text().find("encoded size 8, buffer size 4"), std::string::npos);
}

}  // namespace
