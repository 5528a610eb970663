#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "DSTestSupport.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/Crc32.h"

namespace {

class DsMapTest : public DsTest {};

double ValueOf(const MapEntry* entry) { return entry != nullptr ? entry->value.real : -1; }

// Keys of every numeric kind that name the number 1 are one key; the string
// "1" is another; 0 and -0 differ in their bytes, as do reals within the
// precision of each other.
TEST_F(DsMapTest, KeyIdentityAcrossKinds)
{
    CDS_Map map;
    RValue one = Real(1);
    RValue two = Real(2);
    ASSERT_TRUE(map.Add(&one, &two));

    struct Case {
        const char* name;
        RValue key;
        bool sameAsOne;
    };
    TestString textOne("1");
    const Case cases[] = {
        {"int32 1", Int32(1), true},
        {"int64 1", Int64Value(1), true},
        {"true", Bool(true), true},
        {"string 1", textOne.v, false},
        {"1 + 1e-12", Real(1 + 1e-12), false},
        {"int32 2", Int32(2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.Exists(&c.key), c.sameAsOne);
        RValue three = Real(3);
        EXPECT_EQ(map.Add(&c.key, &three), !c.sameAsOne);
    }
    EXPECT_EQ(map.Size(), 4);  // 1, "1", 1 + 1e-12, 2

    RValue zero = Real(0.0);
    RValue minusZero = Real(-0.0);
    EXPECT_TRUE(map.Add(&zero, &one));
    EXPECT_TRUE(map.Add(&minusZero, &two));
    EXPECT_EQ(ValueOf(map.Find(&zero)), 1);
    EXPECT_EQ(ValueOf(map.Find(&minusZero)), 2);
}

TEST_F(DsMapTest, HashIsTheCrcRegisterOfTheKeyBytes)
{
    double one = 1.0;
    uint32_t realHash = Crc32_Compute(&one, 8);
    RValue r = Real(1);
    EXPECT_EQ(CDS_Map::HashKey(&r), realHash);
    RValue i32 = Int32(1), b = Bool(true), i64 = Int64Value(1);
    EXPECT_EQ(CDS_Map::HashKey(&i32), realHash);
    EXPECT_EQ(CDS_Map::HashKey(&b), realHash);
    EXPECT_EQ(CDS_Map::HashKey(&i64), realHash);
    TestString text("abc");
    EXPECT_EQ(CDS_Map::HashKey(&text.v), Crc32_ComputeString("abc"));
    RValue nullString = OfKind(VALUE_STRING, 0);
    EXPECT_EQ(CDS_Map::HashKey(&nullString), 0xFFFFFFFFu);
    RValue undefinedKey = Undefined();
    EXPECT_EQ(CDS_Map::HashKey(&undefinedKey), 0u);
}

// A NaN key is stored but never found again (NaN never compares equal).
TEST_F(DsMapTest, NaNKeysAreStoredButNeverFound)
{
    CDS_Map map;
    RValue nan = Real(std::numeric_limits<double>::quiet_NaN());
    RValue one = Real(1);
    EXPECT_TRUE(map.Add(&nan, &one));
    EXPECT_TRUE(map.Add(&nan, &one));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_FALSE(map.Exists(&nan));
    map.Delete(&nan);
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.FindNext(&nan), nullptr);
}

TEST_F(DsMapTest, AddReplaceAndSetKeepOrReplaceTheStoredKey)
{
    CDS_Map map;
    RValue realOne = Real(1), int32One = Int32(1);
    RValue a = Real(10), b = Real(20), c = Real(30), d = Real(40);
    ASSERT_TRUE(map.Add(&realOne, &a));
    EXPECT_FALSE(map.Add(&int32One, &b));
    EXPECT_EQ(ValueOf(map.Find(&realOne)), 10);

    EXPECT_TRUE(map.Replace(&int32One, &c));
    EXPECT_EQ(RValue_Kind(&map.FindFirst()->key), VALUE_REAL);  // Replace keeps the stored key
    EXPECT_EQ(ValueOf(map.FindFirst()), 30);

    TestValue old;
    map.Set(&int32One, &d, &old.v);
    EXPECT_EQ(old.v.real, 30);
    EXPECT_EQ(RValue_Kind(&map.FindFirst()->key), VALUE_INT32);  // Set stores the new key
    EXPECT_EQ(ValueOf(map.FindFirst()), 40);

    RValue two = Real(2);
    EXPECT_FALSE(map.Replace(&two, &a));  // absent: added
    TestValue stored;
    RValue three = Real(3);
    map.Set(&three, &b, &stored.v);
    EXPECT_EQ(stored.v.real, 20);  // a new key: the value stored
    EXPECT_EQ(map.Size(), 3);
}

TEST_F(DsMapTest, SetRefusesIllegalKeyKinds)
{
    RValue value = Real(1);
    // Kinds whose hash needs no conversion, so the report is the only one.
    for (uint32_t kind : {uint32_t(VALUE_VEC3), uint32_t(VALUE_VEC44), uint32_t(VALUE_ACCESSOR), uint32_t(VALUE_UNSET)}) {
        SCOPED_TRACE(kind);
        CDS_Map fresh;
        RValue key = OfKind(kind);
        fresh.Set(&key, &value);
        EXPECT_EQ(TakeError(), "Illegal key type for ds_map");
    }
    CDS_Map map;
    RValue key = Real(5);
    map.Set(&key, &value);
    EXPECT_EQ(TakeError(), "");
    RValue nullKey = OfKind(VALUE_NULL);
    map.Add(&nullKey, &value);  // Add takes any kind without that report
    EXPECT_NE(TakeError(), "Illegal key type for ds_map");
}

// 100 buckets give mask 99: only buckets whose index has no bit outside 99's
// bits are used, and lookups still work.
TEST_F(DsMapTest, SizedMapUsesBucketsUnderItsMask)
{
    CDS_Map map(100);
    EXPECT_EQ(map.m_hash->mask, 99);
    for (int i = 0; i < 500; ++i) {
        RValue key = Real(i), value = Real(i * 2);
        ASSERT_TRUE(map.Add(&key, &value));
    }
    for (int b = 0; b < 100; ++b) {
        if ((b & ~99) != 0) {
            EXPECT_EQ(map.m_hash->buckets[b].first, nullptr) << b;
        }
    }
    for (int i = 0; i < 500; ++i) {
        RValue key = Real(i);
        ASSERT_EQ(ValueOf(map.Find(&key)), i * 2);
    }
}

TEST_F(DsMapTest, IterationRunsOverBucketsThenInsertionOrder)
{
    CDS_Map map(1);  // one bucket: iteration is insertion order
    for (int i : {5, 3, 9}) {
        RValue key = Real(i);
        map.Add(&key, &key);
    }
    EXPECT_EQ(map.FindFirst()->key.real, 5);
    EXPECT_EQ(map.FindLast()->key.real, 9);
    RValue five = Real(5), three = Real(3), nine = Real(9), missing = Real(7);
    EXPECT_EQ(map.FindNext(&five)->key.real, 3);
    EXPECT_EQ(map.FindNext(&nine), nullptr);
    EXPECT_EQ(map.FindNext(&missing), nullptr);
    EXPECT_EQ(map.FindPrevious(&three)->key.real, 5);
    EXPECT_EQ(map.FindPrevious(&five), nullptr);

    // FindPrevious compares without hashing; FindNext also wants equal hashes.
    TestString textThree("3");
    EXPECT_EQ(map.FindPrevious(&textThree.v)->key.real, 5);
    EXPECT_EQ(map.FindNext(&textThree.v), nullptr);

    CDS_Map empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindNext(&five), nullptr);

