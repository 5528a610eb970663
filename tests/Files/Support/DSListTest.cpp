#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"

namespace {

class DsListTest : public DsTest {};

std::vector<double> Reals(const CDS_List& list)
{
    std::vector<double> out;
    for (int32_t i = 0; i < list.Size(); ++i) out.push_back(list.GetItem(i)->real);
    return out;
}

void AddReals(CDS_List& list, std::initializer_list<double> values)
{
    for (double d : values) {
        RValue v = Real(d);
        list.Add(&v);
    }
}

TEST_F(DsListTest, AppendingGrowsBy16ThenByAnEighth)
{
    CDS_List list;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 200; ++i) {
        RValue v = Real(i);
        list.Add(&v);
        if (capacities.empty() || capacities.back() != list.m_capacity) capacities.push_back(list.m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
    // Slots past the count read as the real 0.
    for (int32_t i = list.Size(); i < list.m_capacity; ++i) EXPECT_EQ(list.m_items[i].kind, VALUE_REAL);
}

TEST_F(DsListTest, InsertSetAndDeleteAtTheEdges)
{
    CDS_List list;
    AddReals(list, {1, 2});
    RValue nine = Real(9);
    list.Insert(2, &nine);  // at count: appends
    list.Insert(4, &nine);  // past count: nothing
    list.Insert(-1, &nine);
    list.Insert(0, &nine);
    EXPECT_EQ(Reals(list), (std::vector<double>{9, 1, 2, 9}));

    list.Delete(3);  // the last value: its slot becomes 0
    EXPECT_EQ(Reals(list), (std::vector<double>{9, 1, 2}));
    EXPECT_EQ(list.m_items[3].kind, VALUE_REAL);
    EXPECT_EQ(list.m_items[3].real, 0);
    list.Delete(3);
    list.Delete(-1);
    EXPECT_EQ(list.Size(), 3);
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);

    CDS_List sparse;
    TestValue previous;
    RValue_SetReal(&previous.v, 77);
    sparse.Set(5, &nine, &previous.v);
    EXPECT_EQ(Reals(sparse), (std::vector<double>{0, 0, 0, 0, 0, 9}));
    EXPECT_EQ(previous.v.real, 0);  // a slot just added reads as 0
    EXPECT_EQ(sparse.m_capacity, 22);

    sparse.Set(-3, &nine);
    EXPECT_EQ(TakeError(), "DS_LIST index is negative (-3)\n");
    sparse.Replace(6, &nine);
    EXPECT_EQ(TakeError(), "ds_list_replace :: Trying to access an out-of-bounds index [| 6]");
    EXPECT_EQ(sparse.Size(), 6);
    RValue one = Real(1);
    sparse.Replace(0, &one);
    EXPECT_EQ(sparse.GetItem(0)->real, 1);
}

TEST_F(DsListTest, StoringAValueOfTheListItselfIsSafe)
{
    CDS_List list;
    TestString text("shared text");
    list.Add(&text.v);
    for (int i = 0; i < 40; ++i) list.Add(list.GetItem(0));  // growth moves the storage
    list.Insert(0, list.GetItem(3));
    list.Set(0, list.GetItem(0));
    list.Set(100, list.GetItem(0));
    EXPECT_STREQ(RValue_StringText(list.GetItem(100)), "shared text");
    EXPECT_EQ(text.v.str->m_refCount, 44);
}

TEST_F(DsListTest, FindIndexUsesThePrecision)
{
    CDS_List list;
    AddReals(list, {5, 1.000000001, 1});
    RValue one = Real(1), missing = Real(3);
    EXPECT_EQ(list.FindIndex(&one), 1);
    EXPECT_EQ(list.FindIndex(&missing), -1);
    DS_SetPrecision(-0.5);
    EXPECT_EQ(DsPrecision, 0.5);
    RValue nearly = Real(4.6);
    EXPECT_EQ(list.FindIndex(&nearly), 0);
}

TEST_F(DsListTest, SortOrdersNumbersAndTextsAndReversesDescending)
{
    CDS_List numbers;
    AddReals(numbers, {3, -1, 10, 2.5, 0});
    numbers.Sort(true);
    EXPECT_EQ(Reals(numbers), (std::vector<double>{-1, 0, 2.5, 3, 10}));
    numbers.Sort(false);
    EXPECT_EQ(Reals(numbers), (std::vector<double>{10, 3, 2.5, 0, -1}));

    CDS_List texts;
    for (const char* t : {"pear", "Apple", "apple", "", "\xC3\xA9"}) {
        TestString s(t);
        texts.Add(&s.v);
    }
    texts.Sort(true);
    std::vector<std::string> order;
    for (int32_t i = 0; i < texts.Size(); ++i) order.push_back(RValue_StringText(texts.GetItem(i)));
    EXPECT_EQ(order, (std::vector<std::string>{"", "Apple", "apple", "pear", "\xC3\xA9"}));
}

// The comparison contradicts itself for NaNs and mixed kinds; the sort must
// still end with every value present exactly once.
TEST_F(DsListTest, SortOfNaNsAndMixedKindsEndsWithAPermutation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (bool ascending : {true, false}) {
        CDS_List list;
        TestString a("a"), b("b"), num("12");
        for (int i = 0; i < 300; ++i) {
            switch (i % 7) {
            case 0: list.Add(&a.v); break;
            case 1: { RValue v = Real(nan); list.Add(&v); break; }
            case 2: { RValue v = Real(double(300 - i)); list.Add(&v); break; }
            case 3: list.Add(&b.v); break;
            case 4: { RValue v = Undefined(); list.Add(&v); break; }
            case 5: list.Add(&num.v); break;
            default: { RValue v = Bool(i % 2 == 0); list.Add(&v); break; }
            }
        }
        list.Sort(ascending);
        ASSERT_EQ(list.Size(), 300);
        int strings = 0, nans = 0, undefineds = 0;
        for (int32_t i = 0; i < list.Size(); ++i) {
            const RValue* v = list.GetItem(i);
            if (RValue_Kind(v) == VALUE_STRING) ++strings;
            if (RValue_Kind(v) == VALUE_REAL && std::isnan(v->real)) ++nans;
            if (RValue_Kind(v) == VALUE_UNDEFINED) ++undefineds;
        }
        EXPECT_EQ(strings, 43 + 43 + 43);
        EXPECT_EQ(nans, 43);
        EXPECT_EQ(undefineds, 43);
        EXPECT_EQ(a.v.str->m_refCount, 44);  // no reference made or lost
    }

    CDS_List onlyNaNs;
    for (int i = 0; i < 64; ++i) {
        RValue v = Real(i % 3 == 0 ? nan : -nan);
        onlyNaNs.Add(&v);
    }
    onlyNaNs.Sort(true);
    for (int32_t i = 0; i < onlyNaNs.Size(); ++i) EXPECT_TRUE(std::isnan(onlyNaNs.GetItem(i)->real));
}

// A comparison that raises (an unset value) leaves the list as it was.
TEST_F(DsListTest, SortThatRaisesLeavesTheListUnchanged)
{
    VariableNames_SetTablesExistForTests(true);  // errors now raise as exceptions
    CDS_List list;
    AddReals(list, {3, 2, 1});
    RValue unset = OfKind(VALUE_UNSET);
    list.Add(&unset);
    EXPECT_THROW(list.Sort(true), VQPKXException);
    EXPECT_EQ(list.GetItem(0)->real, 3);
    EXPECT_EQ(list.GetItem(2)->real, 1);
    EXPECT_EQ(list.GetItem(3)->kind, VALUE_UNSET);
}

TEST_F(DsListTest, ShuffleMakesEightSwapsPerValue)
{
    CDS_List one;
    AddReals(one, {4});
    ScriptedDraws::Install({});
    one.Shuffle();
    EXPECT_EQ(ScriptedDraws::Bounds(), std::vector<int32_t>(16, 1));
    EXPECT_EQ(Reals(one), (std::vector<double>{4}));

    CDS_List three;
    AddReals(three, {10, 20, 30});
    std::vector<uint32_t> draws(48, 0);
    draws[0] = 0;
    draws[1] = 2;  // the first swap exchanges 0 and 2; every other draws 0 twice
    ScriptedDraws::Install(draws);
    three.Shuffle();
    EXPECT_EQ(ScriptedDraws::Bounds().size(), 48u);
    EXPECT_EQ(Reals(three), (std::vector<double>{30, 20, 10}));

    CDS_List empty;
    ScriptedDraws::Install({});
    empty.Shuffle();
    EXPECT_TRUE(ScriptedDraws::Bounds().empty());
}

TEST_F(DsListTest, ClearCascadesAndDropsTheMarks)
{
    int32_t outer = DS_CreateList();
    int32_t nested = DS_CreateList();
    int32_t nestedMap = DS_CreateMap();
    CDS_List* list = DS_ListAt(outer);
    RValue toList = Marked(nested, DS_MARK_LIST);
    RValue toMap = Marked(nestedMap, DS_MARK_MAP);
    RValue both = Marked(nestedMap, DS_MARK_MAP | DS_MARK_LIST);  // the map bit wins
    list->Add(&toList);
    list->Add(&toMap);
    list->Add(&both);
    RValue backToOuter = Marked(outer, DS_MARK_LIST);
    DS_ListAt(nested)->Add(&backToOuter);

    list->Clear();
    EXPECT_EQ(DS_ListAt(nested), nullptr);
    EXPECT_EQ(DS_MapAt(nestedMap), nullptr);
    EXPECT_EQ(DS_ListAt(outer), list);
    EXPECT_EQ(list->Size(), 0);
    for (int32_t i = 0; i < list->m_capacity; ++i) {
        EXPECT_EQ(list->m_items[i].kind, VALUE_REAL);
        EXPECT_EQ(list->m_items[i].real, 0);
    }
}

TEST_F(DsListTest, CopyKeepsMarksAndSharesNestedStructures)
{
    int32_t source = DS_CreateList();
    int32_t copy = DS_CreateList();
    int32_t nested = DS_CreateMap();
    RValue toMap = Marked(nested, DS_MARK_MAP);
    DS_ListAt(source)->Add(&toMap);
    AddReals(*DS_ListAt(copy), {1, 2, 3, 4});

    DS_ListAt(copy)->Copy(DS_ListAt(source));
    ASSERT_EQ(DS_ListAt(copy)->Size(), 1);
    EXPECT_EQ(DS_ListAt(copy)->GetItem(0)->kind, VALUE_REAL | DS_MARK_MAP);
    EXPECT_EQ(DS_ListAt(copy)->m_capacity, DS_ListAt(source)->m_capacity);
    DS_ListAt(copy)->Copy(DS_ListAt(copy));
    EXPECT_EQ(DS_ListAt(copy)->Size(), 1);

    DS_DestroyList(source);
    EXPECT_EQ(DS_MapAt(nested), nullptr);  // the copy's mark now names a free slot
    DS_DestroyList(copy);

    CDS_List cleared;
    AddReals(cleared, {1});
    cleared.Copy(nullptr);
    EXPECT_EQ(cleared.Size(), 0);
}

}  // namespace
