// The per-step layer scroll and element animation, and the frame count the
// animation wraps by.
#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Room/LayerTestSupport.h"

namespace {

class LayerAnimationTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        FrameTimer_SetFPS(60.0);
        m_room = NewRoom();
        m_layer = CRoom_CreateLayer(m_room, 0, "Layer", LAYER_TYPE_ROOM);
        m_sprite = Sprite_AddEmpty();
        Sprite_Get(m_sprite)->frameCount = 4;
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        Background_FreeAll();
        FrameTimer_SetFPS(0.0);
        LayerTest::TearDown();
    }

    CLayerBackgroundElement* Background(int32_t speedType, float speed, float index)
    {
        auto* e = LayerElementPool_NewOf<CLayerBackgroundElement>();
        e->settings = new LayerBackgroundSettings();
        e->settings->sprite_index = m_sprite;
        e->settings->speed_type = speedType;
        e->settings->image_speed = speed;
        e->settings->image_index = index;
        CRoom_AddLayerElement(m_room, m_layer, e, false);
        return e;
    }

    CRoom* m_room = nullptr;
    CLayer* m_layer = nullptr;
    int32_t m_sprite = -1;
};

TEST_F(LayerAnimationTest, LayersScrollEveryStepVisibleOrNot)
{
    m_layer->hspeed = 2.0f;
    m_layer->vspeed = -0.5f;
    m_layer->visible = 0;
    CRoom_UpdateLayers(m_room);
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(m_layer->xoffset, 4.0f);
    EXPECT_FLOAT_EQ(m_layer->yoffset, -1.0f);
}

TEST_F(LayerAnimationTest, BackgroundsAdvanceAndWrapOncePerStep)
{
    struct Case {
        int32_t speedType;
        float speed, start;
        std::vector<float> after;
    };
    const Case cases[] = {
        {1, 0.5f, 3.75f, {0.25f}},
        {1, -1.0f, 0.0f, {3.0f}},
        {0, 15.0f, 0.0f, {0.25f, 0.5f}},       // 15 frames per second at 60
        {1, 9.0f, -4.0f, {1.0f, 6.0f, 11.0f}},  // one wrap of 4 per step
    };
    for (const Case& c : cases) {
        CLayerBackgroundElement* e = Background(c.speedType, c.speed, c.start);
        for (float expected : c.after) {
            CRoom_UpdateLayers(m_room);
            EXPECT_FLOAT_EQ(e->settings->image_index, expected) << c.speedType << " " << c.speed;
        }
        CRoom_RemoveLayerElement(m_room, e->id, false, false);
    }
}

TEST_F(LayerAnimationTest, SpritesFollowTheSpritePlaybackSpeed)
{
    CSprite* s = Sprite_Get(m_sprite);
    s->playbackSpeed = 15.0f;
    auto* e = LayerElementPool_NewSprite();
    e->sprite_index = m_sprite;
    CRoom_AddLayerElement(m_room, m_layer, e, false);
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->image_index, 0.25f);
    s->playbackSpeedType = 1;
    s->playbackSpeed = 1.0f;
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->image_index, 1.25f);
    // A sprite element whose sprite is gone keeps its frame.
    e->sprite_index = 999;
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->image_index, 1.25f);
}

TEST_F(LayerAnimationTest, TilemapsAnimateBelowTheFramesPerTile)
{
    auto* tileset = new CBackground();
    tileset->frame_length = 100000;
    tileset->frame_count = 4;
    const int32_t index = Background_Add(tileset, "ts");
    auto* map = LayerElementPool_NewOf<CLayerTilemapElement>();
    map->tileset_index = index;
    CRoom_AddLayerElement(m_room, m_layer, map, false);
    CRoom_UpdateLayers(m_room);
    EXPECT_NEAR(map->frame, 1.0f / 6.0f, 1e-6);
    for (int i = 0; i < 30; ++i) CRoom_UpdateLayers(m_room);
    EXPECT_GE(map->frame, 0.0f);
    EXPECT_LT(map->frame, 4.0f);
    EXPECT_NEAR(map->frame, std::fmod(31.0f / 6.0f, 4.0f), 1e-4);
    // A frame length of 0 would give no finite frame: the frame stays.
    tileset->frame_length = 0;
    const float before = map->frame;
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(map->frame, before);
}

TEST_F(LayerAnimationTest, ElementsAfterADeactivatedInstanceWaitAStep)
{
    CInstance* instance = NewInstance(100001, 0.0f);
    auto* bound = LayerElementPool_NewOf<CLayerInstanceElement>();
    bound->instance = instance;
    bound->inst_id = instance->id;
    CRoom_AddLayerElement(m_room, m_layer, bound, false);
    CLayerBackgroundElement* e = Background(1, 1.0f, 0.0f);
    instance->m_Instflags |= INSTANCE_DEACTIVATED;
    // The deactivated instance's element stands before the background here.
    ASSERT_EQ(m_layer->elements.head, bound);
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->settings->image_index, 0.0f);
    instance->m_Instflags &= ~INSTANCE_DEACTIVATED;
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->settings->image_index, 1.0f);
}

TEST_F(LayerAnimationTest, AnimatedElementsAreFollowedAcrossLayersAndMerges)
{
    // The layer step passes over layers holding instances alone: an element
    // that can animate must be counted wherever it goes.
    CInstance* instance = NewInstance(100001, 0.0f);
    CRoom_AddInstanceToGivenLayer(m_room, m_layer, instance, 0);
    CLayerBackgroundElement* e = Background(1, 1.0f, 0.0f);
    EXPECT_EQ(m_layer->elements.others, 1);
    CLayer* second = CRoom_CreateAutomaticLayer(m_room, 40);
    CRoom_MoveLayerElement(m_room, e, second);
    EXPECT_EQ(m_layer->elements.others, 0);
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->settings->image_index, 1.0f);
    // Merged into an automatic layer of the same depth, it goes on animating there.
    CLayer* third = CRoom_CreateAutomaticLayer(m_room, 50);
    CRoom_MoveLayerToDepth(m_room, second, 50, true);
    ASSERT_EQ(e->layer, third);
    EXPECT_EQ(third->elements.others, 1);
    CRoom_UpdateLayers(m_room);
    EXPECT_FLOAT_EQ(e->settings->image_index, 2.0f);
    CRoom_RemoveLayerElement(m_room, e->id, false, false);
    EXPECT_EQ(third->elements.others, 0);
    EXPECT_EQ(m_layer->elements.others, 0);
}

TEST_F(LayerAnimationTest, FrameCounts)
{
    EXPECT_EQ(Sprite_GetFrameCount(-1), 0);
    EXPECT_EQ(Sprite_GetFrameCount(12345), 0);
    EXPECT_EQ(Sprite_GetFrameCount(m_sprite), 4);
    CSprite* s = Sprite_Get(m_sprite);
    s->kind = SPRITE_KIND_SKELETON;
    s->frameCount = SPRITE_SKELETON_FRAMES;
    EXPECT_EQ(Sprite_GetFrameCount(m_sprite), 1);
}

}  // namespace