    CDS_Map wide;  // 256 buckets: the order follows the buckets
    std::vector<int32_t> buckets;
    for (int i = 0; i < 20; ++i) {
        RValue key = Real(i);
        wide.Add(&key, &key);
    }
    for (MapEntry* e = wide.FindFirst(); e != nullptr; e = wide.FindNext(&e->key)) buckets.push_back(wide.BucketOf(&e->key));
    ASSERT_EQ(buckets.size(), 20u);
    EXPECT_TRUE(std::is_sorted(buckets.begin(), buckets.end()));
}

TEST_F(DsMapTest, DeleteRemovesOnlyThatEntry)
{
    CDS_Map map(1);
    TestString key("k");
    RValue a = Real(1), other = Real(2);
    map.Add(&key.v, &a);
    map.Add(&other, &a);
    map.Delete(&key.v);
    EXPECT_FALSE(map.Exists(&key.v));
    EXPECT_TRUE(map.Exists(&other));
    EXPECT_EQ(map.Size(), 1);
    map.Delete(&key.v);
    EXPECT_EQ(map.Size(), 1);
}

TEST_F(DsMapTest, CopyGivesTheSourceOrderAndSharesNestedStructures)
{
    int32_t nested = DS_CreateList();
    int32_t sourceIndex = DS_CreateMap();
    int32_t copyIndex = DS_CreateMap(4);
    CDS_Map* source = DS_MapAt(sourceIndex);
    CDS_Map* copy = DS_MapAt(copyIndex);
    TestString name("list");
    RValue marked = Marked(nested, DS_MARK_LIST);
    source->Add(&name.v, &marked);
    RValue k = Real(1);
    copy->Add(&k, &k);  // replaced by the copy

    copy->Copy(source);
    ASSERT_EQ(copy->Size(), 1);
    EXPECT_EQ(copy->BucketCount(), 4);
    EXPECT_EQ(copy->Find(&name.v)->value.kind, VALUE_REAL | DS_MARK_LIST);

    copy->Copy(copy);  // onto itself: unchanged
    EXPECT_EQ(copy->Size(), 1);

    // Destroying the source destroys the list the copy still names.
    DS_DestroyMap(sourceIndex);
    EXPECT_EQ(DS_ListAt(nested), nullptr);
}

