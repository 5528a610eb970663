// Keyframe stores: insertion order, the keyframe covering a time, and the
// keyframes the head crosses in once, loop and ping-pong modes.
#include <string>

#include "SequenceTestSupport.h"

namespace {

class KeyframeStoreTest : public SequenceTest {
protected:
    // K0 at 0 (length 10), K1 at 10 (0), K2 at 20 (5), K3 at 30 (0); length 30.
    CKeyFrameStore<CGraphicTrackKey>* Store()
    {
        auto* s = new CKeyFrameStore<CGraphicTrackKey>();
        const float frames[][2] = {{0, 10}, {10, 0}, {20, 5}, {30, 0}};
        for (int i = 0; i < 4; ++i)
            AddKey(s, frames[i][0], frames[i][1], false, [i](CGraphicTrackKey* k) { k->spriteIndex = i; });
        return s;
    }
};

std::string Runs(const IKeyframeStore* s, int32_t mode, float inverseStep, float from, float to, float direction,
                 bool includeEnds, bool wrapped)
{
    int32_t first[2], last[2];
    const bool found = s->GetKeyframesInRange(mode, inverseStep, 30.0f, from, to, direction, first, last,
                                              includeEnds, wrapped);
    return std::string(found ? "" : "none ") + std::to_string(first[0]) + "," + std::to_string(last[0]) + " " +
           std::to_string(first[1]) + "," + std::to_string(last[1]);
}

TEST_F(KeyframeStoreTest, TheKeyframeCoveringATime)
{
    auto* s = Store();
    EXPECT_EQ(s->FindKeyframeAtTime(5, 30), 0);
    EXPECT_EQ(s->FindKeyframeAtTime(10, 30), -1);  // K0 ends at 10 exclusive, K1 has no length
    EXPECT_EQ(s->FindKeyframeAtTime(25, 30), -1);
    EXPECT_EQ(s->FindKeyframeAtTime(30, 30), 3);   // the last keyframe ends on the end time
    s->At(1)->stretch = true;
    EXPECT_EQ(s->FindKeyframeAtTime(15, 30), 1);
    EXPECT_EQ(s->FindKeyframeAtTime(27, 30), -1);

    CKeyFrameStore<CGraphicTrackKey> empty;
    EXPECT_EQ(empty.FindKeyframeAtTime(0, 30), -1);
    EXPECT_EQ(Runs(&empty, 0, 0, 0, 10, 1, true, false), "none -1,-1 -1,-1");
}

TEST_F(KeyframeStoreTest, CrossedKeyframesInEveryModeAndDirection)
{
    auto* s = Store();
    struct Case {
        int32_t mode;
        float inverseStep, from, to, direction;
        bool includeEnds, wrapped;
        const char* expected;
    };
    const Case cases[] = {
        // Once: forward the end is exclusive unless it is the edge.
        {0, 0, 0, 10, 1, true, false, "0,0 -1,-1"},
        {0, 0, 10, 20, 1, true, false, "1,1 -1,-1"},
        {0, 0, 20, 30, 1, true, false, "2,3 -1,-1"},
        {0, 0, 20, 30, 1, false, false, "2,2 -1,-1"},
        // Once backward: the lower end is exclusive unless it is 0.
        {0, 0, 20, 10, -1, true, false, "2,2 -1,-1"},
        {0, 0, 10, 0, -1, true, false, "1,0 -1,-1"},
        // Loop.
        {1, 0, 25, 5, 1, true, true, "2,3 0,0"},
        {1, 0, 30, 5, 1, true, true, "-1,-1 0,0"},
        {1, 0, 5, 15, 1, true, false, "0,1 -1,-1"},
        {1, 0, 5, 25, -1, true, true, "0,0 3,3"},
        {1, 0, 25, 15, -1, true, false, "2,2 -1,-1"},
        // Ping-pong: half a step forward counts as a bounce at the start.
        {2, 1, 10.5f, 11, 1, true, false, "1,0 0,1"},
        {2, 0.1f, 10, 20, 1, true, false, "1,1 -1,-1"},
        {2, 1, 29.5f, 29, -1, true, false, "-1,-1 3,3"},
        // No such mode.
        {7, 0, 0, 10, 1, true, false, "none -1,-1 -1,-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to));
        EXPECT_EQ(Runs(s, c.mode, c.inverseStep, c.from, c.to, c.direction, c.includeEnds, c.wrapped), c.expected);
    }
}

TEST_F(KeyframeStoreTest, AddingKeepsFrameOrderAndRefusesATakenFrame)
{
    auto* s = Store();
    const int32_t stamp = s->changeStamp;
    EXPECT_FALSE(AddKey(s, 20, 1, false, [](CGraphicTrackKey*) {}));
    EXPECT_EQ(s->GetKeyframeCount(), 4);
    EXPECT_EQ(s->changeStamp, stamp);
    EXPECT_TRUE(AddKey(s, 15, 1, false, [](CGraphicTrackKey* k) { k->spriteIndex = 9; }));
    ASSERT_EQ(s->GetKeyframeCount(), 5);
    EXPECT_EQ(s->KeyframeAt(2)->Key(0)->spriteIndex, 9);
    EXPECT_EQ(s->KeyframeAt(3)->frame, 20.0f);
    EXPECT_EQ(s->KeyframeAt(4)->frame, 30.0f);
    EXPECT_GT(s->changeStamp, stamp);
    EXPECT_EQ(s->m_kind, OBJECT_KIND_KEYFRAME_STORE);
    EXPECT_EQ(s->At(0)->m_kind, OBJECT_KIND_KEYFRAME);
}

TEST_F(KeyframeStoreTest, KeyDefaultsAndOwnedTexts)
{
    CTextTrackKey text;
    EXPECT_EQ(text.text, nullptr);
    EXPECT_FALSE(text.wrap);
    EXPECT_EQ(text.alignment, 0u);
    EXPECT_EQ(text.fontIndex, -1);
    EXPECT_EQ(text.m_kind, OBJECT_KIND_TRACK_KEY);
    EXPECT_STREQ(text.m_className, "SequenceTextKeyframeData");
    CColorTrackKey colour;
    EXPECT_EQ(colour.colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour.GetCurve(), nullptr);
    CRealTrackKey real;
    real.curve = 5;  // beyond the table
    EXPECT_EQ(real.GetCurve(), nullptr);
    // Three texts and their array go with the key (the sanitiser checks).
    auto* message = new CMessageEventKey();
    auto** texts = static_cast<char**>(MemoryManager_Allocate(3 * sizeof(char*), __FILE__, __LINE__, true));
    for (int i = 0; i < 3; ++i) texts[i] = Sequence_CopyText("msg");
    message->SetEvents(texts, 3);
    delete message;
    CMomentEventKey moment;
    ASSERT_NE(moment.FindProperty("event"), nullptr);
}

}  // namespace
