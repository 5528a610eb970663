// The general layer built-ins that make, remove and re-depth layers, place,
// find, activate and deactivate instances on them, list and move elements,
// and the registration order of the layer families.
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/InstanceList.h"
#include "Files/Code/String.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "tests/Files/Room/LayerBuiltinSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

class LayerBuiltinsTest : public LayerBuiltinTest {
protected:
    void SetUp() override
    {
        LayerBuiltinTest::SetUp();
        // Object 1 is a child of object 0.
        ObjectImageEntry parent;
        parent.name = "oParent";
        ObjectImageEntry child;
        child.name = "oChild";
        child.parent = 0;
        m_image = ObjectImage::Build({parent, child}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false));
        m_layer = CRoom_CreateLayer(m_room, 10, "Main", LAYER_TYPE_ROOM);
    }
    void TearDown() override
    {
        Instance_ClearPendingLists();
        LayerBuiltinTest::TearDown();
        Object_FreeAll();
    }

    CInstance* Placed(int32_t id, CLayer* layer, int32_t object = 1)
    {
        auto* instance = new CInstance(0.0f, 0.0f, id, object, false);
        CInstance_AddToIdMap(instance);
        m_instances.push_back(instance);
        CRoom_AddInstanceToGivenLayer(m_room, layer, instance, 0);
        return instance;
    }
    int32_t LayerId(const RValue& r) { return int32_t(uint32_t(r.bits)); }
    std::vector<double> Reals(RValue r)
    {
        std::vector<double> out;
        if (RValue_Kind(&r) == VALUE_ARRAY)
            for (int32_t i = 0; i < ArrayRef_Length(r.arr); ++i) out.push_back(ArrayRef_ItemAt(r.arr, i)->real);
        RValue_ReleaseIfRef(&r);
        return out;
    }

    std::vector<uint8_t> m_image;
    CLayer* m_layer = nullptr;
};

TEST_F(LayerBuiltinsTest, CreatedLayersTakeNamesTypesAndPlaces)
{
    const int32_t first = LayerId(Call("layer_create", {Real(100)}));
    const int32_t second = LayerId(Call("layer_create", {Real(100)}));
    EXPECT_NE(first, second);
    CLayer* a = CRoom_FindLayer(m_room, first);
    CLayer* b = CRoom_FindLayer(m_room, second);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->next, b);  // the later one draws first
    EXPECT_EQ(std::string(b->name), "_layer_" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", uint32_t(second));
        return std::string(hex);
    }());

    struct Case {
        const char* name;
        int32_t type;
    };
    for (const Case& c : {Case{"my_gui_layer", 2}, Case{"hud_gui_gui_layer", 4}, Case{"plain", 1}}) {
        RValue name{};
        RValue_InitString(&name, c.name);
        const int32_t id = LayerId(Call("layer_create", {Real(5), name}));
        RValue_Release(&name);
        EXPECT_EQ(CRoom_FindLayer(m_room, id)->layerType, c.type) << c.name;
    }

    const RValue bad = Call("layer_create", {});
    EXPECT_EQ(int32_t(uint32_t(bad.bits)), -1);
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_create() - must have at least 1 argument");
}

TEST_F(LayerBuiltinsTest, DepthChangesMoveTheLayerAndQueueItsInstancesOnce)
{
    CLayer* front = CRoom_CreateLayer(m_room, 0, "Front", LAYER_TYPE_ROOM);
    CInstance* instance = Placed(100001, m_layer);
    R("layer_depth", {double(m_layer->id), 10});
    EXPECT_EQ(g_DepthChangeList.count, 0);

    R("layer_depth", {double(m_layer->id), -5});
    EXPECT_EQ(m_room->layers.head, m_layer);
    EXPECT_EQ(m_layer->next, front);
    EXPECT_EQ(instance->i_depth, -5.0f);
    R("layer_depth", {double(m_layer->id), -6});
    EXPECT_EQ(g_DepthChangeList.count, 1);

    R("layer_depth", {double(m_layer->id)});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_depth() - wrong number of parameters");
    R("layer_depth", {999, 1});
    EXPECT_NE(m_console.text().find("layer_depth() - can't find specified layer\n"), std::string::npos);
}

