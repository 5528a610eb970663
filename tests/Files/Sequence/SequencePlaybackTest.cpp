// Sequence playback and evaluation: the playback modes, the head advance of
// an element's update, pausing, the evaluation walk (resampling, the local
// matrix, composition, claims and holds), the path map, and audio tracks
// against a recording stand-in of the audio calls.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Room/Room_Layers.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sound/Audio_Structs.h"
#include "SequenceTestSupport.h"
#include "VQAL/src/Audio_Main.h"

namespace {

CSequenceRealTrack* RealSubTrack(CSequenceBaseTrack* owner, int32_t kind, std::initializer_list<std::pair<float, float>> keys,
                                 int32_t channels = 1)
{
    auto* t = new CSequenceRealTrack();
    t->subType = kind;
    for (auto [frame, value] : keys) {
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        for (int32_t c = 0; c < channels; ++c) {
            auto* key = new CRealTrackKey();
            key->channel = c;
            key->value = value;
            map->Insert(c, key);
        }
        t->keyframes->AddKeyframe(frame, 100.0f, false, false, map);
    }
    owner->PushSubTrack(t);
    return t;
}

class SequencePlaybackTest : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        FrameTimer_SetFPS(60.0);
    }
    void TearDown() override
    {
        FrameTimer_SetFPS(0.0);
        Sequence_ResetAudioCalls();
        Sequence_ClearEventQueues();
        SequenceTest::TearDown();
    }

    CSequence* MakeSequence(float length, int32_t mode, float speed = 30.0f, int32_t speedType = 0)
    {
        CSequence* s = SequenceManager::CreateSequence();
        s->length = length;
        s->loopmode = mode;
        s->playbackSpeed = speed;
        s->playbackSpeedType = speedType;
        return s;
    }
    CSequenceInstance* Play(CSequence* s, float head = 0.0f)
    {
        CSequenceInstance* i = SequenceManager::CreateInstance();
        i->sequenceIndex = s->index;
        i->headPosition = head;
        element.sequenceInstance = i->index;
        return i;
    }
    void Update(int32_t times = 1)
    {
        for (int32_t n = 0; n < times; ++n) SequenceManager::UpdateElement(&element, false);
    }

    CLayerSequenceElement element;
};

TEST_F(SequencePlaybackTest, PlaybackModesClampWrapAndReflectTheHead)
{
    struct Case {
        int32_t mode;
        float length, head, direction;
        float wantHead, wantDirection;
        bool finished, wrapped;
    };
    const Case cases[] = {
        {0, 60, 61, 1, 60, 1, true, true},        // once, forwards past the end
        {0, 60, -1, 1, 0, 1, false, false},       // once, clamped at the end it moves away from
        {0, 60, 0, -1, 0, -1, true, true},        // once, backwards from 0
        {0, 60, 30, 1, 30, 1, false, false},
        {1, 10, 10.5f, 1, 0.5f, 1, false, true},  // loop
        {1, 10, -0.5f, 1, 9.5f, 1, false, true},
        {2, 10, 10.5f, 1, 9.5f, -1, false, true}, // ping-pong
        {2, 10, -0.5f, -1, 0.5f, 1, false, true},
        {2, 10, 20.5f, 1, 0.5f, 1, false, true},
        {2, 10, 10, 1, 10, -1, false, true},
        {2, 0, 3, 1, 0, 1, false, true},          // no length: stays at 0, no division
        {2, -5, 1e30f, 1, 0, 1, false, true},
        {7, 10, 42, 1, 42, 1, false, false},      // unknown mode: nothing changes
    };
    for (const Case& c : cases) {
        CSequence s;
        s.loopmode = c.mode;
        s.length = c.length;
        float head = c.head, direction = c.direction;
        bool finished = true, wrapped = false;
        Sequence_WrapHeadPosition(&s, &head, &direction, &finished, &wrapped);
        const std::string at = "mode " + std::to_string(c.mode) + " head " + std::to_string(c.head);
        EXPECT_FLOAT_EQ(head, c.wantHead) << at;
        EXPECT_EQ(direction, c.wantDirection) << at;
        EXPECT_EQ(finished, c.finished) << at;
        EXPECT_EQ(wrapped, c.wrapped) << at;
    }
    float direction = 1.0f;
    EXPECT_EQ(Sequence_WrapLocalTime(15.0f, 10.0f, 2, &direction), 5.0f);
    EXPECT_EQ(direction, -1.0f);
    EXPECT_EQ(Sequence_WrapLocalTime(1e30f, 0.0f, 2, &direction), 0.0f);
}

