// Audio input: the capture ring, the packet conversion fed by a scripted
// packet source, the input list and opening by name, and capture through
// SDL's dummy and disk drivers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "VQAL/src/CaptureDevice.h"
#include "VQAL/src/CaptureRingBuffer.h"

namespace {

// ---- ring --------------------------------------------------------------------

TEST(CaptureRingBuffer, HoldsOneByteLessThanItsSizeAndWraps)
{
    CaptureRingBuffer ring;
    ASSERT_TRUE(ring.Create(64000));
    std::vector<uint8_t> in(70000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(ring.Write(in.data(), in.size()), 63999u);
    EXPECT_EQ(ring.Readable(), 63999u);
    EXPECT_EQ(ring.Write(in.data(), 10), 0u);

    std::vector<uint8_t> out(1000);
    EXPECT_EQ(ring.Read(out.data(), 1000), 1000u);
    EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 1000), out);
    // Across the end of the block, and in whole units only.
    EXPECT_EQ(ring.Write(in.data() + 5000, 1001, 2), 1000u);
    out.assign(70000, 0);
    EXPECT_EQ(ring.Read(out.data(), out.size()), 63999u);  // more asked than there is
    EXPECT_EQ(out[62998], in[63998]);
    EXPECT_EQ(out[62999], in[5000]);
    EXPECT_EQ(out[63998], in[5999]);
    EXPECT_EQ(ring.Readable(), 0u);
}

// ---- packets -----------------------------------------------------------------

struct Packet {
    std::vector<uint8_t> bytes;
    uint32_t frames = 0;
    bool silent = false;
    bool fails = false;  // GetBuffer fails for it
};

class ScriptedSource : public CapturePacketSource {
public:
    bool NextPacketSize(uint32_t* frames) override
    {
        *frames = packets.empty() ? 0 : packets.front().frames;
        return true;
    }
    bool GetBuffer(const uint8_t** data, uint32_t* frames, bool* silent) override
    {
        current = packets.front();
        packets.pop_front();
        if (current.fails) return false;
        *data = current.bytes.data();
        *frames = current.frames;
        *silent = current.silent;
        return true;
    }
    bool ReleaseBuffer(uint32_t) override
    {
        ++released;
        return true;
    }

    std::deque<Packet> packets;
    Packet current;
    int released = 0;
};

template <typename T>
Packet MakePacket(uint32_t frames, int32_t channels, const std::function<T(uint32_t, int32_t)>& sample)
{
    Packet packet;
    packet.frames = frames;
    for (uint32_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c) {
            T value = sample(f, c);
            const auto* raw = reinterpret_cast<const uint8_t*>(&value);
            packet.bytes.insert(packet.bytes.end(), raw, raw + sizeof(T));
        }
    }
    return packet;
}

float Wave(uint32_t frame, int32_t channel) { return 0.001f * static_cast<float>(frame % 500) - 0.25f * channel; }

class CaptureDeviceTest : public ::testing::Test {
protected:
    // A device on a scripted source of the stream format, capturing.
    void Use(int32_t rate, int32_t channels, int32_t bits)
    {
        auto owned = std::make_unique<ScriptedSource>();
        source = owned.get();
        ASSERT_TRUE(device.UseSource(std::move(owned), rate, channels, bits, 32000, false));
        device.StartCapture();
    }
    std::vector<int16_t> Drain()
    {
        std::vector<int16_t> samples(static_cast<size_t>(device.AvailableSamples()));
        device.CaptureSamples(samples.data(), static_cast<int32_t>(samples.size()));
        return samples;
    }

    ALCdevice_capture device{"scripted"};
    ScriptedSource* source = nullptr;
};

