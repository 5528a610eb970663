// Output devices: speaker layouts and panning tables, device queries, opening
// with its fall-back, the null device's real-time thread, the platform device
// on SDL's dummy and disk drivers, and device-change notifications.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "MixTestSupport.h"
#include "VQAL/src/DeviceNotifications.h"
#include "VQAL/src/NullDevice.h"
#include "VQAL/src/PlatformDevice.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- speaker layouts -------------------------------------------------------

TEST(SpeakerLayout, EachFormatHasItsOutputOrderAndConstantPowerPanning)
{
    struct Case {
        int32_t format;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {0x1101, {kChannelFrontCentre}},
        {0x10011, {kChannelFrontLeft, kChannelFrontRight}},
        {0x1205, {kChannelFrontLeft, kChannelFrontRight, kChannelBackLeft, kChannelBackRight}},
        {0x120B,
         {kChannelFrontLeft, kChannelFrontRight, kChannelFrontCentre, kChannelLowFrequency, kChannelBackLeft,
          kChannelBackRight}},
        {0x120E,
         {kChannelFrontLeft, kChannelFrontRight, kChannelFrontCentre, kChannelLowFrequency, kChannelBackCentre,
          kChannelSideLeft, kChannelSideRight}},
        {0x1212,
         {kChannelFrontLeft, kChannelFrontRight, kChannelFrontCentre, kChannelLowFrequency, kChannelBackLeft,
          kChannelBackRight, kChannelSideLeft, kChannelSideRight}},
    };
    for (const Case& c : cases) {
        ALCdevice_struct device;
        device.format = c.format;
        InitPanning(&device);
        ASSERT_EQ(device.channelCount, static_cast<int32_t>(c.order.size())) << std::hex << c.format;
        for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(device.channels[i], c.order[i]) << std::hex << c.format;
        for (int32_t p = 0; p < kPanningPositions; ++p) {
            double power = 0;
            for (int32_t k = 0; k < kMaxChannels; ++k) power += device.panningTable[p][k] * device.panningTable[p][k];
            ASSERT_NEAR(power, 1.0, 1e-5) << std::hex << c.format << std::dec << " at " << p;
            EXPECT_EQ(device.panningTable[p][kChannelLowFrequency], 0.0f);
        }
    }
}

TEST(SpeakerLayout, PanningTableDirections)
{
    ALCdevice_struct stereo;
    stereo.format = 0x1103;
    InitPanning(&stereo);
    EXPECT_NEAR(stereo.panningTable[128][kChannelFrontRight], 1.0f, 1e-6f);
    EXPECT_NEAR(stereo.panningTable[128][kChannelFrontLeft], 0.0f, 1e-6f);
    for (int32_t p : {0, 256}) {
        EXPECT_NEAR(stereo.panningTable[p][kChannelFrontLeft], 0.70710678f, 1e-6f) << p;
        EXPECT_NEAR(stereo.panningTable[p][kChannelFrontRight], 0.70710678f, 1e-6f) << p;
    }
    EXPECT_NEAR(stereo.panningTable[384][kChannelFrontLeft], 1.0f, 1e-6f);

    ALCdevice_struct surround;
    surround.format = 0x120A;
    InitPanning(&surround);
    for (int32_t k = 0; k < kMaxChannels; ++k)
        EXPECT_EQ(surround.panningTable[0][k], k == kChannelFrontCentre ? 1.0f : 0.0f) << k;

    // A format without a layout leaves the tables as they were.
    ALCdevice_struct odd;
    odd.format = 0x10013;
    InitPanning(&odd);
    EXPECT_EQ(odd.channelCount, 2);
    EXPECT_EQ(odd.panningTable[0][0], 0.0f);
}

TEST(SpeakerLayout, LayoutTextReplacesAnglesAndLogsWhatItCannotUse)
{
    LogCapture log;
    const int32_t speakers[2] = {kChannelFrontLeft, kChannelFrontRight};
    double angles[2] = {-kPi / 2, kPi / 2};
    ApplySpeakerLayout("layout", "front-left=-45, fr=45,xx=10,bl=190,fc=0", 2, speakers, angles);
    EXPECT_NEAR(angles[0], -kPi / 4, 1e-12);
    EXPECT_NEAR(angles[1], kPi / 4, 1e-12);
    ASSERT_EQ(LogCapture::lines().size(), 2u);
    EXPECT_EQ(LogCapture::lines()[0].text, "Unknown speaker for layout: \"xx\"\n");
    EXPECT_EQ(LogCapture::lines()[1].text, "Invalid angle for speaker \"bl\": 190\n");
    EXPECT_EQ(LogCapture::lines()[1].level, 3);
}

// ---- queries and the change flag -------------------------------------------

