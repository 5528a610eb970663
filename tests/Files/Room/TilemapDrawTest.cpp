// Tilemaps and backgrounds on the recording backing: the batched path's
// corners, culling and empty cells, the tile-by-tile path placing tiles where
// the batched path does, the single tile of draw_tile, and the colour fill of
// a background without sprite.
#include <algorithm>
#include <array>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

namespace {

using drawtest::DrawFixture;
using drawtest::Drawn;
using rendertest::V24;

// A 32 x 16 page of 8 x 8 tiles, 4 columns, one frame per tile except tile 4,
// which animates over two frames.
class TilemapDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        const std::vector<uint32_t> pixels(32 * 16, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(32, 16, pixels.data(), 32 * 16 * 4, 6);
        ASSERT_GE(m_page, 0);
        g_TileMask = TILE_DEFAULT_MASK;
        g_SpriteCullEnabled = true;
        m_tileset = new CBackground();
        m_tileset->tile_width = m_tileset->tile_height = 8;
        m_tileset->tile_columns = 4;
        m_tileset->frame_count = 2;
        m_tileset->tile_count = 5;
        // tile t, frame f: entry t * 2 + f. Tile 3 shows nothing.
        m_frames = {0, 0, 1, 1, 2, 2, 0, 0, 5, 6};
        m_tileset->frames = m_frames.data();
        m_tileset->texture = m_page;
        m_index = Background_Add(m_tileset, "tsTest");
        m_layer.xoffset = 100;
        m_layer.yoffset = 50;
    }
    void TearDown() override
    {
        m_tileset->texture = -1;  // the test's page, released below
        m_tileset->pageEntry = nullptr;
        Background_FreeAll();
        Texture_Unload(m_page);
        DrawFixture::TearDown();
    }

    CLayerTilemapElement Map(int32_t w, int32_t h, std::vector<uint32_t>& cells)
    {
        CLayerTilemapElement e;
        e.tileset_index = m_index;
        e.width = w;
        e.height = h;
        e.tiles = cells.data();
        return e;
    }

    // Each quad's screen box: left, top, right, bottom.
    static std::vector<std::array<float, 4>> Boxes(const std::vector<Drawn>& draws)
    {
        std::vector<std::array<float, 4>> out;
        for (const Drawn& d : draws)
            for (size_t i = 0; i + 6 <= d.v24.size(); i += 6) {
                std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
                for (size_t k = i; k < i + 6; ++k) {
                    b[0] = std::min(b[0], d.v24[k].x), b[1] = std::min(b[1], d.v24[k].y);
                    b[2] = std::max(b[2], d.v24[k].x), b[3] = std::max(b[3], d.v24[k].y);
                }
                out.push_back(b);
            }
        std::sort(out.begin(), out.end());
        return out;
    }

    int32_t m_page = -1;
    int32_t m_index = -1;
    CBackground* m_tileset = nullptr;
    std::vector<uint32_t> m_frames;
    CLayer m_layer;
    const float m_everything[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
};

TEST_F(TilemapDrawTest, BatchedCellsTurnTheirCornersAndSkipEmptyCells)
{
    // Row 0: tile 1 plain, tile 1 mirrored, tile 2 flipped, tile 1 rotated and mirrored.
    // Row 1: empty, tile 3 (frame entry 0), tile index 9 beyond the tileset, tile 4.
    std::vector<uint32_t> cells = {1, 1 | TILE_MIRROR, 2 | TILE_FLIP, 1 | TILE_ROTATE | TILE_MIRROR,
                                   0, 3,           9,              4};
    CLayerTilemapElement map = Map(4, 2, cells);
    map.x = 4;
    SetDrawDepth(7.0f);
    Layer_DrawTilemap(m_everything, &m_layer, &map, 0, 0, 0);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v24.size(), 5u * 6u);
    const std::vector<V24>& v = d[0].v24;
    const float u = 8.0f / 32, w = 8.0f / 16;  // one tile in texture units
    // Cell (0, 0) at (104, 50): tile image 1 is column 1, row 0.
    EXPECT_FLOAT_EQ(v[0].x, 104);
    EXPECT_FLOAT_EQ(v[0].y, 50);
    EXPECT_FLOAT_EQ(v[0].z, 7);
    EXPECT_FLOAT_EQ(v[0].u, u);
    EXPECT_FLOAT_EQ(v[0].v, 0);
    EXPECT_FLOAT_EQ(v[5].x, 112);
    EXPECT_FLOAT_EQ(v[5].y, 58);
    EXPECT_FLOAT_EQ(v[5].u, 2 * u);
    EXPECT_FLOAT_EQ(v[5].v, w);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // Mirrored: the top-left corner takes the right edge of the image.
    EXPECT_FLOAT_EQ(v[6].x, 112);
    EXPECT_FLOAT_EQ(v[6].u, 2 * u);
    EXPECT_FLOAT_EQ(v[7].u, u);
    // Flipped tile 2 (image 2): top-left takes the bottom edge.
    EXPECT_FLOAT_EQ(v[12].u, 2 * u);
    EXPECT_FLOAT_EQ(v[12].v, w);
    // Mirror first, then a quarter turn: top-left (ua, vb) with ua, ub swapped.
    EXPECT_FLOAT_EQ(v[18].u, 2 * u);
    EXPECT_FLOAT_EQ(v[18].v, w);
    EXPECT_FLOAT_EQ(v[19].u, 2 * u);  // top-right (ua, va)
    EXPECT_FLOAT_EQ(v[19].v, 0);
    EXPECT_FLOAT_EQ(v[23].u, u);  // bottom-right (ub, va)
    EXPECT_FLOAT_EQ(v[23].v, 0);
    // Tile 4 at frame 0 shows image 5 (column 1, row 1), at cell (3, 1).
    EXPECT_FLOAT_EQ(v[24].x, 128);
    EXPECT_FLOAT_EQ(v[24].y, 58);
    EXPECT_FLOAT_EQ(v[24].u, u);
    EXPECT_FLOAT_EQ(v[24].v, w);
    // Frame 1.6 reads frame 1: image 6.
    map.frame = 1.6f;
    Layer_DrawTilemap(m_everything, &m_layer, &map, 0, 0, 0);
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].v24.back().u, 3 * u);
}