TEST_F(DsMapTest, ClearingCascadesIntoMarkedStructuresOnce)
{
    int32_t outer = DS_CreateMap();
    int32_t innerMap = DS_CreateMap();
    int32_t innerList = DS_CreateList();
    RValue a = Real(1), b = Real(2);
    RValue markedMap = Marked(innerMap, DS_MARK_MAP);
    RValue markedList = Marked(innerList, DS_MARK_LIST);
    DS_MapAt(outer)->Add(&a, &markedMap);
    DS_MapAt(outer)->Add(&b, &markedList);
    // The nested list marks the outer map back, and the nested map itself.
    RValue back = Marked(outer, DS_MARK_MAP);
    RValue self = Marked(innerMap, DS_MARK_MAP);
    DS_ListAt(innerList)->Add(&back);
    DS_MapAt(innerMap)->Add(&a, &self);

    DS_MapAt(outer)->Clear();
    EXPECT_EQ(DS_MapAt(innerMap), nullptr);
    EXPECT_EQ(DS_ListAt(innerList), nullptr);
    ASSERT_NE(DS_MapAt(outer), nullptr);  // cleared, not destroyed
    EXPECT_EQ(DS_MapAt(outer)->Size(), 0);

    // Marks naming empty slots or out-of-range indices are left alone.
    RValue stale = Marked(innerMap, DS_MARK_MAP);
    RValue far = Marked(999, DS_MARK_LIST);
    DS_MapAt(outer)->Add(&a, &stale);
    DS_MapAt(outer)->Add(&b, &far);
    DS_DestroyMap(outer);
    EXPECT_EQ(DS_MapAt(outer), nullptr);
}

// Deeper cycles: each structure's destruction is under way while the cascade
// reaches it again through a second path.
TEST_F(DsMapTest, CyclesThroughSeveralLevelsDestroyEachStructureOnce)
{
    int32_t m0 = DS_CreateMap(), m1 = DS_CreateMap();
    int32_t l0 = DS_CreateList(), l1 = DS_CreateList();
    RValue k = Real(0), k2 = Real(1);
    RValue toM0 = Marked(m0, DS_MARK_MAP), toM1 = Marked(m1, DS_MARK_MAP);
    RValue toL0 = Marked(l0, DS_MARK_LIST), toL1 = Marked(l1, DS_MARK_LIST);
    DS_MapAt(m0)->Add(&k, &toL0);
    DS_ListAt(l0)->Add(&toM1);
    DS_MapAt(m1)->Add(&k, &toL1);
    DS_MapAt(m1)->Add(&k2, &toM0);
    DS_ListAt(l1)->Add(&toM0);
    DS_ListAt(l1)->Add(&toL0);
    DS_ListAt(l1)->Add(&toM1);
    DS_DestroyMap(m0);
    int32_t highest = 0, count = 0;
    EXPECT_EQ(DS_CountLiveMaps(&highest, &count), 0);
    EXPECT_EQ(DS_CountLiveLists(&highest, &count), 0);
}

TEST_F(DsMapTest, CreateDsMapKeepsTheFirstValueOfARepeatedKey)
{
    int32_t index = CreateDsMap(3, "status", 200.0, nullptr, "status", 404.0, nullptr, "url", 0.0, "http://x");
    CDS_Map* map = DS_GetMap(index);
    ASSERT_NE(map, nullptr);
    TestString status("status"), url("url");
    EXPECT_EQ(map->Find(&status.v)->value.real, 200);
    EXPECT_STREQ(RValue_StringText(&map->Find(&url.v)->value), "http://x");
    EXPECT_EQ(map->Size(), 2);

    EXPECT_TRUE(DsMap_AddRealChecked(index, "status", 1));  // true although the key exists
    EXPECT_EQ(map->Find(&status.v)->value.real, 200);
    EXPECT_TRUE(DsMap_AddBoolChecked(index, "ok", true));
    TestString ok("ok");
    EXPECT_EQ(map->Find(&ok.v)->value.kind, VALUE_BOOL);
    EXPECT_FALSE(DsMap_AddRealChecked(index, nullptr, 1));
    EXPECT_FALSE(DsMap_AddRealChecked(index + 1, "x", 1));

    DsMapDestroyIfExists(index);
    DsMapDestroyIfExists(index);
    EXPECT_EQ(DS_GetMap(index), nullptr);
}

}  // namespace
