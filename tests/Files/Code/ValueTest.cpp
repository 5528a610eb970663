#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Value.h"
#include "ValueTestSupport.h"

namespace {

class ValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ArrayCopyOnWrite = false;
        g_ArrayCurrentOwnerStamp = 0;
        GC_ResetHighestGenerationTouched();
    }
    void TearDown() override
    {
        g_ArrayCopyOnWrite = false;
        g_ArrayCurrentOwnerStamp = 0;
        ContextStack_Pop(1 << 30);
    }
};

TEST_F(ValueTest, RecordIsSixteenBytesWithPayloadFlagsAndKind)
{
    RValue v{};
    RValue_InitInt64(&v, 0x0123456789ABCDEFll);
    v.flags = 0xAABBCCDD;
    unsigned char bytes[16];
    std::memcpy(bytes, &v, sizeof bytes);
    uint64_t payload;
    uint32_t flags, kind;
    std::memcpy(&payload, bytes, 8);
    std::memcpy(&flags, bytes + 8, 4);
    std::memcpy(&kind, bytes + 12, 4);
    EXPECT_EQ(payload, 0x0123456789ABCDEFull);
    EXPECT_EQ(flags, 0xAABBCCDDu);
    EXPECT_EQ(kind, uint32_t(VALUE_INT64));
}

TEST_F(ValueTest, OnlyStringArrayAndStructAreReferenceKinds)
{
    for (uint32_t kind = 0; kind <= 15; ++kind)
        EXPECT_EQ(RValue_IsRefKind(kind), kind == 1 || kind == 2 || kind == 6) << kind;
    EXPECT_FALSE(RValue_IsRefKind(VALUE_UNSET));
}

TEST_F(ValueTest, KindNames)
{
    VQObjectBase plain;
    VQObjectBase method;
    method.m_kind = OBJECT_KIND_SCRIPTREF;
    struct Case {
        RValue value;
        const char* name;
    } cases[] = {
        {Real(1), "number"},
        {OfKind(VALUE_STRING), "string"},
        {OfKind(VALUE_ARRAY), "array"},
        {OfKind(VALUE_PTR), "ptr"},
        {OfKind(VALUE_VEC3), "vec3"},
        {OfKind(VALUE_UNDEFINED), "undefined"},
        {OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&plain)), "struct"},
        {OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&method)), "method"},
        {OfKind(VALUE_OBJECT), "struct"},
        {Int32(3), "int32"},
        {OfKind(VALUE_VEC4), "vec4"},
        {OfKind(VALUE_VEC44), "vec44"},
        {OfKind(VALUE_INT64), "int64"},
        {OfKind(VALUE_ACCESSOR), "accessor"},
        {OfKind(VALUE_NULL), "null"},
        {Bool(true), "bool"},
        {OfKind(VALUE_ITERATOR), "iterator"},
        {OfKind(VALUE_REF), "ref"},
        {OfKind(VALUE_UNSET), "unknown"},
        {OfKind(16), "unknown"},
        {OfKind(99), "unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(RValue_KindName(&c.value), c.name) << c.value.kind;
}

TEST_F(ValueTest, InitOperationsWriteOnlyPayloadAndKind)
{
    RValue v{};
    v.flags = 0x77;
    RValue_InitRealFromInt(&v, -3);
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(v.real, -3.0);
    EXPECT_EQ(v.flags, 0x77u);
    RValue_InitRealFromFloat(&v, 0.1f);
    EXPECT_EQ(v.real, double(0.1f));
    RValue_InitBool(&v, true);
    EXPECT_EQ(v.kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(v.real, 1.0);
    RValue_InitBool(&v, false);
    EXPECT_EQ(v.real, 0.0);
    RValue_InitUnset(&v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_UNSET));
    EXPECT_EQ(v.bits, 0u);
    EXPECT_EQ(v.flags, 0x77u);
}

TEST_F(ValueTest, InitAssetRefTags)
{
    struct Case {
        int32_t constant;
        uint64_t payload;
    } cases[] = {
        {(14 << 24) | 100001, (uint64_t(0x4000001) << 32) | 100001},  // an instance
        {(1 << 24) | 0x123456, (uint64_t(0x1000001) << 32) | 0x123456},  // a sprite
        {(0 << 24) | 7, (uint64_t(0x1000000) << 32) | 7},                 // an object
        {(5 << 24) | 0xFFFFFF, (uint64_t(0x1000005) << 32) | 0xFFFFFF},  // a script
    };
    for (const Case& c : cases) {
        RValue v{};
        RValue_InitAssetRef(&v, c.constant);
        EXPECT_EQ(v.kind, uint32_t(VALUE_REF));
        EXPECT_EQ(v.bits, c.payload) << std::hex << c.constant;
    }
}

