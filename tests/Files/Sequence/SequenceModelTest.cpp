// The sequence object model: change stamps, defaults, track kinds, links and
// their chains (cycles included), curves owned by tracks, and the tables.
#include <string>

#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "SequenceTestSupport.h"

namespace {

using SequenceModelTest = SequenceTest;

TEST_F(SequenceModelTest, ChangeStampsRefreshOncePerCounterStep)
{
    const int32_t before = SequenceChangeCounter_Current();
    CCurvePoint point;
    EXPECT_EQ(point.changeStamp, point.checkedStamp);
    EXPECT_EQ(SequenceChangeCounter_Current(), before + 1);
    EXPECT_TRUE(point.HasChangedSince(before - 1));
    EXPECT_FALSE(point.HasChangedSince(SequenceChangeCounter_Current()));

    // A channel consults its points only once per counter value.
    CAnimCurveChannel* c = MakeCurve(0, {{0, 0}, {1, 1}})->channels[0];
    c->UpdateSamples();
    const int32_t stamp = c->changeStamp;
    EXPECT_FALSE(c->HasChangedSince(stamp));
    c->points[0]->MarkChanged();
    EXPECT_TRUE(c->HasChangedSince(stamp));
    const int32_t checked = c->checkedStamp;
    EXPECT_TRUE(c->HasChangedSince(stamp));
    EXPECT_EQ(c->checkedStamp, checked);
}

TEST_F(SequenceModelTest, ANewSequenceAndItsTracks)
{
    CSequence* s = SequenceManager::CreateSequence();
    EXPECT_EQ(s->m_kind, OBJECT_KIND_SEQUENCE);
    EXPECT_NE(s->messageEventKeyframes, nullptr);
    EXPECT_NE(s->momentKeyframes, nullptr);
    EXPECT_EQ(s->tracks, nullptr);
    EXPECT_EQ(s->playbackSpeed, 30.0f);
    EXPECT_EQ(s->volume, 1.0f);
    EXPECT_EQ(s->loopmode, 0);
    for (const char* event : {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
                              "event_step_end", "event_async_system", "event_broadcast_message"}) {
        RValue* p = s->FindProperty(event);
        ASSERT_NE(p, nullptr) << event;
        EXPECT_EQ(p->real, -1.0) << event;
    }
    for (int32_t type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 17, 18, 19}) {
        CSequenceBaseTrack* t = SequenceTrack_Create(type);
        ASSERT_NE(t, nullptr) << type;
        EXPECT_EQ(t->type, type);
        EXPECT_EQ(t->m_kind, OBJECT_KIND_SEQUENCE_TRACK);
        EXPECT_EQ(TrackRegistry::Find(t->id), t);
        const bool keyed = type < 8 || type > 11;
        EXPECT_EQ(t->GetKeyframeStore() != nullptr, keyed) << type;
    }
    for (int32_t type : {0, 12, 15, 16, -1, 20}) EXPECT_EQ(SequenceTrack_Create(type), nullptr) << type;
}

TEST_F(SequenceModelTest, LinkChainsEndAtTheirLastTrackAndCyclesAreCut)
{
    auto* a = new CSequenceGraphicTrack();
    auto* b = new CSequenceGraphicTrack();
    auto* c = new CSequenceGraphicTrack();
    a->SetTag(new TagLink(b->id));
    b->SetTag(new TagLink(c->id));
    EXPECT_EQ(a->GetLinkedTrack(), b);
    EXPECT_EQ(a->GetLinkedKeyframeStore(), c->keyframes);

    auto* group = new CSequenceGroupTrack();
    auto* toGroup = new CSequenceGraphicTrack();
    toGroup->SetTag(new TagLink(group->id));
    EXPECT_EQ(toGroup->GetLinkedKeyframeStore(), nullptr);

    auto* self = new CSequenceGraphicTrack();
    self->SetTag(new TagLink(self->id));
    EXPECT_EQ(self->GetLinkedKeyframeStore(), self->keyframes);
    // a -> b -> c -> a: from a the chain stops at c, the track before the repeat.
    c->SetTag(new TagLink(a->id));
    EXPECT_EQ(a->GetLinkEnd(), c);
    EXPECT_EQ(b->GetLinkEnd(), a);

    auto* dangling = new CSequenceGraphicTrack();
    dangling->SetTag(new TagLink(1 << 30));
    EXPECT_EQ(dangling->GetLinkedTrack(), nullptr);
    EXPECT_EQ(dangling->GetLinkedKeyframeStore(), dangling->keyframes);
}

TEST_F(SequenceModelTest, ALinkForgetsATrackThatLeftTheRegistry)
{
    GC_SetEnabled(false);
    auto* target = new CSequenceGraphicTrack();
    auto* linking = new CSequenceGraphicTrack();
    linking->SetTag(new TagLink(target->id));
    EXPECT_EQ(linking->GetLinkedTrack(), target);
    delete target;
    EXPECT_EQ(TrackRegistry::Find(linking->id), linking);
    EXPECT_EQ(linking->GetLinkedTrack(), nullptr);
    EXPECT_EQ(linking->GetLinkedKeyframeStore(), linking->keyframes);
    delete linking;
}

