// The audio device layer on SDL2's dummy driver (set by the test environment):
// opening, the render callback, start and stop, closing, listeners, failures.
#include "compat/audio/audio_device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a test body with SDL_AUDIODRIVER set, restoring it afterwards.
class DriverScope {
public:
    explicit DriverScope(const char* driver)
    {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        if (old) m_old = old;
        m_had = old != nullptr;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~DriverScope()
    {
        if (m_had)
            setenv("SDL_AUDIODRIVER", m_old.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string m_old;
    bool m_had = false;
};

struct RenderLog {
    std::atomic<int32_t> calls{0};
    std::atomic<uint32_t> frames{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> sizeMismatch{false};
    int32_t expectedFrameBytes = 0;
};

void Render(void* user, void* output, uint32_t frames, const audiodev::Format& format)
{
    auto* log = static_cast<RenderLog*>(user);
    log->inside.store(true);
    if (format.FrameBytes() != log->expectedFrameBytes) log->sizeMismatch.store(true);
    auto* samples = static_cast<float*>(output);
    for (uint32_t i = 0; i < frames * static_cast<uint32_t>(format.channels); ++i) samples[i] = 0.25f;
    log->frames.fetch_add(frames);
    log->calls.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    log->inside.store(false);
}

bool WaitFor(const std::atomic<int32_t>& counter, int32_t atLeast)
{
    for (int i = 0; i < 2000 && counter.load() < atLeast; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return counter.load() >= atLeast;
}

TEST(AudioDevice, OpensRendersStopsAndReleasesEverything)
{
    DriverScope driver("dummy");
    RenderLog log;
    audiodev::OpenRequest request;
    request.format = {48000, 2, audiodev::SampleType::F32};
    request.periodFrames = 256;
    request.render = Render;
    request.user = &log;
    std::string error;
    audiodev::OutputDevice* device = audiodev::Open(request, &error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(audiodev::CurrentDriver(), "dummy");
    EXPECT_EQ(audiodev::OpenDeviceCount(), 1);
    audiodev::Format format = audiodev::GetFormat(device);
    EXPECT_EQ(format.frequency, 48000);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sampleType, audiodev::SampleType::F32);
    log.expectedFrameBytes = format.FrameBytes();

    // Opened stopped: no call until Start.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(log.calls.load(), 0);

    audiodev::Start(device);
    ASSERT_TRUE(WaitFor(log.calls, 3));
    audiodev::Stop(device);
    EXPECT_FALSE(log.inside.load());
    int32_t callsAtStop = log.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(log.calls.load(), callsAtStop);
    EXPECT_FALSE(log.sizeMismatch.load());
    EXPECT_GT(log.frames.load(), 0u);

    audiodev::Close(device);
    EXPECT_EQ(audiodev::OpenDeviceCount(), 0);
    EXPECT_FALSE(audiodev::IsInitialised());
}

TEST(AudioDevice, GrantsOnlyTheSampleTypesItRenders)
{
    DriverScope driver("dummy");
    for (audiodev::SampleType type : {audiodev::SampleType::U8, audiodev::SampleType::S16, audiodev::SampleType::F32}) {
        audiodev::OpenRequest request;
        request.format = {22050, 1, type};
        request.allowChanges = audiodev::kAllowFrequency | audiodev::kAllowChannels | audiodev::kAllowSampleType;
        audiodev::OutputDevice* device = audiodev::Open(request);
        ASSERT_NE(device, nullptr);
        audiodev::SampleType granted = audiodev::GetFormat(device).sampleType;
        EXPECT_TRUE(granted == audiodev::SampleType::U8 || granted == audiodev::SampleType::S16 ||
                    granted == audiodev::SampleType::F32);
        audiodev::Close(device);
    }
    EXPECT_FALSE(audiodev::IsInitialised());
}

TEST(AudioDevice, FailsCleanlyWithoutADriverOrWithABadFormat)
{
    {
        DriverScope driver("no-such-driver");
        std::string error;
        audiodev::OpenRequest request;
        EXPECT_EQ(audiodev::Open(request, &error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(audiodev::IsInitialised());
        EXPECT_EQ(audiodev::OpenDeviceCount(), 0);
        EXPECT_TRUE(audiodev::EnumerateOutputs().empty());
    }
    DriverScope driver("dummy");
    audiodev::OpenRequest request;
    request.format.channels = 0;
    std::string error;
    EXPECT_EQ(audiodev::Open(request, &error), nullptr);
    EXPECT_EQ(error, "unsupported output format");
    EXPECT_FALSE(audiodev::IsInitialised());
}

TEST(AudioDevice, InitIsReferenceCounted)
{
    DriverScope driver("dummy");
    ASSERT_TRUE(audiodev::Init());
    ASSERT_TRUE(audiodev::Init());
    audiodev::Shutdown();
    EXPECT_TRUE(audiodev::IsInitialised());
    audiodev::Shutdown();
    EXPECT_FALSE(audiodev::IsInitialised());
    audiodev::Shutdown();  // one too many changes nothing
    EXPECT_FALSE(audiodev::IsInitialised());
}

struct HeardEvent {
    audiodev::DeviceEvent event;
    bool capture;
};

void Hear(void* user, audiodev::DeviceEvent event, bool capture)
{
    static_cast<std::vector<HeardEvent>*>(user)->push_back({event, capture});
}

TEST(AudioDevice, ListenersHearOutputsComeAndGoUntilRemoved)
{
    DriverScope driver("dummy");
    ASSERT_TRUE(audiodev::Init());
    std::vector<HeardEvent> heard;
    int32_t id = audiodev::AddDeviceListener(Hear, &heard);
    EXPECT_GT(id, 0);

    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_AUDIODEVICEADDED;
    event.adevice.iscapture = 0;
    SDL_PushEvent(&event);
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.iscapture = 1;
    SDL_PushEvent(&event);
    event.type = SDL_KEYDOWN;  // not an audio event
    SDL_PushEvent(&event);

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].event, audiodev::DeviceEvent::Added);
    EXPECT_FALSE(heard[0].capture);
    EXPECT_EQ(heard[1].event, audiodev::DeviceEvent::Removed);
    EXPECT_TRUE(heard[1].capture);

    audiodev::RemoveDeviceListener(id);
    event.type = SDL_AUDIODEVICEADDED;
    SDL_PushEvent(&event);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(audiodev::AddDeviceListener(nullptr, nullptr), 0);
    audiodev::Shutdown();
}

}  // namespace
