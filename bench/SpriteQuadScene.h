#pragma once
// The scene of the sprite-quad benchmarks: the runner's renderer on a hidden
// window, a 32 x 32 texture, a two-frame sprite over it, a 2D view of the
// whole window, and the frame of quads the baselines write into the batch.
#include <SDL2/SDL.h>

#include <vector>

#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "RunnerQuads.h"

struct SpriteQuadScene {
    static constexpr uint32_t kWidth = 1280, kHeight = 720, kSize = 32;

    SDL_Window* window = nullptr;
    int32_t texture = -1;
    TPE entries[2]{};
    int32_t sprite = -1;
    std::vector<QuadVertex> quads;

    // False when no device could be made.
    bool Start(uint32_t quadCount)
    {
        window = OpenRunnerWindow(kWidth, kHeight);
        if (window == nullptr) return false;
        const std::vector<uint32_t> p = QuadPattern(kSize, 7);
        texture = Texture_CreateFromPixels(int32_t(kSize), int32_t(kSize), p.data(), uint32_t(p.size() * 4), 6);
        for (TPE& e : entries)
            e = TPE{0, 0, int16_t(kSize), int16_t(kSize), 0, 0, int16_t(kSize), int16_t(kSize), int16_t(kSize),
                    int16_t(kSize), int16_t(texture)};
        sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->width = s->height = int32_t(kSize);
        s->frameCount = 2;
        s->pageEntries = {&entries[0], &entries[1]};
        s->ComputeCullRadius();
        Graphics::SetView2D(0, 0, float(kWidth), float(kHeight), 0);
        quads = MakeQuads(quadCount, kWidth, kHeight, kSize);
        return true;
    }
    ~SpriteQuadScene()
    {
        if (CSprite* s = Sprite_Get(sprite)) s->pageEntries.clear();
        Sprite_FreeAll();
        Graphics::Shutdown();
        if (window) SDL_DestroyWindow(window);
    }
};
