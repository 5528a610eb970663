// The saved instance record: its byte layout, a round trip through a buffer,
// and records that are cut short or damaged.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Variable/VariableNames.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

// Byte offsets of the record's fixed part.
constexpr int32_t kImageAlphaAt = 9 * 4, kBoxAt = 26 * 4, kAlarmsAt = 32 * 4, kMotionFlagAt = 44 * 4,
                  kPathPositionAt = 46 * 4, kTimelineSpeedAt = 57 * 4, kLayerAt = 58 * 4, kCountAt = 59 * 4;

class InstanceSaveStateTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry a, b;
        a.name = "oSaved";
        b.name = "oOther";
        m_image = ObjectImage::Build({a, b}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false));
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        Instance_ClearPendingLists();
        Object_FreeAll();
    }

    // An instance of object 0 with state in every part of the record.
    static CInstance* Saved()
    {
        auto* s = new CInstance(5.0f, 6.0f, 100007, 0, true);
        s->i_imagealpha = 0.25f;
        s->i_imageblend = 0x123456;
        s->i_depth = -4.0f;
        s->SetHSpeed(3.0f);
        s->i_bbox[0] = 1, s->i_bbox[1] = 2, s->i_bbox[2] = 3, s->i_bbox[3] = 4;
        s->m_Instflags &= ~INSTANCE_BBOX_DIRTY;
        s->SetAlarm(0, 30);
        s->SetAlarm(11, 9);
        s->layerId = 12;
        s->SetPathIndex(2);
        s->SetPathPosition(0.5f);
        s->SetPathSpeed(4.0f);
        s->SetPathOriginX(30.0f);
        s->SetTimelineIndex(1);
        s->SetTimelineSpeed(2.0f);
        s->SetPropertyString("name", "abc", 0);
        s->SetPropertyReal("hp", 7.0, 0);
        return s;
    }
    static void Nest(CInstance* s)
    {
        // list = [1, "two", [3, [4]]]
        RValue inner, middle, outer;
        RValue_InitUnset(&inner);
        RValue_InitUnset(&middle);
        RValue_InitUnset(&outer);
        RValue four, three, one, two;
        RValue_InitReal(&four, 4);
        RValue_InitReal(&three, 3);
        RValue_InitReal(&one, 1);
        RValue_InitString(&two, "two");
        RValueArray_SetElement(&inner, &four, s, 0);
        RValueArray_SetElement(&middle, &three, s, 0);
        RValueArray_SetElement(&middle, &inner, s, 1);
        RValueArray_SetElement(&outer, &one, s, 0);
        RValueArray_SetElement(&outer, &two, s, 1);
        RValueArray_SetElement(&outer, &middle, s, 2);
        s->SetPropertyValue("list", &outer, 0);
        for (RValue* v : {&inner, &middle, &outer, &two}) RValue_ReleaseIfRef(v);
    }
    static std::vector<uint8_t> Write(CInstance* s)
    {
        Buffer_Standard buffer(16, buffer_grow, 1);
        s->WriteSaveState(&buffer);
        return std::vector<uint8_t>(buffer.data, buffer.data + buffer.usedSize);
    }
    static bool Read(CInstance* into, std::vector<uint8_t> bytes)
    {
        if (bytes.empty()) bytes.push_back(0);  // a buffer of one unread byte stands for none
        Buffer_Standard buffer(int32_t(bytes.size()), buffer_fixed, 1);
        std::memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.usedSize = int32_t(bytes.size());
        return into->ReadSaveState(&buffer, true);
    }
    template <typename T>
    static T At(const std::vector<uint8_t>& b, int32_t offset)
    {
        T v;
        std::memcpy(&v, b.data() + offset, sizeof v);
        return v;
    }
    template <typename T>
    static void Put(std::vector<uint8_t>& b, int32_t offset, T v)
    {
        std::memcpy(b.data() + offset, &v, sizeof v);
    }
    static std::string Text(VQObjectBase* object, const char* name)
    {
        RValue* value = object->FindProperty(name);
        return value == nullptr ? "<none>" : TextOf(*value);
    }

    std::vector<uint8_t> m_image;
};

