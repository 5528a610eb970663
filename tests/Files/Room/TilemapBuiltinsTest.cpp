// The tile-data word built-ins, the tile masks and the tilemap built-ins on
// a room's layers.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Main.h"
#include "support/ConsoleCapture.h"
#include "tests/Files/Room/LayerBuiltinSupport.h"

namespace {

class TilemapBuiltinsTest : public LayerBuiltinTest {
protected:
    void SetUp() override
    {
        LayerBuiltinTest::SetUp();
        m_layer = CRoom_CreateLayer(m_room, 0, "Tiles", LAYER_TYPE_ROOM);
        m_layer->xoffset = 10;
        m_layer->yoffset = 20;
        auto* ts = new CBackground();
        ts->tile_width = 3;
        ts->tile_height = 4;
        ts->tile_count = 8;
        m_tileset = Background_Add(ts, "ts");
    }
    void TearDown() override
    {
        Background_FreeAll();
        g_TileMask = TILE_DEFAULT_MASK;
        LayerBuiltinTest::TearDown();
    }

    int32_t Create(int32_t w, int32_t h)
    {
        const RValue r = Call("layer_tilemap_create", {Real(m_layer->id), Real(0), Real(0), Real(m_tileset), Real(w),
                                                       Real(h)});
        EXPECT_EQ(RValue_Kind(&r), VALUE_REF);
        return int32_t(uint32_t(r.bits));
    }

    CLayer* m_layer = nullptr;
    int32_t m_tileset = -1;
};

TEST_F(TilemapBuiltinsTest, TileDataWords)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"tile_set_index", {0, 524288}, 524288},
        {"tile_get_index", {524288}, 0},
        {"tile_set_index", {double(0x10000005u), 7}, double(0x10000007)},
        {"tile_set_empty", {double(0x30000005u)}, double(0x30000000)},
        {"tile_set_flip", {0x20000000, 0.5}, 0},
        {"tile_set_flip", {0, 0.51}, double(0x20000000)},
        {"tile_set_mirror", {double(0x80000000u), 1}, -2147483648.0 + double(0x10000000)},
        {"tile_set_rotate", {1, 1}, double(0x40000001)},
        {"tile_get_empty", {double(0x70000000u)}, 1},
        {"tile_get_empty", {1}, 0},
        {"tile_get_mirror", {double(0x10000000u)}, 1},
        {"tile_get_flip", {double(0x10000000u)}, 0},
        {"tile_get_rotate", {double(0x40000000u)}, 1},
        {"tile_get_index", {double(0xFFFFFFFFu)}, 0x7FFFF},
        {"tile_get_index", {1, 2}, -1},  // wrong count
    };
    for (const Case& c : cases) EXPECT_EQ(R(c.name, c.args), c.expected) << c.name << " " << c.args[0];
}

TEST_F(TilemapBuiltinsTest, MasksStartWithAllButTheTopBit)
{
    const int32_t map = Create(2, 2);
    EXPECT_EQ(R("tilemap_get_global_mask", {}), 2147483647.0);
    EXPECT_EQ(R("tilemap_get_mask", {double(map)}), 2147483647.0);
    R("tilemap_set_global_mask", {7});
    EXPECT_EQ(R("tilemap_get_global_mask", {}), 7.0);
    R("tilemap_set_mask", {double(map), double(0xFFFFFFFFu)});
    EXPECT_EQ(R("tilemap_get_mask", {double(map)}), 4294967295.0);
}

TEST_F(TilemapBuiltinsTest, SettingAndGettingCells)
{
    const int32_t map = Create(3, 2);
    EXPECT_EQ(R("tilemap_get_width", {double(map)}), 3);
    EXPECT_EQ(R("tilemap_set", {double(map), 5, 2, 1}), 1);
    EXPECT_EQ(R("tilemap_get", {double(map), 2, 1}), 5);
    // A tile index equal to the tile count is refused with a debug line.
    EXPECT_EQ(R("tilemap_set", {double(map), 8, 0, 0}), 0);
    EXPECT_NE(m_console.text().find("tilemap_set() - tile index outside tile set size\n"), std::string::npos);
    EXPECT_EQ(R("tilemap_get", {double(map), 0, 0}), 0);
    // A mask that clears the index bits accepts the same word, stored unmasked.
    R("tilemap_set_mask", {double(map), double(0xFFF80000u)});
    EXPECT_EQ(R("tilemap_set", {double(map), 8, 0, 0}), 1);
    EXPECT_EQ(R("tilemap_get", {double(map), 0, 0}), 8);
    // Bit 31 comes back unsigned and goes back in either form.
    R("tilemap_set_mask", {double(map), 0x7FFFFFFF});
    EXPECT_EQ(R("tilemap_set", {double(map), -2147483647.0, 1, 0}), 1);
    EXPECT_EQ(R("tilemap_get", {double(map), 1, 0}), 2147483649.0);
    // Outside the grid: false or -1, no message.
    const size_t before = m_console.text().size();
    EXPECT_EQ(R("tilemap_set", {double(map), 1, 3, 0}), 0);
    EXPECT_EQ(R("tilemap_set", {double(map), 1, 0, -1}), 0);
    EXPECT_EQ(R("tilemap_get", {double(map), 0, 2}), -1);
    EXPECT_EQ(m_console.text().size(), before);
    // A tileset that names nothing is no error for tilemap_set.
    R("tilemap_tileset", {double(map), 77});
    EXPECT_EQ(R("tilemap_set", {double(map), 100, 0, 1}), 1);
    // Not found.
    EXPECT_EQ(R("tilemap_get", {999999, 0, 0}), -1);
    EXPECT_NE(m_console.text().find("tilemap_get() - couldn't find specified tilemap\n"), std::string::npos);
}

