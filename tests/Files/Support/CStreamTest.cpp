#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Support/CStream.h"
#include "Files/Support/DSTestSupport.h"
#include "Platform/MemoryManager.h"

namespace {

std::string StreamHexOf(const CStream& stream)
{
    char* text = stream.ToHex();
    std::string result = text != nullptr ? text : "<null>";
    if (text != nullptr) MemoryManager_Free(text);
    return result;
}

std::string StreamTakeText(char* text)
{
    std::string result = text != nullptr ? text : "<null>";
    if (text != nullptr) MemoryManager_Free(text);
    return result;
}

// A source stream holding an int32 length and that many bytes of zlib data.
std::vector<uint8_t> StreamCompressed(const std::string& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()));
    out.resize(size);
    return out;
}

class CStreamTest : public DsTest {};

TEST_F(CStreamTest, WritesGrowAndTurnIntoHex)
{
    CStream stream(0);
    EXPECT_EQ(StreamHexOf(stream), "<null>");
    stream.WriteInt32(1);
    EXPECT_EQ(StreamHexOf(stream), "01000000");
    // Capacity 0 grows to what the first write needs, then doubles.
    EXPECT_EQ(stream.GetSize(), 4);
    std::vector<int64_t> sizes;
    for (int i = 0; i < 4; ++i) {
        stream.WriteInt32(i);
        sizes.push_back(stream.GetSize());
    }
    EXPECT_EQ(sizes, (std::vector<int64_t>{8, 16, 16, 32}));
    stream.WriteInt64(-2);
    stream.WriteDouble(1.0);
    EXPECT_EQ(StreamHexOf(stream).substr(40), "FEFFFFFFFFFFFFFF000000000000F03F");
    EXPECT_EQ(stream.WriteBytes("x", 0), 0);
    EXPECT_EQ(stream.WriteBytes(nullptr, 4), 0);
}

TEST_F(CStreamTest, HexTextDecodesItsLeadingPairs)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0aFF", {0x0A, 0xFF}},
        {"0aF", {0x0A}},
        {"zz", {}},
        {"12 34", {0x12}},
        {"0g12", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CStream stream(0);
        stream.FromHex(c.text);
        ASSERT_EQ(stream.GetSize(), int64_t(c.bytes.size()));
        EXPECT_EQ(stream.position, 0);
        for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(stream.bytes[i], c.bytes[i]);
    }
    CStream kept(0);
    kept.WriteInt32(7);
    kept.FromHex("");
    EXPECT_EQ(StreamHexOf(kept), "07000000");
}

TEST_F(CStreamTest, ShortReadsTakeWhatRemains)
{
    CStream stream(0);
    stream.FromHex("3412");
    EXPECT_EQ(stream.ReadInt32(), 0x1234);
    EXPECT_EQ(stream.ReadInt32(), 0);  // at the end
    EXPECT_EQ(stream.ReadDouble(), 0.0);
    // Past the end the position still advances, so a reader can tell it ran out.
    EXPECT_EQ(stream.position, 4 + 4 + 8);

    stream.FromHex("0100000002");
    stream.Seek(1, 0);
    EXPECT_EQ(stream.ReadInt64(), int64_t(0x02000000));
    uint8_t out[4] = {};
    stream.Seek(-2, 2);
    EXPECT_EQ(stream.ReadBytes(out, 4), 2);
    EXPECT_EQ(stream.Seek(0, 7), 5);  // unknown base: no change
}

TEST_F(CStreamTest, StringsRoundTripAndNeverTrustTheirCount)
{
    CStream stream(0);
    stream.WriteString("abc");
    stream.WriteString(nullptr);
    EXPECT_EQ(StreamHexOf(stream), "0300000061626300000000");
    stream.Seek(0, 0);
    EXPECT_EQ(StreamTakeText(stream.ReadString()), "abc");
    EXPECT_EQ(StreamTakeText(stream.ReadString()), "<null>");

    struct Case {
        const char* hex;
        const char* text;
        int64_t position;
    } cases[] = {
        {"FFFFFF7F6162", "ab", 6},   // a count near 2^31: only the bytes left
        {"FFFFFFFF6162", "<null>", 4},  // negative
        {"0500", "", 2},              // the count itself cut short
        {"02000000", "", 4},          // nothing left to copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        CStream cut(0);
        cut.FromHex(c.hex);
        EXPECT_EQ(StreamTakeText(cut.ReadString()), c.text);
        EXPECT_EQ(cut.position, c.position);
    }
}

TEST_F(CStreamTest, DecompressesAndRefusesLyingSources)
{
    std::string plain(40000, 'a');
    for (size_t i = 0; i < plain.size(); i += 7) plain[i] = char('a' + i % 26);
    std::vector<uint8_t> zipped = StreamCompressed(plain);

    CStream source(0);
    source.WriteInt32(int32_t(zipped.size()));
    source.WriteBytes(zipped.data(), int64_t(zipped.size()));
    source.Seek(0, 0);
    CStream* out = ZDecompressStream(&source);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->position, 0);
    ASSERT_GE(out->GetSize(), int64_t(plain.size()));
    EXPECT_EQ(std::memcmp(out->bytes, plain.data(), plain.size()), 0);
    EXPECT_EQ(source.position, source.GetSize());
    delete out;
    EXPECT_NE(m_console.text().find("ZDecompressStream " + std::to_string(zipped.size()) + "\n"), std::string::npos);

    // Length 0: the whole source (length word included) is the input, which
    // is no zlib stream here.
    CStream whole(0);
    whole.WriteInt32(0);
    whole.WriteBytes(zipped.data(), int64_t(zipped.size()));
    whole.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&whole), nullptr);
    EXPECT_EQ(whole.position, whole.GetSize());

    struct Case {
        const char* what;
        int32_t length;
        size_t keep;  // bytes of the zlib data kept after the length
    } cases[] = {
        {"length past the end", int32_t(zipped.size()) + 1, zipped.size()},
        {"huge length", 0x7FFFFFFF, zipped.size()},
        {"negative length", -5, zipped.size()},
        {"truncated data", int32_t(zipped.size()) / 2, zipped.size() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStream lying(0);
        lying.WriteInt32(c.length);
        lying.WriteBytes(zipped.data(), int64_t(c.keep));
        lying.Seek(0, 0);
        EXPECT_EQ(ZDecompressStream(&lying), nullptr);
    }
    CStream garbage(0);
    garbage.FromHex("04000000DEADBEEF");
    EXPECT_EQ(ZDecompressStream(&garbage), nullptr);
    CStream empty(0);
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
}

}  // namespace
