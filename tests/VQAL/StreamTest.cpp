#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "VQAL/src/CompressedAudioStream.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"
#include "support/OggVorbis.h"
#include "support/TestFiles.h"
#include <fstream>
#include <functional>

namespace {

// A short mono and a short stereo fixture, encoded once.
const std::vector<uint8_t>& MonoOgg()
{
    static const std::vector<uint8_t> bytes = EncodeOgg(TonePcm(20000, 1, 22050), 1, 22050);
    return bytes;
}
const std::vector<uint8_t>& StereoOgg()
{
    static const std::vector<uint8_t> bytes = EncodeOgg(TonePcm(30000, 2, 44100), 2, 44100);
    return bytes;
}

std::vector<int16_t> Samples(const DataBlock& block)
{
    std::vector<int16_t> out(block.GetUsedBytes() / 2);
    std::memcpy(out.data(), block.GetData(), out.size() * 2);
    return out;
}

// A data block over memory the test keeps.
struct OwnedBlock {
    explicit OwnedBlock(uint64_t bytes) : memory(bytes) { DataBlock_Init(&block, memory.data(), bytes, 7); }
    std::vector<uint8_t> memory;
    DataBlock block;
};

std::unique_ptr<VorbisMemoryStream> OpenMemory(const std::vector<uint8_t>& bytes)
{
    auto stream = std::make_unique<VorbisMemoryStream>(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Open();
    return stream;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

TEST(VorbisStreams, WholeDecodeGivesExactlyThePlainReadLoopSamples)
{
    for (const std::vector<uint8_t>* bytes : {&MonoOgg(), &StereoOgg()}) {
        LogCapture log;
        int channels = 0, rate = 0;
        std::vector<int16_t> expected = ReferenceDecode(*bytes, &channels, &rate);
        ASSERT_FALSE(expected.empty());
        std::unique_ptr<DataBlock> block(DecodeWholeMemoryStream(bytes->data(), static_cast<uint32_t>(bytes->size())));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Samples(*block), expected);
        EXPECT_EQ(block->GetFreeBytes(), 0u);
        EXPECT_EQ(block->GetBufferId(), -1);
        EXPECT_EQ(block->GetRate(), rate);
        EXPECT_EQ(block->GetFormat(), channels == 1 ? VQAL_FORMAT_MONO16 : VQAL_FORMAT_STEREO16);
        ASSERT_EQ(block->GetMarkers().size(), 1u);
        EXPECT_EQ(block->GetMarkers()[0].frame, 0u);
        EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::Texts()[0];
        VQAL_Free(block->GetData());
    }
}

TEST(VorbisStreams, InfoReadFillsTheRecordAndTheLengths)
{
    auto stream = OpenMemory(StereoOgg());
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
    EXPECT_EQ(stream->info.sampleRate, 44100);
    EXPECT_EQ(stream->info.channels, 2);
    EXPECT_EQ(stream->decodedLength, 30000);
    EXPECT_EQ(stream->loopEnd, 30000);
    EXPECT_DOUBLE_EQ(stream->info.duration, 30000.0 / 44100);
    // What the decoder counts as the encoded length (not the headers).
    EXPECT_GT(stream->encodedLength, 0);
    EXPECT_LT(stream->encodedLength, static_cast<int64_t>(StereoOgg().size()));
    stream->Close();
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kClosed);

    CompressedStreamInfo info;
    ReadMemoryStreamInfo(MonoOgg().data(), static_cast<uint32_t>(MonoOgg().size()), &info);
    EXPECT_EQ(info.sampleRate, 22050);
    EXPECT_EQ(info.channels, 1);
    EXPECT_DOUBLE_EQ(info.duration, 20000.0 / 22050);
}

TEST(VorbisStreams, DamagedInputsFailWithTheDecoderTextOrWarn)
{
    const std::vector<uint8_t>& good = MonoOgg();
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
    // The identification packet (one segment on the first page) says 0 channels;
    // the page checksum is made right again so the decoder reads the packet.
    std::vector<uint8_t> badHeader = good;
    badHeader[28 + 11] = 0;
    ogg_page first{badHeader.data(), 28, badHeader.data() + 28, badHeader[27]};
    ogg_page_checksum_set(&first);
    const std::vector<uint8_t> longer = EncodeOgg(TonePcm(100000, 1, 22050), 1, 22050);
    std::vector<uint8_t> halfData(longer.begin(), longer.begin() + static_cast<long>(longer.size() / 2));
    std::vector<uint8_t> holed = longer;
    holed[holed.size() / 2] ^= 0xFF;  // a damaged page in the middle of the audio
    std::vector<uint8_t> longClaim = EncodeOgg(TonePcm(100000, 1, 22050), 1, 22050, {0.3f, 150000});

    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        bool block;
        std::vector<std::string> log;
    } cases[] = {
        {"not vorbis", &garbage, false, {"2 Bitstream/page/packet is not Vorbis data.\n"}},
        {"headers cut short", &truncated, false, {"2 Bitstream/page/packet is not Vorbis data.\n"}},
        {"bad identification header", &badHeader, false, {"2 Invalid Vorbis bitstream header.\n"}},
        {"cut inside the audio pages", &halfData, false, {"2 Decoded stream contained no data\n"}},
        // The decoder drops the page: the sound comes out short.
        {"damaged audio page", &holed, true, {"3 Warning: Memory stream did not finish where expected\n"}},
        {"length claims more frames than present", &longClaim, true,
         {"3 Warning: Memory stream did not finish where expected\n"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::unique_ptr<DataBlock> block(
            DecodeWholeMemoryStream(c.bytes->data(), static_cast<uint32_t>(c.bytes->size())));
        EXPECT_EQ(block != nullptr, c.block) << c.name;
        EXPECT_EQ(LogCapture::Texts(), c.log) << c.name;
        if (block) VQAL_Free(block->GetData());
    }
}

TEST(VorbisStreams, ImpossibleLengthsAndRefusedAllocationsGiveNoBlock)
{
    // 2^40 frames of mono: four terabytes that no buffer could hold.
    std::vector<uint8_t> huge = EncodeOgg(TonePcm(100000, 1, 22050), 1, 22050, {0.3f, int64_t{1} << 40});
    // 2^62 frames of stereo: the byte count itself overflows.
    std::vector<uint8_t> overflowing = EncodeOgg(TonePcm(100000, 2, 22050), 2, 22050, {0.3f, int64_t{1} << 62});
    for (const std::vector<uint8_t>* bytes : {&huge, &overflowing}) {
        LogCapture log;
        EXPECT_EQ(DecodeWholeMemoryStream(bytes->data(), static_cast<uint32_t>(bytes->size())), nullptr);
        ASSERT_EQ(LogCapture::lines().size(), 1u);
        EXPECT_EQ(LogCapture::lines()[0].level, 2);
        EXPECT_EQ(LogCapture::lines()[0].text.rfind("Error: Decoded memory stream is too large", 0), 0u);
    }

    LogCapture log;
    VQALAllocatorOps refusing = VQAL_DefaultAllocatorOps();
    refusing.allocate = [](size_t) -> void* { return nullptr; };
    VQAL_SetAllocatorOps(&refusing);
    EXPECT_EQ(DecodeWholeMemoryStream(MonoOgg().data(), static_cast<uint32_t>(MonoOgg().size())), nullptr);
    VQAL_SetAllocatorOps(nullptr);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0].text, "Error: Failed to allocate 40000 bytes for a decoded memory stream\n");
}

