// The "NineSlice" struct: its six properties with their index rules and
// messages, the tile mode checks, the tile cache's growth, and how a sprite
// keeps the struct alive through collections.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Code/Array.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/StructObject.h"
#include "Files/Sprite/Sprite_Class.h"
#include "tests/Files/Code/CollectorTestSupport.h"

namespace {

RValue Get(CNineSliceData* o, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    return MemberGet(o, name, index);
}
// Stores the value and releases it.
void Set(CNineSliceData* o, const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE)
{
    MemberSet(o, name, &value, index);
    RValue_Release(&value);
}
RValue Real(double value)
{
    RValue v;
    RValue_InitReal(&v, value);
    return v;
}
RValue Modes(std::initializer_list<double> items)
{
    RValue array;
    RValue_InitUnset(&array);
    RValue_InitNewArray(&array, int32_t(items.size()));
    int32_t i = 0;
    for (double item : items) RValue_SetReal(ArrayRef_ItemAt(array.arr, i++), item);
    return array;
}
void ExpectModes(const CNineSliceData* o, std::initializer_list<int32_t> modes)
{
    int32_t i = 0;
    for (int32_t mode : modes) EXPECT_EQ(o->tileMode[i++], mode) << "item " << i - 1;
}

class NineSliceTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        data = new CNineSliceData();
    }
    CNineSliceData* data = nullptr;
};

TEST_F(NineSliceTest, IsAKind20StructWithTheNineSlicePrototype)
{
    EXPECT_EQ(data->m_kind, OBJECT_KIND_NINE_SLICE);
    EXPECT_STREQ(data->m_className, "NineSlice");
    ASSERT_NE(data->m_prototype, nullptr);
    EXPECT_STREQ(data->m_prototype->m_className, "NineSlicePrototype");
    EXPECT_GE(data->m_tableIndex, 0);
    // A second object shares the prototype.
    auto* other = new CNineSliceData();
    EXPECT_EQ(other->m_prototype, data->m_prototype);
    EXPECT_TRUE(data->cacheDirty);
}

TEST_F(NineSliceTest, BordersAndEnabledReadAndWrite)
{
    struct Case {
        const char* name;
        int32_t CNineSliceData::*field;
    };
    for (const Case& c : {Case{"left", &CNineSliceData::left}, Case{"top", &CNineSliceData::top},
                          Case{"right", &CNineSliceData::right}, Case{"bottom", &CNineSliceData::bottom}}) {
        data->cacheDirty = false;
        Set(data, c.name, Real(-7.9));  // truncated, negatives kept
        EXPECT_EQ(data->*c.field, -7) << c.name;
        EXPECT_TRUE(data->cacheDirty) << c.name;
        RValue read = Get(data, c.name);
        EXPECT_EQ(RValue_Kind(&read), VALUE_REAL);
        EXPECT_EQ(read.real, -7.0) << c.name;
    }
    data->cacheDirty = false;
    Set(data, "enabled", Real(1));
    EXPECT_TRUE(data->enabled);
    EXPECT_FALSE(data->cacheDirty);  // switching drawing keeps the cache
    RValue on = Get(data, "enabled");
    EXPECT_EQ(RValue_Kind(&on), VALUE_REAL);
    EXPECT_EQ(on.real, 1.0);
    Set(data, "enabled", Real(0));
    EXPECT_EQ(Get(data, "enabled").real, 0.0);
}

TEST_F(NineSliceTest, IndexRulesAndMessages)
{
    const std::string notArray = "trying to index a property which is not an array";
    for (const char* name : {"left", "top", "right", "bottom", "enabled"}) {
        EXPECT_EQ(ErrorOf([&] { Get(data, name, 0); }), notArray) << name;
        EXPECT_EQ(ErrorOf([&] { Set(data, name, Real(5), 0); }), notArray) << name;
    }
    EXPECT_EQ(data->left, 0);
    EXPECT_FALSE(data->enabled);
    for (int32_t bad : {5, -1}) {
        const std::string message = "trying to access index " + std::to_string(bad) + " from an array with 5 elements";
        EXPECT_EQ(ErrorOf([&] { Get(data, "tilemode", bad); }), message);
        EXPECT_EQ(ErrorOf([&] { Set(data, "tilemode", Real(1), bad); }), message);
    }
    ExpectModes(data, {0, 0, 0, 0, 0});
}

TEST_F(NineSliceTest, TileModeWrites)
{
    // A whole array is checked: 7 is out of range and becomes Stretch with a note.
    data->cacheDirty = false;
    Set(data, "tilemode", Modes({1, 7, 2, 0, 4, 9}));
    ExpectModes(data, {1, 0, 2, 0, 4});
    EXPECT_TRUE(data->cacheDirty);
    EXPECT_EQ(m_console.text(),
              "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");

    // By index nothing is checked and no note is printed.
    data->cacheDirty = false;
    Set(data, "tilemode", Real(7), 1);
    ExpectModes(data, {1, 7, 2, 0, 4});
    EXPECT_TRUE(data->cacheDirty);
    EXPECT_EQ(Get(data, "tilemode", 1).real, 7.0);

    // A negative mode in an array is out of range as well.
    Set(data, "tilemode", Modes({-1, 3, 3, 3, 3}));
    ExpectModes(data, {0, 3, 3, 3, 3});

    // Too short an array raises and changes nothing; a number is ignored.
    EXPECT_EQ(ErrorOf([&] { Set(data, "tilemode", Modes({1, 1, 1, 1})); }),
              "Array passed to tilemode property is too small - should have 5 elements");
    data->cacheDirty = false;
    Set(data, "tilemode", Real(2));
    ExpectModes(data, {0, 3, 3, 3, 3});
    EXPECT_FALSE(data->cacheDirty);
}

