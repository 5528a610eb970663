// The timeline table over a "TMLN" chunk from the writer: slots, names,
// lookups, moment edits and deletion; and damaged chunks failing the load.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Files/Object/Event.h"
#include "Files/Object/Object.h"
#include "Files/Script/Code.h"
#include "Files/Time/TimeLine.h"
#include "tests/Files/Run/GameDataTestSupport.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

// "time:action" per moment: "-" no action, "e" an event with code, "n" one
// without, "s<id>" a tagged script.
std::string Moments(const CTimeLine* timeLine)
{
    std::string s;
    for (int32_t i = 0; i < timeLine->GetMomentCount(); ++i) {
        const TimeLineAction action = timeLine->GetMomentAction(i);
        s += std::to_string(timeLine->GetMomentTime(i)) + ":";
        if (action == nullptr) s += "-";
        else if (TimeLine_IsTagged(action)) s += "s" + std::to_string(TimeLine_TaggedId(action));
        else s += action->code != nullptr ? "e" : "n";
        s += " ";
    }
    return s;
}

// A game data file whose TMLN chunk has slots {x, 0, y}.
DataFileWriter ThreeSlots()
{
    DataFileWriter w;
    using M = DataFileWriter::TimeLineMoment;
    w.timelines = std::vector<std::optional<DataFileWriter::TimeLine>>{
        DataFileWriter::TimeLine{std::string("tlIntro"), {M{0, 0}, M{10, -1}, M{20, 0, false}}},
        std::nullopt,
        DataFileWriter::TimeLine{std::string("tlOutro"), {M{5, 0}}},
    };
    return w;
}

class TimeLineTest : public ::testing::Test {
protected:
    void TearDown() override { TimeLine_Free(); }

    // Loads the TMLN chunk of the bytes (kept alive: loaded names point into them).
    bool Load(DataFileWriter& w)
    {
        m_bytes = w.Build();
        const DataFileWriter::Placed* placed = w.Find("TMLN");
        ChunkReader chunk(ChunkTag("TMLN"), m_bytes.data(), uint32_t(m_bytes.size()), placed->payloadAt,
                          placed->length);
        TimeLine_Init();
        return TimeLine_LoadChunk(chunk);
    }

    std::vector<uint8_t> m_bytes;
};

TEST_F(TimeLineTest, TableLookupsAndEditsOverALoadedChunk)
{
    DataFileWriter w = ThreeSlots();
    ASSERT_TRUE(Load(w));

    // Slots {x, 0, y}.
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_CountExisting(), 2);
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_TRUE(TimeLine_Exists(2));
    EXPECT_STREQ(TimeLine_GetName(0), "tlIntro");
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_STREQ(TimeLine_GetName(-1), "<undefined>");
    EXPECT_EQ(TimeLine_GetName(2), reinterpret_cast<const char*>(m_bytes.data()) + w.TextOffset("tlOutro"));
    EXPECT_EQ(TimeLine_FindByName("tlOutro"), 2);
    EXPECT_EQ(TimeLine_FindByName("tlintro"), -1);
    EXPECT_EQ(TimeLine_Find(1), nullptr);
    EXPECT_EQ(TimeLine_Find(3), nullptr);
    std::vector<int32_t> indices;
    TimeLine_ListIndices(indices);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));

    // Every moment has a CEvent; a moment without event record has no code.
    CTimeLine* intro = TimeLine_Find(0);
    EXPECT_EQ(Moments(intro), "0:e 10:n 20:n ");
    EXPECT_EQ(intro->GetMomentTime(3), 0);
    EXPECT_EQ(intro->GetMomentTime(-1), 0);
    EXPECT_EQ(intro->GetMomentAction(3), nullptr);

    // Lookups on times {0, 10, 20}.
    struct Lookup {
        double x;
        int32_t first, last;
    };
    const Lookup lookups[] = {{-1, 0, -1}, {0, 0, 0}, {10, 1, 1}, {10.5, 2, 1}, {19.9, 2, 1}, {20, 2, 2}, {25, 3, 2}};
    for (const Lookup& l : lookups) {
        EXPECT_EQ(intro->FirstMomentAtOrAfter(l.x), l.first) << l.x;
        EXPECT_EQ(intro->LastMomentAtOrBefore(l.x), l.last) << l.x;
    }
    CTimeLine empty;
    EXPECT_EQ(empty.FirstMomentAtOrAfter(5), 0);
    EXPECT_EQ(empty.LastMomentAtOrBefore(5), -1);
    EXPECT_EQ(intro->FindMoment(10), 1);
    EXPECT_EQ(intro->FindMoment(11), -1);

    // timeline_moment_add_script: a new time is inserted in order, a taken
    // time gets the script instead of its action.
    auto addScript = [](CTimeLine* t, int32_t time, int32_t script) {
        if (t->FindMoment(time) < 0) t->AddMoment(time, script);
        else t->SetMomentScript(time, script);
    };
    addScript(intro, 15, 7);
    EXPECT_EQ(Moments(intro), "0:e 10:n 15:s7 20:n ");
    addScript(intro, 10, 8);
    EXPECT_EQ(Moments(intro), "0:e 10:s8 15:s7 20:n ");
    addScript(intro, -5, 9);
    EXPECT_EQ(Moments(intro), "-5:s9 0:e 10:s8 15:s7 20:n ");

    // Clearing a moment keeps the count: later moments move down, the last
    // action becomes null and the last time stays.
    intro->ClearMoment(-5);
    intro->ClearMoment(15);
    EXPECT_EQ(Moments(intro), "0:e 10:s8 20:n 20:- 20:- ");
    intro->ClearMoment(12);  // no moment at that time
    EXPECT_EQ(intro->GetMomentCount(), 5);
    intro->Clear();
    EXPECT_EQ(intro->GetMomentCount(), 0);
    intro->ClearMoment(0);

    // A new timeline is named after its index.
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline3");
    EXPECT_EQ(TimeLine_FindByName("__newtimeline3"), 3);

    // Deleting moves the later timelines down with their names; the table
    // keeps its length.
    CTimeLine* added = TimeLine_Find(3);
    EXPECT_FALSE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(4));
    EXPECT_TRUE(TimeLine_Delete(2));
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(TimeLine_Find(2), added);
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
    EXPECT_FALSE(TimeLine_Exists(3));
    EXPECT_EQ(TimeLine_CountExisting(), 2);
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_EQ(TimeLine_Find(1), added);
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline3");
    EXPECT_EQ(TimeLine_FindByName("tlIntro"), -1);
}