TEST_F(LayerBuiltinsTest, InstancesFoundByIdOrByObjectAndItsAncestors)
{
    CInstance* child = Placed(100001, m_layer, 1);
    CLayer* other = CRoom_CreateLayer(m_room, 20, "Other", LAYER_TYPE_ROOM);
    struct Case {
        double layer, what, expected;
    };
    const double main = m_layer->id, second = other->id;
    for (const Case& c : {Case{main, 100001, 1}, Case{second, 100001, 0}, Case{main, 0, 1}, Case{main, 1, 1},
                          Case{second, 0, 0}, Case{main, 100005, 0}})
        EXPECT_EQ(R("layer_has_instance", {c.layer, c.what}), c.expected) << c.layer << " " << c.what;
    EXPECT_NE(m_console.text().find("layer_has_instance() - could not find specified instance\n"), std::string::npos);

    R("layer_add_instance", {second, 100001});
    EXPECT_EQ(child->layerId, other->id);
    EXPECT_EQ(R("layer_has_instance", {second, 100001}), 1);
    const RValue found = Call("layer_instance_get_instance", {Real(other->elements.head->id)});
    EXPECT_EQ(uint32_t(found.bits >> 32), 0x4000001u);
    EXPECT_EQ(int32_t(uint32_t(found.bits)), 100001);
    R("layer_add_instance", {second, 100077});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_add_instance() - could not find specified instance");
    const RValue none = Call("layer_instance_get_instance", {Real(424242)});
    EXPECT_EQ(uint32_t(none.bits >> 32), 0x4000001u);
    EXPECT_EQ(int32_t(uint32_t(none.bits)), -4);
}

TEST_F(LayerBuiltinsTest, AddingToAnotherRoomReplacesTheInstanceElement)
{
    CRoom* asset = NewRoom();
    CLayer* from = CRoom_CreateAutomaticLayer(asset, 3);
    CLayer* into = CRoom_CreateLayer(asset, 4, "Into", LAYER_TYPE_ROOM);
    CRoom_PlaceInstanceElement(asset, from, 100050);
    const int32_t oldElement = from->elements.head->id;
    CRoom_PlaceInstanceElement(asset, into, 100050);
    EXPECT_EQ(CRoom_FindLayer(asset, from->id), nullptr);  // the emptied automatic layer went
    ASSERT_EQ(into->elements.count, 1);
    EXPECT_NE(into->elements.head->id, oldElement);
    EXPECT_EQ(CRoom_FindLayerIdOfInstance(asset, 100050), into->id);
}

