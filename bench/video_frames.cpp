// The video player's per-frame work on a looping 64 x 48 video: a new frame
// every step (decode and conversion), against steps four frames long, where
// three of every four frames are decoded and skipped without conversion.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Run/Frame.h"
#include "Files/Video/VideoPlayer.h"
#include "support/VideoFixture.h"

namespace {

void ReadFrames(benchmark::State& state, int64_t stepMicros)
{
    const std::string path = "/tmp/pkx_bench_video_" + std::to_string(getpid()) + ".mkv";
    if (!video_fixture::Write(path, 40, false)) {
        state.SkipWithError("the video could not be written");
        return;
    }
    VideoPlayer_Open(path.c_str());
    VideoPlayer_SetLoop(1);
    std::vector<uint8_t> frame(size_t(video_fixture::kWidth) * video_fixture::kHeight * 4);
    g_DeltaTime = stepMicros;
    int64_t shown = 0;
    for (auto _ : state) {
        VideoPlayer_Tick();
        shown += VideoPlayer_ReadFrame(frame.data(), video_fixture::kWidth, video_fixture::kHeight) == 1;
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["shown"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    VideoPlayer_Shutdown();
    std::remove(path.c_str());
}

void BM_VideoEveryFrameShown(benchmark::State& state) { ReadFrames(state, 100000); }
BENCHMARK(BM_VideoEveryFrameShown)->Unit(benchmark::kMicrosecond);

void BM_VideoThreeInFourSkipped(benchmark::State& state) { ReadFrames(state, 400000); }
BENCHMARK(BM_VideoThreeInFourSkipped)->Unit(benchmark::kMicrosecond);

}  // namespace
