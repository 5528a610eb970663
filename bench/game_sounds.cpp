// The game data generator's sounds: one effect synthesised, and one music
// track synthesised and encoded (most of the generator's time goes there).
#include <benchmark/benchmark.h>

#include "tools/gamedata/GameDescription.h"
#include "tools/gamedata/SoundSynth.h"

namespace {

gamedata::SoundDesc Explosion()
{
    gamedata::SoundDesc s;
    s.index = 116;
    s.recipe = "noise";
    s.frequency = 2000;
    s.frequencyEnd = 120;
    s.length = 0.9;
    s.attack = 0.004;
    s.decay = 0.85;
    return s;
}

gamedata::SoundDesc Track(double seconds)
{
    gamedata::SoundDesc s;
    s.index = 283;
    s.kind = "music";
    s.recipe = "music";
    s.length = seconds;
    s.frequency = 98;
    s.tempo = 110;
    return s;
}

void BM_SynthesiseEffect(benchmark::State& state)
{
    const gamedata::SoundDesc s = Explosion();
    for (auto _ : state) benchmark::DoNotOptimize(gamedata::WaveImage(gamedata::SynthesiseSound(s), gamedata::kEffectRate));
    state.SetItemsProcessed(state.iterations() * gamedata::SoundFrames(s));
}
BENCHMARK(BM_SynthesiseEffect);

void BM_SynthesiseMusic(benchmark::State& state)
{
    const gamedata::SoundDesc s = Track(double(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(gamedata::SynthesiseSound(s));
    state.SetItemsProcessed(state.iterations() * gamedata::SoundFrames(s));
}
BENCHMARK(BM_SynthesiseMusic)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_EncodeMusic(benchmark::State& state)
{
    const gamedata::SoundDesc s = Track(double(state.range(0)));
    const std::vector<int16_t> pcm = gamedata::SynthesiseSound(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(gamedata::EncodeVorbis(pcm, 1, gamedata::kMusicRate, gamedata::kMusicQuality, gamedata::kMusicSerial));
    state.SetItemsProcessed(state.iterations() * int64_t(pcm.size()));
}
BENCHMARK(BM_EncodeMusic)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