TEST_F(TilemapBuiltinsTest, EmptyAndNegativeSizes)
{
    const int32_t empty = Create(0, 5);
    EXPECT_EQ(R("tilemap_set", {double(empty), 1, 0, 0}), 0);
    EXPECT_NE(m_console.text().find("tilemap_set() - tilemap is 0 by 0, not setting anything\n"), std::string::npos);
    EXPECT_EQ(R("tilemap_get", {double(empty), 0, 0}), -1);
    EXPECT_TRUE(m_errored);
    const int32_t negative = Create(-3, 2);
    EXPECT_EQ(R("tilemap_get_width", {double(negative)}), 0);
    // A size whose cell count overflows raises the error and makes nothing.
    const RValue r = Call("layer_tilemap_create",
                          {Real(m_layer->id), Real(0), Real(0), Real(m_tileset), Real(2147483647), Real(2147483647)});
    EXPECT_TRUE(m_errored);
    EXPECT_EQ(int32_t(uint32_t(r.bits)), -1);
}

TEST_F(TilemapBuiltinsTest, ResizeKeepsTheOverlap)
{
    const int32_t map = Create(2, 2);
    R("tilemap_set", {double(map), 1, 0, 0});
    R("tilemap_set", {double(map), 2, 1, 1});
    R("tilemap_set_width", {double(map), 3});
    EXPECT_EQ(R("tilemap_get", {double(map), 0, 0}), 1);
    EXPECT_EQ(R("tilemap_get", {double(map), 1, 1}), 2);
    EXPECT_EQ(R("tilemap_get", {double(map), 2, 1}), 0);
    R("tilemap_set_width", {double(map), 0});
    EXPECT_EQ(R("tilemap_get_width", {double(map)}), 1);
    EXPECT_EQ(R("tilemap_get", {double(map), 0, 0}), 1);
    R("tilemap_set_height", {double(map), 1});
    EXPECT_EQ(R("tilemap_get_height", {double(map)}), 1);
}

TEST_F(TilemapBuiltinsTest, CellsUnderAPoint)
{
    const int32_t map = Create(1, 2);
    R("tilemap_x", {double(map), 5});
    // Grid from (15, 20) to (18, 28) with 3 x 4 tiles.
    struct Case {
        double x, y;
        double column, row;
    };
    const Case cases[] = {
        {15, 20, 0, 0},        // on the left and top edges
        {17.999, 27.9, 0, 1},  // just inside the right edge
        {18, 20, -1, -1},      // on the right edge: outside
        {14.99, 20, -1, -1},   // just left: outside although floor gives -1
        {15, 28, -1, -1},
        {std::nan(""), 21, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R("tilemap_get_cell_x_at_pixel", {double(map), c.x, c.y}), c.column) << c.x << "," << c.y;
        EXPECT_EQ(R("tilemap_get_cell_y_at_pixel", {double(map), c.x, c.y}), c.row) << c.x << "," << c.y;
    }
    EXPECT_EQ(R("tilemap_set_at_pixel", {double(map), 3, 16, 25}), 1);
    EXPECT_EQ(R("tilemap_get", {double(map), 0, 1}), 3);
    EXPECT_EQ(R("tilemap_get_at_pixel", {double(map), 17.9, 24}), 3);
    EXPECT_EQ(R("tilemap_get_at_pixel", {double(map), 30, 24}), -1);
}

TEST_F(TilemapBuiltinsTest, LayerLookups)
{
    const int32_t first = Create(1, 1);
    const int32_t second = Create(1, 1);
    RValue name{};
    RValue_InitString(&name, "TILES");
    RValue r = Call("layer_tilemap_get_id", {name});
    // The tilemap nearer the end of the element list.
    ASSERT_NE(m_layer->elements.tail, nullptr);
    EXPECT_EQ(int32_t(uint32_t(r.bits)), m_layer->elements.tail->id);
    EXPECT_TRUE(m_layer->elements.tail->id == first || m_layer->elements.tail->id == second);
    EXPECT_EQ(R("layer_tilemap_exists", {double(m_layer->id), double(first)}), 1);
    auto* sprite = LayerElementPool_NewSprite();
    const int32_t spriteId = CRoom_AddLayerElement(m_room, m_layer, sprite, false);
    EXPECT_EQ(R("layer_tilemap_exists", {double(m_layer->id), double(spriteId)}), 0);
    // layer_tilemap_destroy removes any kind of element.
    R("layer_tilemap_destroy", {double(spriteId)});
    EXPECT_EQ(CRoom_FindLayerElement(m_room, spriteId), nullptr);
    RValue_Release(&name);
}

