// The collision queries' target forms and result lists, and tilemaps as
// targets: a fixture tile set whose tile image holds an asymmetric block,
// checked for all eight mirror, flip and rotation codes against a per-pixel
// oracle written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Conversion.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/CollisionQueries.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "tests/Files/Run/InstanceBuiltinTestSupport.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"

namespace {

constexpr uint32_t kTilemapTag = 0x100000C;
constexpr int32_t kTile = 8;
// The block set in tile image 1, in tile-local source pixels.
constexpr double kBlockW = 3, kBlockH = 5;

class CollisionQueryTest : public InstanceBuiltinCallTest {
protected:
    void SetUp() override
    {
        InstanceBuiltinCallTest::SetUp();
        g_TileMask = TILE_DEFAULT_MASK;
        // Two 8 x 8 images side by side: image 0 all set, image 1 the block.
        m_tileSprite = spritetest::MakeBitmapSprite(2 * kTile, kTile, 0, 0, {[](int32_t x, int32_t y) {
            return x < kTile || (x - kTile < kBlockW && y < kBlockH);
        }});
        auto* tileset = new CBackground();
        tileset->tile_width = tileset->tile_height = kTile;
        tileset->frame_count = 1;
        tileset->tile_count = 3;
        tileset->frames = m_frames;
        tileset->sprite = m_tileSprite;
        m_tileset = Background_Add(tileset, "tsCollision");
        m_layer = CRoom_CreateLayer(m_room, 0, "Tiles", LAYER_TYPE_ROOM);
        m_layer->xoffset = 20;
        m_layer->yoffset = 10;
        m_map = LayerElementPool_NewOf<CLayerTilemapElement>();
        m_map->tileset_index = m_tileset;
        m_map->x = 4;  // the map's origin: (24, 10)
        m_map->width = 3;
        m_map->height = 1;
        m_map->tiles = m_cells;
        m_mapId = CRoom_AddLayerElement(m_room, m_layer, m_map, false);
    }
    void TearDown() override
    {
        m_map->tiles = nullptr;  // the test's cells
        for (int32_t list : m_lists) DS_DestroyList(list);
        Background_FreeAll();
        InstanceBuiltinCallTest::TearDown();
    }

    RValue MapRef() const { return Ref(kTilemapTag, m_mapId); }
    static bool IsMapRef(const RValue& v, int32_t id)
    {
        return RValue_Kind(&v) == VALUE_REF && uint32_t(v.bits >> 32) == kTilemapTag && int32_t(uint32_t(v.bits)) == id;
    }
    int32_t NewList() { return m_lists.emplace_back(DS_CreateList()); }
    // The list's entries: instance ids, or -1 for the tilemap.
    std::vector<int64_t> Entries(int32_t list)
    {
        std::vector<int64_t> out;
        CDS_List* l = DS_ListAt(list);
        for (int32_t i = 0; l != nullptr && i < l->Size(); ++i) {
            const RValue& v = *l->GetItem(i);
            out.push_back(IsMapRef(v, m_mapId) ? -1 : RefIndex(v));
        }
        return out;
    }