TEST(DeviceQueries, AnswerWhatTheyKnowAndLogTheRest)
{
    LogCapture log;
    ALCdevice_struct device;
    int32_t value = 77;
    vqalcGetIntegerv(&device, VQALC_CAPTURE_SAMPLES, 0, &value);
    EXPECT_EQ(value, 77);
    vqalcGetIntegerv(&device, VQALC_CAPTURE_SAMPLES, 1, &value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(LogCapture::lines().empty());
    vqalcGetIntegerv(&device, 0x1234, 1, &value);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0].level, 1);
    EXPECT_EQ(LogCapture::lines()[0].text, "VQOpenAl vqalcGetIntegerv currently does not support parameter 4660\n");

    LogCapture::lines().clear();
    EXPECT_EQ(vqalcGetString(nullptr, VQALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_TRUE(LogCapture::lines().empty());
    EXPECT_STREQ(vqalcGetString(&device, VQALC_DEVICE_SPECIFIER), "VQOpenAL Device");
    ASSERT_NE(vqalcGetString(nullptr, VQALC_CAPTURE_DEVICE_SPECIFIER), nullptr);  // the input list
    EXPECT_EQ(vqalcGetString(&device, VQALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(vqalcGetString(&device, 0x999), nullptr);
    ASSERT_EQ(LogCapture::lines().size(), 2u);
    EXPECT_EQ(LogCapture::lines()[0].text,
              "VQOpenAl vqalcGetString currently does not support getting the name of a device\n");
    EXPECT_EQ(LogCapture::lines()[1].level, 1);

    EXPECT_EQ(vqalcCaptureOpenDevice("mic", 16000, 0x1101, 32000), nullptr);
    EXPECT_EQ(vqalGetError(), 0u);
}

TEST(DeviceChangeFlag, SignalsCollapseIntoOneTakeAndLaterDevicesCatchUp)
{
    DeviceChangeFlag_Reset();
    ALCdevice_struct first;
    EXPECT_FALSE(first.catchUpPending);
    EXPECT_FALSE(DeviceChangeFlag_Take());

    for (int i = 0; i < 3; ++i) DeviceChangeFlag_Signal();
    EXPECT_TRUE(DeviceChangeFlag_Take());
    EXPECT_FALSE(DeviceChangeFlag_Take());
    EXPECT_FALSE(DeviceChangeFlag_IsValid());
    ALCdevice_struct second;
    EXPECT_TRUE(second.catchUpPending);
    ALCdevice_struct third;
    EXPECT_TRUE(third.catchUpPending);
    DeviceChangeFlag_Reset();
}

TEST(DeviceChangeFlag, OutputChangesSignalAndInputChangesDoNot)
{
    DeviceChangeFlag_Reset();
    NotificationClient client;
    client.OnDeviceAdded(true);
    client.OnDeviceRemoved(true);
    EXPECT_FALSE(DeviceChangeFlag_Take());
    client.OnDeviceAdded(false);
    EXPECT_TRUE(DeviceChangeFlag_Take());
    client.OnDeviceRemoved(false);
    EXPECT_TRUE(DeviceChangeFlag_Take());
    DeviceChangeFlag_Reset();
}

// ---- opened devices --------------------------------------------------------

class OutputDeviceTest : public MixTest {
protected:
    void TearDown() override
    {
        if (opened) vqalcCloseDevice(opened);
        opened = nullptr;
        DeviceNotifications_Stop();
        DeviceChangeFlag_Reset();
        MixTest::TearDown();
    }
    ALCdevice_struct* Open()
    {
        opened = vqalcOpenDevice(nullptr);
        context->SetDevice(opened);
        return opened;
    }
    int32_t Offset(int32_t source)
    {
        int32_t frames = 0;
        vqalGetSourcei(source, VQAL_SAMPLE_OFFSET, &frames);
        return frames;
    }
    template <typename Done>
    bool WaitUntil(Done done, int milliseconds = 5000)
    {
        for (int i = 0; i < milliseconds && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }

    EnvironmentScope environment;
    ALCdevice_struct* opened = nullptr;
};

TEST_F(OutputDeviceTest, WithoutASoundServerFallsBackToTheNullDevice)
{
    environment.Set("SDL_AUDIODRIVER", "pulseaudio");
    environment.Set("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    LogCapture log;
    ALCdevice_struct* device = Open();
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    ASSERT_EQ(LogCapture::lines().size(), 2u);
    EXPECT_EQ(LogCapture::lines()[0].level, 3);
    EXPECT_EQ(LogCapture::lines()[0].text,
              "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    EXPECT_EQ(LogCapture::lines()[1].level, 3);
    EXPECT_EQ(LogCapture::lines()[1].text, "Note: No audio will be heard.\n");
    EXPECT_EQ(vqalGetError(), 0u);
    EXPECT_EQ(device->format, 0x1103);
    EXPECT_EQ(device->frequency, 48000u);
    EXPECT_EQ(audiodev::OpenDeviceCount(), 0);
}

TEST_F(OutputDeviceTest, NullDevicePlaysInRealTimeAndReportsTheEnd)
{
    // 0.1 s of sound at 48 kHz: the null device mixes 1600-frame updates, so it
    // ends within the fourth update.
    int32_t source = Play(ConstantBuffer(0.5f, 4800));
    int32_t voices[1] = {source};
    AudioVoices_SetTable(voices, 1);
    queue->Post(0, 400002, 3);

    auto start = std::chrono::steady_clock::now();
    opened = new ALCdevice_null;
    opened->OpenPlayback("null");
    InitPanning(opened);
    opened->StartPlayback();
    context->SetDevice(opened);
    opened->StartMixThread();
    ASSERT_TRUE(WaitUntil([&] { return Geti(source, VQAL_SOURCE_STATE) == VQAL_STOPPED; }));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(90));

    vqalcCloseDevice(opened);  // joins the thread
    opened = nullptr;
    queue->Drain();
    PlaybackEndRecord record{};
    ASSERT_EQ(queue->PopReady(&record), 0);
    EXPECT_EQ(record.soundId, 400002);
}

TEST_F(OutputDeviceTest, PlatformDeviceRendersOnTheOutputsThreadAndReopeningReleasesTheOldOutput)
{
    environment.Set("SDL_AUDIODRIVER", "dummy");
    ALCdevice_struct* device = Open();
    auto* platform = dynamic_cast<ALCdevice_platform*>(device);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(device->format, 0x10011);
    EXPECT_EQ(device->frequency, 48000u);
    EXPECT_EQ(device->channelCount, 2);
    EXPECT_EQ(audiodev::OpenDeviceCount(), 1);
    EXPECT_TRUE(DeviceNotifications_IsListening());

    int32_t source = Play(ConstantBuffer(0.5f, 480000));
    ASSERT_TRUE(WaitUntil([&] { return Offset(source) > 0; }));

    // Opening again gives back what the first open held.
    device->StopMixThread();
    device->OpenPlayback("null");
    EXPECT_EQ(vqalGetError(), 0u);
    EXPECT_EQ(audiodev::OpenDeviceCount(), 1);
    device->StartMixThread();
    int32_t before = Offset(source);
    ASSERT_TRUE(WaitUntil([&] { return Offset(source) > before; }));

    vqalcCloseDevice(device);
    opened = nullptr;
    EXPECT_EQ(audiodev::OpenDeviceCount(), 0);
}

TEST_F(OutputDeviceTest, AnOutputAppearingSignalsAChange)
{
    environment.Set("SDL_AUDIODRIVER", "dummy");
    DeviceChangeFlag_Reset();
    DeviceNotifications_Start();
    ASSERT_TRUE(audiodev::IsInitialised());
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_AUDIODEVICEADDED;
    SDL_PushEvent(&event);
    EXPECT_TRUE(DeviceChangeFlag_Take());
    event.adevice.iscapture = 1;
    SDL_PushEvent(&event);
    EXPECT_FALSE(DeviceChangeFlag_Take());

    DeviceNotifications_Stop();
    EXPECT_FALSE(audiodev::IsInitialised());
}

TEST_F(OutputDeviceTest, DiskDriverFileHoldsTheMixedTone)
{
    // Unique per process: other test runs on the machine share the folder.
    const std::string path = testing::TempDir() + "vqal_disk_tone_" + std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    environment.Set("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILE", path.c_str());

    // A 1 kHz tone at half scale, one period of 48 frames, looping.
    std::vector<float> period(48);
    for (int i = 0; i < 48; ++i) period[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(2 * kPi * i / 48));
    ALCdevice_struct* device = Open();
    ASSERT_NE(dynamic_cast<ALCdevice_platform*>(device), nullptr);
    ASSERT_EQ(device->format, 0x10011);
    ASSERT_EQ(device->frequency, 48000u);
    int32_t source = Play(FloatBuffer(period, 1), true);
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    ASSERT_TRUE(WaitUntil([&] { return Geti(source, VQAL_SOURCE_STATE) == VQAL_PLAYING; }));
    // About 0.2 s of tone; the looping source's offset wraps every period, so
    // count time instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    vqalcCloseDevice(device);
    opened = nullptr;

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good());
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    size_t frames = samples.size() / 2;

    size_t first = 0;
    while (first < frames && samples[first * 2] == 0.0f) ++first;
    ASSERT_GT(first, 0u);  // the tone starts at phase 0, whose first sample is 0
    const size_t checked = 4800;
    ASSERT_GE(frames, first - 1 + checked);
    for (size_t j = 0; j < checked; ++j) {
        float expected = period[j % 48];
        ASSERT_NEAR(samples[(first - 1 + j) * 2], expected, 1e-6f) << "frame " << j;
        ASSERT_NEAR(samples[(first - 1 + j) * 2 + 1], expected, 1e-6f) << "frame " << j;
    }
    std::remove(path.c_str());
}

TEST(PlatformFormat, ChannelsAndSampleTypeChooseTheDeviceFormat)
{
    using audiodev::SampleType;
    struct Case {
        int32_t channels;
        SampleType type;
        int32_t format;
    };
    const Case cases[] = {
        {2, SampleType::F32, 0x10011}, {6, SampleType::S16, 0x120B}, {3, SampleType::F32, 0x10010},
        {1, SampleType::U8, 0x1100},   {4, SampleType::F32, 0x1206}, {7, SampleType::S16, 0x120E},
        {8, SampleType::U8, 0x1210},   {9, SampleType::S16, 0x1101}, {2, SampleType::U8, 0x1102},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformFormatCode(c.channels, c.type), c.format) << c.channels;
}

}  // namespace
