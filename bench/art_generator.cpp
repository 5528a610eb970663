// The sprite art generator: one frame of each style at 128 x 128, and a
// whole set of sprites drawn, scanned for masks and packed into PNG pages.
// The game data file's generation is bounded by the second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/gamedata/ArtGenerator.h"

namespace {

gamedata::SpriteDesc Sprite(const std::string& style, int32_t index, int32_t side, int32_t frames)
{
    gamedata::SpriteDesc s;
    s.name = "sprite" + std::to_string(index);
    s.index = index;
    s.style = style;
    s.width = s.height = side;
    s.frames = frames;
    s.label = "HP";
    return s;
}

void BM_DrawStyleFrame(benchmark::State& state)
{
    const std::string& style = gamedata::SpriteStyles()[size_t(state.range(0))];
    const gamedata::SpriteDesc s = Sprite(style, 7, 128, 8);
    std::vector<uint32_t> pixels(128 * 128);
    int32_t frame = 0;
    for (auto _ : state) {
        gamedata::DrawSpriteFrame(s, frame, reinterpret_cast<uint8_t*>(pixels.data()), 128 * 4);
        frame = (frame + 1) % s.frames;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(style);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_DrawStyleFrame)->DenseRange(0, 22);

// 230 sprites of every style, 96 x 96 with 4 frames each: about 8.5
// megapixels drawn, scanned and encoded.
void BM_GenerateArt(benchmark::State& state)
{
    gamedata::Description d;
    const std::vector<std::string>& styles = gamedata::SpriteStyles();
    for (int32_t i = 0; i < 230; ++i) d.sprites.push_back(Sprite(styles[size_t(i) % styles.size()], i, 96, 4));
    size_t bytes = 0;
    for (auto _ : state) {
        const gamedata::GeneratedArt art = gamedata::GenerateArt(d);
        bytes = 0;
        for (const auto& page : art.textures.pages) bytes += page.image.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["page_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * 230 * 4 * 96 * 96);
}
BENCHMARK(BM_GenerateArt)->Unit(benchmark::kMillisecond);

}  // namespace