TEST_F(SequencePlaybackTest, OnceAtThirtyFramesPerSecondMovesHalfAFrameAStepAndFinishesAtTheEnd)
{
    CSequenceInstance* i = Play(MakeSequence(60, 0));
    Update();
    EXPECT_TRUE(i->prepared);
    EXPECT_FLOAT_EQ(i->headPosition, 0.5f);
    Update(118);
    EXPECT_FLOAT_EQ(i->headPosition, 59.5f);
    EXPECT_FALSE(i->finished);
    Update();
    EXPECT_EQ(i->headPosition, 60.0f);
    EXPECT_TRUE(i->finished);
    Update(5);  // finished: no more updates until the element changes
    EXPECT_EQ(i->headPosition, 60.0f);
    EXPECT_EQ(i->previousHeadPosition, 59.5f);
}

TEST_F(SequencePlaybackTest, SpeedScaleAndFramesPerGameFrame)
{
    CSequenceInstance* i = Play(MakeSequence(100, 0, 2.0f, 1), 10.0f);
    i->speedScale = 0.0f;
    Update(3);
    EXPECT_EQ(i->headPosition, 10.0f);
    i->speedScale = -1.0f;
    Update(2);
    EXPECT_EQ(i->headPosition, 6.0f);
    EXPECT_EQ(i->headDirection, 1.0f);
    Update(10);  // clamped at 0 while the direction is forwards: not finished
    EXPECT_EQ(i->headPosition, 0.0f);
    EXPECT_FALSE(i->finished);
}

TEST_F(SequencePlaybackTest, PausedInstanceIsPreparedOnceAndThenStandsUntilPlayed)
{
    CSequenceInstance* i = Play(MakeSequence(10, 1, 1.0f, 1));
    i->Pause();
    Update(3);
    EXPECT_TRUE(i->prepared);
    EXPECT_EQ(i->headPosition, 0.0f);
    i->Play();
    Update(3);
    EXPECT_EQ(i->headPosition, 3.0f);
    element.changedParams = 1;  // a changed element is updated even when paused
    i->Pause();
    Update();
    EXPECT_EQ(element.changedParams, 0u);
}

TEST_F(SequencePlaybackTest, MissingSequenceIsNeverAdvanced)
{
    CSequenceInstance* i = SequenceManager::CreateInstance();
    i->sequenceIndex = 40;
    element.sequenceInstance = i->index;
    Update(2);
    EXPECT_EQ(i->headPosition, 0.0f);
    EXPECT_EQ(i->evalRoot, nullptr);
}

TEST_F(SequencePlaybackTest, PathMapKeepsEntriesThroughGrowthAndErasure)
{
    TrackPathMap<int32_t> map;
    std::vector<TrackPath> paths;
    static int32_t anchors[64];
    for (int32_t i = 0; i < 64; ++i) {
        paths.push_back(TrackPath{{&anchors[0], &anchors[i]}});
        map.Insert(paths.back(), i);
    }
    EXPECT_EQ(map.Count(), 64);
    for (int32_t i = 0; i < 64; i += 2) EXPECT_TRUE(map.Erase(paths[size_t(i)]));
    EXPECT_FALSE(map.Erase(paths[0]));
    for (int32_t i = 0; i < 64; ++i) {
        int32_t* v = map.Find(paths[size_t(i)]);
        if (i % 2 == 0) EXPECT_EQ(v, nullptr) << i;
        else ASSERT_NE(v, nullptr) << i;
        if (v != nullptr) EXPECT_EQ(*v, i);
    }
    map.Insert(paths[1], 100);
    EXPECT_EQ(*map.Find(paths[1]), 100);
    EXPECT_EQ(map.Count(), 32);
    // The same objects in another order are another path.
    EXPECT_EQ(map.Find(TrackPath{{&anchors[1], &anchors[0]}}), nullptr);
}

