// The steps of drawable track kinds. Instance tracks: preparation creates the
// instances of their keys, the walk places, turns, scales and shows them,
// overrides replace keys, and the end of the sequence instance destroys only
// what it made. Particle tracks: the keyframe the head is in keeps one system
// of its asset; entering another keyframe replaces it.
#include <cmath>

#include "Files/Runner/ChunkReader.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/SequenceTracks.h"
#include "tests/Files/Particle/ParticleTestSupport.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"
#include "tools/datafile/ParticleChunkWriter.h"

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
        Drive(8, 0, 0);  // the rotation is applied too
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

class SequenceParticleTrackTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        FrameTimer_SetFPS(60.0);
        // Two assets of one stream emitter each.
        ParticleChunks chunks;
        EmitterTemplateDescription stream;
        stream.name = "stream";
        stream.mode = 0;
        stream.number = 1.0f;
        chunks.templates = {stream};
        ParticleSystemDescription a, b;
        a.name = "psA";
        a.templates = {0};
        b.name = "psB";
        b.templates = {0};
        chunks.systems = {a, b};
        DataFileWriter w;
        w.header.reset();
        chunks.AddTo(w);
        m_image = w.Build();
        const DataFileWriter::Placed* psem = w.Find("PSEM");
        const DataFileWriter::Placed* psys = w.Find("PSYS");
        ChunkReader templates(ChunkTag("PSEM"), m_image.data(), uint32_t(m_image.size()), psem->payloadAt, psem->length);
        ChunkReader assets(ChunkTag("PSYS"), m_image.data(), uint32_t(m_image.size()), psys->payloadAt, psys->length);
        ASSERT_TRUE(ParticleEmitterTemplates_Load(templates) && ParticleSystemAssets_Load(assets));
    }
    void TearDown() override
    {
        FrameTimer_SetFPS(0.0);
        Sequence_FreeTables();
        ParticleAssets_Free();
        ParticleTest::TearDown();
    }

    std::vector<uint8_t> m_image;
};

TEST_F(SequenceParticleTrackTest, EnteringAnotherKeyframeReplacesTheSystem)
{
    CSequence* s = SequenceManager::CreateSequence();
    s->length = 30;
    s->playbackSpeed = 1.0f;
    s->playbackSpeedType = 1;
    auto* track = new CSequenceParticleTrack();
    for (int32_t k = 0; k < 2; ++k) {
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        auto* key = new CParticleTrackKey();
        key->channel = 0;
        key->particleSystemIndex = k;
        map->Insert(0, key);
        track->keyframes->AddKeyframe(float(10 * k), 10, false, false, map);
    }
    s->PushTrack(track);
    CSequenceInstance* instance = SequenceManager::CreateInstance();
    instance->sequenceIndex = s->index;
    instance->headPosition = 8.0f;
    CLayerSequenceElement element;
    element.sequenceInstance = instance->index;

    SequenceManager::UpdateElement(&element, false);  // head 9: keyframe A
    const int32_t first = instance->evalRoot->particleSystemID;
    ASSERT_NE(first, -1);
    ASSERT_TRUE(ParticleSystem_Exists(first));
    EXPECT_EQ(ParticleSystem_Get(first)->assetId, 0);
    EXPECT_FALSE(ParticleSystem_Get(first)->automaticUpdate);
    SequenceManager::UpdateElement(&element, false);  // head 10: keyframe B
    const int32_t second = instance->evalRoot->particleSystemID;
    ASSERT_NE(second, -1);
    EXPECT_EQ(ParticleSystem_Get(second)->assetId, 1);
    EXPECT_FALSE(ParticleSystem_Exists(first) && ParticleSystem_Get(first)->assetId == 0);
    EXPECT_EQ(instance->particleSystems.Count(), 1);
    SequenceManager::DestroyInstance(instance);
    EXPECT_FALSE(ParticleSystem_Exists(second));
}

}  // namespace
