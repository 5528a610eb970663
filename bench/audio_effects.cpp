// A bus holding one effect of every type on a 48 kHz stereo block, against the
// same bus holding a gain effect only, as ratios of real time: the counter
// "realtime" is seconds of sound processed per second of wall clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/Effects/AudioEffect.h"
#include "VQAL/src/Effects/FilterEffects.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kChannels = 2;
const AudioOutputFormat kFormat{kRate, kChannels};

std::shared_ptr<AudioEffect> Make(int32_t type) { return CreateAudioEffect(type, nullptr, kFormat); }

void RunBus(benchmark::State& state, bool everyType)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    AudioMixer_Create();
    std::vector<std::shared_ptr<AudioEffect>> kept;
    {
        AudioBus bus;
        if (everyType) {
            // Eight slots hold seven effects; the equaliser's bands hold the
            // five filters, so all twelve types run on the block.
            int32_t slot = 0;
            for (int32_t type : {kEffectBitcrusher, kEffectDelay, kEffectGain, kEffectReverb1, kEffectTremolo,
                                 kEffectCompressor, kEffectEQ}) {
                auto effect = Make(type);
                if (type == kEffectGain) effect->SetParameter(1, 1.0);
                bus.SetEffect(slot++, effect);
                kept.push_back(effect);
            }
            auto* eq = static_cast<EQEffect*>(kept.back().get());
            int32_t band = 0;
            for (int32_t type : {kEffectHPF2, kEffectLPF2, kEffectPeakEQ, kEffectHiShelf, kEffectLoShelf}) {
                auto filter = Make(type);
                eq->SetBand(band++, filter);
                kept.push_back(filter);
            }
        } else {
            auto gain = Make(kEffectGain);
            gain->SetParameter(1, 1.0);
            bus.SetEffect(0, gain);
            kept.push_back(gain);
        }
        bus.GetBuffer().Resize(kChannels, frames);
        std::vector<float> input(static_cast<size_t>(frames) * kChannels);
        for (size_t i = 0; i < input.size(); ++i) input[i] = 0.25f * std::sin(static_cast<float>(i) * 0.013f);
        for (auto _ : state) {
            std::memcpy(bus.GetBuffer().GetData(), input.data(), input.size() * sizeof(float));
            bus.RunEffects(kChannels, frames);
            benchmark::DoNotOptimize(bus.GetBuffer().GetData());
        }
        for (int32_t slot = 0; slot < AudioBus::kSlots; ++slot) bus.SetEffect(slot, nullptr);
    }
    kept.clear();
    AudioMixer_Destroy();
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void EveryEffectType(benchmark::State& state) { RunBus(state, true); }
void GainOnly(benchmark::State& state) { RunBus(state, false); }

BENCHMARK(EveryEffectType)->Arg(480)->Arg(1024)->UseRealTime();
BENCHMARK(GainOnly)->Arg(480)->Arg(1024)->UseRealTime();

}  // namespace