TEST_F(NineSliceTest, TileModeReadsGiveFreshArrays)
{
    for (int32_t i = 0; i < 5; ++i) data->tileMode[i] = i;
    RValue first = Get(data, "tilemode");
    RValue second = Get(data, "tilemode");
    ASSERT_EQ(RValue_Kind(&first), VALUE_ARRAY);
    ASSERT_EQ(RValue_Kind(&second), VALUE_ARRAY);
    EXPECT_NE(first.arr, second.arr);
    ASSERT_EQ(ArrayRef_Length(first.arr), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ArrayRef_ItemAt(first.arr, i)->real, double(i));
    // Changing one array leaves the settings alone.
    RValue_SetReal(ArrayRef_ItemAt(first.arr, 0), 4);
    EXPECT_EQ(data->tileMode[0], 0);
    RValue_Release(&first);
    RValue_Release(&second);
}

TEST_F(NineSliceTest, CacheGrowsByDoublingAndKeepsItsVertices)
{
    for (int32_t i = 0; i < 5; ++i) {
        data->AppendCacheVertex(float(i), float(-i), float(i) / 10, 1.0f);
        EXPECT_EQ(data->cacheCapacity, i == 0 ? 1 : i == 1 ? 2 : i < 4 ? 4 : 8);
    }
    EXPECT_EQ(data->cacheCount, 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(data->cachePositions[i * 2], float(i));
        EXPECT_EQ(data->cachePositions[i * 2 + 1], float(-i));
        EXPECT_EQ(data->cacheUVs[i * 2], float(i) / 10);
    }
}

TEST_F(NineSliceTest, CopiedSettingsLeaveTheCacheDirty)
{
    data->left = 1;
    data->top = 2;
    data->right = 3;
    data->bottom = 4;
    data->enabled = true;
    for (int32_t i = 0; i < 5; ++i) data->tileMode[i] = 4 - i;
    auto* copy = new CNineSliceData();
    copy->cacheDirty = false;
    copy->CopySettings(*data);
    EXPECT_EQ(copy->left + copy->top * 10 + copy->right * 100 + copy->bottom * 1000, 4321);
    EXPECT_TRUE(copy->enabled);
    ExpectModes(copy, {4, 3, 2, 1, 0});
    EXPECT_TRUE(copy->cacheDirty);
}

// ---- Lifetime.

class NineSliceCollectorTest : public CollectorTest {};

TEST_F(NineSliceCollectorTest, ASpriteKeepsItsSettingsUntilItLetsThemGo)
{
    CSprite sprite;
    auto* first = new CNineSliceData();
    sprite.SetNineSlice(first);
    ASSERT_NE(sprite.nineSliceProxy, nullptr);
    EXPECT_EQ(sprite.nineSliceProxy->m_kind, OBJECT_KIND_CONTAINER);
    CWeakRef* firstWatch = Watch(first);
    GC_CollectFull();
    EXPECT_FALSE(Freed(firstWatch));
    EXPECT_EQ(sprite.nineSlice, first);

    // Replacing leaves the first to the collector; the proxy stays.
    Sprite_GCProxy* proxy = sprite.nineSliceProxy;
    auto* second = new CNineSliceData();
    sprite.SetNineSlice(second);
    EXPECT_EQ(sprite.nineSliceProxy, proxy);
    CWeakRef* secondWatch = Watch(second);
    GC_CollectFull();
    EXPECT_TRUE(Freed(firstWatch));
    EXPECT_FALSE(Freed(secondWatch));

    // A script value keeps a detached struct alive; without it, it goes.
    RValue held = StructValue(second);
    GC_HoldValue(&held);
    sprite.SetNineSlice(nullptr);
    EXPECT_EQ(sprite.nineSliceProxy, nullptr);
    GC_CollectFull();
    EXPECT_FALSE(Freed(secondWatch));
    GC_ReleaseHeldValue(&held);
    GC_CollectFull();
    EXPECT_TRUE(Freed(secondWatch));
}

TEST_F(NineSliceCollectorTest, WithoutTheCollectorReplacedSettingsAreDeletedAtOnce)
{
    GC_SetEnabled(false);
    {
        CSprite sprite;
        auto* first = new CNineSliceData();
        CWeakRef* watch = Watch(first);
        sprite.SetNineSlice(first);
        EXPECT_EQ(sprite.nineSliceProxy, nullptr);
        sprite.SetNineSlice(new CNineSliceData());
        EXPECT_TRUE(Freed(watch));
    }  // the sprite deletes the second
    GC_SetEnabled(true);
}

}  // namespace
