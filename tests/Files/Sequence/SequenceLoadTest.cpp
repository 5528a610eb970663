// The "ACRV", "SEQN" and "TAGS" chunks from the writer through the real load:
// record layouts, track order and ids, links, embedded curves, event keys
// and their binding to the program's compiled scripts; and damaged chunks
// failing the load cleanly.
#include <functional>
#include <string>

#include "Files/Compiled/Compiled.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Code/Method.h"
#include "Files/Run/MainThread.h"
#include "Files/Script/Code.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Tags/TagManager.h"
#include "tests/Files/Run/GameDataTestSupport.h"
#include "tools/datafile/SequenceChunkWriter.h"

using namespace pkx;

PKX_SCRIPT(seqStepScript) { return Value(1.0); }
PKX_SCRIPT(seqMomentScript) { return Value(2.0); }

namespace {

using Track = SequenceTrackDescription;
using Keyframe = SequenceKeyframeDescription;
using Key = SequenceKeyDescription;

Key RealKey(float value)
{
    Key k;
    k.value = value;
    return k;
}

Keyframe At(float frame, std::vector<Key> keys, float length = 1.0f, bool stretch = false)
{
    Keyframe k;
    k.frame = frame;
    k.length = length;
    k.stretch = stretch;
    k.keys = std::move(keys);
    return k;
}

CurveDescription Line(float from, float to)
{
    CurveDescription c;
    c.channels.push_back(CurveChannelDescription{std::string("y"), 0, 16, {{0, from}, {1, to}}});
    return c;
}

class SequenceLoadTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        MainThread_Register();
    }
    void TearDown() override
    {
        Script_Free();
        Code_FreeEntries();
        GameDataTest::TearDown();
    }

    // Two sequences, an empty one and an empty slot; three curve slots; tags.
    // `firstId` is the id the first track read will get.
    DataFileWriter Fixture(int32_t firstId)
    {
        DataFileWriter w;
        w.scripts = std::vector<std::optional<DataFileWriter::Script>>{
            DataFileWriter::Script{"pkx_Script_seqStepScript", uint32_t(Program_CodeIndex("pkx_Script_seqStepScript"))},
            DataFileWriter::Script{"pkx_Script_seqMomentScript",
                                   uint32_t(Program_CodeIndex("pkx_Script_seqMomentScript"))},
        };
        w.strings.push_back("GMNoSuchTrack");
        SequenceChunks chunks;
        chunks.curves = std::vector<std::optional<CurveDescription>>{Line(0, 10), std::nullopt, Line(5, 5)};
        (*chunks.curves)[0]->name = "curveRise";
        (*chunks.curves)[2]->name = "curveFlat";

        SequenceDescription ending;
        ending.name = "seqEnding";
        ending.length = 60;
        ending.xorigin = -3;
        Key messages;
        messages.messages = {std::string("boom"), std::nullopt, std::string("done")};
        Key start;
        start.messages = {std::string("start")};
        ending.messageKeyframes = {At(59.9999f, {messages}, 5), At(10, {start}), At(59.99f, {start})};

        // Track 0: a graphic track with a position and a colour sub-track (the
        // colour one owns a curve); its keyframes file at 10, 0, 5 and 5 again.
        Track ship{"GraphicTrack", std::string("ship")};
        ship.tags = {{1, 0}};
        Key sprite;
        sprite.ints = {4};
        Key other;
        other.ints = {8};
        ship.keyframes = {At(10, {sprite}), At(0, {sprite}), At(5, {sprite}), At(5, {other})};
        Track position{"RealTrack", std::string("position"), 14};
        position.interpolation = 1;
        position.keyframes = {At(0, {RealKey(0)}), At(10, {RealKey(10)})};
        Track blend{"ColourTrack", std::string("blend_multiply"), 10};
        blend.interpolation = 1;
        blend.resources = {{"BXAnimCurve", Line(0, 255)}, {"Other", std::nullopt}};
        Key colour;
        colour.colour = 0xFF00FF00u;
        colour.curve = 3;  // the owned curve's slot
        blend.keyframes = {At(0, {colour}, 10)};
        ship.subTracks = {position, blend};
        // Track 3: links to track 0, so its keyframes join track 0's store.
        Track echo{"GraphicTrack", std::string("echo")};
        echo.tags = {{0, firstId}, {2, 0}, {7, 0}};
        echo.keyframes = {At(20, {sprite})};
        // Track 4: a group with a real track whose key embeds a curve.
        Track group{"GroupTrack", std::string("group")};
        Track scale{"RealTrack", std::string("scale")};
        Key embedded = RealKey(1);
        embedded.embeddedCurve = Line(2, 4);
        embedded.embeddedCurve->channels[0].points.push_back({0.5f, 3});
        embedded.embeddedCurve->channels[0].points[1] = {0.5f, 3};
        embedded.embeddedCurve->channels[0].points[2] = {1, 4};
        scale.keyframes = {At(0, {embedded}, 10)};
        group.subTracks = {scale};
        Track people{"InstanceTrack", std::string("people")};
        Key object;
        object.ints = {3};
        people.keyframes = {At(0, {object}), At(30, {object})};
        ending.tracks = {ship, echo, group, people};
        ending.eventFunctions = {{3, std::string("seqStepScript")},
                                 {9, std::string("seqStepScript")},
                                 {-1, std::string("seqStepScript")},
                                 {0, std::string("")},
                                 {1, std::nullopt}};
        Key moment;
        moment.moment = "seqMomentScript";
        moment.momentCount = 3;
        Key unknown;
        unknown.moment = "noSuchScript";
        ending.momentKeyframes = {At(59.9999f, {moment}), At(20, {unknown})};

        SequenceDescription other2;
        other2.name = "seqOther";
        Track nested{"SequenceTrack", std::string("nested")};
        Key seq;
        seq.ints = {0};
        nested.keyframes = {At(0, {seq})};
        Track text{"TextTrack", std::string("caption")};
        Key caption;
        caption.text = "The end";
        caption.wrap = 2;
        caption.alignment = 0x0102;
        caption.fontIndex = 1;
        text.keyframes = {At(0, {caption})};
        Track flag{"BoolTrack", std::string("flag")};
        Key flagKey;
        flagKey.ints = {256};
        flag.keyframes = {At(0, {flagKey})};
        other2.tracks = {nested, text, flag};

        chunks.sequences = std::vector<std::optional<SequenceDescription>>{ending, other2, SequenceDescription{},
                                                                           std::nullopt, SequenceDescription{}};
        TagsDescription tags;
        tags.tags = {"boss", "Boss"};
        tags.assets = {{9 << 24 | 0, {"boss"}}, {1 << 24 | 5, {"boss", "Boss"}}};
        chunks.tags = tags;
        chunks.AddTo(w);
        return w;
    }
};