TEST_F(SequencePlaybackTest, LocalMatrixMapsPointsThroughOriginScaleRotationAndPosition)
{
    float m[16];
    Matrix_SetIdentity(m);
    TrackEvalNode_BuildLocalMatrix(m, 10, 20, 2, 1, 90, 4, 0);
    auto apply = [&](float x, float y) {
        return std::pair<float, float>{x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]};
    };
    auto [ax, ay] = apply(4, 0);
    EXPECT_NEAR(ax, 10.0f, 1e-4f);
    EXPECT_NEAR(ay, 20.0f, 1e-4f);
    auto [bx, by] = apply(5, 0);
    EXPECT_NEAR(bx, 10.0f, 1e-4f);
    EXPECT_NEAR(by, 18.0f, 1e-4f);
}

TEST_F(SequencePlaybackTest, SecondWalkAtTheSameHeadSamplesNothing)
{
    CSequence* s = MakeSequence(100, 1, 1.0f, 1);
    auto* group = new CSequenceGroupTrack();
    RealSubTrack(group, 14, {{0, 7}}, 2);
    RealSubTrack(group, 16, {{0, 3}}, 2);
    s->PushTrack(group);
    CSequenceInstance* i = Play(s);
    i->Pause();
    Update();  // prepared and evaluated once at head 0
    TrackEvalNode* n = i->evalRoot;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->posx, 7.0f);
    EXPECT_EQ(n->xorigin, 3.0f);
    EXPECT_TRUE(n->Has(14));
    n->posx = 99.0f;
    const float m12 = n->matrix[12];
    element.changedParams = 1;
    Update();  // the head stands: nothing is sampled again
    EXPECT_EQ(n->posx, 99.0f);
    EXPECT_EQ(n->xorigin, 3.0f);
    EXPECT_EQ(n->matrix[12], m12);
    i->Play();
    Update();  // the head moved
    EXPECT_EQ(n->posx, 7.0f);
    EXPECT_EQ(n->evaluatedHead, 1.0f);
}

TEST_F(SequencePlaybackTest, ChildrenComposeWithTheParentAndArePlacedFromItsOrigin)
{
    CSequence* s = MakeSequence(100, 1, 1.0f, 1);
    auto* parent = new CSequenceGroupTrack();
    RealSubTrack(parent, 5, {{0, 0.5f}});
    RealSubTrack(parent, 18, {{0, 2}});
    RealSubTrack(parent, 16, {{0, 16}}, 2);
    auto* withGain = new CSequenceGroupTrack();
    RealSubTrack(withGain, 5, {{0, 0.8f}});
    RealSubTrack(withGain, 18, {{0, 3}});
    auto* plain = new CSequenceGroupTrack();
    parent->PushSubTrack(plain);
    parent->PushSubTrack(withGain);  // list: withGain, plain, then the parameter tracks
    s->PushTrack(parent);
    CSequenceInstance* i = Play(s);
    Update();
    TrackEvalNode* p = i->evalRoot;
    ASSERT_NE(p, nullptr);
    TrackEvalNode* a = p->firstChild;
    ASSERT_NE(a, nullptr);
    TrackEvalNode* b = a->next;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->parent, p);
    EXPECT_FLOAT_EQ(a->gain, 0.4f);
    EXPECT_EQ(a->imageindex, 5.0f);
    EXPECT_FLOAT_EQ(b->gain, 0.5f);
    EXPECT_TRUE(b->Has(5));
    // The parent's origin (16, 16) is put back under the children.
    EXPECT_EQ(b->matrix[12], 16.0f);
    EXPECT_EQ(b->matrix[13], 16.0f);
    parent->traits = 1;
    i->headPosition = 5.0f;
    Update();
    EXPECT_EQ(b->matrix[12], 0.0f);
}