    // Cell 0: tile 1 (image 1); cell 1: tile 2, whose image is 0; cell 2: tile 7, past the tile count.
    uint32_t m_cells[3] = {1, 2, 7};
    uint32_t m_frames[3] = {0, 1, 0};
    int32_t m_tileSprite = -1;
    int32_t m_tileset = -1;
    CLayer* m_layer = nullptr;
    CLayerTilemapElement* m_map = nullptr;
    int32_t m_mapId = -1;
    std::vector<int32_t> m_lists;
};

// Whether the tile shown with a cell code covers room-local (lx, ly) of its
// cell: the cell's unit square is turned k quarter turns, then mirrored
// and flipped, and sampled in the source tile.
bool OracleSet(double lx, double ly, uint32_t code)
{
    double u = lx / kTile, v = ly / kTile;
    for (uint32_t k = (code >> 30) & 1u; k > 0; --k) {
        const double t = u;
        u = v;
        v = 1.0 - t;
    }
    if ((code & TILE_MIRROR) != 0) u = 1.0 - u;
    if ((code & TILE_FLIP) != 0) v = 1.0 - v;
    return u * kTile < kBlockW && v * kTile < kBlockH;
}
// The oracle's answer when it is the same everywhere within `margin`, else -1.
int32_t OracleClear(double lx, double ly, uint32_t code, double margin)
{
    const bool centre = OracleSet(lx, ly, code);
    for (double dx : {-margin, 0.0, margin})
        for (double dy : {-margin, 0.0, margin}) {
            const double x = std::clamp(lx + dx, 0.0, kTile - 1e-3), y = std::clamp(ly + dy, 0.0, kTile - 1e-3);
            if (OracleSet(x, y, code) != centre) return -1;
        }
    return centre ? 1 : 0;
}

TEST_F(CollisionQueryTest, TilemapTestsFollowTheTileTransformForAllEightCodes)
{
    const float ox = 24, oy = 10;  // the map's origin with its layer's offset
    CInstance* probe = At(kBall, 200, 200);
    probe->i_imagescalex = probe->i_imagescaley = 0.1f;  // a 1 x 1 box
    for (uint32_t code = 0; code < 8; ++code) {
        const uint32_t bits = ((code & 1u) ? TILE_MIRROR : 0u) | ((code & 2u) ? TILE_FLIP : 0u) |
                              ((code & 4u) ? TILE_ROTATE : 0u);
        m_cells[0] = 1u | bits;
        SCOPED_TRACE(code);
        int32_t checked = 0;
        for (double ly = 0.5; ly < kTile; ly += 1.0)
            for (double lx = 0.5; lx < kTile; lx += 1.0) {
                const float x = ox + float(lx), y = oy + float(ly);
                const int32_t point = OracleClear(lx, ly, bits, 1.0);
                if (point >= 0) {
                    EXPECT_EQ(Tilemap_PointPlace(x, y, m_mapId, nullptr), point == 1) << lx << "," << ly;
                    ++checked;
                }
                const int32_t area = OracleClear(lx, ly, bits, 1.5);
                if (area < 0) continue;
                EXPECT_EQ(Tilemap_CollisionRect(x - 0.4f, y - 0.4f, x + 0.4f, y + 0.4f, m_mapId, nullptr, true),
                          area == 1)
                    << lx << "," << ly;
                EXPECT_EQ(Tilemap_CollisionEllipse(x - 0.4f, y - 0.4f, x + 0.4f, y + 0.4f, m_mapId, nullptr, true),
                          area == 1)
                    << lx << "," << ly;
                EXPECT_EQ(Tilemap_CollisionLine(x - 0.4f, y, x + 0.4f, y, m_mapId, nullptr, true), area == 1)
                    << lx << "," << ly;
                EXPECT_EQ(Tilemap_InstancePlace(probe, x - 0.5f, y - 0.5f, m_mapId, nullptr, true), area == 1)
                    << lx << "," << ly;
                EXPECT_EQ(probe->i_x, 200.0f);  // put back
            }
        EXPECT_GT(checked, 20);
    }

    // Without precision the whole counting cell meets.
    m_cells[0] = 1u;
    EXPECT_TRUE(Tilemap_CollisionRect(ox + 7, oy + 7, ox + 7.5f, oy + 7.5f, m_mapId, nullptr, false));
    EXPECT_FALSE(Tilemap_CollisionRect(ox + 7, oy + 7, ox + 7.5f, oy + 7.5f, m_mapId, nullptr, true));
}

TEST_F(CollisionQueryTest, CellsThatDoNotCountNeverCollide)
{
    // Cell 1 shows image 0 (all set in the sprite) through a 0 in the table;
    // cell 2's tile index is past the tile count.
    for (int32_t cell : {1, 2}) {
        SCOPED_TRACE(cell);
        const float x0 = 24.0f + float(cell * kTile), y0 = 10.0f;
        EXPECT_FALSE(Tilemap_PointPlace(x0 + 4, y0 + 4, m_mapId, nullptr));
        EXPECT_FALSE(Tilemap_CollisionRect(x0, y0, x0 + 7, y0 + 7, m_mapId, nullptr, false));
        EXPECT_FALSE(Tilemap_CollisionEllipse(x0, y0, x0 + 7, y0 + 7, m_mapId, nullptr, false));
        EXPECT_FALSE(Tilemap_CollisionLine(x0, y0, x0 + 7, y0 + 7, m_mapId, nullptr, false));
    }
    // A frame past the frames per tile reads nothing either.
    m_map->frame = 5.0f;
    EXPECT_FALSE(Tilemap_CollisionRect(24, 10, 31, 17, m_mapId, nullptr, false));
    m_map->frame = 0.0f;
    EXPECT_TRUE(Tilemap_CollisionRect(24, 10, 31, 17, m_mapId, nullptr, false));
    // Shapes beyond the map, and ids that name no tilemap.
    EXPECT_FALSE(Tilemap_CollisionRect(-1e9f, -1e9f, 1e9f, 9, m_mapId, nullptr, false));
    EXPECT_FALSE(Tilemap_PointPlace(std::numeric_limits<float>::quiet_NaN(), 12, m_mapId, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(25, 11, m_mapId + 1000, nullptr));
}

TEST_F(CollisionQueryTest, TargetsTriedInArrayOrder)
{
    // A wall on the line, and the map's solid cell further along it.
    CInstance* wall = At(kWall, 0, 5);
    const float y = 10 + 1;  // through the block's top rows
    auto line = [&](RValue target) {
        return Call("collision_line", nullptr, {Num(0), Num(y), Num(40), Num(y), target, Num(0), Num(0)});
    };
    EXPECT_TRUE(IsMapRef(line(Array({MapRef(), Num(kWall)})), m_mapId));
    EXPECT_EQ(RefIndex(line(Array({Num(kWall), MapRef()}))), wall->id);
    EXPECT_EQ(RefIndex(line(Array({}))), -4);
    // instance_position with a tilemap: only on a counting tile.
    EXPECT_TRUE(IsMapRef(Call("instance_position", nullptr, {Num(25), Num(11), MapRef()}), m_mapId));
    EXPECT_EQ(RefIndex(Call("instance_position", nullptr, {Num(35), Num(11), MapRef()})), -4);
    EXPECT_EQ(Real(Call("position_meeting", nullptr, {Num(25), Num(11), Array({Num(kBall), MapRef()})})), 1.0);
}

TEST_F(CollisionQueryTest, ListFormsCountOrderAndKeepDuplicates)
{
    CInstance* far = At(kBall, 40, 5);
    CInstance* near = At(kBall, 10, 5);
    CInstance* mid = At(kBall, 25, 5);
    const int32_t list = NewList();

    // Unordered: found order (room order), an instance met twice listed twice.
    EXPECT_EQ(Real(Call("collision_circle_list", nullptr,
                        {Num(0), Num(5), Num(100), Array({Num(kBall), Num(near->id)}), Num(0), Num(0), Num(list),
                         Num(0)})),
              4.0);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{far->id, near->id, mid->id, near->id}));
    DS_ListAt(list)->Clear();