std::vector<std::string> Names(CSequenceBaseTrack* t)
{
    std::vector<std::string> names;
    for (; t != nullptr; t = t->next) names.push_back(t->name != nullptr ? t->name : "");
    return names;
}

TEST_F(SequenceLoadTest, TwoSequencesWithTheirTracksCurvesAndTags)
{
    GameData_UseCompiledGame(nullptr);
    const int32_t firstId = TrackRegistry::NextId();
    DataFileWriter w = Fixture(firstId);
    ASSERT_TRUE(ScanAndLoad(w.Build())) << log;
    // An empty sequence record is 56 bytes.
    EXPECT_EQ(w.LabelOffset("SEQN:s4") - w.LabelOffset("SEQN:s2"), 56u);

    // Curves: the chunk's slots, then the curve a track owns.
    // An empty entry still takes its slot.
    EXPECT_EQ(AnimCurveManager::Count(), 4);
    EXPECT_EQ(AnimCurve_FindByName("curveFlat"), 2);
    EXPECT_TRUE(AnimCurve_IndexExists(1));
    EXPECT_EQ(AnimCurve_GetName(1), nullptr);
    ASSERT_NE(AnimCurveManager::GetCurve(3), nullptr);
    EXPECT_FLOAT_EQ(AnimCurveManager::GetCurve(0)->channels[0]->Evaluate(0.25f), 2.5f);
    EXPECT_TRUE(AnimCurveManager::GetCurve(0)->fromDataFile);

    ASSERT_EQ(SequenceManager::SequenceCount(), 5);
    EXPECT_TRUE(Sequence_IndexExists(3));  // an empty slot still makes a sequence
    CSequence* s = SequenceManager::GetSequence(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "seqEnding");
    EXPECT_TRUE(s->fromDataFile);
    EXPECT_EQ(s->xorigin, -3.0f);
    // Messages: 59.9999 moves to 60 with no length; 59.99 stays.
    ASSERT_EQ(s->messageEventKeyframes->GetKeyframeCount(), 3);
    EXPECT_EQ(s->messageEventKeyframes->At(1)->frame, 59.99f);
    KeyframeBase* last = s->messageEventKeyframes->At(2);
    EXPECT_EQ(last->frame, 60.0f);
    EXPECT_EQ(last->length, 0.0f);
    auto* message = s->messageEventKeyframes->KeyframeAt(2)->Key(0);
    ASSERT_EQ(message->eventCount, 3);
    EXPECT_STREQ(message->events[0], "boom");
    EXPECT_EQ(message->events[1], nullptr);

    // Top-level tracks in reverse file order; ids in reading order.
    EXPECT_EQ(Names(s->tracks), (std::vector<std::string>{"people", "group", "echo", "ship"}));
    CSequenceBaseTrack* ship = s->tracksTail;
    EXPECT_EQ(ship->id, firstId);
    EXPECT_EQ(Names(ship->subTracks), (std::vector<std::string>{"blend_multiply", "position"}));
    EXPECT_EQ(ship->subTracksTail->id, firstId + 1);
    CSequenceBaseTrack* echo = ship->prev;
    EXPECT_EQ(echo->id, firstId + 3);
    EXPECT_NE(ship->GetTag(TagKind_Invisible), nullptr);
    EXPECT_TRUE(echo->IsDisabled());
    EXPECT_EQ(echo->GetLinkedTrack(), ship);

    // The ship's store: sorted, the first of two at frame 5 kept, and the
    // linking track's keyframe at 20.
    auto* store = static_cast<CSequenceGraphicTrack*>(ship)->keyframes;
    ASSERT_EQ(store->GetKeyframeCount(), 4);
    EXPECT_EQ(store->KeyframeAt(1)->frame, 5.0f);
    EXPECT_EQ(store->KeyframeAt(1)->Key(0)->spriteIndex, 4);
    EXPECT_EQ(store->KeyframeAt(3)->frame, 20.0f);
    EXPECT_EQ(echo->GetKeyframeStore()->GetKeyframeCount(), 0);

    // Parameter tracks: the position interpolates, the colour follows the
    // owned curve, the scale its key's embedded curve.
    auto* position = static_cast<CSequenceRealTrack*>(ship->subTracksTail);
    EXPECT_EQ(position->subType, 14);
    float v = 0;
    ASSERT_TRUE(position->GetValue(0, 5, 60, &v));
    EXPECT_FLOAT_EQ(v, 5.0f);
    auto* blend = static_cast<CSequenceColorTrack*>(ship->subTracks);
    ASSERT_EQ(blend->ownedCurves.size(), 1u);
    EXPECT_EQ(blend->ownedCurves[0], AnimCurveManager::GetCurve(3));
    uint32_t colour = 0;
    ASSERT_TRUE(blend->GetValue(0, 5, 60, &colour));
    EXPECT_EQ(colour & 0xFFu, 127u);
    auto* scale = static_cast<CSequenceRealTrack*>(s->tracks->next->subTracks);
    ASSERT_TRUE(scale->GetValue(0, 5, 60, &v));
    EXPECT_FLOAT_EQ(v, 3.0f);
    EXPECT_EQ(scale->keyframes->KeyframeAt(0)->Key(0)->embedded, 1);

    // Event functions: ids 3, 9 and -1 count, the empty name does not.
    EXPECT_EQ(s->eventFunctionCount, 3);
    ASSERT_TRUE(PrepareGame()) << log;
    EXPECT_TRUE(Value_IsMethod(s->FindProperty("event_step")));
    EXPECT_EQ(s->FindProperty("event_create")->real, -1.0);
    auto* moment = s->momentKeyframes->KeyframeAt(1)->Key(0);
    EXPECT_EQ(s->momentKeyframes->At(1)->frame, 60.0f);
    EXPECT_EQ(moment->event, nullptr);
    EXPECT_TRUE(Value_IsMethod(moment->FindProperty("event")));
    auto* unknown = s->momentKeyframes->KeyframeAt(0)->Key(0);
    EXPECT_EQ(unknown->event, nullptr);
    EXPECT_EQ(unknown->FindProperty("event")->real, -1.0);

    // The second sequence: text, bool and nested sequence keys.
    CSequence* other = SequenceManager::GetSequence(1);
    EXPECT_EQ(Names(other->tracks), (std::vector<std::string>{"flag", "caption", "nested"}));
    auto* flag = static_cast<CSequenceBoolTrack*>(other->tracks)->keyframes->KeyframeAt(0)->Key(0);
    EXPECT_FALSE(flag->value);
    auto* caption = static_cast<CSequenceTextTrack*>(other->tracks->next)->keyframes->KeyframeAt(0)->Key(0);
    EXPECT_STREQ(caption->text, "The end");
    EXPECT_FALSE(caption->wrap);
    EXPECT_EQ(caption->alignment, 0x0102u);
    EXPECT_EQ(Sequence_GetInstanceTrackObjects(other), std::vector<int32_t>{3});

    // Tags, case-sensitive.
    const char* boss[] = {"boss"};
    EXPECT_TRUE(TagManager::HasTags(0, 9, boss, 1, true));
    const char* both[] = {"Boss", "boss"};
    EXPECT_TRUE(TagManager::HasTags(5, 1, both, 2, true));
    EXPECT_FALSE(TagManager::HasTags(0, 9, both, 2, true));
    EXPECT_EQ(TagManager::GetAssetIds(boss, -1, 1).size(), 2u);
    EXPECT_EQ(TagManager::GetAssetIds(boss, 9, 1), std::vector<int32_t>{0});
}