// ---- General layer built-ins (registered by the same routine).

TEST_F(TilemapBuiltinsTest, LayersFoundByNameInAnyCaseOrById)
{
    CLayer* back = CRoom_CreateLayer(m_room, 100, "Back", LAYER_TYPE_ROOM);
    CRoom_CreateAutomaticLayer(m_room, 50);
    RValue name{};
    RValue_InitString(&name, "bACK");
    RValue r = Call("layer_get_id", {name});
    EXPECT_EQ(uint32_t(r.bits >> 32), 0x8000006u);
    EXPECT_EQ(int32_t(uint32_t(r.bits)), back->id);
    RValue_AssignString(&name, "none");
    r = Call("layer_get_id", {name});
    EXPECT_EQ(int32_t(uint32_t(r.bits)), -1);
    RValue_Release(&name);

    EXPECT_EQ(R("layer_get_depth", {double(back->id)}), 100);
    EXPECT_EQ(R("layer_exists", {double(back->id)}), 1);
    EXPECT_EQ(R("layer_exists", {999}), 0);
    EXPECT_EQ(R("layer_get_depth", {999}), -1);
    EXPECT_NE(m_console.text().find("layer_get_depth() - layer not found in current room\n"), std::string::npos);
    EXPECT_EQ(R("layer_get_type", {double(back->id)}), 1);

    // Only automatic layers at depth 50: an array holding the reference -1.
    r = Call("layer_get_id_at_depth", {Real(50)});
    ASSERT_EQ(RValue_Kind(&r), VALUE_ARRAY);
    ASSERT_EQ(ArrayRef_Length(r.arr), 1);
    EXPECT_EQ(int32_t(uint32_t(ArrayRef_ItemAt(r.arr, 0)->bits)), -1);
    RValue_Release(&r);
    r = Call("layer_get_all", {});
    ASSERT_EQ(RValue_Kind(&r), VALUE_ARRAY);
    EXPECT_EQ(ArrayRef_Length(r.arr), 2);  // Tiles and Back, not the automatic one
    RValue_Release(&r);
}

TEST_F(TilemapBuiltinsTest, LayerValuesAndTheForcedDepth)
{
    const double layer = m_layer->id;
    R("layer_hspeed", {layer, 0.1});
    EXPECT_EQ(R("layer_get_hspeed", {layer}), double(0.1f));
    EXPECT_EQ(R("layer_get_vspeed", {999}), 0);
    EXPECT_EQ(R("layer_get_visible", {layer}), 1);
    R("layer_shader", {layer, 3});
    RValue r = Call("layer_get_shader", {Real(layer)});
    EXPECT_EQ(uint32_t(r.bits >> 32), 0x1000008u);
    EXPECT_EQ(int32_t(uint32_t(r.bits)), 3);
    r = Call("layer_get_name", {Real(layer)});
    ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(&r), "Tiles");
    RValue_Release(&r);
    EXPECT_EQ(R("layer_get_name", {999}), -1);
    R("layer_get_name", {});
    EXPECT_TRUE(m_errored);
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_get_name() - takes a layer name or ID");

    R("layer_x", {layer, 12.5});
    EXPECT_EQ(R("layer_get_x", {layer}), 12.5);
    EXPECT_EQ(m_layer->xoffset, 12.5f);
    R("layer_x", {layer});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_x() - wrong number of arguments");
    r = Call("layer_get_script_begin", {Real(999)});
    EXPECT_EQ(uint32_t(r.bits >> 32), 0x1000005u);
    EXPECT_EQ(int32_t(uint32_t(r.bits)), -1);
    R("layer_script_end", {layer, -1});
    EXPECT_EQ(R("layer_get_script_end", {layer}), -1);

    R("layer_force_draw_depth", {1, 20000});
    EXPECT_EQ(R("layer_is_draw_depth_forced", {}), 1);
    EXPECT_EQ(R("layer_get_forced_depth", {}), 16000);
    R("layer_force_draw_depth", {0, -5});
    EXPECT_EQ(R("layer_is_draw_depth_forced", {}), 0);
    Layer_SetForcedDepth(false, 0);

    Layer_SetTargetRoomIndex(4);
    EXPECT_EQ(R("layer_get_target_room", {}), 4);
    R("layer_reset_target_room", {});
    EXPECT_EQ(Layer_TargetRoomIndex(), -1);
}

TEST_F(TilemapBuiltinsTest, ElementLayerAndType)
{
    const int32_t map = Create(1, 1);
    EXPECT_EQ(R("layer_get_element_layer", {double(map)}), m_layer->id);
    EXPECT_EQ(R("layer_get_element_type", {double(map)}), double(LAYER_ELEMENT_TILEMAP));
    EXPECT_EQ(R("layer_get_element_type", {12345}), -1);
    EXPECT_NE(m_console.text().find("layer_get_element_type() - can't find specified element\n"), std::string::npos);
    R("layer_get_element_layer", {1, 2});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_get_element_layer() - takes a single parameter");
}

}  // namespace