TEST_F(SequenceModelTest, FreeingATrackReleasesTheCurvesItOwns)
{
    CAnimCurve* kept = AnimCurveManager::CreateCurve();
    auto* t = new CSequenceRealTrack();
    CAnimCurve* owned = AnimCurveManager::CreateCurve();
    t->AddOwnedCurve(owned);
    const int32_t slot = owned->index;
    const int32_t count = AnimCurveManager::Count();
    t->PreFree();
    EXPECT_EQ(AnimCurveManager::GetCurve(slot), nullptr);
    EXPECT_EQ(AnimCurveManager::Count(), count - 1);
    EXPECT_EQ(AnimCurveManager::GetCurve(kept->index), kept);
    EXPECT_EQ(TrackRegistry::Find(t->id), nullptr);

    // Without the collector a track deletes its sub-tracks, store and curves.
    GC_SetEnabled(false);
    auto* parent = new CSequenceGroupTrack();
    auto* child = new CSequenceRealTrack();
    const int32_t childId = child->id;
    parent->PushSubTrack(child);
    child->AddOwnedCurve(AnimCurveManager::CreateCurve());
    AddKey(child->keyframes, 0, 1, false, [](CRealTrackKey* k) { k->value = 1; });
    delete parent;
    EXPECT_EQ(TrackRegistry::Find(childId), nullptr);
}

TEST_F(SequenceModelTest, TablesReuseSlotsAndResolveValues)
{
    CSequence* s0 = SequenceManager::CreateSequence();
    CSequence* s1 = SequenceManager::CreateSequence();
    CSequence* s2 = SequenceManager::CreateSequence();
    EXPECT_EQ(s2->index, 2);
    EXPECT_EQ(SequenceManager::SequenceCapacity(), 4);
    SequenceManager::DestroySequence(s1);
    EXPECT_EQ(SequenceManager::GetSequence(3), nullptr);
    CSequence* again = SequenceManager::CreateSequence();
    EXPECT_EQ(again->index, 1);
    s0->name = Sequence_CopyText("seqEnding");
    s2->name = Sequence_CopyText("seqEnding");
    EXPECT_EQ(Sequence_FindByName("seqEnding"), 0);
    EXPECT_EQ(Sequence_FindByName("SEQENDING"), -1);
    std::vector<int32_t> ids;
    SequenceManager::DestroySequence(again);
    Sequence_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));

    RValue v;
    RValue_InitObject(&v, s2);
    EXPECT_EQ(GetSequenceFromValue(&v), s2);
    RValue_InitObject(&v, s2->momentKeyframes);
    EXPECT_EQ(GetSequenceFromValue(&v), nullptr);
    RValue text;
    RValue_InitUnset(&text);
    RValue_AssignString(&text, "seqEnding");
    EXPECT_EQ(GetSequenceFromValue(&text), s0);
    RValue_Release(&text);
    RValue_InitReal(&v, 2);
    EXPECT_EQ(GetSequenceFromValue(&v), s2);
}

TEST_F(SequenceModelTest, InstanceTrackObjectsAreListedOnceAndNestedLoopsEnd)
{
    CSequence* outer = SequenceManager::CreateSequence();
    CSequence* inner = SequenceManager::CreateSequence();
    auto* objects = new CSequenceInstanceTrack();
    outer->PushTrack(objects);
    for (float f : {0.0f, 10.0f, 20.0f}) AddKey(objects->keyframes, f, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 4; });
    auto* nested = new CSequenceSequenceTrack();
    outer->PushTrack(nested);
    AddKey(nested->keyframes, 0, 1, false, [&](CSequenceTrackKey* k) { k->sequence = inner->index; });
    // The inner sequence names the object again, another one, and the outer sequence.
    auto* innerObjects = new CSequenceInstanceTrack();
    inner->PushTrack(innerObjects);
    AddKey(innerObjects->keyframes, 0, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 4; });
    AddKey(innerObjects->keyframes, 5, 1, false, [](CInstanceTrackKey* k) { k->objectIndex = 7; });
    auto* back = new CSequenceSequenceTrack();
    innerObjects->PushSubTrack(back);
    AddKey(back->keyframes, 0, 1, false, [&](CSequenceTrackKey* k) { k->sequence = outer->index; });
    // The nested track is first in the list (tracks are pushed at the head).
    EXPECT_EQ(Sequence_GetInstanceTrackObjects(outer), (std::vector<int32_t>{4, 7}));
}

}  // namespace

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

namespace {

TEST_F(SequenceModelTest, ARoomsListedSequencesBecomeElementsOfASequenceLayer)
{
    SequenceManager::CreateSequence();
    auto* room = new CRoom();
    const int32_t none[] = {0};
    SequenceManager::AddRoomSequences(room, 0, reinterpret_cast<const uint8_t*>(none));
    EXPECT_EQ(room->layers.count, 0);
    // Index 0 exists; 7 lies beyond the table and -1 before it.
    const int32_t listed[] = {0, 7, -1};
    SequenceManager::AddRoomSequences(room, 3, reinterpret_cast<const uint8_t*>(listed));
    ASSERT_EQ(room->layers.count, 1);
    CLayer* layer = CRoom_FindLayerByName(room, "Sequence");
    ASSERT_NE(layer, nullptr);
    int32_t elements = 0;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        ++elements;
        ASSERT_EQ(e->type, uint32_t(LAYER_ELEMENT_SEQUENCE));
        EXPECT_EQ(static_cast<CLayerSequenceElement*>(e)->seq_id, 0);
        EXPECT_EQ(static_cast<CLayerSequenceElement*>(e)->sequenceInstance, -1);
    }
    EXPECT_EQ(elements, 1);
    CRoom_ReleaseLayers(room);
    delete room;
    LayerPools_Shutdown();
}

}  // namespace