TEST_F(SequenceLoadTest, LinkLoopsEndWhereTheyComeBack)
{
    GameData_UseCompiledGame(nullptr);
    const int32_t id = TrackRegistry::NextId();
    DataFileWriter w;
    SequenceChunks chunks;
    SequenceDescription s;
    // A self-link, then three real tracks linking round: id+1 -> id+2 -> id+3 -> id+1.
    Track self{"RealTrack", std::string("self")};
    self.tags = {{0, id}};
    self.keyframes = {At(0, {RealKey(1)})};
    Track a{"RealTrack", std::string("a")}, b{"RealTrack", std::string("b")}, c{"RealTrack", std::string("c")};
    a.tags = {{0, id + 2}};
    b.tags = {{0, id + 3}};
    c.tags = {{0, id + 1}};
    a.keyframes = b.keyframes = c.keyframes = {At(0, {RealKey(2)})};
    s.tracks = {self, a, b, c};
    chunks.sequences = std::vector<std::optional<SequenceDescription>>{s};
    chunks.AddTo(w);
    ASSERT_TRUE(ScanAndLoad(w.Build())) << log;
    CSequence* seq = SequenceManager::GetSequence(0);
    std::vector<CSequenceBaseTrack*> t;  // self, a, b, c
    for (CSequenceBaseTrack* track = seq->tracksTail; track != nullptr; track = track->prev) t.push_back(track);
    ASSERT_EQ(t.size(), 4u);
    float v = 0;
    EXPECT_EQ(t[0]->GetLinkEnd(), t[0]);
    EXPECT_TRUE(static_cast<CSequenceRealTrack*>(t[0])->GetValue(0, 0, 60, &v));
    // Each chain stops at the track before it comes back.
    EXPECT_EQ(t[1]->GetLinkEnd(), t[3]);
    EXPECT_EQ(t[2]->GetLinkEnd(), t[1]);
    EXPECT_EQ(t[3]->GetLinkEnd(), t[2]);
    // While loading, c's chain (c -> a -> b) ended at b, whose store already
    // had a keyframe at 0: c's own store stayed empty, so a (ending at c) has
    // no keys now.
    EXPECT_FALSE(static_cast<CSequenceRealTrack*>(t[1])->GetValue(0, 0, 60, &v));
    EXPECT_TRUE(static_cast<CSequenceRealTrack*>(t[3])->GetValue(0, 0, 60, &v));
    // Marking follows the loop and ends.
    GC_Collect(4);
}