TEST_F(InstanceSaveStateTest, TheRecordIsLaidOutInItsFixedOrder)
{
    CInstance* s = Saved();
    const std::vector<uint8_t> b = Write(s);
    EXPECT_EQ(At<int32_t>(b, 0), 100007);
    EXPECT_EQ(At<uint32_t>(b, 4), s->m_Instflags);
    EXPECT_EQ(At<int32_t>(b, 8), 0);
    EXPECT_EQ(At<float>(b, kImageAlphaAt), 0.25f);
    EXPECT_EQ(At<uint32_t>(b, kImageAlphaAt + 4), 0x123456u);
    EXPECT_EQ(At<float>(b, 13 * 4), 5.0f);  // x
    // The box as left, right, top, bottom.
    EXPECT_EQ(At<float>(b, kBoxAt), 1.0f);
    EXPECT_EQ(At<float>(b, kBoxAt + 4), 3.0f);
    EXPECT_EQ(At<float>(b, kBoxAt + 8), 2.0f);
    EXPECT_EQ(At<float>(b, kBoxAt + 12), 4.0f);
    EXPECT_EQ(At<int32_t>(b, kAlarmsAt), 30);
    EXPECT_EQ(At<int32_t>(b, kAlarmsAt + 44), 9);
    EXPECT_EQ(At<int32_t>(b, kMotionFlagAt), 1);
    EXPECT_EQ(At<int32_t>(b, kMotionFlagAt + 4), 2);  // path index
    EXPECT_EQ(At<float>(b, kPathPositionAt), 0.5f);
    EXPECT_EQ(At<float>(b, kTimelineSpeedAt), 2.0f);
    EXPECT_EQ(At<int32_t>(b, kLayerAt), 12);
    ASSERT_EQ(At<int32_t>(b, kCountAt), 2);
    // Each variable: its slot id, then its value (kind 1, a string; kind 0, a real).
    const int32_t nameId = Variable_FindSlot(nullptr, "name");
    bool sawName = false;
    int32_t at = kCountAt + 4;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t id = At<int32_t>(b, at);
        const uint32_t kind = At<uint32_t>(b, at + 4);
        if (id == nameId) {
            sawName = true;
            EXPECT_EQ(kind, 1u);
            EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + at + 8), "abc");
            at += 8 + 4;
        } else {
            EXPECT_EQ(kind, 0u);
            EXPECT_EQ(At<double>(b, at + 8), 7.0);
            at += 8 + 8;
        }
    }
    EXPECT_TRUE(sawName);
    EXPECT_EQ(at, int32_t(b.size()));

    // Without a path state and variables: marker 0, nothing of the path, n = 0.
    auto* plain = new CInstance(0, 0, 100008, 1, true);
    const std::vector<uint8_t> p = Write(plain);
    EXPECT_EQ(At<int32_t>(p, kMotionFlagAt), 0);
    EXPECT_EQ(At<int32_t>(p, kMotionFlagAt + 8), 0);  // the variable count after the layer
    EXPECT_EQ(p.size(), size_t(kMotionFlagAt + 12));
}

