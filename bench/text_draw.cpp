// A wrapped 2,000-character paragraph drawn with draw_text_ext's operation
// in a FreeType font whose glyphs are already cached, against writing the
// same glyph quads straight into the batch, on the OpenGL backing. Items are
// glyph quads; the ratio is the cost of splitting, wrapping, glyph lookup,
// kerning and quad placement.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/TextureDraw.h"
#include "RunnerQuads.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;

std::string Paragraph()
{
    static const char* const kWords[] = {"drift", "shield", "wave", "orbit", "salvo", "hull", "arena", "boss",
                                         "thrust", "mod", "reroll", "combo"};
    std::string text;
    for (uint32_t i = 0; text.size() < 2000; ++i) {
        if (!text.empty()) text += ' ';
        text += kWords[(i * 7u + 3u) % 12u];
    }
    text.resize(2000);
    return text;
}

struct Scene {
    SDL_Window* window = nullptr;
    std::string text = Paragraph();
    uint32_t glyphQuads = 0;
    std::vector<QuadVertex> quads;
    GPUTexture* texture = nullptr;

    bool Start()
    {
        window = OpenRunnerWindow(kWidth, kHeight);
        if (window == nullptr) return false;
        Font_Init();
        const int32_t font = Font_AddFromFile("DejaVuSans.ttf", 12.0f, false, false, 32, 127);
        if (font < 0) return false;
        Font_SetCurrent(font);
        // The first draws cache every glyph and grow the batch's block; the
        // last one's quads are the baseline's.
        Graphics::BeginFrame();
        for (int32_t i = 0; i < 3; ++i) {
            Graphics::Flush();
            Text_Draw(0, 0, text.c_str(), -1, 1200);
        }
        const uint32_t count = g_Batch.count;
        quads.resize(count);
        std::memcpy(quads.data(), g_Batch.scratch, size_t(count) * sizeof(QuadVertex));
        texture = g_Batch.texture;
        Graphics::Flush();
        Graphics::EndScene();
        glyphQuads = count / 6;
        return glyphQuads > 0;
    }
    ~Scene()
    {
        Font_Shutdown();
        Graphics::Shutdown();
        if (window) SDL_DestroyWindow(window);
    }
};

void BM_TextDrawWrapped(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device or font");
        return;
    }
    for (auto _ : state) {
        Graphics::BeginFrame();
        Text_Draw(0, 0, scene.text.c_str(), -1, 1200);
        Graphics::Flush();
        Graphics::EndScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * scene.glyphQuads);
}
BENCHMARK(BM_TextDrawWrapped)->Unit(benchmark::kMicrosecond);

void BM_TextQuadsIntoBatch(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device or font");
        return;
    }
    for (auto _ : state) DrawQuadsIntoBatch(scene.texture, scene.quads, scene.glyphQuads);
    state.SetItemsProcessed(int64_t(state.iterations()) * scene.glyphQuads);
}
BENCHMARK(BM_TextQuadsIntoBatch)->Unit(benchmark::kMicrosecond);

}  // namespace