TEST_F(CaptureDeviceTest, FloatPacketsAreResampledTo16000Hz)
{
    struct Case {
        int32_t rate;
        int32_t channels;
        uint32_t frames;
        int32_t stride;  // input frames per output sample
    };
    for (Case c : {Case{16000, 1, 160, 1}, Case{48000, 2, 480, 3}, Case{48000, 1, 480, 3}, Case{16000, 2, 160, 1}}) {
        ALCdevice_capture fresh("scripted");
        auto owned = std::make_unique<ScriptedSource>();
        ScriptedSource* script = owned.get();
        ASSERT_TRUE(fresh.UseSource(std::move(owned), c.rate, c.channels, 32, 32000, false));
        fresh.StartCapture();
        script->packets.push_back(MakePacket<float>(c.frames, c.channels, Wave));
        fresh.ProcessPackets();
        ASSERT_EQ(fresh.AvailableSamples(), 160) << c.rate << " " << c.channels;
        std::vector<int16_t> samples(160);
        fresh.CaptureSamples(samples.data(), 160);
        for (uint32_t i = 0; i < 160; ++i) {
            uint32_t frame = i * static_cast<uint32_t>(c.stride);
            float left = Wave(frame, 0);
            int16_t expected = c.channels == 1
                                   ? static_cast<int16_t>(static_cast<int32_t>(left * 32767.0f))
                                   : static_cast<int16_t>(static_cast<int32_t>(
                                         (Wave(frame, 1) * 32767.0f + left * 32767.0f) * 0.5f));
            ASSERT_EQ(samples[i], expected) << c.rate << " " << c.channels << " sample " << i;
        }
        EXPECT_EQ(script->released, 1);
    }
}

TEST_F(CaptureDeviceTest, SixteenBitMonoIsCopiedAndSilenceAddsZeros)
{
    Use(22050, 1, 16);
    source->packets.push_back(MakePacket<int16_t>(100, 1, [](uint32_t f, int32_t) { return int16_t(f * 300 - 9000); }));
    Packet silent = MakePacket<int16_t>(50, 1, [](uint32_t, int32_t) { return int16_t(1234); });
    silent.silent = true;
    source->packets.push_back(silent);
    device.ProcessPackets();
    std::vector<int16_t> samples = Drain();
    ASSERT_EQ(samples.size(), 150u);
    for (uint32_t f = 0; f < 100; ++f) EXPECT_EQ(samples[f], int16_t(f * 300 - 9000));
    for (uint32_t f = 100; f < 150; ++f) EXPECT_EQ(samples[f], 0);

    // Stopped, the device keeps draining its input but writes silence.
    device.StopCapture();
    source->packets.push_back(MakePacket<int16_t>(80, 1, [](uint32_t, int32_t) { return int16_t(777); }));
    device.ProcessPackets();
    EXPECT_EQ(Drain(), std::vector<int16_t>(80, 0));
}

TEST_F(CaptureDeviceTest, UnhandledFormatsAndFailedPacketsAddNothing)
{
    LogCapture log;
    Use(16000, 1, 24);
    Packet packet;
    packet.frames = 160;
    packet.bytes.assign(160 * 3, 0x40);
    source->packets.push_back(packet);
    device.ProcessPackets();
    EXPECT_EQ(device.AvailableSamples(), 0);
    ASSERT_FALSE(LogCapture::lines().empty());
    EXPECT_EQ(LogCapture::lines().back().text, "Unhandled input format : 1 channels, 24 bits per sample\n");
    EXPECT_EQ(LogCapture::lines().back().level, 2);

    // A packet that could not be got is neither read nor released.
    ALCdevice_capture other("scripted");
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource* script = owned.get();
    ASSERT_TRUE(other.UseSource(std::move(owned), 16000, 1, 32, 32000, false));
    other.StartCapture();
    Packet failing;
    failing.frames = 160;
    failing.fails = true;
    script->packets.push_back(failing);
    other.ProcessPackets();
    EXPECT_EQ(other.AvailableSamples(), 0);
    EXPECT_EQ(script->released, 0);
}

TEST_F(CaptureDeviceTest, OversizedPacketsStayWithinTheScratch)
{
    // 4096 float frames are 16 KB, twice the scratch: only what fits is read.
    Use(16000, 1, 32);
    source->packets.push_back(MakePacket<float>(4096, 1, Wave));
    device.ProcessPackets();
    EXPECT_EQ(device.AvailableSamples(), 2048);
    // 2048 stereo frames at 8 kHz would make 4096 samples: dropped whole.
    ALCdevice_capture slow("scripted");
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource* script = owned.get();
    ASSERT_TRUE(slow.UseSource(std::move(owned), 8000, 1, 32, 32000, false));
    slow.StartCapture();
    script->packets.push_back(MakePacket<float>(2048, 1, Wave));
    slow.ProcessPackets();
    EXPECT_EQ(slow.AvailableSamples(), 0);
}