TEST_F(ValueTest, ReleasingAStringKeepsKindOneAndZeroesThePayload)
{
    RValue v{};
    v.flags = 0x5;
    RValue_InitString(&v, "text");
    RValue_Release(&v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(v.bits, 0u);
    EXPECT_EQ(v.flags, 0x5u);
    // A null record releases as nothing and stays a null string.
    RValue_ReleaseIfRef(&v);
    EXPECT_EQ(v.kind, uint32_t(VALUE_STRING));
}

TEST_F(ValueTest, ReleasingAnArrayKeepsThePayloadAndCountsOnlyUnderCopyOnWrite)
{
    TestArrays arrays;
    RValue v = arrays.Make({Real(1)});
    ArrayRef* array = v.arr;
    RValue_Release(&v);
    EXPECT_EQ(v.arr, array);
    EXPECT_EQ(array->refCount, 0);
    EXPECT_EQ(array->ownerStamp, 0);

    g_ArrayCopyOnWrite = true;
    g_ArrayCurrentOwnerStamp = 42;
    array->refCount = 2;
    RValue_Release(&v);
    EXPECT_EQ(v.arr, array);
    EXPECT_EQ(array->refCount, 1);
    EXPECT_EQ(array->ownerStamp, 42);
}

struct OwnedProbe : RValueOwnedObject {
    explicit OwnedProbe(int* deaths) : deaths(deaths) {}
    ~OwnedProbe() override { ++*deaths; }
    int* deaths;
};

TEST_F(ValueTest, PtrValuesDestroyOnlyWhatTheyOwn)
{
    int deaths = 0;
    auto* probe = new OwnedProbe(&deaths);
    RValue v = OfKind(VALUE_PTR, reinterpret_cast<uintptr_t>(probe));
    RValue_ReleaseIfRef(&v);  // not a reference kind: nothing
    RValue_Release(&v);       // not owned: nothing
    EXPECT_EQ(deaths, 0);
    v.flags = RVALUE_FLAG_OWNS_PTR;
    RValue_Release(&v);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(v.kind, uint32_t(VALUE_PTR));
}

TEST_F(ValueTest, SetOperationsReleaseTheOldString)
{
    VQObjectBase object;
    std::function<void(RValue*)> sets[] = {
        [](RValue* v) { RValue_SetReal(v, 2.5); },
        [](RValue* v) { RValue_SetRealFromInt(v, 2); },
        [](RValue* v) { RValue_SetRealFromFloat(v, 2.5f); },
        [](RValue* v) { RValue_SetBool(v, true); },
        [](RValue* v) { RValue_SetInt64(v, 9); },
        [&](RValue* v) { RValue_SetObject(v, &object); },
    };
    for (auto& set : sets) {
        TestValue held;
        RValue_InitString(&held.v, "shared");
        RValue v{};
        RValue_CopyConstruct(&v, &held.v);
        ASSERT_EQ(held.v.str->m_refCount, 2);
        set(&v);
        EXPECT_EQ(held.v.str->m_refCount, 1);
        EXPECT_NE(v.kind, uint32_t(VALUE_STRING));
    }
}

TEST_F(ValueTest, CopyConstructTakesAReferenceAndKeepsTheFlags)
{
    TestValue source;
    RValue_InitString(&source.v, "abc");
    source.v.flags = 0x7;
    TestValue copy;
    RValue_CopyConstruct(&copy.v, &source.v);
    EXPECT_EQ(copy.v.str, source.v.str);
    EXPECT_EQ(copy.v.flags, 0x7u);
    EXPECT_EQ(source.v.str->m_refCount, 2);
}

TEST_F(ValueTest, AssigningAValueToItselfKeepsTheCount)
{
    TestValue v;
    RValue_InitString(&v.v, "self");
    RValue* same = RValue_Assign(&v.v, &v.v);
    EXPECT_EQ(same, &v.v);
    ASSERT_EQ(v.v.str->m_refCount, 1);
    EXPECT_STREQ(v.v.str->m_text, "self");
}

TEST_F(ValueTest, AssignFromAnElementOfTheDestinationsOwnArray)
{
    for (bool copyOnWrite : {false, true}) {
        g_ArrayCopyOnWrite = copyOnWrite;
        TestArrays arrays;
        TestValue text;
        RValue_InitString(&text.v, "element");
        TestValue inner;
        inner.v = arrays.Make({Real(7)});
        TestValue v;
        v.v = arrays.Make({text.v, inner.v});
        ArrayRef* array = v.v.arr;
        array->refCount = 1;

        RValue_Assign(&v.v, &array->items[0]);
        ASSERT_EQ(v.v.kind, uint32_t(VALUE_STRING));
        EXPECT_STREQ(v.v.str->m_text, "element");
        EXPECT_EQ(v.v.str->m_refCount, 3);  // the local, the element, the value
        EXPECT_EQ(array->refCount, copyOnWrite ? 0 : 1);

        // The same through an array element that holds an array.
        RValue_Assign(&v.v, &array->items[1]);
        ASSERT_EQ(v.v.kind, uint32_t(VALUE_ARRAY));
        EXPECT_EQ(v.v.arr, inner.v.arr);
        EXPECT_EQ(array->items[0].str->m_refCount, 2);
        g_ArrayCopyOnWrite = false;
    }
}

TEST_F(ValueTest, CopyingAnArrayOrStructRunsTheBarrierWithTheContextTop)
{
    TestArrays arrays;
    VQObjectBase holder;
    VQObjectBase object;
    RValue array = arrays.Make({});
    RValue structValue = OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&object));

    ContextStack_Push(&holder);
    RValue copy{};
    uint64_t before = GC_WriteBarrierCalls();
    RValue_CopyConstruct(&copy, &array);
    EXPECT_EQ(GC_WriteBarrierCalls(), before + 1);
    EXPECT_EQ(GC_LastBarrierHolder(), &holder);
    EXPECT_EQ(GC_LastBarrierStored(), static_cast<VQObjectBase*>(array.arr->owner));
    RValue_CopyConstruct(&copy, &structValue);
    EXPECT_EQ(GC_WriteBarrierCalls(), before + 2);
    EXPECT_EQ(GC_LastBarrierStored(), &object);
    ContextStack_Pop(1);

    // With an empty context stack the holder is null.
    RValue_CopyConstruct(&copy, &structValue);
    EXPECT_EQ(GC_LastBarrierHolder(), nullptr);

    // Null records and pointers run no barrier; neither do other kinds.
    before = GC_WriteBarrierCalls();
    RValue nullArray = OfKind(VALUE_ARRAY);
    RValue nullStruct = OfKind(VALUE_OBJECT);
    RValue_CopyConstruct(&copy, &nullArray);
    RValue_CopyConstruct(&copy, &nullStruct);
    TestValue text;
    RValue_InitString(&text.v, "x");
    TestValue textCopy;
    RValue_CopyConstruct(&textCopy.v, &text.v);
    RValue number = Real(3);
    RValue_CopyConstruct(&copy, &number);
    EXPECT_EQ(GC_WriteBarrierCalls(), before);
}

