#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"

namespace {

using Buffers = AudioContextTest;

TEST_F(Buffers, BufferDataErrorsFollowTheOrderOfChecks)
{
    std::vector<uint8_t> bytes(1004, 0);
    int32_t id = GenBuffer();
    struct Case {
        const char* what;
        int32_t id;
        int32_t format;
        int32_t size;
        uint32_t error;
    } cases[] = {
        {"buffer id 0", 0, VQAL_FORMAT_STEREO16, 1000, VQAL_INVALID_VALUE},
        {"no such buffer", id + 50, VQAL_FORMAT_STEREO16, 1000, VQAL_INVALID_VALUE},
        {"size 0", id, VQAL_FORMAT_STEREO16, 0, VQAL_INVALID_VALUE},
        {"size 0 beats a bad format", id, 0x1204, 0, VQAL_INVALID_VALUE},
        {"quadraphonic is known but not accepted", id, 0x1204, 1000, VQAL_INVALID_ENUM},
        {"unknown format", id, 0x4242, 1000, VQAL_INVALID_ENUM},
        {"not whole stereo 16-bit frames", id, VQAL_FORMAT_STEREO16, 1001, VQAL_INVALID_VALUE},
        {"double data is accepted", id, VQAL_FORMAT_MONO_DOUBLE, 1000, VQAL_NO_ERROR},
    };
    for (const Case& c : cases) {
        vqalBufferData(c.id, c.format, bytes.data(), c.size, 44100);
        EXPECT_EQ(vqalGetError(), c.error) << c.what;
    }
    EXPECT_EQ(context->FindBuffer(id)->length, 125u);
}

TEST_F(Buffers, FailedBufferDataLeavesTheBufferAsItWas)
{
    std::vector<uint8_t> bytes(4000, 0);
    int32_t id = GenBuffer();
    vqalBufferData(id, VQAL_FORMAT_STEREO16, bytes.data(), 4000, 22050);
    ASSERT_EQ(vqalGetError(), VQAL_NO_ERROR);
    vqalBufferData(id, VQAL_FORMAT_STEREO16, bytes.data() + 1, 1001, 48000);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_VALUE);
    BufferObject* buffer = context->FindBuffer(id);
    EXPECT_EQ(buffer->data, bytes.data());
    EXPECT_EQ(buffer->size, 4000);
    EXPECT_EQ(buffer->rate, 22050);
    EXPECT_EQ(buffer->length, 1000u);
    EXPECT_EQ(buffer->loopEnd, 1000u);
}

TEST(BufferFormats, TablesAnswerChannelsBytesAndLayouts)
{
    EXPECT_EQ(FormatChannels(0x120B), 6);
    EXPECT_EQ(FormatBytesPerSample(0x10013), 8);
    EXPECT_EQ(FormatChannels(0x4242), 0);
    EXPECT_EQ(FormatBytesPerSample(0x4242), 0);
    EXPECT_EQ(FormatFromLayout(2, 2), 0x1103);
    EXPECT_EQ(FormatFromLayout(1, 8), 0x10012);
    EXPECT_EQ(FormatFromLayout(8, 4), 0x1212);
    EXPECT_EQ(FormatFromLayout(3, 2), -1);
    EXPECT_EQ(FormatFromLayout(4, 8), -1);
}

TEST_F(Buffers, LoopPointsStayInsideTheBuffer)
{
    std::vector<uint8_t> bytes(200, 0);  // 100 frames of mono 16-bit at 100 Hz: a frame per 10 ms
    int32_t id = GenBuffer();
    vqalBufferData(id, VQAL_FORMAT_MONO16, bytes.data(), 200, 100);
    BufferObject* b = context->FindBuffer(id);
    b->SetLoopEndSeconds(0.0);
    EXPECT_EQ(b->loopEnd, 100u);
    b->SetLoopStartSeconds(0.4);
    EXPECT_EQ(b->loopStart, 40u);
    b->SetLoopEndSeconds(0.1);  // before the start: just past it
    EXPECT_EQ(b->loopEnd, 41u);
    b->SetLoopStartSeconds(5.0);  // beyond the end: the last frame before it
    EXPECT_EQ(b->loopStart, 40u);
    b->SetLoopEndSeconds(-1.0);  // negative counts as huge: the length
    EXPECT_EQ(b->loopEnd, 100u);
    b->SetLoopStartSeconds(-1.0);
    EXPECT_EQ(b->loopStart, 99u);
    b->SetLoopStartSeconds(0.25);
    b->SetLoopEndSeconds(1e30);
    EXPECT_EQ(b->loopEnd, 100u);
    EXPECT_EQ(b->GetLoopLength(), 75u);
}