TEST_F(CaptureDeviceTest, WithNobodyReadingTheRingFillsAndTheRestIsLost)
{
    Use(16000, 1, 16);
    for (int i = 0; i < 40; ++i)
        source->packets.push_back(MakePacket<int16_t>(1000, 1, [](uint32_t f, int32_t) { return int16_t(f + 1); }));
    device.ProcessPackets();
    EXPECT_EQ(device.AvailableSamples(), 31999);
    std::vector<int16_t> samples = Drain();
    ASSERT_EQ(samples.size(), 31999u);
    EXPECT_EQ(samples[31998], int16_t(999));  // whole samples only, in order
    std::vector<int16_t> more(10, -1);
    device.CaptureSamples(more.data(), 10);  // nothing left: nothing written
    EXPECT_EQ(more, std::vector<int16_t>(10, -1));
}

// ---- list and opening --------------------------------------------------------

TEST(CaptureDevices, UnknownNamesAreRefused)
{
    LogCapture log;
    EXPECT_EQ(OpenCaptureDevice("no such input"), nullptr);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0].text, "could not find device no such input\n");
    EXPECT_EQ(vqalcCaptureOpenDevice("mic", 16000, 0x1101, 32000), nullptr);
    EXPECT_EQ(LogCapture::Texts().back(), "2 could not find device mic\n");
}

template <typename Done>
bool PollUntil(Done done, int milliseconds = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// The first input of the list for the current driver, opened and started.
ALCdevice_struct* OpenFirstInput()
{
    const char* list = vqalcGetString(nullptr, VQALC_CAPTURE_DEVICE_SPECIFIER);
    if (!list || !*list) return nullptr;
    ALCdevice_struct* device = vqalcCaptureOpenDevice(list, 16000, 0x1101, 32000);
    if (device) vqalcCaptureStart(device);
    return device;
}

TEST(CaptureDevices, TheDummyDriverListsOneInputThatRecordsSilence)
{
    EnvironmentScope environment;
    environment.Set("SDL_AUDIODRIVER", "dummy");
    const char* list = vqalcGetString(nullptr, VQALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], '\0');
    EXPECT_EQ(list[std::strlen(list) + 1], '\0');  // exactly one name
    ALCdevice_struct* device = OpenFirstInput();
    ASSERT_NE(device, nullptr);
    int32_t available = 0;
    ASSERT_TRUE(PollUntil([&] {
        vqalcGetIntegerv(device, VQALC_CAPTURE_SAMPLES, 1, &available);
        return available >= 160;
    }));
    std::vector<int16_t> samples(static_cast<size_t>(available), 1);
    vqalcCaptureSamples(device, samples.data(), available);
    EXPECT_EQ(samples, std::vector<int16_t>(samples.size(), 0));
    EXPECT_TRUE(vqalcCaptureCloseDevice(device));
    EXPECT_FALSE(audiodev::IsInitialised());
}

TEST(CaptureDevices, TheDiskDriverCapturesTheFileAs16Bit)
{
    // Unique per process: other test runs on the machine share the folder.
    const std::string path = testing::TempDir() + "vqal_capture_in_" + std::to_string(getpid()) + ".raw";
    const uint32_t count = 16000;  // one second at the stream rate
    {
        // Sample i scales to i + 1.5, so each truncates to its own value i + 1.
        std::vector<float> samples(count);
        for (uint32_t i = 0; i < count; ++i) samples[i] = (static_cast<float>(i) + 1.5f) / 32767.0f;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(count * sizeof(float)));
    }
    EnvironmentScope environment;
    environment.Set("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILEIN", path.c_str());
    ALCdevice_struct* device = OpenFirstInput();
    ASSERT_NE(device, nullptr);

    // Samples read before the start are silence; from the first sample of the
    // file on, every one follows the one before until the file ends.
    std::vector<int16_t> got;
    auto nonZero = [&] {
        int32_t available = 0;
        vqalcGetIntegerv(device, VQALC_CAPTURE_SAMPLES, 1, &available);
        size_t old = got.size();
        got.resize(old + static_cast<size_t>(available));
        vqalcCaptureSamples(device, got.data() + old, available);
        size_t n = 0;
        for (int16_t s : got) n += s != 0;
        return n >= 8000;
    };
    EXPECT_TRUE(PollUntil(nonZero));
    vqalcCaptureCloseDevice(device);
    std::remove(path.c_str());

    size_t first = 0;
    while (first < got.size() && got[first] == 0) ++first;
    ASSERT_LT(first, got.size());
    size_t run = 1;
    while (first + run < got.size() && got[first + run] != 0) {
        ASSERT_EQ(got[first + run], got[first] + static_cast<int16_t>(run)) << run;
        ++run;
    }
    EXPECT_GE(run, 8000u);
    EXPECT_GE(got[first], 1);
}

}  // namespace