    // Ordered from the circle's centre to each instance's position.
    EXPECT_EQ(Real(Call("collision_circle_list", nullptr,
                        {Num(30), Num(5), Num(100), Num(kBall), Num(0), Num(0), Num(list), Num(1)})),
              3.0);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{mid->id, far->id, near->id}));
    DS_ListAt(list)->Clear();

    // A line orders from its first end; the tilemap by its own position (24 + 4 -> 4, 0).
    EXPECT_EQ(Real(Call("collision_line_list", nullptr,
                        {Num(60), Num(12), Num(0), Num(12), Array({Num(kBall), MapRef()}), Num(0), Num(0), Num(list),
                         Num(1)})),
              4.0);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{far->id, mid->id, near->id, -1}));
    DS_ListAt(list)->Clear();

    // NaN positions sort after every number.
    mid->i_x = std::numeric_limits<float>::quiet_NaN();
    CDS_List hits;
    for (CInstance* i : {mid, far, near}) {
        RValue v;
        RValue_InitObject(&v, AsObject(i));
        hits.Add(&v);
    }
    CollisionResults_AddToList(&hits, DS_ListAt(list), 0, 0, true);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{near->id, far->id, mid->id}));

    // A missing ds_list leaves the result undefined.
    EXPECT_EQ(RValue_Kind(&Call("collision_point_list", nullptr,
                                {Num(45), Num(5), Num(kBall), Num(0), Num(0), Num(list + 100), Num(0)})),
              uint32_t(VALUE_UNDEFINED));
}

TEST_F(CollisionQueryTest, ReferenceMessagesSelfAndSnapping)
{
    CInstance* self = At(kBall, 0, 0);
    CInstance* ball = At(kBall, 5, 0);
    // A sprite reference: reported with its type word, then used as an object index.
    EXPECT_EQ(RefIndex(Call("collision_point", self, {Num(7), Num(5), Ref(0x1000001, kBall), Num(0), Num(1)})),
              ball->id);
    EXPECT_EQ(LastError(), "collision_point being called with handle that isn't a tilemap, instance or object "
                           "16777217\n");
    Call("collision_circle", self, {Num(7), Num(5), Num(1), Ref(0x1000001, kBall), Num(0), Num(1)});
    EXPECT_EQ(LastError(), "Collision test being called with handle that isn't a tilemap, instance or object "
                           "16777217\n");

    // -1 means self only for place_meeting, and self never meets itself.
    EXPECT_EQ(Real(Call("place_meeting", self, {Num(0), Num(0), Num(-1)})), 0.0);
    EXPECT_EQ(RefIndex(Call("instance_place", self, {Num(0), Num(0), Num(-1)})), -4);
    EXPECT_EQ(Real(Call("place_meeting", self, {Num(0), Num(0), Num(ball->id)})), 1.0);
    EXPECT_EQ(Real(Call("place_empty", self, {Num(0), Num(0), Array({Num(kWall), Num(ball->id)})})), 0.0);
    EXPECT_EQ(Real(Call("place_empty", self, {Num(100), Num(100)})), 1.0);
    EXPECT_EQ(Real(Call("place_meeting", self, {Num(20), Num(10), MapRef()})), 1.0);

    struct Snap {
        float x;
        double expected;
    };
    for (Snap s : {Snap{32.0005f, 1}, Snap{32.01f, 0}}) {
        self->i_x = s.x;
        self->i_y = 48;
        EXPECT_EQ(Real(Call("place_snapped", self, {Num(16), Num(16)})), s.expected) << s.x;
    }

    int32_t id = -1;
    ASSERT_TRUE(Function_Lookup("place_empty", &id));
    EXPECT_EQ(Function_Entry(id)->argCount, 2);
    ASSERT_TRUE(Function_Lookup("instance_position_list", &id));
    EXPECT_EQ(Function_Entry(id)->argCount, 4);
}

}  // namespace
