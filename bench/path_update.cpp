// 16 smooth closed paths of 21 points reshaped every frame as the game's
// spokes are: every point changed, then each path sampled along its length.
// "EachChange" asks for the length after every change (the curve rebuilt 21
// times per path); "OneRebuild" makes the same changes and rebuilds once per
// path, when it is first sampled. The ratio is what a rebuild per change costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Files/Path/Path.h"

namespace {

constexpr int32_t kPaths = 16, kPoints = 21, kSamples = 32;

std::vector<CPath> MakePaths()
{
    std::vector<CPath> paths(kPaths);
    for (CPath& p : paths) {
        p.SetKind(CPath::kSmooth);
        p.SetClosed(true);
        for (int32_t i = 0; i < kPoints; ++i) p.AddPoint(0.0f, 0.0f, 100.0f);
    }
    return paths;
}

// Point i of path k at frame f: a wobbling star about the path's centre.
void Reshape(CPath& path, int32_t k, int64_t frame, bool askEachTime, float* sink)
{
    const float cx = 100.0f + 60.0f * float(k), cy = 300.0f;
    for (int32_t i = 0; i < kPoints; ++i) {
        const float a = float(i) * 6.2831853f / float(kPoints);
        const float r = 40.0f + 20.0f * std::sin(float(frame) * 0.05f + float(i * 3 + k));
        path.ChangePoint(i, cx + r * std::cos(a), cy + r * std::sin(a), 100.0f);
        if (askEachTime) *sink += path.GetLength();
    }
}

float Sample(const CPath& path)
{
    float s = 0.0f;
    for (int32_t j = 0; j < kSamples; ++j) s += path.GetX(float(j) / kSamples) + path.GetY(float(j) / kSamples);
    return s;
}

void Frames(benchmark::State& state, bool askEachTime)
{
    std::vector<CPath> paths = MakePaths();
    int64_t frame = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        for (int32_t k = 0; k < kPaths; ++k) {
            Reshape(paths[size_t(k)], k, frame, askEachTime, &sink);
            sink += Sample(paths[size_t(k)]);
        }
        ++frame;
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kPaths * kPoints);
}

void BM_PathsRebuiltEachChange(benchmark::State& state) { Frames(state, true); }
BENCHMARK(BM_PathsRebuiltEachChange)->Unit(benchmark::kMicrosecond);

void BM_PathsRebuiltOnce(benchmark::State& state) { Frames(state, false); }
BENCHMARK(BM_PathsRebuiltOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
