// The sequence element built-ins: making and removing sequence elements, the
// element setters and getters, and playback control of their instances.
#include <string>
#include <vector>

#include "Files/Code/Method.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/SequenceTracks.h"
#include "tests/Files/Room/LayerBuiltinSupport.h"

namespace {

std::vector<std::string> g_events;

void RecordDestroy(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, 0);
    g_events.push_back("destroy");
}
void RecordCleanUp(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, 0);
    g_events.push_back("clean_up");
}

class SequenceElementBuiltinsTest : public LayerBuiltinTest {
protected:
    void SetUp() override
    {
        LayerBuiltinTest::SetUp();
        g_events.clear();
        m_sequence = SequenceManager::CreateSequence();
        m_sequence->length = 60.0f;
        m_layer = CRoom_CreateLayer(m_room, 0, "Ending", LAYER_TYPE_ROOM);
    }
    void TearDown() override
    {
        // Elements (and their instances) go before the tables.
        for (CRoom* room : m_rooms) CRoom_ReleaseLayers(room);
        Room_FreeAll();
        Sequence_FreeTables();
        LayerBuiltinTest::TearDown();
    }

    void Hook(const char* event, BuiltinFunction native)
    {
        RValue* member = m_sequence->FindProperty(event);
        ASSERT_NE(member, nullptr);
        RValue_Release(member);
        Method_CreateNative(member, native, 0);
    }
    int32_t Create(double layer)
    {
        return int32_t(R("layer_sequence_create", {layer, 10, 20, double(m_sequence->index)}));
    }
    CSequenceInstance* InstanceOf(int32_t element)
    {
        auto* e = static_cast<CLayerSequenceElement*>(CRoom_FindLayerElement(Layer_GetTargetRoom(), element));
        return e != nullptr ? SequenceManager::GetInstance(e->sequenceInstance) : nullptr;
    }

    CSequence* m_sequence = nullptr;
    CLayer* m_layer = nullptr;
};

TEST_F(SequenceElementBuiltinsTest, CreatedElementPlaysItsSequenceAtOnceInTheCurrentRoom)
{
    const int32_t id = Create(m_layer->id);
    ASSERT_GE(id, 0);
    CSequenceInstance* instance = InstanceOf(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->sequenceIndex, m_sequence->index);
    EXPECT_EQ(R("layer_sequence_get_x", {double(id)}), 10);
    EXPECT_EQ(R("layer_sequence_get_y", {double(id)}), 20);
    EXPECT_EQ(R("layer_sequence_get_length", {double(id)}), 60);
    EXPECT_EQ(R("layer_sequence_exists", {double(m_layer->id), double(id)}), 1);
    R("sequence_instance_exists", {double(m_sequence->index)});
    EXPECT_EQ(R("sequence_instance_exists", {double(m_sequence->index)}), 1);
    EXPECT_EQ(R("sequence_instance_exists", {double(m_sequence->index + 1)}), 0);
    RValue r = Call("layer_sequence_get_instance", {Real(id)});
    ASSERT_EQ(RValue_Kind(&r), VALUE_OBJECT);
    EXPECT_EQ(r.obj, instance);
    RValue_Release(&r);
    r = Call("layer_sequence_get_sequence", {Real(id)});
    ASSERT_EQ(RValue_Kind(&r), VALUE_OBJECT);
    EXPECT_EQ(r.obj, m_sequence);
    RValue_Release(&r);

    // Failed creates raise their errors and use up no element id.
    const int32_t next = LayerElement_PeekNextId();
    R("layer_sequence_create", {999, 0, 0, double(m_sequence->index)});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_sequence_create() - could not find specified layer in current room");
    RValue missing{};
    RValue_InitString(&missing, "seqNothing");
    Call("layer_sequence_create", {Real(m_layer->id), Real(0), Real(0), missing});
    RValue_Release(&missing);
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_sequence_create() - couldn't find specified sequence\n");
    EXPECT_EQ(LayerElement_PeekNextId(), next);
}

TEST_F(SequenceElementBuiltinsTest, MissingElementsGiveTheInitialResults)
{
    struct Case {
        const char* name;
        double expected;
    };
    for (const Case& c : {Case{"layer_sequence_get_headdir", 1}, Case{"layer_sequence_get_x", -1},
                          Case{"layer_sequence_get_angle", -1}, Case{"layer_sequence_get_headpos", -1},
                          Case{"layer_sequence_get_speedscale", -1}, Case{"layer_sequence_get_length", -1},
                          Case{"layer_sequence_is_paused", -1}, Case{"layer_sequence_is_finished", -1},
                          Case{"layer_sequence_get_instance", -1}, Case{"layer_sequence_get_sequence", -1}})
        EXPECT_EQ(R(c.name, {4242}), c.expected) << c.name;
    R("layer_sequence_get_instance", {});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_sequence_get_sequence() - wrong number of arguments");
    R("layer_sequence_pause", {1, 2});
    EXPECT_STREQ(RuntimeError_LastMessage(), "layer_sequence_pause() - wrong number of arguments");
}