TEST_F(LayerBuiltinsTest, ActivationWalksStopAtTheBoundary)
{
    CInstance* a = Placed(100001, m_layer);
    CInstance* b = Placed(100002, m_layer);
    R("instance_deactivate_layer", {double(m_layer->id)});
    EXPECT_TRUE((a->m_Instflags & INSTANCE_DEACTIVATED) != 0 && (b->m_Instflags & INSTANCE_DEACTIVATED) != 0);
    // The head instance active again: a deactivation walk now does it alone
    // and stops at the first deactivated one.
    b->m_Instflags &= ~INSTANCE_DEACTIVATED;
    a->m_Instflags &= ~INSTANCE_DEACTIVATED;
    CInstance* c = Placed(100003, m_layer);  // new head
    c->m_Instflags |= INSTANCE_DEACTIVATED;
    R("instance_deactivate_layer", {double(m_layer->id)});
    EXPECT_EQ(a->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    // From the tail: a and b are active, so nothing is activated.
    EXPECT_EQ(R("instance_activate_layer", {double(m_layer->id)}), 0);
    EXPECT_NE(c->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_EQ(R("instance_activate_layer", {999}), 0);
}

TEST_F(LayerBuiltinsTest, HidingAGuiLayerDeactivatesItsInstances)
{
    CLayer* gui = CRoom_CreateLayer(m_room, 0, "hud", LAYER_TYPE_GUI_UI);
    CInstance* onGui = Placed(100001, gui);
    CInstance* plain = Placed(100002, m_layer);
    R("layer_set_visible", {double(gui->id), 0});
    R("layer_set_visible", {double(m_layer->id), 0});
    EXPECT_EQ(gui->visible, 0);
    EXPECT_EQ(m_layer->visible, 0);
    EXPECT_NE(onGui->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_EQ(plain->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    R("layer_set_visible", {double(gui->id), 1});
    EXPECT_EQ(onGui->m_Instflags & INSTANCE_DEACTIVATED, 0u);
}

TEST_F(LayerBuiltinsTest, ElementsListedMovedAndDestroyed)
{
    CInstance* gone = Placed(100001, m_layer);
    CInstance* kept = Placed(100002, m_layer);
    auto* sprite = LayerElementPool_NewSprite();
    const int32_t spriteId = CRoom_AddLayerElement(m_room, m_layer, sprite, false);
    gone->m_Instflags |= INSTANCE_DELETED;
    const double keptElement = m_room->instanceElements.GetAs<CLayerElement>(100002)->id;
    EXPECT_EQ(Reals(Call("layer_get_all_elements", {Real(m_layer->id)})),
              (std::vector<double>{keptElement, double(spriteId)}));
    EXPECT_EQ(R("layer_get_all_elements", {999}), -1);
    gone->m_Instflags &= ~INSTANCE_DELETED;

    CLayer* gui = CRoom_CreateLayer(m_room, 0, "hud", LAYER_TYPE_GUI_UI);
    R("layer_element_move", {keptElement, double(gui->id)});
    EXPECT_EQ(kept->layerId, gui->id);
    EXPECT_NE(kept->m_Instflags & INSTANCE_FLAG_ON_GUI_LAYER, 0u);
    EXPECT_EQ(R("layer_get_element_layer", {keptElement}), gui->id);
    R("layer_element_move", {keptElement, 999});
    EXPECT_NE(m_console.text().find("layer_element_move() - can't find target layer\n"), std::string::npos);
    R("layer_element_move", {1});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_element_move() - takes two parameters");

    RValue name{};
    RValue_InitString(&name, "MAIN");  // names match in any case
    Call("layer_destroy_instances", {name});
    RValue_Release(&name);
    EXPECT_EQ(InstanceIds(m_layer), (std::vector<int32_t>{-1}));  // the sprite stays
    R("layer_destroy", {double(m_layer->id)});
    EXPECT_EQ(CRoom_FindLayer(m_room, m_layer->id), nullptr);
    R("layer_destroy", {double(m_layer->id)});
    EXPECT_NE(m_console.text().find("layer_destroy() - layer not found in current room\n"), std::string::npos);
    m_layer = nullptr;
}

TEST_F(LayerBuiltinsTest, FamiliesRegisterInTheirOrderWithTheirCounts)
{
    Function_FreeTable();
    const struct {
        void (*registerFamily)();
        int32_t count;
        const char* first;
        const char* last;
    } families[] = {
        {Layer_RegisterGeneralBuiltins, 40, "layer_get_id", "layer_get_type"},
        {Layer_RegisterBackgroundBuiltins, 27, "layer_background_get_id", "layer_background_get_speed"},
        {Layer_RegisterSpriteBuiltins, 24, "layer_sprite_get_id", "layer_sprite_get_y"},
        {Layer_RegisterInstanceLayerBuiltins, 2, "instance_activate_layer", "instance_deactivate_layer"},
        {Layer_RegisterTilemapElementBuiltins, 4, "layer_tilemap_get_id", "layer_tilemap_destroy"},
        {Layer_RegisterTilemapBuiltins, 24, "tilemap_tileset", "tilemap_get_frame"},
        {Layer_RegisterTilesetBuiltins, 4, "tileset_get_texture", "tileset_get_info"},
        {Layer_RegisterTileDrawBuiltins, 2, "draw_tilemap", "draw_tile"},
        {Layer_RegisterTileWordBuiltins, 10, "tile_set_empty", "tile_get_rotate"},
        {Layer_RegisterTileElementBuiltins, 21, "layer_tile_exists", "layer_tile_get_visible"},
        {Layer_RegisterInstanceElementBuiltins, 1, "layer_instance_get_instance", "layer_instance_get_instance"},
        {Layer_RegisterSequenceElementBuiltins, 26, "layer_sequence_create", "layer_sequence_get_length"},
        {Layer_RegisterSequenceInstanceBuiltins, 1, "sequence_instance_exists", "sequence_instance_exists"},
        {Layer_RegisterTextBuiltins, 40, "layer_text_get_id", "layer_text_get_wrap"},
    };
    int32_t at = 0;
    for (const auto& f : families) {
        f.registerFamily();
        EXPECT_STREQ(Function_Entry(at)->name, f.first);
        at += f.count;
        EXPECT_STREQ(Function_Entry(at - 1)->name, f.last);
    }
    EXPECT_EQ(Function_Entry(at), nullptr);
    EXPECT_EQ(at, 226);
    // The whole family registers the same names in the same places.
    std::vector<std::string> byFamily;
    for (int32_t i = 0; i < at; ++i) byFamily.emplace_back(Function_Entry(i)->name);
    Function_FreeTable();
    Layer_RegisterBuiltins();
    for (int32_t i = 0; i < at; ++i) EXPECT_EQ(Function_Entry(i)->name, byFamily[size_t(i)]) << i;
    EXPECT_EQ(Function_Entry(at), nullptr);
    int32_t id = -1;
    struct Count {
        const char* name;
        int32_t count;
    };
    for (const Count& c : {Count{"layer_set_target_room", 1}, Count{"layer_get_target_room", 0},
                           Count{"layer_get_all", 0}, Count{"layer_create", 2}, Count{"tilemap_get_global_mask", 0},
                           Count{"tilemap_set_width", 1}, Count{"layer_sequence_create", 4}}) {
        ASSERT_TRUE(Function_Lookup(c.name, &id)) << c.name;
        EXPECT_EQ(Function_Entry(id)->argCount, c.count) << c.name;
    }
    ASSERT_TRUE(Function_Lookup("layer_set_target_room", &id));
    EXPECT_STREQ(Function_Entry(id - 1)->name, "layer_get_shader");
}

}  // namespace