TEST_F(TilemapDrawTest, CullingClampsTheRangeAndReservesOnlyWhatIsDrawn)
{
    std::vector<uint32_t> cells(10 * 10, 1);
    CLayerTilemapElement map = Map(10, 10, cells);
    CLayer origin;
    // Placed at negative x: the first column is clamped to 0.
    map.x = -40;
    const float view[4] = {0, 0, 16, 8};
    Layer_DrawTilemap(view, &origin, &map, 0, 0, 0);
    std::vector<std::array<float, 4>> boxes = Boxes(Take());
    // Columns 5..7 (x from 0 to 24) of row 0 and 1: the range ends one tile past the edge.
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_FLOAT_EQ(boxes.front()[0], 0);
    EXPECT_FLOAT_EQ(boxes.back()[2], 24);

    // A view entirely left of the map draws nothing.
    const float away[4] = {-500, 0, -450, 50};
    Layer_DrawTilemap(away, &origin, &map, 0, 0, 0);
    EXPECT_TRUE(Take().empty());
    // Sprite culling off: every cell.
    g_SpriteCullEnabled = false;
    Layer_DrawTilemap(away, &origin, &map, 0, 0, 0);
    EXPECT_EQ(VertexCount(Take()), 100u * 6u);
}

TEST_F(TilemapDrawTest, ATilesetThatCannotAddressATileDrawsNothing)
{
    std::vector<uint32_t> cells = {1, 2, 4};
    CLayerTilemapElement map = Map(3, 1, cells);
    for (auto change : {+[](CBackground* t) { t->tile_columns = 0; }, +[](CBackground* t) { t->frame_count = 0; },
                        +[](CBackground* t) { t->tile_width = 0; }}) {
        change(m_tileset);
        Layer_DrawTilemap(m_everything, &m_layer, &map, 0, 0, 0);
        EXPECT_TRUE(Take().empty());
        m_tileset->tile_columns = 4;
        m_tileset->frame_count = 2;
        m_tileset->tile_width = 8;
    }
}

