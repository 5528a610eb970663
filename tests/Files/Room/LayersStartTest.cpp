// The room start and room end passes over a room's layers: instantiating and
// unbinding elements, placing instances without a layer, and the element
// clean-ups of the start pass.
#include <gtest/gtest.h>

#include "Files/Room/Room_LayersStart.h"
#include "tests/Files/Room/LayerTestSupport.h"

namespace {

class LayersStartTest : public LayerTest {
protected:
    CLayerInstanceElement* InstanceElement(CRoom* room, CLayer* layer, int32_t instanceId)
    {
        auto* element = LayerElementPool_NewOf<CLayerInstanceElement>();
        element->id = LayerElement_NewId();
        element->inst_id = instanceId;
        CRoom_LinkLayerElement(room, layer, element, true);
        return element;
    }
};

TEST_F(LayersStartTest, TileBlockOf33TilesGetsTwoChunksAndGivesThemBackAtRoomEnd)
{
    CRoom* room = NewRoom();
    CLayer* layer = CRoom_CreateLayer(room, 0, "Tiles", LAYER_TYPE_ROOM);
    std::vector<LayerTileRecord> records(33);
    std::vector<LayerTileRecord*> pointers;
    for (int32_t i = 0; i < 33; ++i) {
        records[size_t(i)] = LayerTileRecord{i * 16, -i, 3, 0, 0, 16, 16, 100 + i, i, 1.0f, 2.0f, 0x80123456u};
        pointers.push_back(&records[size_t(i)]);
    }
    LayerTileTable table{33, pointers.data()};
    auto* block = LayerElementPool_NewOf<CLayerTileBlockElement>();
    block->tileTable = LayerTileTable_Duplicate(&table);
    CRoom_AddLayerElement(room, layer, block, false);

    CRoom_InstantiateLayers(room);
    EXPECT_TRUE(block->instantiated);
    EXPECT_EQ(block->tileCount, 33);
    ASSERT_EQ(block->tileChunks.count, 2);
    EXPECT_EQ(block->tileChunks.head->used, 32);
    EXPECT_EQ(block->tileChunks.tail->used, 1);
    const LayerPreparedTile& last = block->tileChunks.tail->tiles[0];
    EXPECT_EQ(last.x, 512.0f);
    EXPECT_EQ(last.y, -32.0f);
    EXPECT_EQ(last.depth, 132.0f);
    EXPECT_EQ(last.tileId, 32);
    EXPECT_EQ(last.yscale, 2.0f);
    EXPECT_EQ(last.blend, 0x123456u);
    EXPECT_FLOAT_EQ(last.alpha, 128.0f / 255.0f);
    EXPECT_EQ(last.visible, 1);

    const int32_t freeChunks = LayerPool_Figures(LAYER_POOL_CHUNKS).freeCount;
    CRoom_UnbindLayersAtEnd(room);
    EXPECT_FALSE(block->instantiated);
    EXPECT_EQ(block->tileChunks.count, 0);
    EXPECT_EQ(LayerPool_Figures(LAYER_POOL_CHUNKS).freeCount, freeChunks + 2);
}

TEST_F(LayersStartTest, DeactivatedInstancesEndAtTheTailInReverseOrder)
{
    CRoom* room = NewRoom();
    CLayer* layer = CRoom_CreateLayer(room, 0, "Things", LAYER_TYPE_ROOM);
    CInstance* a = NewInstance(100001, 0.0f);
    CInstance* b = NewInstance(100002, 0.0f);
    CInstance* c = NewInstance(100003, 0.0f);
    a->m_Instflags |= INSTANCE_DEACTIVATED;
    b->m_Instflags |= INSTANCE_DEACTIVATED;
    InstanceElement(room, layer, a->id);
    InstanceElement(room, layer, b->id);
    InstanceElement(room, layer, c->id);
    auto* sprite = LayerElementPool_NewSprite();
    CRoom_AddLayerElement(room, layer, sprite, false);  // after the active instances

    CRoom_InstantiateLayers(room);
    EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{100003, -1, 100002, 100001}));
    EXPECT_TRUE(sprite->instantiated);
    for (CInstance* instance : {a, b, c}) {
        EXPECT_NE(instance->m_Instflags & INSTANCE_FLAG_ON_LAYER, 0u);
        EXPECT_EQ(instance->layerId, layer->id);
    }
}