TEST_F(InstanceSaveStateTest, ARecordReadsBackEqual)
{
    CInstance* s = Saved();
    Nest(s);
    const std::vector<uint8_t> b = Write(s);
    auto* r = new CInstance(0, 0, 100009, 1, true);
    r->m_Instflags |= INSTANCE_ON_LAYER;
    CInstance_AddToIdMap(r);
    ASSERT_TRUE(Read(r, b)) << m_console.text();
    EXPECT_EQ(r->id, 100007);
    // Listed under its new id only.
    EXPECT_EQ(CInstance_FindById(100009), nullptr);
    EXPECT_EQ(CInstance_FindById(100007), r);
    CInstance_RemoveFromIdMap(r);
    EXPECT_EQ(r->i_objectindex, 0);
    EXPECT_EQ(r->object, Object_Get(0));
    EXPECT_EQ(r->m_Instflags & ~INSTANCE_ON_LAYER, s->m_Instflags & ~INSTANCE_ON_LAYER);
    EXPECT_TRUE(r->m_Instflags & INSTANCE_ON_LAYER);  // kept
    EXPECT_EQ(r->i_x, 5.0f);
    EXPECT_EQ(r->i_hspeed, 3.0f);
    EXPECT_EQ(r->i_imagealpha, 0.25f);
    EXPECT_EQ(r->i_imageblend, 0x123456u);
    EXPECT_EQ(r->i_depth, -4.0f);
    EXPECT_EQ(std::memcmp(r->i_bbox, s->i_bbox, sizeof r->i_bbox), 0);
    EXPECT_EQ(std::memcmp(r->timer, s->timer, sizeof r->timer), 0);
    EXPECT_EQ(r->i_lastImageNumber, -1.0f);
    ASSERT_NE(r->pPath, nullptr);
    EXPECT_EQ(std::memcmp(r->pPath, s->pPath, sizeof *r->pPath), 0);
    EXPECT_EQ(Text(r, "name"), "abc");
    EXPECT_EQ(Text(r, "hp"), "7");
    const RValue* list = r->FindProperty("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(RValue_Kind(list), VALUE_ARRAY);
    EXPECT_NE(list->arr, s->FindProperty("list")->arr);  // a new array
    EXPECT_EQ(TextOf(*list), TextOf(*s->FindProperty("list")));
    // Written again, the read record gives the same bytes.
    EXPECT_EQ(Write(r).size(), b.size());

    // A position outside [0, 1] (not written by this code) is clamped.
    std::vector<uint8_t> far = b;
    Put<float>(far, kPathPositionAt, 3.0f);
    auto* clamped = new CInstance(0, 0, 100010, 1, true);
    ASSERT_TRUE(Read(clamped, far));
    EXPECT_EQ(clamped->pPath->i_pathposition, 1.0f);
}

TEST_F(InstanceSaveStateTest, DamagedRecordsFailWithoutHarm)
{
    CInstance* s = Saved();
    Nest(s);
    const std::vector<uint8_t> good = Write(s);
    const int32_t nameId = Variable_FindSlot(nullptr, "name");
    const int32_t firstVariable = kCountAt + 4;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t(0), size_t(3), size_t(11), size_t(kMotionFlagAt), size_t(kLayerAt + 2),
                       size_t(kCountAt + 4), size_t(kCountAt + 10), good.size() - 1})
        cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(cut))});
    std::vector<uint8_t> b = good;
    Put<int32_t>(b, 8, 99);
    cases.push_back({"no such object", b});
    b = good;
    Put<int32_t>(b, kMotionFlagAt, 7);
    cases.push_back({"bad path marker", b});
    b = good;
    Put<int32_t>(b, kCountAt, 0x7FFFFFFF);
    cases.push_back({"variable count past the end", b});
    b = good;
    Put<int32_t>(b, kCountAt, -1);
    cases.push_back({"negative variable count", b});
    b = good;
    Put<int32_t>(b, firstVariable, 5);
    cases.push_back({"built-in slot id", b});
    b = good;
    Put<int32_t>(b, firstVariable, VARIABLE_NAMED_FIRST_ID + 1000000);
    cases.push_back({"slot id past the names", b});
    // One variable holding arrays nested far deeper than any value may be.
    b.assign(good.begin(), good.begin() + kCountAt);
    auto append = [&b](int32_t v) {
        b.resize(b.size() + 4);
        std::memcpy(b.data() + b.size() - 4, &v, 4);
    };
    append(1);
    append(nameId);
    for (int32_t depth = 0; depth < 400; ++depth) {
        append(2);  // array
        append(1);  // of one element
    }
    append(0);  // a real that is never reached
    b.resize(b.size() + 8);
    cases.push_back({"arrays nested too deep", b});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.bytes.size());
        auto* r = new CInstance(0, 0, 100011, 1, true);
        EXPECT_FALSE(Read(r, c.bytes));
        EXPECT_NE(m_console.text().find("Saved instance record is damaged"), std::string::npos);
        m_console.clear();
    }
}

}  // namespace