TEST_F(Buffers, DeleteIgnoresUnknownIdsAndFreesOwnedData)
{
    int32_t ids[3];
    vqalGenBuffers(3, ids);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[2], 3);
    int32_t none[] = {0, 17, -3};
    vqalDeleteBuffers(3, none);
    EXPECT_EQ(BufferCount(), 3);

    auto* owned = static_cast<uint8_t*>(VQAL_Allocate(64));
    vqalBufferData(ids[1], VQAL_FORMAT_MONO8, owned, 64, 8000);
    vqalBufferOwnData(ids[1]);  // freed with the buffer; the leak checker watches
    int32_t gone[] = {ids[2], ids[1]};
    vqalDeleteBuffers(2, gone);
    EXPECT_EQ(BufferCount(), 1);
    EXPECT_TRUE(vqalIsBuffer(ids[0]));
    EXPECT_FALSE(vqalIsBuffer(ids[1]));
    EXPECT_FALSE(vqalIsBuffer(0));
    EXPECT_EQ(context->buffersTail, context->buffersHead);
    EXPECT_EQ(GenBuffer(), 4) << "ids are never reused";
}

TEST_F(Buffers, DataBlockUploadPointsTheBufferAtItsBytesAndMarkers)
{
    LogCapture log;
    std::vector<uint8_t> storage(64, 0);
    DataBlock block;
    DataBlock_Init(&block, storage.data(), storage.size(), GenBuffer());
    block.SetFormat(22050, 3, 2);
    EXPECT_EQ(block.GetFormat(), -1);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0].level, 2);
    EXPECT_EQ(LogCapture::lines()[0].text, "Error: Failed to set buffer format\n");
    block.Advance(8);
    block.Upload();
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);

    block.SetFormat(22050, 2, 2);
    block.AddMarker(0, 1000);
    block.AddMarker(1, 0);
    EXPECT_EQ(block.GetFreeBytes(), 56u);
    EXPECT_EQ(block.GetWritePointer(), storage.data() + 8);
    block.Upload();
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    BufferObject* buffer = context->FindBuffer(block.GetBufferId());
    EXPECT_EQ(buffer->length, 2u);
    EXPECT_EQ(buffer->rate, 22050);
    EXPECT_EQ(buffer->markers, &block.GetMarkers());

    DataBlock empty;
    DataBlock_Init(&empty, storage.data(), storage.size(), block.GetBufferId());
    empty.SetFormat(22050, 2, 2);
    empty.Upload();
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_VALUE) << "nothing written";

    DataBlock moved;
    moved.MoveFrom(block);
    EXPECT_EQ(moved.GetMarkers().size(), 2u);
    EXPECT_TRUE(block.GetMarkers().empty());
    moved.Reset();
    EXPECT_EQ(moved.GetUsedBytes(), 0u);
    EXPECT_TRUE(moved.GetMarkers().empty());
}

// ---- WAVE images -----------------------------------------------------------

TEST_F(Buffers, WavImageBecomesABufferOverItsSampleBytes)
{
    WavWriter wav;
    wav.Format(1, 2, 22050, 16).Chunk("LIST", {1, 2, 3}).Data(Pcm16(10, 2));
    std::vector<uint8_t> image = wav.Image();
    int32_t id = CreateBufferFromWavImage(image.data(), image.size());
    ASSERT_NE(id, 0);
    BufferObject* buffer = context->FindBuffer(id);
    EXPECT_EQ(buffer->format, VQAL_FORMAT_STEREO16);
    EXPECT_EQ(buffer->rate, 22050);
    EXPECT_EQ(buffer->length, 10u);
    // Header 12, fmt 8 + 16, LIST 8 + 3 + pad, data header 8.
    EXPECT_EQ(buffer->data, image.data() + 12 + 24 + 12 + 8);
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
}