TEST_F(TilemapDrawTest, TheTileByTilePathPlacesTilesLikeTheBatchedPath)
{
    std::vector<uint32_t> cells = {1, 2 | TILE_MIRROR, 0, 1 | TILE_FLIP, 4 | TILE_ROTATE, 2 | TILE_MIRROR | TILE_FLIP};
    CLayerTilemapElement map = Map(3, 2, cells);
    map.x = 3;
    map.y = -2;
    Layer_DrawTilemap(m_everything, &m_layer, &map, 0, 0, 0);
    const std::vector<std::array<float, 4>> batched = Boxes(Take());
    ASSERT_EQ(batched.size(), 5u);

    // The same image through a page entry whose crop leaves a margin: tile by tile.
    TPE entry{0, 0, 32, 16, 0, 0, 32, 16, 32, 20, int16_t(m_page)};
    m_tileset->pageEntry = &entry;
    Layer_DrawTilemap(m_everything, &m_layer, &map, 0, 0, 0);
    const std::vector<std::array<float, 4>> perTile = Boxes(Take());
    ASSERT_EQ(perTile.size(), batched.size());
    for (size_t i = 0; i < batched.size(); ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(perTile[i][k], batched[i][k], 1e-3) << i << " " << k;
}

TEST_F(TilemapDrawTest, DrawTileUsesTheDrawColourAndWrapsTheFrame)
{
    DrawSetColour(0x0000FF);
    DrawSetAlpha(0.5f);
    int target = 0;
    Tilemap_DrawTile(&target, m_tileset, 4, 3, 10, 20, 5);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v24.size(), 6u);
    EXPECT_FLOAT_EQ(d[0].v24[0].x, 10);
    EXPECT_FLOAT_EQ(d[0].v24[5].y, 28);
    EXPECT_FLOAT_EQ(d[0].v24[0].z, 5);
    EXPECT_FLOAT_EQ(d[0].v24[0].u, 2 * 8.0f / 32);  // frame 3 wraps to 1: image 6
    EXPECT_EQ(d[0].v24[0].colour >> 24, 0x7Fu);
    // Empty, frame entry 0, or no target: nothing.
    Tilemap_DrawTile(&target, m_tileset, 0, 0, 0, 0, 0);
    Tilemap_DrawTile(&target, m_tileset, 3, 0, 0, 0, 0);
    Tilemap_DrawTile(nullptr, m_tileset, 1, 0, 0, 0, 0);
    Tilemap_DrawTile(&target, nullptr, 1, 0, 0, 0, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TilemapDrawTest, ABackgroundWithoutSpriteFillsTheTargetWithItsColour)
{
    LayerBackgroundSettings settings;
    settings.visible = 1;
    settings.sprite_index = -1;
    settings.blendColour = 0x00FF8040;
    settings.blendAlpha = 0.5f;
    CLayerBackgroundElement element;
    element.settings = &settings;
    Layer_DrawBackground(m_everything, &m_layer, &element);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, d3d11::PrimitiveTopology::TRIANGLESTRIP);
    ASSERT_EQ(d[0].v16.size(), 4u);
    EXPECT_EQ(d[0].v16[0].colour, 0x7FFF8040u);
    EXPECT_FLOAT_EQ(d[0].v16[0].x, -1);
    EXPECT_FLOAT_EQ(d[0].v16[3].y, 1);
    // An alpha above 1 saturates at 0xFF; an invisible background draws nothing.
    settings.blendAlpha = 3.0f;
    Layer_DrawBackground(m_everything, &m_layer, &element);
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].v16[0].colour >> 24, 0xFFu);
    settings.visible = 0;
    Layer_DrawBackground(m_everything, &m_layer, &element);
    EXPECT_TRUE(Take().empty());
    element.settings = nullptr;
}

// draw_tile and draw_tilemap called as built-ins, over a room whose layer
// has an offset and holds one tilemap.
class TileDrawBuiltinsTest : public TilemapDrawTest {
protected:
    void SetUp() override
    {
        TilemapDrawTest::SetUp();
        LayerPools_Init();
        Layer_RegisterBuiltins();
        m_room = new CRoom();
        RoomTable_SetCurrent(m_room);
        Layer_SetTargetRoomIndex(-1);
        CLayer* layer = CRoom_CreateLayer(m_room, 0, "tiles", LAYER_TYPE_ROOM);
        layer->xoffset = 50;
        m_map = LayerElementPool_NewOf<CLayerTilemapElement>();
        m_map->tileset_index = m_index;
        m_map->x = 30;
        m_map->width = 2;
        m_map->height = 1;
        m_map->tiles = static_cast<uint32_t*>(MemoryManager_Allocate(8, __FILE__, __LINE__, true));
        m_map->tiles[0] = 1;
        m_map->tiles[1] = 2;
        m_mapId = CRoom_AddLayerElement(m_room, layer, m_map, true);
        Graphics::SetCullRectEdges(CullRect{-1e6f, -1e6f, 1e6f, 1e6f});
        m_console.clear();  // the renderer's start-up lines
    }
    void TearDown() override
    {
        Layer_SetForcedDepth(false, 0);
        RoomTable_SetCurrent(nullptr);
        CRoom_ReleaseLayers(m_room);
        delete m_room;
        TilemapDrawTest::TearDown();
    }
    double CallWith(CInstance* self, const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
        RuntimeError_ClearLast();
        LocalValue r;
        drawtest::CallBuiltin(r.v, name, values.data(), int32_t(values.size()), self);
        return r.v.real;
    }

    CRoom* m_room = nullptr;
    CLayerTilemapElement* m_map = nullptr;
    int32_t m_mapId = -1;
    ConsoleCapture m_console;
};