TEST_F(SequenceElementBuiltinsTest, HeadPositionStaysWithinTheSequence)
{
    const double id = Create(m_layer->id);
    auto* e = static_cast<CLayerSequenceElement*>(CRoom_FindLayerElement(m_room, int32_t(id)));
    CSequenceInstance* instance = InstanceOf(int32_t(id));
    struct Case {
        double value, head;
    };
    for (const Case& c : {Case{75, 60}, Case{-5, 0}, Case{12.5, 12.5}}) {
        e->changedParams = 0;
        R("layer_sequence_headpos", {id, c.value});
        EXPECT_EQ(instance->headPosition, c.head) << c.value;
        EXPECT_EQ(instance->previousHeadPosition, c.head) << c.value;
        EXPECT_EQ(e->changedParams, 1ull << 48) << c.value;
    }
    e->changedParams = 0;
    R("layer_sequence_headpos", {id, 12.5});
    EXPECT_EQ(e->changedParams, 0u);  // already there

    R("layer_sequence_headdir", {id, 0});
    EXPECT_EQ(R("layer_sequence_get_headdir", {id}), 1);
    R("layer_sequence_headdir", {id, -0.1});
    EXPECT_EQ(R("layer_sequence_get_headdir", {id}), -1);
    R("layer_sequence_speedscale", {id, -2});
    EXPECT_EQ(R("layer_sequence_get_speedscale", {id}), -2);
}

TEST_F(SequenceElementBuiltinsTest, PauseAndPlay)
{
    const double id = Create(m_layer->id);
    CSequenceInstance* instance = InstanceOf(int32_t(id));
    instance->headPosition = 30.0f;
    R("layer_sequence_pause", {id});
    R("layer_sequence_pause", {id});
    EXPECT_EQ(R("layer_sequence_is_paused", {id}), 1);
    R("layer_sequence_play", {id});
    EXPECT_EQ(R("layer_sequence_is_paused", {id}), 0);
    EXPECT_EQ(instance->headPosition, 30.0f);  // unfinished: only unpaused

    struct Case {
        float direction, head;
    };
    for (const Case& c : {Case{-1.0f, 59.0f}, Case{1.0f, 0.0f}}) {
        instance->finished = true;
        instance->headDirection = c.direction;
        R("layer_sequence_play", {id});
        EXPECT_EQ(instance->headPosition, c.head);
        EXPECT_EQ(instance->previousHeadPosition, c.head);
        EXPECT_EQ(R("layer_sequence_is_finished", {id}), 0);
    }
}

TEST_F(SequenceElementBuiltinsTest, SettersMarkChangedParametersAndRejectOtherKinds)
{
    const double id = Create(m_layer->id);
    auto* e = static_cast<CLayerSequenceElement*>(CRoom_FindLayerElement(m_room, int32_t(id)));
    e->changedParams = 0;
    R("layer_sequence_x", {id, 5});
    R("layer_sequence_angle", {id, 90});
    R("layer_sequence_yscale", {id, 2});
    EXPECT_EQ(e->changedParams, (1ull << 14) | (1ull << 8) | (1ull << 15));
    EXPECT_EQ(R("layer_sequence_get_angle", {id}), 90);
    EXPECT_EQ(R("layer_sequence_get_yscale", {id}), 2);

    const int32_t tile = CRoom_AddLayerElement(m_room, m_layer, LayerElementPool_NewOf<CLayerTileElement>(), false);
    R("layer_sequence_x", {double(tile), 5});
    EXPECT_NE(m_console.text().find("layer_sequence_x() - invalid sequence element specified"), std::string::npos);
    EXPECT_EQ(static_cast<CLayerTileElement*>(CRoom_FindLayerElement(m_room, tile))->x, 0.0f);
    EXPECT_EQ(R("layer_sequence_exists", {double(m_layer->id), double(tile)}), 0);
    RValue undefined{};
    RValue_InitUndefined(&undefined);
    const RValue r = Call("layer_sequence_exists", {Real(m_layer->id), undefined});
    EXPECT_EQ(r.real, 0.0);
}

TEST_F(SequenceElementBuiltinsTest, DestroyRunsTheDestroyEventOnlyForSequences)
{
    Hook("event_destroy", RecordDestroy);
    Hook("event_clean_up", RecordCleanUp);
    auto* sprite = LayerElementPool_NewSprite();
    const int32_t spriteId = CRoom_AddLayerElement(m_room, m_layer, sprite, false);
    R("layer_sequence_destroy", {double(spriteId)});
    EXPECT_EQ(CRoom_FindLayerElement(m_room, spriteId), nullptr);
    EXPECT_TRUE(g_events.empty());

    const double id = Create(m_layer->id);
    R("layer_sequence_destroy", {id});
    EXPECT_EQ(CRoom_FindLayerElement(m_room, int32_t(id)), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy", "clean_up"}));
    EXPECT_EQ(R("sequence_instance_exists", {double(m_sequence->index)}), 0);
}

TEST_F(SequenceElementBuiltinsTest, ElementsOfAnotherRoomWaitForThatRoomToBeBuilt)
{
    const int32_t index = Room_Add();
    CRoom* asset = Room_Get(index);
    ASSERT_NE(asset, nullptr);
    CLayer* layer = CRoom_CreateLayer(asset, 0, "Later", LAYER_TYPE_ROOM);
    Layer_SetTargetRoomIndex(index);
    const int32_t id = Create(layer->id);
    EXPECT_GE(id, 0);
    auto* e = static_cast<CLayerSequenceElement*>(CRoom_FindLayerElement(asset, id));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sequenceInstance, -1);
    EXPECT_EQ(SequenceManager::InstanceCount(), 0);
    CRoom_ReleaseLayers(asset);
}

}  // namespace