TEST(VorbisStreams, MemoryCallbacksStayInsideTheGivenBytes)
{
    auto stream = OpenMemory(MonoOgg());
    const int64_t length = static_cast<int64_t>(MonoOgg().size());
    // A decoder that reported a larger total must not widen the reads.
    stream->encodedLength = length * 4;
    char scratch[64];
    EXPECT_EQ(VorbisMemorySeek(stream.get(), 0, SEEK_END), 0);
    EXPECT_EQ(VorbisMemoryTell(stream.get()), length);
    EXPECT_EQ(VorbisMemoryRead(scratch, 1, sizeof scratch, stream.get()), 0u);
    EXPECT_EQ(VorbisMemorySeek(stream.get(), 10, SEEK_END), -1);
    EXPECT_EQ(stream->cursor, length) << "left at the end";
    EXPECT_EQ(VorbisMemorySeek(stream.get(), -5, SEEK_SET), -1);
    EXPECT_EQ(stream->cursor, 0);
    EXPECT_EQ(VorbisMemorySeek(stream.get(), 3, 99), -1);
    EXPECT_EQ(stream->cursor, 0);
    EXPECT_EQ(VorbisMemorySeek(stream.get(), length - 4, SEEK_CUR), 0);
    EXPECT_EQ(VorbisMemoryRead(scratch, 2, 8, stream.get()), 4u);
    EXPECT_EQ(std::memcmp(scratch, MonoOgg().data() + length - 4, 4), 0);
    EXPECT_EQ(VorbisMemoryClose(stream.get()), 0);
    stream->Close();
}