TEST_F(Buffers, WavLayoutsPickTheirFormats)
{
    struct Case {
        uint16_t channels, bits;
        int32_t format;
    } cases[] = {{1, 8, VQAL_FORMAT_MONO8}, {1, 16, VQAL_FORMAT_MONO16}, {2, 8, VQAL_FORMAT_STEREO8},
                 {2, 16, VQAL_FORMAT_STEREO16}};
    for (const Case& c : cases) {
        WavWriter wav;
        wav.Format(1, c.channels, 8000, c.bits, 18).Data(std::vector<uint8_t>(12, 0x80));
        std::vector<uint8_t> image = wav.Image();
        int32_t id = CreateBufferFromWavImage(image.data(), image.size());
        ASSERT_NE(id, 0) << c.channels << "x" << c.bits;
        EXPECT_EQ(context->FindBuffer(id)->format, c.format);
    }
}

TEST_F(Buffers, BadWavImagesYieldNoBufferAndLeaveNoneBehind)
{
    auto image = [](WavWriter w) { return w.Image(); };
    std::vector<uint8_t> good = image(WavWriter().Format(1, 1, 8000, 16).Data(Pcm16(4, 1)));
    std::vector<uint8_t> truncatedBody = good;
    truncatedBody.resize(good.size() - 1);
    std::vector<uint8_t> notWave = good;
    notWave[8] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"not WAVE", notWave},
        {"data before fmt", image(WavWriter().Data(Pcm16(4, 1)).Format(1, 1, 8000, 16))},
        {"12-bit samples", image(WavWriter().Format(1, 1, 8000, 12).Data(Pcm16(4, 1)))},
        {"extensible header", image(WavWriter().Format(0xFFFE, 1, 8000, 16, 40).Data(Pcm16(4, 1)))},
        {"fmt body under 16 bytes", image(WavWriter().Format(1, 1, 8000, 16, 14).Data(Pcm16(4, 1)))},
        {"three channels", image(WavWriter().Format(1, 3, 8000, 16).Data(Pcm16(4, 3)))},
        {"no data chunk", image(WavWriter().Format(1, 1, 8000, 16).Chunk("LIST", {1}))},
        {"data body past the end", truncatedBody},
        {"odd data size for 16-bit", image(WavWriter().Format(1, 1, 8000, 16).Chunk("data", {1, 2, 3}))},
        {"empty data", image(WavWriter().Format(1, 1, 8000, 16).Data({}))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateBufferFromWavImage(c.bytes.data(), c.bytes.size()), 0) << c.what;
        EXPECT_EQ(BufferCount(), 0) << c.what << ": a failed build must not leave a buffer allocated";
        EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR) << c.what << ": the builder reads the error itself";
    }
    EXPECT_EQ(CreateBufferFromWavImage(nullptr, 100), 0);
}

TEST_F(Buffers, PcmBuilderDeletesTheBufferWhenValidationFails)
{
    std::vector<uint8_t> pcm(6, 0);
    EXPECT_EQ(CreateBufferFromPcm(pcm.data(), 5, 1, 16, 44100.0f), 0);
    EXPECT_EQ(CreateBufferFromPcm(pcm.data(), 6, 1, 24, 44100.0f), 0);
    EXPECT_EQ(CreateBufferFromPcm(pcm.data(), 6, 0, 16, 44100.0f), 0);
    EXPECT_EQ(BufferCount(), 0);
    int32_t id = CreateBufferFromPcm(pcm.data(), 6, 1, 16, 44100.9f);
    ASSERT_NE(id, 0);
    EXPECT_EQ(context->FindBuffer(id)->rate, 44100);
    EXPECT_EQ(BufferCount(), 1);
}

}  // namespace