TEST_F(LayersStartTest, ElementsOfMissingInstancesLeaveAndAnEmptiedAutomaticLayerGoes)
{
    CRoom* room = NewRoom();
    CLayer* automatic = CRoom_CreateAutomaticLayer(room, 5);
    const int32_t automaticId = automatic->id;
    CLayer* named = CRoom_CreateLayer(room, 9, "Kept", LAYER_TYPE_ROOM);
    const int32_t lost = InstanceElement(room, automatic, 555)->id;
    const int32_t lostToo = InstanceElement(room, named, 556)->id;
    CRoom_AddLayerElement(room, named, LayerElementPool_NewSprite(), false);

    CRoom_InstantiateLayers(room);
    EXPECT_EQ(CRoom_FindLayer(room, automaticId), nullptr);
    EXPECT_EQ(CRoom_FindLayerElement(room, lost), nullptr);
    EXPECT_EQ(CRoom_FindLayerElement(room, lostToo), nullptr);
    EXPECT_EQ(named->elements.count, 1);
    EXPECT_EQ(LayerCount(room), 1);
}

TEST_F(LayersStartTest, InstancesWithoutLayerGoOnTheirRecordedLayerOrByDepth)
{
    CRoom* room = NewRoom();
    CLayer* named = CRoom_CreateLayer(room, 40, "Named", LAYER_TYPE_ROOM);
    CInstance* recorded = NewInstance(100001, 3.0f);
    recorded->layerId = named->id;
    CInstance* deep = NewInstance(100002, 7.9f);
    CInstance* deepToo = NewInstance(100003, 7.2f);
    CInstance* negative = NewInstance(100004, -7.9f);

    CRoom_InstantiateLayers(room);
    EXPECT_EQ(recorded->layerId, named->id);
    EXPECT_EQ(deep->layerId, deepToo->layerId);
    CLayer* seven = CRoom_FindLayer(room, deep->layerId);
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->automatic);
    EXPECT_EQ(seven->depth, 7);
    EXPECT_EQ(CRoom_FindLayer(room, negative->layerId)->depth, -7);
    EXPECT_EQ(Order(room), "-7* 7* 40");
}

TEST_F(LayersStartTest, BindingTakesTheInstanceOffItsOlderElement)
{
    CRoom* room = NewRoom();
    CLayer* older = CRoom_CreateLayer(room, 0, "Old", LAYER_TYPE_ROOM);
    CLayer* gui = CRoom_CreateLayer(room, 0, "Gui", LAYER_TYPE_GUI_UI);
    CInstance* instance = NewInstance(100001, 0.0f);
    CRoom_AddInstanceToGivenLayer(room, older, instance, 0);
    ASSERT_EQ(older->elements.count, 1);
    CLayerInstanceElement* element = InstanceElement(room, gui, instance->id);

    CRoom_InstantiateLayerElement(room, gui, element);
    EXPECT_EQ(older->elements.count, 0);
    EXPECT_EQ(element->instance, instance);
    EXPECT_EQ(instance->layerId, gui->id);
    EXPECT_EQ(instance->m_Instflags & INSTANCE_FLAG_LAYER_BITS, INSTANCE_FLAG_LAYER_BITS);
    EXPECT_EQ(room->instanceElements.GetAs<CLayerElement>(instance->id), element);

    // The room end unbinds room layers only: the GUI layer's instance stays bound.
    CRoom_UnbindLayersAtEnd(room);
    EXPECT_EQ(element->instance, instance);
    CRoom_UninstantiateLayerElement(room, element);
    EXPECT_EQ(instance->m_Instflags & INSTANCE_FLAG_LAYER_BITS, 0u);
    EXPECT_EQ(instance->layerId, -1);
    EXPECT_EQ(element->instance, nullptr);
}

}  // namespace