TEST_F(ValueTest, CopyingAnArrayUnderCopyOnWriteCountsAndStamps)
{
    TestArrays arrays;
    RValue array = arrays.Make({});
    g_ArrayCopyOnWrite = true;
    g_ArrayCurrentOwnerStamp = 9;
    array.arr->refCount = 1;
    RValue copy{};
    RValue_CopyConstruct(&copy, &array);
    EXPECT_EQ(array.arr->refCount, 2);
    EXPECT_EQ(array.arr->ownerStamp, 9);
    g_ArrayCurrentOwnerStamp = 10;
    RValue_CopyConstruct(&copy, &array);
    EXPECT_EQ(array.arr->ownerStamp, 9);  // a stamp once set stays
}

TEST_F(ValueTest, StoringUndefinedOverAReferenceReportsItsGeneration)
{
    TestArrays arrays;
    RValue array = arrays.Make({});
    array.arr->owner->m_generation = 3;
    VQObjectBase object;
    object.m_generation = 2;
    VQObjectBase accessor;
    accessor.m_generation = 4;
    struct Case {
        RValue old;
        int32_t generation;
    } cases[] = {
        {array, 3},
        {OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&object)), 2},
        {OfKind(VALUE_ACCESSOR, reinterpret_cast<uintptr_t>(&accessor)), 4},
        {OfKind(VALUE_ARRAY), -1},   // a null record has no generation
        {OfKind(VALUE_OBJECT), -1},
        {Real(1), -1},
    };
    RValue undefined = OfKind(VALUE_UNDEFINED);
    for (const Case& c : cases) {
        GC_ResetHighestGenerationTouched();
        RValue v = c.old;
        RValue_Assign(&v, &undefined);
        EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED));
        EXPECT_EQ(GC_HighestGenerationTouched(), c.generation) << c.old.kind;
    }
    // Storing any other kind reports nothing.
    RValue replacements[] = {Real(0), Bool(false), OfKind(VALUE_NULL), OfKind(VALUE_UNSET)};
    for (const RValue& r : replacements) {
        GC_ResetHighestGenerationTouched();
        RValue v = OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&object));
        RValue_Assign(&v, &r);
        EXPECT_EQ(GC_HighestGenerationTouched(), -1) << r.kind;
    }
}

