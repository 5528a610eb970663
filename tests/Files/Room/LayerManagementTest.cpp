#include <gtest/gtest.h>

#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "tests/Files/Room/LayerTestSupport.h"

namespace {

using LayerModelTest = LayerTest;
using LayerPoolTest = LayerTest;
using LayerManagementTest = LayerTest;

TEST_F(LayerModelTest, FreshRecordsHoldTheirDefaults)
{
    CLayer* layer = LayerPool_NewLayer();
    EXPECT_EQ(layer->id, -1);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(layer->visible, 1);
    EXPECT_EQ(layer->layerType, 1);
    EXPECT_EQ(layer->name, nullptr);
    EXPECT_EQ(RValue_Kind(&layer->beginScript), VALUE_REAL);
    EXPECT_EQ(layer->beginScript.real, -1.0);
    EXPECT_EQ(layer->endScript.real, -1.0);
    EXPECT_EQ(RValue_Kind(&layer->effect), VALUE_UNDEFINED);
    EXPECT_EQ(layer->effectEnabled, 1);
    EXPECT_EQ(layer->effectToBeEnabled, 1);
    EXPECT_EQ(layer->shaderID, -1);
    EXPECT_EQ(layer->elements.count, 0);
    LayerPool_ReturnLayer(layer);

    // Blend colours differ between kinds.
    CLayerTextElement* text = LayerElementPool_NewText();
    CLayerSpriteElement* sprite = LayerElementPool_NewSprite();
    CLayerParticleSystemElement* particles = LayerElementPool_NewParticleSystem();
    EXPECT_EQ(text->type, LAYER_ELEMENT_TEXT);
    EXPECT_EQ(text->blend, 0x00FFFFFFu);
    EXPECT_EQ(sprite->image_blend, 0xFFFFFFFFu);
    EXPECT_EQ(particles->blend, 0x00FFFFFFu);
    EXPECT_EQ(text->frame_width, -1.0f);
    EXPECT_EQ(sprite->frame_head_direction, 1.0f);
    EXPECT_EQ(text->id, -1);
    LayerElementPool_Return(text);
    LayerElementPool_Return(sprite);
    LayerElementPool_Return(particles);
}

TEST_F(LayerPoolTest, ARecordReturnedAndTakenAgainIsTheSameRecordWithFreshValues)
{
    CLayerSpriteElement* sprite = LayerElementPool_NewSprite();
    sprite->id = 12;
    sprite->sprite_index = 3;
    sprite->image_blend = 0x123456;
    sprite->orderKey = 9;
    sprite->instantiated = 1;
    sprite->clipRect = static_cast<float*>(MemoryManager_Allocate(16, __FILE__, __LINE__, true));
    LayerElementPool_Return(sprite);
    CLayerSpriteElement* again = LayerElementPool_NewSprite();
    EXPECT_EQ(again, sprite);
    EXPECT_EQ(again->id, -1);
    EXPECT_EQ(again->sprite_index, -1);
    EXPECT_EQ(again->image_blend, 0xFFFFFFFFu);
    EXPECT_EQ(again->orderKey, 0);
    EXPECT_EQ(again->instantiated, 0);
    EXPECT_EQ(again->clipRect, nullptr);
    EXPECT_EQ(again->layer, nullptr);
    LayerElementPool_Return(again);

    CLayer* layer = LayerPool_NewLayer();
    layer->id = 5;
    layer->depth = 40;
    layer->automatic = 1;
    LayerPool_ReturnLayer(layer);
    CLayer* layerAgain = LayerPool_NewLayer();
    EXPECT_EQ(layerAgain, layer);
    EXPECT_EQ(layerAgain->id, -1);
    EXPECT_EQ(layerAgain->depth, 0);
    EXPECT_EQ(layerAgain->automatic, 0);
    LayerPool_ReturnLayer(layerAgain);
}

TEST_F(LayerPoolTest, PoolsGrowInDoublingBlocks)
{
    LayerPoolFigures start = LayerPool_Figures(LAYER_ELEMENT_TILE);
    EXPECT_EQ(start.freeCount, 1024);
    EXPECT_EQ(start.allocated, 1024);
    std::vector<CLayerElement*> taken;
    for (int i = 0; i < 1024; ++i) taken.push_back(LayerElementPool_New(LAYER_ELEMENT_TILE));
    EXPECT_EQ(LayerPool_Figures(LAYER_ELEMENT_TILE).allocated, 1024);
    taken.push_back(LayerElementPool_New(LAYER_ELEMENT_TILE));  // the 1025th
    EXPECT_EQ(LayerPool_Figures(LAYER_ELEMENT_TILE).allocated, 2048);
    EXPECT_EQ(LayerPool_Figures(LAYER_ELEMENT_TILE).freeCount, 1023);
    for (int i = 0; i < 1023; ++i) taken.push_back(LayerElementPool_New(LAYER_ELEMENT_TILE));
    taken.push_back(LayerElementPool_New(LAYER_ELEMENT_TILE));
    EXPECT_EQ(LayerPool_Figures(LAYER_ELEMENT_TILE).allocated, 4096);
    for (CLayerElement* e : taken) LayerElementPool_Return(e);
    EXPECT_EQ(LayerPool_Figures(LAYER_ELEMENT_TILE).freeCount, 4096);

    // Unknown kinds come from no pool.
    EXPECT_EQ(LayerElementPool_New(10), nullptr);
    // A second preparation fills nothing more.
    LayerPools_Init();
    EXPECT_EQ(LayerPool_Figures(0).allocated, 32);
    EXPECT_EQ(LayerPool_Figures(LAYER_ELEMENT_INSTANCE).allocated, 256);
}

TEST_F(LayerManagementTest, LayersKeepDepthOrderWithUiLayersFirstAndNewIdsAfterLoadedOnes)
{
    CRoom* room = NewRoom();
    CLayer* a = CRoom_CreateLayer(room, 100, "A", 1);
    CLayer* b = CRoom_CreateLayer(room, 100, "B", 1);
    CRoom_CreateLayer(room, 50, "C", 1);
    CRoom_CreateLayer(room, 200, "Gui", 4);
    EXPECT_EQ(Order(room), "200t4 50 100 100");
    EXPECT_EQ(room->layers.tail, b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(CRoom_FindLayer(room, 2), b);
    EXPECT_EQ(CRoom_FindLayerByName(room, "gUI")->layerType, 4);
    EXPECT_EQ(CRoom_FindLayerByName(room, nullptr), nullptr);
    EXPECT_EQ(CRoom_FindLayerAtDepth(room, 100, false), a);
    EXPECT_EQ(CRoom_FindLayerAtDepth(room, 100, true), nullptr);
    // The name is the layer's own copy.
    std::string name = "Temp";
    CLayer* temp = CRoom_CreateLayer(nullptr, 0, name.c_str(), 1);
    EXPECT_NE(temp->name, name.c_str());
    EXPECT_STREQ(temp->name, "Temp");
    Layer_Destroy(temp, false);
    LayerPool_ReturnLayer(temp);

    Layer_SetLoadedIdFloor(40);
    EXPECT_EQ(CRoom_CreateAutomaticLayer(room, 7)->id, 41);
}

TEST_F(LayerManagementTest, InstancesWithoutLayerJoinAutomaticLayersByTruncatedDepth)
{
    CRoom* room = NewRoom();
    CRoom_CreateLayer(room, 500, "Hud", 4);  // ahead of every room layer, deeper than them
    CInstance* first = NewInstance(100001, 99.7f);
    CInstance* second = NewInstance(100002, 99.2f);
    CRoom_AddInstanceToLayer(room, first);
    CRoom_AddInstanceToLayer(room, second);
    ASSERT_EQ(Order(room), "500t4 99*");
    CLayer* layer = room->layers.tail;
    EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{100002, 100001}));
    EXPECT_EQ(first->layerId, layer->id);
    EXPECT_EQ(first->i_depth, 99.0f);
    EXPECT_NE(first->m_Instflags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(first->m_Instflags & (INSTANCE_FLAG_ON_UI_LAYER | INSTANCE_FLAG_ON_GUI_LAYER), 0u);
    EXPECT_EQ(CRoom_FindLayerIdOfInstance(room, 100002), layer->id);

    // A named layer at the same depth is not automatic and not used.
    CRoom_CreateLayer(room, -5, "Named", 1);
    CInstance* third = NewInstance(100003, -5.9f);
    CRoom_AddInstanceToLayer(room, third);
    EXPECT_EQ(Order(room), "500t4 -5 -5* 99*");

    // Adding an instance whose element is already bound prints and changes nothing.
    first->m_Instflags &= ~INSTANCE_FLAG_ON_LAYER;
    m_console.clear();
    CRoom_AddInstanceToGivenLayer(room, layer, first, 0);
    EXPECT_NE(m_console.text().find("Attempting to add instance 100001 multiple times to a layer\n"),
              std::string::npos);
    EXPECT_EQ(layer->elements.count, 2);
}

TEST_F(LayerManagementTest, DepthChangesMoveTheLayerOrTheInstance)
{
    // A single instance within 20 of its automatic layer moves the layer.
    CRoom* room = NewRoom();
    CInstance* alone = NewInstance(100001, 99.0f);
    CRoom_AddInstanceToLayer(room, alone);
    int32_t layerId = alone->layerId;
    alone->i_depth = 90.0f;
    CRoom_UpdateInstanceDepth(room, alone);
    EXPECT_EQ(Order(room), "90*");
    EXPECT_EQ(alone->layerId, layerId);

    // Further away: a new automatic layer; the emptied one is destroyed.
    int32_t freeLayers = LayerPool_Figures(0).freeCount;
    alone->i_depth = 60.0f;
    CRoom_UpdateInstanceDepth(room, alone);
    EXPECT_EQ(Order(room), "60*");
    EXPECT_NE(alone->layerId, layerId);
    EXPECT_EQ(CRoom_FindLayer(room, layerId), nullptr);
    EXPECT_EQ(LayerPool_Figures(0).freeCount, freeLayers);  // one taken, one returned

    // Two instances on the layer: only the instance moves.
    CRoom* other = NewRoom();
    CInstance* a = NewInstance(100002, 99.0f);
    CInstance* b = NewInstance(100003, 99.0f);
    CRoom_AddInstanceToLayer(other, a);
    CRoom_AddInstanceToLayer(other, b);
    a->i_depth = 90.0f;
    CRoom_UpdateInstanceDepth(other, a);
    EXPECT_EQ(Order(other), "90* 99*");
    EXPECT_EQ(CRoom_FindLayer(other, a->layerId)->depth, 90);
    EXPECT_EQ(CRoom_FindLayer(other, b->layerId)->depth, 99);
}

TEST_F(LayerManagementTest, MovingAnAutomaticLayerOntoAnotherMergesIt)
{
    CRoom* room = NewRoom();
    CInstance* mover = NewInstance(100001, 15.0f);
    CInstance* resident = NewInstance(100002, 30.0f);
    CRoom_AddInstanceToLayer(room, mover);
    CRoom_AddInstanceToLayer(room, resident);
    CLayer* from = CRoom_FindLayer(room, mover->layerId);
    CLayer* into = CRoom_FindLayer(room, resident->layerId);
    int32_t moverElement = from->elements.head->id;
    mover->i_depth = 30.0f;
    CRoom_UpdateInstanceDepth(room, mover);
    EXPECT_EQ(Order(room), "30*");
    EXPECT_EQ(room->layers.head, into);
    EXPECT_EQ(InstanceIds(into), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(mover->layerId, into->id);
    EXPECT_EQ(into->elements.head->id, moverElement);  // the element keeps its id
    CLayer* found = nullptr;
    EXPECT_NE(CRoom_FindLayerElement(room, moverElement, &found), nullptr);
    EXPECT_EQ(found, into);
    EXPECT_EQ(room->layerIds.count, 1);
}

TEST_F(LayerManagementTest, AMergeKeepsActiveOtherAndDeactivatedRuns)
{
    CRoom* room = NewRoom();
    CLayer* from = CRoom_CreateAutomaticLayer(room, 5);
    CLayer* into = CRoom_CreateAutomaticLayer(room, 20);
    CInstance* t1 = NewInstance(1, 20.0f);
    CInstance* t2 = NewInstance(2, 20.0f);
    t2->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST;
    CRoom_AddInstanceToGivenLayer(room, into, t1, 0);
    CRoom_AddInstanceToGivenLayer(room, into, t2, 0);  // at the end
    CInstance* a1 = NewInstance(3, 5.0f);
    CInstance* c1 = NewInstance(4, 5.0f);
    c1->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST;
    CRoom_AddInstanceToGivenLayer(room, from, a1, 0);
    CLayerSpriteElement* sprite = LayerElementPool_NewSprite();
    CRoom_AddLayerElement(room, from, sprite, false);
    CRoom_AddInstanceToGivenLayer(room, from, c1, 0);
    ASSERT_EQ(InstanceIds(from), (std::vector<int32_t>{3, -1, 4}));
    ASSERT_EQ(InstanceIds(into), (std::vector<int32_t>{1, 2}));

    CRoom_MoveLayerToDepth(room, from, 20, true);
    EXPECT_EQ(InstanceIds(into), (std::vector<int32_t>{3, 1, -1, 4, 2}));
    EXPECT_EQ(into->elements.count, 5);
    EXPECT_EQ(into->elements.tail->previous->previous, sprite);
    EXPECT_EQ(sprite->layer, into);
    EXPECT_EQ(c1->layerId, into->id);
    EXPECT_EQ(Order(room), "20*");
    // The list links hold both ways.
    int32_t back = 0;
    for (CLayerElement* e = into->elements.tail; e != nullptr; e = e->previous) ++back;
    EXPECT_EQ(back, 5);
}

TEST_F(LayerManagementTest, LayerDepthChangesLandBeforeOrAfterLayersOfTheNewDepth)
{
    CRoom* room = NewRoom();
    CLayer* x = CRoom_CreateLayer(room, 0, "X", 1);
    CRoom_CreateLayer(room, 50, "P", 1);
    CRoom_CreateLayer(room, 50, "Q", 1);
    CLayer* y = CRoom_CreateLayer(room, 100, "Y", 1);
    CRoom_MoveLayerToDepth(room, x, 50, true);
    EXPECT_EQ(room->layers.tail->previous, x);  // after P and Q, before Y
    CRoom_MoveLayerToDepth(room, y, 50, true);
    EXPECT_EQ(y->next->name, std::string("P"));  // before P, Q and X
    EXPECT_EQ(room->layers.head, y);
    CRoom_MoveLayerToDepth(room, y, -10, false);
    EXPECT_EQ(room->layers.head, y);
    CRoom_MoveLayerToDepth(room, y, 500, false);
    EXPECT_EQ(room->layers.tail, y);
    EXPECT_EQ(room->layers.count, 4);
}

TEST_F(LayerManagementTest, RemovingTheLastElementOfAnAutomaticLayerDestroysItOnlyWhenAsked)
{
    CRoom* room = NewRoom();
    CLayerSpriteElement* kept = LayerElementPool_NewSprite();
    int32_t keptId = CRoom_AddLayerElementAtDepth(room, 7, kept, false, true);
    ASSERT_EQ(Order(room), "7*");
    CRoom_RemoveLayerElement(room, keptId, false, false);
    EXPECT_EQ(Order(room), "7*");
    CLayerSpriteElement* gone = LayerElementPool_NewSprite();
    int32_t goneId = CRoom_AddLayerElementAtDepth(room, 7, gone, false, true);
    EXPECT_GT(goneId, keptId);
    CRoom_RemoveLayerElement(room, goneId, true, false);
    EXPECT_EQ(Order(room), "");
    EXPECT_EQ(CRoom_FindLayerElement(room, goneId), nullptr);
    // Without the automatic flag no layer is made.
    CLayerSpriteElement* stray = LayerElementPool_NewSprite();
    EXPECT_EQ(CRoom_AddLayerElementAtDepth(room, 8, stray, false, false), -1);
    LayerElementPool_Return(stray);
}

TEST_F(LayerManagementTest, ReleasingARoomParksUiLayersAndFreesInstancesFromRoomLayers)
{
    CRoom* room = NewRoom();
    CInstance* instance = NewInstance(100001, 3.0f);
    CRoom_AddInstanceToLayer(room, instance);
    CLayer* gui = CRoom_CreateLayer(room, 0, "Hud", 4);
    CLayerTextElement* text = LayerElementPool_NewText();
    int32_t textId = CRoom_AddLayerElement(room, gui, text, false);
    CInstance* onGui = NewInstance(100002, 0.0f);
    CRoom_AddInstanceToGivenLayer(room, gui, onGui, 0);
    EXPECT_EQ(onGui->m_Instflags & INSTANCE_FLAG_LAYER_BITS, INSTANCE_FLAG_LAYER_BITS);
    int32_t freeLayers = LayerPool_Figures(0).freeCount;

    CRoom_ReleaseLayers(room);
    EXPECT_EQ(room->layers.count, 0);
    EXPECT_EQ(room->layers.head, nullptr);
    ASSERT_EQ(g_ParkedLayers.count, 1);
    EXPECT_EQ(g_ParkedLayers.head, gui);
    EXPECT_EQ(gui->elements.count, 2);
    EXPECT_EQ(text->id, textId);
    EXPECT_EQ(LayerPool_Figures(0).freeCount, freeLayers + 1);
    EXPECT_EQ(instance->m_Instflags & INSTANCE_FLAG_LAYER_BITS, 0u);
    EXPECT_EQ(instance->layerId, -1);
    EXPECT_EQ(instance->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(onGui->m_Instflags & INSTANCE_FLAG_ON_LAYER, INSTANCE_FLAG_ON_LAYER);
}

TEST_F(LayerManagementTest, DestroyingALayerDestroysItsInstancesAndReleasingItDoesNot)
{
    CRoom* room = NewRoom();
    CInstance* doomed = NewInstance(100001, 3.0f);
    CInstance* skipped = NewInstance(100002, 3.0f);
    CRoom_AddInstanceToLayer(room, doomed);
    CRoom_AddInstanceToLayer(room, skipped);
    skipped->m_Instflags |= INSTANCE_DEACTIVATED;  // deactivated instances are left alone
    CLayer* layer = CRoom_FindLayer(room, doomed->layerId);
    CRoom_DestroyLayer(room, layer->id);
    EXPECT_EQ(room->layers.count, 0);
    EXPECT_NE(doomed->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(skipped->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(doomed->m_Instflags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(doomed->layerId, -1);

    CInstance* kept = NewInstance(100003, 4.0f);
    CRoom_AddInstanceToLayer(room, kept);
    CRoom_RemoveLayerElement(room, CRoom_FindLayer(room, kept->layerId)->elements.head->id, true, false);
    EXPECT_EQ(kept->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(room->layers.count, 0);
}

TEST_F(LayerManagementTest, RemovingAnInstanceFromALayerChecksTheLayer)
{
    CRoom* room = NewRoom();
    CInstance* instance = NewInstance(100001, 3.0f);
    CRoom_AddInstanceToLayer(room, instance);
    CLayer* elsewhere = CRoom_CreateLayer(room, 9, "Else", 1);
    m_console.clear();
    CRoom_RemoveInstanceFromGivenLayer(room, elsewhere, instance);
    EXPECT_NE(m_console.text().find("Layer system integrity compromised, instance 100001 not on layer " +
                                    std::to_string(elsewhere->id) + "\n"),
              std::string::npos);
    EXPECT_NE(instance->m_Instflags & INSTANCE_FLAG_ON_LAYER, 0u);
    room->RemoveInstanceFromLayer(instance);
    EXPECT_EQ(instance->m_Instflags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(instance->layerId, -1);
    EXPECT_EQ(Order(room), "9");  // the emptied automatic layer went
}

}  // namespace
