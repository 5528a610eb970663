// Mixing 128 playing voices into a 48 kHz stereo device, as a ratio of real
// time: the counter "realtime" is seconds of sound mixed per second of wall
// clock (1 means just keeping up).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/Mixing.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr int32_t kVoices = 128;
constexpr uint32_t kRate = 48000;

// The voices are a game's usual mixture: 16-bit mono and stereo sounds at
// 44.1 and 48 kHz, looping, spread around the listener at various distances.
void MixVoices(benchmark::State& state)
{
    const uint32_t blockFrames = static_cast<uint32_t>(state.range(0));
    AudioContext* context = vqalCreateContext(nullptr);
    vqalSetCurrentContext(context);
    AudioMixer_Create();
    auto device = std::make_unique<ALCdevice_struct>();
    device->format = 0x10011;
    device->frequency = kRate;
    InitPanning(device.get());
    context->SetDevice(device.get());

    // Two seconds of noise-like 16-bit data per sound.
    std::vector<std::vector<int16_t>> data;
    std::vector<int32_t> buffers;
    for (int32_t kind = 0; kind < 4; ++kind) {
        int32_t channels = kind % 2 + 1;
        int32_t rate = kind < 2 ? 44100 : 48000;
        std::vector<int16_t> samples(static_cast<size_t>(rate) * 2 * channels);
        uint32_t seed = 12345u + static_cast<uint32_t>(kind);
        for (int16_t& sample : samples) {
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<int16_t>(seed >> 16);
        }
        data.push_back(std::move(samples));
        int32_t buffer = 0;
        vqalGenBuffers(1, &buffer);
        vqalBufferData(buffer, channels == 1 ? VQAL_FORMAT_MONO16 : VQAL_FORMAT_STEREO16, data.back().data(),
                       static_cast<int32_t>(data.back().size() * sizeof(int16_t)), rate);
        buffers.push_back(buffer);
    }
    std::vector<int32_t> sources(kVoices);
    vqalGenSources(kVoices, sources.data());
    for (int32_t i = 0; i < kVoices; ++i) {
        int32_t source = sources[static_cast<size_t>(i)];
        vqalSourcei(source, VQAL_SOURCE_TYPE, VQAL_STATIC);
        vqalSourcei(source, VQAL_BUFFER, buffers[static_cast<size_t>(i) % buffers.size()]);
        vqalSourcei(source, VQAL_LOOPING, 1);
        double angle = i * 0.37;
        float distance = 1.0f + static_cast<float>(i % 16);
        vqalSource3f(source, VQAL_POSITION, distance * static_cast<float>(std::cos(angle)), 0.0f,
                     distance * static_cast<float>(std::sin(angle)));
        vqalSourcef(source, VQAL_PITCH, 0.9f + 0.002f * static_cast<float>(i));
        vqalSourcef(source, VQAL_GAIN, 0.1f);
    }
    vqalSourcePlayv(kVoices, sources.data());

    std::vector<float> output(static_cast<size_t>(blockFrames) * 2);
    for (auto _ : state) {
        MixDevice(device.get(), output.data(), blockFrames);
        device->AdvanceSources(blockFrames);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(blockFrames) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);

    vqalSourceStopv(kVoices, sources.data());
    vqalSetCurrentContext(nullptr);
    vqalDestroyContext(context);
    AudioMixer_Destroy();
}

BENCHMARK(MixVoices)->Arg(480)->Arg(1024)->UseRealTime();

}  // namespace