TEST_F(ValueTest, ReleaseAndCopyReleasesTheOldContent)
{
    TestValue old;
    RValue_InitString(&old.v, "old");
    TestValue dest;
    RValue_CopyConstruct(&dest.v, &old.v);
    TestValue source;
    RValue_InitString(&source.v, "new");
    RValue_ReleaseAndCopy(&dest.v, &source.v);
    EXPECT_EQ(old.v.str->m_refCount, 1);
    EXPECT_EQ(source.v.str->m_refCount, 2);
    EXPECT_EQ(dest.v.str, source.v.str);
}

TEST_F(ValueTest, SlotOperationsForwardToTheObject)
{
    struct Slots : VQObjectBase {
        RValue own{};
        RValue inherited{};
        RValue* FindOrAddSlot(int32_t) override { return &own; }
        RValue* FindSlotInherited(int32_t) override { return &inherited; }
    } object;
    EXPECT_EQ(VQObjectBase_FindOrAddSlot(&object, 100000), &object.own);
    EXPECT_EQ(VQObjectBase_FindSlotInherited(&object, 100000), &object.inherited);
}

TEST_F(ValueTest, ContextStackTopAndPop)
{
    VQObjectBase a, b;
    EXPECT_EQ(ContextStack_Top(), nullptr);
    ContextStack_Push(&a);
    ContextStack_Push(&b);
    ContextStack_Push(&a);
    EXPECT_EQ(ContextStack_Top(), &a);
    EXPECT_EQ(ContextStack_Pop(1), 2);
    EXPECT_EQ(ContextStack_Top(), &b);
    EXPECT_EQ(ContextStack_Pop(5), 0);
    EXPECT_EQ(ContextStack_Top(), nullptr);
}

TEST_F(ValueTest, ToInt32OfNumbers)
{
    struct Case {
        RValue value;
        int32_t expected;
    } cases[] = {
        {Real(-2.7), -2},
        {Real(2147483647.9), 2147483647},
        {Real(3e9), INT32_MIN},
        {Real(-3e9), INT32_MIN},
        {Real(std::nan("")), INT32_MIN},
        {Bool(true), 1},
        {Int32(-5), -5},
        {OfKind(VALUE_INT64, 0x100000007ull), 7},
    };
    for (const Case& c : cases) EXPECT_EQ(RValue_ToInt32(&c.value), c.expected);
}

TEST_F(ValueTest, RefTypeTable)
{
    EXPECT_STREQ(RefType_Name(0x1000005), "script");
    EXPECT_STREQ(RefType_Name(0x4000001), "instance");
    EXPECT_STREQ(RefType_Name(0x100000D), "tileset");
    EXPECT_STREQ(RefType_Name(0x9999), "unknown");
    EXPECT_EQ(RefType_FromName("ds_map"), 0x2000002);
    EXPECT_EQ(RefType_FromName("particle_system_resource"), 0x100000B);
    EXPECT_EQ(RefType_FromName("Sprite"), -1);
    for (const RefType& row : g_RefTypes) EXPECT_EQ(RefType_FromName(row.name), int32_t(row.tag));
}

}  // namespace