TEST(VorbisStreams, ErrorTextsOfTheDecoderCodes)
{
    EXPECT_STREQ(VorbisErrorText(OV_HOLE),
                 "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
                 "recapture, or a corrupt page)\n");
    EXPECT_STREQ(VorbisErrorText(OV_ENOSEEK), "Bitstream is not seekable.\n");
    EXPECT_STREQ(VorbisErrorText(OV_EBADLINK),
                 "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n");
    EXPECT_STREQ(VorbisErrorText(-4), "Unknown error code.\n");
    EXPECT_STREQ(VorbisErrorText(0), "Unknown error code.\n");
}

// Decodes the stream into blocks of the given size until it stops being open or
// the frame budget is spent; answers the frames and the markers seen.
struct Decoded {
    std::vector<int16_t> samples;
    std::vector<DataMarker> markers;
};
Decoded DecodeFrames(CompressedAudioStream& stream, int64_t frames, uint64_t blockBytes = 16384)
{
    Decoded run;
    const int channels = stream.info.channels;
    while (static_cast<int64_t>(run.samples.size()) / channels < frames &&
           stream.GetState() == CompressedAudioStream::kOpen) {
        OwnedBlock b(blockBytes);
        stream.Decode(&b.block);
        uint64_t base = run.samples.size() / static_cast<uint64_t>(channels);
        for (DataMarker m : b.block.GetMarkers()) run.markers.push_back({m.frame + base, m.streamPosition});
        std::vector<int16_t> s = Samples(b.block);
        run.samples.insert(run.samples.end(), s.begin(), s.end());
    }
    return run;
}