TEST_F(SequencePlaybackTest, ClaimingSubTrackGivesItsValueOnceAndThenHoldsIt)
{
    CSequence* s = MakeSequence(100, 1, 1.0f, 1);
    auto* group = new CSequenceGroupTrack();
    RealSubTrack(group, 14, {{0, 5}}, 2)->claimsParameter = true;
    s->PushTrack(group);
    CSequenceInstance* i = Play(s);
    i->Pause();
    Update();
    TrackEvalNode* n = i->evalRoot;
    EXPECT_EQ(n->posx, 5.0f);
    EXPECT_TRUE(n->Has(14));
    EXPECT_TRUE((n->heldKinds >> 14 & 1) != 0);
    n->posx = 42.0f;
    i->Play();
    Update();
    EXPECT_EQ(n->posx, 42.0f);
    EXPECT_FALSE(n->Has(14));
}

TEST_F(SequencePlaybackTest, SequenceContainingItselfIsNotEnteredAgain)
{
    CSequence* s = MakeSequence(100, 1, 1.0f, 1);
    auto* nested = new CSequenceSequenceTrack();
    KeyframeChannelMap* map = KeyframeChannelMap_Create();
    auto* key = new CSequenceTrackKey();
    key->channel = 0;
    key->sequence = s->index;
    map->Insert(0, key);
    nested->keyframes->AddKeyframe(0, 100, false, false, map);
    s->PushTrack(nested);
    CSequenceInstance* i = Play(s, 5.0f);
    Update(3);
    ASSERT_NE(i->evalRoot, nullptr);
    EXPECT_EQ(i->evalRoot->firstChild, nullptr);
    EXPECT_EQ(i->evalRoot->sequenceID, -1);
    EXPECT_EQ(SequenceEvalStack_Count(), 0);
}

// ---- Audio tracks against a recording stand-in.

struct AudioRecord {
    std::vector<std::string> calls;
    std::vector<double> offsets;
    double gain = -1.0;
    int32_t nextSound = 10;
};
AudioRecord* g_record = nullptr;

void UseRecordingAudio(AudioRecord* record)
{
    g_record = record;
    SequenceAudioCalls& a = Sequence_Audio();
    a.emitterCreate = [] { return 3; };
    a.emitterExists = [](int32_t e) { return e == 3; };
    a.emitterFree = [](int32_t) { g_record->calls.push_back("free"); };
    a.emitterSetGain = [](int32_t, double gain) { g_record->gain = gain; };
    a.emitterSetPitch = [](int32_t, double) {};
    a.emitterSetFalloff = [](int32_t, double, double, double) {};
    a.emitterSetPosition = [](int32_t, double, double, double) {};
    a.emitterGetBus = [](int32_t) -> AudioBusStruct* { return nullptr; };
    a.emitterSetBus = [](int32_t, AudioBusStruct*) {};
    a.mainBus = []() -> AudioBusStruct* { return nullptr; };
    a.busClearEmitters = [](AudioBusStruct*) {};
    a.soundPlay = [](const AudioPlayParams* p) {
        g_record->offsets.push_back(p->offset);
        g_record->calls.push_back("play " + std::to_string(p->sound));
        return g_record->nextSound++;
    };
    a.soundStop = [](int32_t sound) { g_record->calls.push_back("stop " + std::to_string(sound)); };
    a.soundPause = [](int32_t) {};
    a.soundResume = [](int32_t) {};
    a.soundIsPaused = [](int32_t) { return false; };
    a.busCreate = []() -> AudioBusStruct* { return new AudioBusStruct(-1); };
    a.effectCreate = [](int32_t type) -> AudioEffectStruct* { return new AudioEffectStruct(type); };
}

class SequenceAudioTest : public SequencePlaybackTest {
protected:
    void SetUp() override
    {
        SequencePlaybackTest::SetUp();
        UseRecordingAudio(&record);
    }
    // A keyframe at 10 of length 30 with sound 4 on channel 0.
    CSequenceAudioTrack* SoundTrack(CSequence* s)
    {
        auto* t = new CSequenceAudioTrack();
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        auto* key = new CAudioTrackKey();
        key->channel = 0;
        key->soundIndex = 4;
        map->Insert(0, key);
        t->keyframes->AddKeyframe(10, 30, false, false, map);
        s->PushTrack(t);
        return t;
    }
    AudioRecord record;
};