TEST_F(TileDrawBuiltinsTest, DrawTileChecksTheUnmaskedIndexAndDrawsInTheDrawColour)
{
    DrawSetColour(0x0000FF);
    DrawSetAlpha(0.5f);
    EXPECT_EQ(CallWith(nullptr, "draw_tile", {double(m_index), 5, 0, 10, 20}), -1);
    EXPECT_EQ(m_console.text(), "draw_tile() - tile index outside tile set count\n");
    EXPECT_TRUE(Take().empty());
    m_console.clear();
    CallWith(nullptr, "draw_tile", {99, 1, 0, 10, 20});
    EXPECT_EQ(m_console.text(), "draw_tile() - couldn't find specified tilemap\n");
    m_console.clear();
    // Index 0, and an index the global mask clears: nothing, silently.
    CallWith(nullptr, "draw_tile", {double(m_index), 0, 0, 10, 20});
    g_TileMask = 0x7FFFFFFEu;
    CallWith(nullptr, "draw_tile", {double(m_index), 1, 0, 10, 20});
    g_TileMask = TILE_DEFAULT_MASK;
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_console.text(), "");

    // Frame 3 of a two-frame tile shows frame 1 (image 6), red at half alpha.
    CallWith(nullptr, "draw_tile", {double(m_index), 4, 3, 10, 20});
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v24.size(), 6u);
    EXPECT_FLOAT_EQ(d[0].v24[0].u, 2 * 8.0f / 32);
    EXPECT_EQ(d[0].v24[0].colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(d[0].v24[0].colour >> 24, 0x7Fu);
}

TEST_F(TileDrawBuiltinsTest, DrawTileTurnsWithinItsOwnCell)
{
    for (uint32_t flags : {0u, TILE_MIRROR, TILE_FLIP, TILE_ROTATE, TILE_ROTATE | TILE_MIRROR}) {
        CallWith(nullptr, "draw_tile", {double(m_index), double(1 | flags), 0, 10, 20});
        const std::vector<Drawn> d = Take();
        ASSERT_EQ(d.size(), 1u);
        const auto box = Boxes(d);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0], (std::array<float, 4>{10, 20, 18, 28})) << std::hex << flags;
    }
}

TEST_F(TileDrawBuiltinsTest, DrawTileDepthComesFromTheForcedDepthTheCallerOrTheDrawingDepth)
{
    auto* instance = new CInstance(0, 0, 100001, -1, false);
    instance->i_depth = 20000;
    SetDrawDepth(-30000.0f);
    const struct {
        bool forced;
        CInstance* self;
        float z;
    } cases[] = {{false, instance, 16000}, {true, instance, 100}, {false, nullptr, -16000}};
    for (const auto& c : cases) {
        Layer_SetForcedDepth(c.forced, 100);
        CallWith(c.self, "draw_tile", {double(m_index), 1, 0, 0, 0});
        const std::vector<Drawn> d = Take();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_FLOAT_EQ(d[0].v24[0].z, c.z);
    }
    // draw_tilemap never takes the caller's depth.
    Layer_SetForcedDepth(false, 0);
    SetDrawDepth(12.0f);
    CallWith(instance, "draw_tilemap", {double(m_mapId), 0, 0});
    const std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].v24[0].z, 12);
    AsObject(instance)->FreeObject(false);
}

TEST_F(TileDrawBuiltinsTest, DrawTilemapIgnoresOffsetsAndDrawsWhiteAndOpaque)
{
    DrawSetColour(0x0000FF);
    DrawSetAlpha(0.5f);
    EXPECT_EQ(CallWith(nullptr, "draw_tilemap", {double(m_mapId), 5, 6}), -1);
    const std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(Boxes(d), (std::vector<std::array<float, 4>>{{5, 6, 13, 14}, {13, 6, 21, 14}}));
    for (const V24& v : d[0].v24) EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    EXPECT_EQ(m_console.text(), "");

    // Not a tilemap, or no element: the not-found line.
    CLayerSpriteElement* sprite = LayerElementPool_NewOf<CLayerSpriteElement>();
    const int32_t spriteId = CRoom_AddLayerElement(m_room, m_room->layers.head, sprite, true);
    CallWith(nullptr, "draw_tilemap", {double(spriteId), 0, 0});
    EXPECT_EQ(m_console.text(), "draw_tilemap() - couldn't find specified tilemap\n");
    // A map without cells is corrupted.
    MemoryManager_Free(m_map->tiles);
    m_map->tiles = nullptr;
    CallWith(nullptr, "draw_tilemap", {double(m_mapId), 0, 0});
    EXPECT_STREQ(RuntimeError_LastMessage(), "draw_tilemap() - tilemap element corrupted");
    EXPECT_TRUE(Take().empty());
}

}  // namespace