TEST(VorbisStreams, LoopSeekAndAtEndCases)
{
    const std::vector<int16_t> reference = ReferenceDecode(MonoOgg());
    auto frames = [&](int64_t from, int64_t to) {
        return std::vector<int16_t>(reference.begin() + from, reference.begin() + to);
    };
    const double rate = 22050;
    auto sec = [rate](int64_t frame) { return (static_cast<double>(frame) + 0.5) / rate; };
    struct Case {
        const char* name;
        std::function<void(VorbisMemoryStream&)> act;
        int64_t decodeFrames;
        int32_t state;  // after decoding
        std::function<void(VorbisMemoryStream&, const Decoded&)> check;
    };
    const Case cases[] = {
        {"a loop ending at the end wraps without reaching at-end",
         [&](VorbisMemoryStream& s) {
             s.SetLoopStart(sec(5000));
             s.SetLoop(true);
         },
         50000, CompressedAudioStream::kOpen,
         [&](VorbisMemoryStream&, const Decoded& r) {
             std::vector<int16_t> expected = frames(0, 20000);
             for (int i = 0; i < 3; ++i) {
                 std::vector<int16_t> again = frames(5000, 20000);
                 expected.insert(expected.end(), again.begin(), again.end());
             }
             expected.resize(r.samples.size());
             EXPECT_EQ(r.samples, expected);
             bool wrapped = false;
             for (DataMarker m : r.markers) wrapped |= m.frame == 20000 && m.streamPosition == 5000;
             EXPECT_TRUE(wrapped) << "a marker where the loop wraps";
         }},
        {"an inner loop region repeats exactly",
         [&](VorbisMemoryStream& s) {
             s.SetLoopEnd(sec(9000));
             s.SetLoopStart(sec(3000));
             s.SetLoop(true);
         },
         21000, CompressedAudioStream::kOpen,
         [&](VorbisMemoryStream&, const Decoded& r) {
             std::vector<int16_t> expected = frames(0, 9000);
             for (int i = 0; i < 2; ++i) {
                 std::vector<int16_t> again = frames(3000, 9000);
                 expected.insert(expected.end(), again.begin(), again.end());
             }
             ASSERT_GE(r.samples.size(), expected.size());
             EXPECT_EQ(std::vector<int16_t>(r.samples.begin(), r.samples.begin() + 21000), expected);
         }},
        {"loop on with the position beyond the loop end plays to the end",
         [&](VorbisMemoryStream& s) {
             s.Seek(sec(12000));
             s.SetLoopEnd(sec(9000));
             s.SetLoop(true);
         },
         100000, CompressedAudioStream::kAtEnd,
         [&](VorbisMemoryStream& s, const Decoded& r) {
             EXPECT_EQ(r.samples, frames(12000, 20000));
             EXPECT_EQ(s.position, 20000);
         }},
        {"without loop the stream stops at end",
         [](VorbisMemoryStream&) {}, 100000, CompressedAudioStream::kAtEnd,
         [&](VorbisMemoryStream& s, const Decoded& r) {
             EXPECT_EQ(r.samples, reference);
             // Turning loop on or moving the loop points does not revive it...
             s.SetLoop(true);
             s.SetLoopStart(0);
             s.SetLoopEnd(0);
             EXPECT_EQ(s.GetState(), CompressedAudioStream::kAtEnd);
             // ...a seek back does, and decoding goes on from there.
             s.Seek(sec(19000));
             EXPECT_EQ(s.GetState(), CompressedAudioStream::kOpen);
             s.SetLoop(false);
             Decoded rest = DecodeFrames(s, 100000);
             EXPECT_EQ(rest.samples, frames(19000, 20000));
         }},
        {"a seek lands on the frame and marks the block with it",
         [&](VorbisMemoryStream& s) { s.Seek(sec(7777)); }, 2000, CompressedAudioStream::kOpen,
         [&](VorbisMemoryStream& s, const Decoded& r) {
             EXPECT_EQ(std::vector<int16_t>(r.samples.begin(), r.samples.begin() + 2000), frames(7777, 9777));
             EXPECT_EQ(r.markers[0].streamPosition, 7777u);
             int64_t before = s.position;
             s.Seek(sec(before));  // the current position: nothing
             EXPECT_EQ(s.position, before);
         }},
        {"a seek the decoder refuses fails the stream",
         [&](VorbisMemoryStream& s) { s.Seek(-1.0); }, 0, CompressedAudioStream::kFailed,
         [&](VorbisMemoryStream& s, const Decoded&) { EXPECT_EQ(s.errorText, "Invalid argument value.\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = OpenMemory(MonoOgg());
        c.act(*stream);
        Decoded run = DecodeFrames(*stream, c.decodeFrames, 6000);
        EXPECT_EQ(stream->GetState(), c.state);
        c.check(*stream, run);
        stream->Close();
    }
}

TEST(VorbisStreams, LoopPointSettersClampInFrames)
{
    auto stream = OpenMemory(MonoOgg());  // 20000 frames at 22050 Hz
    auto at = [](int64_t frames) { return frames / 22050.0 + 1e-9; };
    struct Step {
        const char* what;
        bool end;
        double seconds;
        int64_t start, endFrames;
    } steps[] = {
        {"end 0 is the whole sound", true, 0, 0, 20000},
        {"end beyond the data", true, at(30000), 0, 20000},
        {"negative end", true, -1.0, 0, 1},
        {"start at or beyond the end", false, at(500), 0, 1},
        {"end at 8000", true, at(8000), 0, 8000},
        {"start at 500", false, at(500), 500, 8000},
        {"end before the start", true, at(100), 500, 501},
        {"end at 8000 again", true, at(8000), 500, 8000},
        {"start beyond the end", false, at(9000), 7999, 8000},
        {"start beyond the data", false, at(25000), 19999, 8000},
        {"negative start", false, -3.0, 0, 8000},
    };
    for (const Step& s : steps) {
        if (s.end)
            stream->SetLoopEnd(s.seconds);
        else
            stream->SetLoopStart(s.seconds);
        EXPECT_EQ(stream->loopStart, s.start) << s.what;
        EXPECT_EQ(stream->loopEnd, s.endFrames) << s.what;
    }
    stream->Close();
}

TEST(VorbisStreams, FileStreamsOpenThroughTheFileOperations)
{
    std::string path = TempPath("tone.ogg");
    WriteBytes(path, StereoOgg());

    VorbisFileStream stream(path.c_str());
    stream.Open();
    ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
    EXPECT_NE(stream.source, nullptr);
    Decoded run = DecodeFrames(stream, 1000000);
    EXPECT_EQ(run.samples, ReferenceDecode(StereoOgg()));
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kAtEnd);
    stream.Close();

    CompressedStreamInfo info;
    ReadFileStreamInfo(path.c_str(), &info);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_DOUBLE_EQ(info.duration, 30000.0 / 44100);

    LogCapture log;
    std::string missing = TempPath("missing.ogg");
    VorbisFileStream absent(missing.c_str());
    absent.Open();
    EXPECT_EQ(absent.GetState(), CompressedAudioStream::kFailed);
    EXPECT_EQ(absent.errorText, "Failed to open file stream");
    CompressedStreamInfo untouched;
    ReadFileStreamInfo(missing.c_str(), &untouched);
    std::string notOgg = TempPath("text.ogg");
    WriteBytes(notOgg, std::vector<uint8_t>(300, 'x'));
    ReadFileStreamInfo(notOgg.c_str(), &untouched);
    EXPECT_EQ(untouched.duration, -1.0);
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{
                           "2 Error: Failed to open file stream\n",
                           "2 Error: Failed to open file stream: Bitstream/page/packet is not Vorbis data.\n"}));
    std::remove(path.c_str());
    std::remove(notOgg.c_str());
}

}  // namespace
