// A 1280 x 720 frame of a room through Room_Draw: a tiled background, a
// 256 x 256-cell tilemap of 16 x 16 tiles and 2,000 sprite elements, on the
// OpenGL backing. Against it, the same background, the same visible tiles
// drawn one CSprite::DrawPart at a time and the same sprites. The ratio of
// the two is what the batched tilemap path (and the layer walk) saves.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "QuadFrame.h"
#include "RunnerQuads.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720, kSprites = 2000, kCells = 256, kTile = 16, kColumns = 8;

struct Scene {
    SDL_Window* window = nullptr;
    int32_t page = -1;  // 128 x 64: 8 x 4 tiles of 16 x 16
    TPE whole{};
    TPE tileFrame{};
    int32_t tiles = -1;  // a sprite over the whole page, for the tile-by-tile draw
    int32_t sprite = -1;
    std::vector<uint32_t> frames;
    std::vector<uint32_t> cells;
    CRoom* room = nullptr;
    CLayerTilemapElement* map = nullptr;
    std::vector<CLayerSpriteElement*> sprites;

    bool Start()
    {
        window = OpenRunnerWindow(kWidth, kHeight);
        if (window == nullptr) return false;
        const std::vector<uint32_t> p = QuadPattern(128, 3);
        page = Texture_CreateFromPixels(128, 64, p.data(), 128 * 64 * 4, 6);
        whole = TPE{0, 0, 128, 64, 0, 0, 128, 64, 128, 64, int16_t(page)};
        tileFrame = TPE{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)};
        tiles = Sprite_AddEmpty();
        CSprite* t = Sprite_Get(tiles);
        t->width = 128;
        t->height = 64;
        t->frameCount = 1;
        t->pageEntries = {&whole};
        sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->width = s->height = int32_t(kTile);
        s->frameCount = 1;
        s->pageEntries = {&tileFrame};
        s->ComputeCullRadius();

        auto* tileset = new CBackground();
        tileset->tile_width = tileset->tile_height = int32_t(kTile);
        tileset->tile_columns = int32_t(kColumns);
        tileset->frame_count = 1;
        tileset->tile_count = 32;
        for (uint32_t i = 0; i < 32; ++i) frames.push_back(i);
        tileset->frames = frames.data();
        tileset->texture = page;
        const int32_t tilesetIndex = Background_Add(tileset, "tsBench");

        LayerPools_Init();
        room = new CRoom();
        // Views off: the room's size is what the frame shows.
        room->width = int32_t(kWidth);
        room->height = int32_t(kHeight);
        RoomTable_SetCurrent(room);
        CLayer* back = CRoom_CreateLayer(room, 200, "Background", LAYER_TYPE_ROOM);
        auto* bg = LayerElementPool_NewOf<CLayerBackgroundElement>();
        bg->settings = new LayerBackgroundSettings();
        bg->settings->visible = 1;
        bg->settings->sprite_index = tiles;
        bg->settings->htiled = bg->settings->vtiled = 1;
        bg->settings->blendColour = 0xFFFFFF;
        bg->settings->blendAlpha = 1.0f;
        CRoom_AddLayerElement(room, back, bg, false);

        CLayer* tileLayer = CRoom_CreateLayer(room, 100, "Tiles", LAYER_TYPE_ROOM);
        map = LayerElementPool_NewOf<CLayerTilemapElement>();
        map->tileset_index = tilesetIndex;
        map->width = map->height = int32_t(kCells);
        cells.resize(size_t(kCells) * kCells);
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint32_t(i % 31 + 1) | (i % 5 == 0 ? TILE_MIRROR : 0u);
        map->tiles = cells.data();
        CRoom_AddLayerElement(room, tileLayer, map, false);

        CLayer* front = CRoom_CreateLayer(room, 0, "Sprites", LAYER_TYPE_ROOM);
        const std::vector<QuadVertex> at = MakeQuads(kSprites, kWidth, kHeight, kTile);
        for (uint32_t i = 0; i < kSprites; ++i) {
            auto* e = LayerElementPool_NewSprite();
            e->sprite_index = sprite;
            e->x = at[size_t(i) * 6].x;
            e->y = at[size_t(i) * 6].y;
            CRoom_AddLayerElement(room, front, e, false);
            sprites.push_back(e);
        }
        g_ApplicationSurface.enabled = false;
        g_FrameDraw.appSurfaceWidth = int32_t(kWidth);
        g_FrameDraw.appSurfaceHeight = int32_t(kHeight);
        return true;
    }
    ~Scene()
    {
        if (room != nullptr) {
            map->tiles = nullptr;  // the scene's own cells
            RoomTable_SetCurrent(nullptr);
            CRoom_ReleaseLayers(room);
            delete room;
        }
        if (CBackground* b = Background_Get(0)) b->texture = -1;
        Background_FreeAll();
        for (int32_t i : {tiles, sprite})
            if (CSprite* s = Sprite_Get(i)) s->pageEntries.clear();
        Sprite_FreeAll();
        LayerPools_Shutdown();
        Graphics::Shutdown();
        if (window) SDL_DestroyWindow(window);
    }
};

void BM_RoomDraw(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        Graphics::BeginFrame();
        Room_Draw();
        Graphics::Flush();
        Graphics::EndFrame(false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RoomDraw)->Unit(benchmark::kMillisecond);

// The same frame without the room: background, each visible tile as a part
// of the tileset sprite, then the sprites.
void BM_TilesOneDrawPartEach(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    CSprite* tiles = Sprite_Get(scene.tiles);
    CSprite* sprite = Sprite_Get(scene.sprite);
    const uint32_t visibleColumns = kWidth / kTile + 1, visibleRows = kHeight / kTile + 1;
    for (auto _ : state) {
        Graphics::BeginFrame();
        Graphics::SetViewport(0, 0, int32_t(kWidth), int32_t(kHeight));
        Graphics::SetView2D(0, 0, float(kWidth), float(kHeight), 0);
        tiles->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, float(kWidth), float(kHeight), 0xFFFFFF, 1);
        for (uint32_t row = 0; row < visibleRows; ++row)
            for (uint32_t col = 0; col < visibleColumns; ++col) {
                const uint32_t cell = scene.cells[size_t(row) * kCells + col];
                const uint32_t f = cell & TILE_INDEX_MASK;
                const float mirror = (cell & TILE_MIRROR) != 0 ? -1.0f : 1.0f;
                tiles->DrawPart(0, float((f % kColumns) * kTile), float((f / kColumns) * kTile), float(kTile),
                                float(kTile), float(col * kTile) + (mirror < 0 ? float(kTile) : 0.0f),
                                float(row * kTile), mirror, 1, 0xFFFFFF, 1);
            }
        for (const CLayerSpriteElement* e : scene.sprites) sprite->Draw(0, e->x, e->y, 1, 1, 0, 0xFFFFFF, 1);
        Graphics::Flush();
        Graphics::EndFrame(false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TilesOneDrawPartEach)->Unit(benchmark::kMillisecond);

}  // namespace
