#pragma once
// Helpers of the mixing tests: a context with the engine's mixer and
// playback-end queue, a device that is only a format (mixed by hand into a
// block), buffers made from sample vectors, and a steppable clock.
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "VQAL/src/AudioClock.h"
#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/AudioVoices.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/Mixing.h"

// A clock the test moves by hand; the thread operations' sleep moves it too,
// so waits that poll the clock end.
class ManualClock {
public:
    ManualClock()
    {
        now() = 1000000000;  // a start that is not 0
        static const AudioClockSource source{[](void*) { return now(); }, 1000000000LL, nullptr};
        AudioClock_SetSource(&source);
        VQALThreadOps ops = VQAL_DefaultThreadOps();
        ops.sleep = [](uint32_t ms) { now() += static_cast<int64_t>(ms) * 1000000; };
        VQAL_SetThreadOps(&ops);
    }
    ~ManualClock()
    {
        AudioClock_SetSource(nullptr);
        VQAL_SetThreadOps(nullptr);
    }
    static int64_t& now()
    {
        static int64_t value = 0;
        return value;
    }
    void Advance(int64_t nanoseconds) { now() += nanoseconds; }
};

class MixTest : public AudioContextTest {
protected:
    void SetUp() override
    {
        AudioContextTest::SetUp();
        DeviceChangeFlag_Reset();
        AudioCore_SetLastMixTime(0);
        ResetCatchUpReference();
        mixer = AudioMixer_Create();
        queue = PlaybackEndQueue_Create();
        device = std::make_unique<ALCdevice_struct>();
        SetDeviceFormat(0x10011);
        context->SetDevice(device.get());
    }
    void TearDown() override
    {
        context->SetDevice(nullptr);
        AudioVoices_SetTable(nullptr, 0);
        PlaybackEndQueue_Destroy();
        AudioMixer_Destroy();
        AudioCore_SetLastMixTime(0);
        AudioContextTest::TearDown();
    }

    void SetDeviceFormat(int32_t format, uint32_t frequency = 48000)
    {
        device->format = format;
        device->frequency = frequency;
        InitPanning(device.get());
    }
    int32_t OutputChannels() const { return FormatChannels(device->format); }

    // One device block in float output: mix, then advance.
    std::vector<float> Mix(uint32_t frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * OutputChannels(), 0.0f);
        MixDevice(device.get(), out.data(), frames);
        device->AdvanceSources(frames);
        return out;
    }

    // A buffer over float samples kept alive by the fixture.
    int32_t FloatBuffer(const std::vector<float>& samples, int32_t channels, int32_t rate = 48000)
    {
        keep.emplace_back(samples.size() * sizeof(float));
        std::memcpy(keep.back().data(), samples.data(), keep.back().size());
        int32_t id = GenBuffer();
        vqalBufferData(id, channels == 1 ? VQAL_FORMAT_MONO_FLOAT32 : VQAL_FORMAT_STEREO_FLOAT32, keep.back().data(),
                       static_cast<int32_t>(keep.back().size()), rate);
        return id;
    }
    int32_t ConstantBuffer(float value, int32_t frames, int32_t channels = 1, int32_t rate = 48000)
    {
        return FloatBuffer(std::vector<float>(static_cast<size_t>(frames) * channels, value), channels, rate);
    }
    // A static source playing the buffer (pending until the next mix).
    int32_t Play(int32_t buffer, bool looping = false)
    {
        int32_t source = GenSource();
        vqalSourcei(source, VQAL_SOURCE_TYPE, VQAL_STATIC);
        vqalSourcei(source, VQAL_BUFFER, buffer);
        vqalSourcei(source, VQAL_LOOPING, looping ? 1 : 0);
        vqalSourcePlay(source);
        return source;
    }

    AudioMixer* mixer = nullptr;
    PlaybackEndQueue* queue = nullptr;
    std::unique_ptr<ALCdevice_struct> device;
    std::deque<std::vector<uint8_t>> keep;
};
