// Instance tracks: preparation creates the instances of their keys, the walk
// places, turns, scales and shows them, overrides replace keys, and the end
// of the sequence instance destroys only what it made.
#include <cmath>

#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/SequenceTracks.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"

namespace {

class SequenceInstanceTrackTest : public InstanceCommandsTest {
protected:
    void SetUp() override
    {
        InstanceCommandsTest::SetUp();
        FrameTimer_SetFPS(60.0);
        sequence = SequenceManager::CreateSequence();
        sequence->length = 100;
        sequence->loopmode = 1;
        sequence->playbackSpeed = 1.0f;
        sequence->playbackSpeedType = 1;
        // Keyframes [0, 10) with a ball and [20, 30) with a child on channel 0.
        track = new CSequenceInstanceTrack();
        for (float frame : {0.0f, 20.0f}) {
            KeyframeChannelMap* map = KeyframeChannelMap_Create();
            auto* key = new CInstanceTrackKey();
            key->channel = 0;
            key->objectIndex = frame == 0.0f ? kBall : kChild;
            map->Insert(0, key);
            track->keyframes->AddKeyframe(frame, 10, false, false, map);
        }
        sequence->PushTrack(track);
        instance = SequenceManager::CreateInstance();
        instance->sequenceIndex = sequence->index;
        element.sequenceInstance = instance->index;
    }
    void TearDown() override
    {
        FrameTimer_SetFPS(0.0);
        Clear();
        Sequence_FreeTables();
        InstanceCommandsTest::TearDown();
    }
    // A real sub-track of the instance track driving one kind.
    void Drive(int32_t kind, float x, float y)
    {
        auto* t = new CSequenceRealTrack();
        t->subType = kind;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        for (int32_t c = 0; c < 2; ++c) {
            auto* key = new CRealTrackKey();
            key->channel = c;
            key->value = c == 0 ? x : y;
            map->Insert(c, key);
        }
        t->keyframes->AddKeyframe(0, 100, false, false, map);
        track->PushSubTrack(t);
    }
    std::vector<CInstance*> Driven()
    {
        std::vector<CInstance*> out;
        instance->instances.ForEach([&](const TrackPath&, SequenceInstanceSlot& slot) {
            if (CInstance* c = CInstance_FindById(slot.instance)) out.push_back(c);
        });
        return out;
    }
    void Update() { SequenceManager::UpdateElement(&element, false); }

    CSequence* sequence = nullptr;
    CSequenceInstanceTrack* track = nullptr;
    CSequenceInstance* instance = nullptr;
    CLayerSequenceElement element;
};

TEST_F(SequenceInstanceTrackTest, KeysGetInstancesAndOnlyTheActiveKeyframesAreVisible)
{
    Drive(14, 30, 40);
    Update();  // head 1: the first keyframe is active
    std::vector<CInstance*> driven = Driven();
    ASSERT_EQ(driven.size(), 2u);
    CInstance* first = driven[0]->id < driven[1]->id ? driven[0] : driven[1];
    CInstance* second = first == driven[0] ? driven[1] : driven[0];
    EXPECT_NE(first->m_Instflags & INSTANCE_VISIBLE, 0u);
    EXPECT_EQ(second->m_Instflags & INSTANCE_VISIBLE, 0u);
    EXPECT_NE(first->m_Instflags & INSTANCE_IN_SEQUENCE, 0u);
    EXPECT_EQ(first->sequenceInstance, instance);
    EXPECT_EQ(first->i_x, 30.0f);
    EXPECT_EQ(first->i_y, 40.0f);
    EXPECT_EQ(instance->evalRoot->instanceID, first->id);
    instance->headPosition = 20.0f;
    Update();
    EXPECT_EQ(first->m_Instflags & INSTANCE_VISIBLE, 0u);
    EXPECT_NE(second->m_Instflags & INSTANCE_VISIBLE, 0u);
    // Pausing lets the instances go.
    instance->Pause();
    EXPECT_EQ(second->m_Instflags & INSTANCE_IN_SEQUENCE, 0u);
}

TEST_F(SequenceInstanceTrackTest, MirroredTransformsGiveNegativeScales)
{
    struct Case {
        float sx, sy;
        float wantXScale, wantYScale, wantAngle;
    };
    for (const Case& c : {Case{1, -1, 1, -1, 0}, Case{-1, 1, -1, 1, -360}}) {
        instance->evalRoot = nullptr;
        track->subTracks = track->subTracksTail = nullptr;
        Drive(15, c.sx, c.sy);
        instance->headPosition = 1.0f;
        element.changedParams = 1;
        Update();
        CInstance* shown = CInstance_FindById(instance->evalRoot->instanceID);
        ASSERT_NE(shown, nullptr);
        EXPECT_FLOAT_EQ(shown->i_imagescalex, c.wantXScale) << c.sx;
        EXPECT_FLOAT_EQ(shown->i_imagescaley, c.wantYScale) << c.sx;
        EXPECT_NEAR(shown->i_imageangle, c.wantAngle, 1e-3f) << c.sx;
    }
}

TEST_F(SequenceInstanceTrackTest, DestroyingKeepsAnInstanceThatReplacedAKeyById)
{
    CInstance* outsider = At(kWall, 0, 0);
    // An override by id before the first update: the first key gets the
    // outsider; preparation then makes the other key's instance only.
    SequenceEvalStack_Push(sequence);
    instance->PrepareInstances(sequence->tracks, kBall, outsider->id, -1);
    SequenceEvalStack_Pop();
    const int32_t made = int32_t(Driven().size());
    Update();
    EXPECT_EQ(made, 2);  // the override pass (no layer) also makes the other key's instance
    std::vector<CInstance*> driven = Driven();
    ASSERT_EQ(driven.size(), 2u);
    CInstance* own = driven[0] == outsider ? driven[1] : driven[0];
    const int32_t ownId = own->id;
    SequenceManager::DestroyInstance(instance);
    Sweep();
    EXPECT_EQ(CInstance_FindById(ownId), nullptr);
    ASSERT_EQ(CInstance_FindById(outsider->id), outsider);
    EXPECT_EQ(outsider->m_Instflags & INSTANCE_IN_SEQUENCE, 0u);
    EXPECT_EQ(outsider->sequenceInstance, nullptr);
}

}  // namespace