TEST_F(SequenceAudioTest, SoundsStartAtTheirOffsetAndStopOutsideTheKeyframe)
{
    CSequence* s = MakeSequence(100, 0, 1.0f, 1);
    SoundTrack(s);
    CSequenceInstance* i = Play(s, 9.0f);
    i->volume = 0.8f;
    RealSubTrack(s->tracks, 5, {{0, 0.5f}});
    Update();  // head 10: starts at offset 0
    ASSERT_EQ(record.offsets.size(), 1u);
    EXPECT_EQ(record.offsets[0], 0.0);
    EXPECT_NEAR(record.gain, 0.4, 1e-6);
    i->headPosition = 39.0f;
    Update();  // head 40: outside the keyframe
    ASSERT_FALSE(record.calls.empty());
    EXPECT_EQ(record.calls.back(), "stop 10");
    // Entered at 25 (a seek), with a speed scale of 2: 15 frames / 2.
    i->headPosition = 23.0f;
    i->speedScale = 2.0f;
    Update();
    ASSERT_EQ(record.offsets.size(), 2u);
    EXPECT_EQ(record.offsets[1], 7.5);
}

TEST_F(SequenceAudioTest, PlayingBackwardsStartsFromTheEndAndATurnRestartsTheSound)
{
    CSequence* s = MakeSequence(100, 0, 1.0f, 1);
    SoundTrack(s);
    CSequenceInstance* i = Play(s, 36.0f);
    i->headDirection = -1.0f;
    Update();  // head 35 backwards: 30 - 1 + 10 - 35
    ASSERT_EQ(record.offsets.size(), 1u);
    EXPECT_EQ(record.offsets[0], 4.0);
    i->headDirection = 1.0f;
    Update();  // the direction turned: stopped and started again forwards
    ASSERT_EQ(record.calls.size(), 3u);
    EXPECT_EQ(record.calls[1], "stop 10");
    EXPECT_EQ(record.calls[2], "play 4");
    EXPECT_EQ(record.offsets[1], 26.0);
    // Destroying the instance stops the sound and frees the emitter.
    SequenceManager::DestroyInstance(i);
    ASSERT_EQ(record.calls.size(), 5u);
    EXPECT_EQ(record.calls[3], "stop 11");
    EXPECT_EQ(record.calls.back(), "free");
}

TEST_F(SequenceAudioTest, PausedInstanceStopsItsSounds)
{
    CSequence* s = MakeSequence(100, 0, 1.0f, 1);
    SoundTrack(s);
    CSequenceInstance* i = Play(s, 15.0f);
    Update();
    i->Pause();
    element.changedParams = 1;
    Update();
    ASSERT_FALSE(record.calls.empty());
    EXPECT_EQ(record.calls.back(), "stop 10");
}

TEST_F(SequenceAudioTest, EffectSubTracksFillTheBusFromSlotSevenDown)
{
    CSequence* s = MakeSequence(100, 0, 1.0f, 1);
    CSequenceAudioTrack* t = SoundTrack(s);
    std::vector<CSequenceAudioEffectTrack*> effects;
    for (int32_t kind : {45, 38, 36}) {  // pushed at the head: the list runs compressor, gain, tremolo
        auto* u = new CSequenceAudioEffectTrack();
        u->subType = kind;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        auto* key = new CAudioEffectTrackKey();
        key->channel = 1;
        key->value = 3.0f;
        map->Insert(1, key);
        u->keyframes->AddKeyframe(0, 100, false, false, map);
        t->PushSubTrack(u);
        effects.insert(effects.begin(), u);
    }
    Play(s, 14.0f);
    Update();
    auto* bus = static_cast<AudioBusStruct*>(t->bus);
    ASSERT_NE(bus, nullptr);
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_NE(effects[size_t(k)]->effect, nullptr);
        EXPECT_EQ(bus->GetEffect(7 - k), effects[size_t(k)]->effect) << k;
    }
    EXPECT_EQ(bus->GetEffect(4), nullptr);
    // The gain effect's parameter 1 takes the channel's value.
    EXPECT_EQ(static_cast<AudioEffectStruct*>(effects[1]->effect)->GetValues()[1], 3.0);
}

}  // namespace