TEST_F(SequenceLoadTest, DamagedChunksFailTheLoadNamingTheChunk)
{
    GameData_UseCompiledGame(nullptr);
    struct Case {
        const char* what;
        const char* chunk;
        std::function<void(DataFileWriter&, std::vector<uint8_t>&)> damage;
    };
    auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { WriteLE32(b.data() + at, v); };
    auto label = [](DataFileWriter& w, const char* l) { return w.LabelOffset(l); };
    auto payload = [](DataFileWriter& w, const char* tag) { return w.Find(tag)->payloadAt; };
    const Case cases[] = {
        {"sequence count", "SEQN", [&](auto& w, auto& b) { put(b, payload(w, "SEQN") + 4, 0x40000000u); }},
        {"sequence offset", "SEQN", [&](auto& w, auto& b) { put(b, payload(w, "SEQN") + 8, uint32_t(b.size() - 2)); }},
        {"sequence name", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0"), 0xFFFFFF00u); }},
        {"message count", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0") + 40, 0x0FFFFFFFu); }},
        {"track model", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t0"), w.TextOffset("GMNoSuchTrack")); }},
        {"absent model", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t0"), 0); }},
        {"sub-track count", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t0") + 28, 0x7FFFFFFFu); }},
        {"tag count", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t0") + 20, 0x10000000u); }},
        {"keyframe count", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t0k"), 0x01000000u); }},
        {"channel count", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t0k") + 20, 0x01000000u); }},
        {"resource curve", "SEQN",
         [&](auto& w, auto& b) { put(b, label(w, "SEQN:s0t2") + 32 + 8, 0x08000000u); }},
        {"string key", "SEQN", [&](auto& w, auto& b) { put(b, label(w, "SEQN:s1t1k") + 28, uint32_t(b.size())); }},
        {"curve count", "ACRV", [&](auto& w, auto& b) { put(b, payload(w, "ACRV") + 4, 0x40000000u); }},
        {"curve offset", "ACRV", [&](auto& w, auto& b) { put(b, payload(w, "ACRV") + 8, 0xFFFFFFF0u); }},
        {"curve points", "ACRV", [&](auto& w, auto& b) { put(b, label(w, "ACRV:c0") + 12 + 12, 0x01000000u); }},
        {"tag count", "TAGS", [&](auto& w, auto& b) { put(b, payload(w, "TAGS") + 4, 0x40000000u); }},
        {"tag text", "TAGS", [&](auto& w, auto& b) { put(b, payload(w, "TAGS") + 8, uint32_t(b.size() + 8)); }},
        {"tagged asset", "TAGS", [&](auto& w, auto& b) { put(b, payload(w, "TAGS") + 20, 4u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        DataFileWriter w = Fixture(TrackRegistry::NextId());
        std::vector<uint8_t> bytes = w.Build();
        c.damage(w, bytes);
        ASSERT_TRUE(Scan(bytes)) << log;
        EXPECT_FALSE(LoadGameData());
        EXPECT_NE(log.find(std::string("chunk ") + c.chunk), std::string::npos) << log;
        GameData_ResetLoadForTests();
        EXPECT_EQ(SequenceManager::SequenceCount(), 0);
        Script_Free();
        Code_FreeEntries();
        GameData_UseCompiledGame(nullptr);
    }
}

TEST_F(SequenceLoadTest, DeeplyNestedTracksAndUnknownTagVersions)
{
    GameData_UseCompiledGame(nullptr);
    DataFileWriter w;
    SequenceChunks chunks;
    Track deepest{"GroupTrack"};
    for (int i = 0; i < 80; ++i) {
        Track outer{"GroupTrack"};
        outer.subTracks = {deepest};
        deepest = outer;
    }
    SequenceDescription s;
    s.tracks = {deepest};
    chunks.sequences = std::vector<std::optional<SequenceDescription>>{s};
    chunks.AddTo(w);
    ASSERT_TRUE(Scan(w.Build())) << log;
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(log.find("chunk SEQN: tracks nested too deeply"), std::string::npos) << log;
    GameData_ResetLoadForTests();

    DataFileWriter t;
    SequenceChunks tagChunks;
    tagChunks.tags = TagsDescription{2, {"boss"}, {{1 << 24 | 0, {"boss"}}}};
    tagChunks.AddTo(t);
    ASSERT_TRUE(ScanAndLoad(t.Build())) << log;
    EXPECT_NE(log.find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos) << log;
    EXPECT_EQ(TagManager::GetTags(0, 1), nullptr);
}

}  // namespace