TEST_F(TimeLineTest, ReloadingReplacesTheTableAndPreparationNamesEachMoment)
{
    DataFileWriter w = ThreeSlots();
    ASSERT_TRUE(Load(w));
    TimeLine_Add();
    TimeLine_Add();
    ASSERT_EQ(TimeLine_Count(), 5);
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_FindByName("__newtimeline3"), -1);

    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(g_EventObject, 2);
    EXPECT_EQ(g_EventType, EVENT_TIMELINE_MOMENT);
    EXPECT_EQ(g_EventNumber, 5);
}

// Damaged chunks fail the load naming the chunk, without reading outside the file.
class TimeLineLoadTest : public GameDataTest {};

TEST_F(TimeLineLoadTest, DamagedChunksFailTheLoad)
{
    struct Case {
        const char* what;
        std::function<void(DataFileWriter&, std::vector<uint8_t>&)> damage;
    };
    auto payload = [](DataFileWriter& w) { return w.Find("TMLN")->payloadAt; };
    auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { WriteLE32(b.data() + at, v); };
    const Case cases[] = {
        {"slot count past the chunk", [&](DataFileWriter& w, auto& b) { put(b, payload(w), 0x40000000u); }},
        {"record past the file", [&](DataFileWriter& w, auto& b) { put(b, payload(w) + 4, uint32_t(b.size() - 2)); }},
        {"name past the file", [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("TMLN:l0"), 0xFFFFFF00u); }},
        {"moment count past the file",
         [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("TMLN:l0") + 4, 0x0FFFFFFFu); }},
        {"negative moment count",
         [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("TMLN:l0") + 4, 0xFFFFFFFFu); }},
        {"event record past the file",
         [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("TMLN:l0m") + 4, uint32_t(b.size() - 4)); }},
        {"action past the file",
         [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("TMLN:l0e0") + 8, 0xFFFFFFF0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        DataFileWriter w = ThreeSlots();
        std::vector<uint8_t> bytes = w.Build();
        c.damage(w, bytes);
        ASSERT_TRUE(Scan(bytes)) << log;
        EXPECT_FALSE(LoadGameData());
        EXPECT_NE(log.find("chunk TMLN"), std::string::npos) << log;
        GameData_Free();
        EXPECT_EQ(TimeLine_Count(), 0);
        ScriptError_ResetForTests();
    }

    // Undamaged, the whole loader reads it.
    DataFileWriter w = ThreeSlots();
    ASSERT_TRUE(ScanAndLoad(w.Build())) << log;
    EXPECT_EQ(TimeLine_CountExisting(), 2);
    EXPECT_STREQ(TimeLine_GetName(2), "tlOutro");
}

}  // namespace
