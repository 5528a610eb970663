#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "Files/Code/InstanceList.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/StructObject.h"
#include "Files/Code/WeakRef.h"
#include "Files/Variable/GlobalObject.h"
#include "ObjectTestSupport.h"

namespace {

using ObjectBaseTest = ObjectRuntimeTest;

TEST_F(ObjectBaseTest, MemberMapGrowthKeepsEarlierMemberAddresses)
{
    VQObjectBase* object = NewStruct();
    struct Step {
        int members;
        int capacity;
    } steps[] = {{1, 8}, {5, 8}, {6, 16}, {10, 16}, {11, 32}, {20, 32}, {21, 64}};
    std::vector<RValue*> cells;
    for (const Step& step : steps) {
        while (int(cells.size()) < step.members) {
            int i = int(cells.size());
            RValue* cell = object->FindOrAddSlot(100000 + i * 8);  // ids that share home buckets
            RValue_InitRealFromInt(cell, i);
            cells.push_back(cell);
        }
        EXPECT_EQ(object->m_slotMap->capacity, step.capacity) << step.members;
        EXPECT_EQ(object->m_slotMap->count, step.members);
    }
    for (int i = 0; i < int(cells.size()); ++i) {
        EXPECT_EQ(object->FindSlot(100000 + i * 8), cells[i]) << i;
        EXPECT_EQ(cells[i]->real, double(i));
    }
}

TEST_F(ObjectBaseTest, MemberMapFindsEveryKeyAfterRandomInsertions)
{
    // Robin Hood displacement moves residents; every key must stay reachable,
    // including the ids whose hash would be the empty marker.
    VarSlotMap* map = VarSlotMap_Init();
    std::map<int32_t, RValue*> expected;
    std::vector<RValue> cells(600);
    std::mt19937 random(7);
    std::vector<int32_t> ids = {-1, INT32_MAX, 0, 1, 499};
    while (ids.size() < cells.size()) ids.push_back(int32_t(100000 + random() % 5000));
    for (size_t i = 0; i < ids.size(); ++i) {
        if (expected.count(ids[i]) != 0) continue;
        map->Insert(ids[i], &cells[i]);
        expected[ids[i]] = &cells[i];
    }
    EXPECT_EQ(map->count, int32_t(expected.size()));
    for (const auto& [id, cell] : expected) EXPECT_EQ(map->Find(id), cell) << id;
    EXPECT_EQ(map->Find(100000 + 5001), nullptr);
    VarSlotMap_Free(map);
}

TEST_F(ObjectBaseTest, LookupFallsBackAlongThePrototypeChain)
{
    VQObjectBase* grand = NewStruct();
    VQObjectBase* mapless = new VQObjectBase();  // a link without a map is passed over
    VQObjectBase* object = NewStruct();
    object->m_prototype = mapless;
    mapless->m_prototype = grand;
    RValue* inherited = grand->FindOrAddSlot(100001);
    RValue_InitReal(inherited, 5);

    EXPECT_EQ(object->FindSlotInherited(100001), inherited);
    EXPECT_EQ(object->FindSlot(100001), nullptr);

    // A member found nowhere becomes an unset own member.
    RValue* fresh = object->FindSlotInherited(100002);
    EXPECT_EQ(RValue_Kind(fresh), uint32_t(VALUE_UNSET));
    EXPECT_EQ(object->FindSlot(100002), fresh);
    EXPECT_EQ(grand->FindSlot(100002), nullptr);

    // Writes take the own slot and leave the prototype's member alone.
    RValue* own = object->FindOrAddSlot(100001);
    EXPECT_NE(own, inherited);
    RValue_InitReal(own, 9);
    EXPECT_EQ(inherited->real, 5.0);
    EXPECT_EQ(object->FindSlotInherited(100001), own);
    delete mapless;
}

RValue* g_getterResult = nullptr;
VQObjectBase* g_getterSelf = nullptr;
RValue g_getterArgument;

RValue* RecordingGetter(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_getterSelf = AsObject(self);
    if (argc > 0) g_getterArgument = *args[0];
    g_getterResult = result;
    RValue_SetReal(result, 42);
    return result;
}

TEST_F(ObjectBaseTest, AnAccessorMemberReadsAsItsGettersResult)
{
    VQObjectBase* prototype = NewStruct();
    VQObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    VQObjectBase* accessor = PropertyObject_Create(nullptr, &RecordingGetter, nullptr);
    EXPECT_EQ(accessor->m_kind, OBJECT_KIND_ACCESSOR);
    EXPECT_STREQ(accessor->m_className, "Property");
    RValue accessorValue = StructValue(accessor);
    prototype->SetSlotValue(100030, &accessorValue, 7);

    RValue* read = object->FindSlotInherited(100030);
    EXPECT_NE(read, prototype->FindSlot(100030));  // a temporary, not the accessor's cell
    EXPECT_EQ(read, g_getterResult);
    EXPECT_EQ(RValue_Kind(read), uint32_t(VALUE_REAL));
    EXPECT_EQ(read->real, 42.0);
    EXPECT_EQ(g_getterSelf, object);  // no owner: the reading object is self
    EXPECT_EQ(RValue_Kind(&g_getterArgument), uint32_t(VALUE_INT64));
    EXPECT_EQ(g_getterArgument.v64, int64_t(INT32_MIN));
    // The accessor object itself is still there.
    EXPECT_EQ(prototype->FindSlot(100030)->obj, accessor);
}

TEST_F(ObjectBaseTest, SettersStoreWithTheirFlagsAndRefuseNonExtensibleObjects)
{
    VQObjectBase* object = NewStruct();
    VQObjectBase* other = NewStruct();
    TestValue text;
    RValue_InitString(&text.v, "copied");
    int marker = 0;
    struct Case {
        std::function<RValue*()> set;
        uint32_t kind;
    } cases[] = {
        {[&] { return object->SetSlotValue(100040, &text.v, 1); }, VALUE_STRING},
        {[&] { return object->SetSlotInt(100041, 3, 2); }, VALUE_REAL},
        {[&] { return object->SetSlotReal(100042, 2.5, 3); }, VALUE_REAL},
        {[&] { return object->SetSlotString(100043, "made", 4); }, VALUE_STRING},
        {[&] { return object->SetSlotBool(100044, true, 5); }, VALUE_BOOL},
        {[&] { return object->SetSlotRef(100045, int64_t(0x100000100000003), 6); }, VALUE_REF},
        {[&] { return object->SetPropertyValue("pValue", &text.v, 7); }, VALUE_STRING},
        {[&] { return object->SetPropertyInt("pInt", 3, 1); }, VALUE_REAL},
        {[&] { return object->SetPropertyReal("pReal", 2.5, 2); }, VALUE_REAL},
        {[&] { return object->SetPropertyString("pString", "made", 3); }, VALUE_STRING},
        {[&] { return object->SetPropertyBool("pBool", false, 4); }, VALUE_BOOL},
        {[&] { return object->SetPropertyInt64("pInt64", 9, 5); }, VALUE_INT64},
        {[&] { return object->SetPropertyPointer("pPointer", &marker, 6); }, VALUE_PTR},
        {[&] { return object->SetPropertyObject("pObject", other, 7); }, VALUE_OBJECT},
        {[&] { return object->SetPropertyRef("pRef", 5, 1); }, VALUE_REF},
    };

    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].set(), nullptr) << i;
    EXPECT_EQ(object->m_slotMap, nullptr);  // nothing was even created
    EXPECT_EQ(text.v.str->m_refCount, 1);

    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue* slot = cases[i].set();
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(RValue_Kind(slot), cases[i].kind) << i;
        EXPECT_EQ(slot->flags, uint32_t(i % 7 + 1)) << i;
    }
    EXPECT_EQ(text.v.str->m_refCount, 3);  // two members share the record
    EXPECT_EQ(GC_LastBarrierHolder(), object);
    EXPECT_EQ(GC_LastBarrierStored(), other);
    EXPECT_EQ(object->FindProperty("pPointer")->ptr, &marker);
    EXPECT_TRUE(object->HasProperty("pBool"));
    EXPECT_FALSE(object->HasProperty("neverRegisteredName"));

    // Overwriting releases the old content.
    object->SetSlotReal(100040, 1, 0);
    EXPECT_EQ(text.v.str->m_refCount, 2);
    // A value copy sees the object as the holder of what it copies.
    RValue structValue = StructValue(other);
    object->SetSlotValue(100046, &structValue, 0);
    EXPECT_EQ(GC_LastBarrierHolder(), object);
    EXPECT_EQ(ContextStack_Depth(), 0);
    // Storing undefined over a struct tells the collector its generation.
    other->m_generation = 3;
    GC_ResetHighestGenerationTouched();
    RValue undefined = OfKind(VALUE_UNDEFINED);
    object->SetSlotValue(100046, &undefined, 0);
    EXPECT_EQ(GC_HighestGenerationTouched(), 3);
    // Setting a member from its own value changes only its flags.
    RValue* self = object->FindSlot(100043);
    EXPECT_EQ(object->SetSlotValue(100043, self, 7), self);
    EXPECT_STREQ(RValue_StringText(self), "made");
    EXPECT_EQ(self->flags, 7u);
}

TEST_F(ObjectBaseTest, ObjectTableRecyclesFreedIndicesFirst)
{
    std::vector<VQObjectBase*> objects;
    for (int i = 0; i < 10; ++i) objects.push_back(NewStruct());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(objects[i]->m_tableIndex, i);
    EXPECT_EQ(g_GCObjectTable.Used(), 10);

    objects[3]->FreeObject(false);
    objects[7]->FreeObject(false);
    EXPECT_EQ(objects[7]->m_tableIndex, -1);
    EXPECT_EQ(g_GCObjectTable.At(7), nullptr);
    EXPECT_EQ(g_GCObjectTable.Used(), 8);
    // The last recycled pair is taken first.
    EXPECT_EQ(NewStruct()->m_tableIndex, 7);
    EXPECT_EQ(NewStruct()->m_tableIndex, 3);
    EXPECT_EQ(NewStruct()->m_tableIndex, 10);
}

TEST_F(ObjectBaseTest, ObjectTableGrowsByHalfWhenFull)
{
    for (int i = 0; i < 128; ++i) NewStruct();
    EXPECT_EQ(g_GCObjectTable.Capacity(), 128);
    VQObjectBase* next = NewStruct();
    EXPECT_EQ(g_GCObjectTable.Capacity(), 192);
    EXPECT_EQ(next->m_tableIndex, 128);
    ASSERT_GE(g_GCObjectTable.RangeCount(), 1);
    const GCObjectRange& range = g_GCObjectTable.RangeAt(g_GCObjectTable.RangeCount() - 1);
    EXPECT_EQ(range.first, 129);
    EXPECT_EQ(range.last, 191);
}

TEST_F(ObjectBaseTest, ObjectTableGivesNoIndexInTheRangeBeingSwept)
{
    g_GCRangeLo = 100;
    g_GCRangeHi = 200;
    std::vector<int32_t> indices;
    for (int i = 0; i < 300; ++i) indices.push_back(NewStruct()->m_tableIndex);
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end());
    for (int32_t index : indices) EXPECT_TRUE(index < 100 || index >= 200) << index;
    // The table grew by half of its capacity plus the swept range.
    EXPECT_EQ(g_GCObjectTable.Capacity(), 663);
}

TEST_F(ObjectBaseTest, WeakReferenceReadsItsTargetUntilTheTargetIsFreed)
{
    VQObjectBase* target = NewStruct();
    auto* weak = new CWeakRef();
    WeakRef_Point(weak, target);
    EXPECT_EQ(weak->m_kind, OBJECT_KIND_WEAKREF);
    EXPECT_STREQ(weak->m_className, "WeakRef");
    EXPECT_EQ(weak->m_prototype, StructObject_PrototypeHolder());
    ASSERT_EQ(target->m_weakRefCount, 1u);
    EXPECT_EQ(target->m_weakRefs[0], weak);

    int32_t refId = Variable_FindNamed("ref");
    ASSERT_GE(refId, VARIABLE_NAMED_FIRST_ID);
    RValue* read = weak->FindSlotInherited(refId);
    EXPECT_EQ(RValue_Kind(read), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(read->obj, target);

    // Indexing "ref" is an error.
    RuntimeError_ClearLast();
    TestValue out;
    RValueArray_GetElement(&out.v, weak->FindSlot(refId), AsInstance(weak), 0, false, false);
    EXPECT_STREQ(RuntimeError_LastMessage(), "trying to index a property which is not an array");

    target->FreeObject(false);
    EXPECT_EQ(weak->m_target, nullptr);
    EXPECT_EQ(RValue_Kind(weak->FindSlotInherited(refId)), uint32_t(VALUE_UNDEFINED));
}

TEST_F(ObjectBaseTest, FreeingAWeakReferenceTakesItOffItsTargetsList)
{
    VQObjectBase* target = NewStruct();
    auto* first = new CWeakRef();
    auto* second = new CWeakRef();
    WeakRef_Point(first, target);
    WeakRef_Point(second, target);
    WeakRef_Point(first, target);  // pointing again at the same target enters it once
    ASSERT_EQ(target->m_weakRefCount, 2u);

    first->FreeObject(false);
    ASSERT_EQ(target->m_weakRefCount, 1u);
    EXPECT_EQ(target->m_weakRefs[0], second);
    // Re-pointing leaves the old target's list.
    VQObjectBase* elsewhere = NewStruct();
    WeakRef_Point(second, elsewhere);
    EXPECT_EQ(target->m_weakRefCount, 0u);
    EXPECT_EQ(elsewhere->m_weakRefCount, 1u);
}

TEST_F(ObjectBaseTest, WeakReferenceToAnArrayNodeIsClearedWhenTheNodeGoes)
{
    // Array nodes skip PreFree when they are freed; their weak references
    // must still lose the address.
    TestValue array;
    RValue_InitNewArray(&array.v, 1);
    GCArrayThing* node = array.v.arr->owner;
    auto* weak = new CWeakRef();
    WeakRef_Point(weak, node);
    node->FreeObject(false);
    EXPECT_EQ(weak->m_target, nullptr);
}

TEST_F(ObjectBaseTest, InstanceListAddsEachInstanceOnce)
{
    InstanceList list{0, 0, nullptr};
    int a = 0, b = 0, c = 0;
    auto* first = reinterpret_cast<CInstance*>(&a);
    auto* second = reinterpret_cast<CInstance*>(&b);
    auto* third = reinterpret_cast<CInstance*>(&c);
    EXPECT_EQ(InstanceList_AddUnique(&list, first), 0);
    EXPECT_EQ(InstanceList_AddUnique(&list, second), 1);
    EXPECT_EQ(InstanceList_AddUnique(&list, first), 0);
    EXPECT_EQ(InstanceList_AddUnique(&list, third), 2);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.capacity, 4);
    InstanceList_Free(&list);
}

TEST_F(ObjectBaseTest, NurseryBlocksAreCleanAndTheLastCanBeGivenBack)
{
    auto* first = static_cast<unsigned char*>(Nursery_Alloc(16));
    std::memset(first, 0xAB, 16);
    Nursery_FreeLast(first);
    auto* again = static_cast<unsigned char*>(Nursery_Alloc(16));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[0], 0);
    void* second = Nursery_Alloc(32);
    Nursery_FreeLast(again);  // not the last one: nothing
    EXPECT_NE(Nursery_Alloc(8), again);
    (void)second;
    Nursery_Reset();
    // After a reset the storage is handed out again from its start.
    void* reused = Nursery_Alloc(16);
    Nursery_Reset();
    EXPECT_EQ(Nursery_Alloc(16), reused);
}

TEST_F(ObjectBaseTest, PooledStructComesBackWithItsEmptiedSmallMap)
{
    TestValue text;
    RValue_InitString(&text.v, "member");
    struct Case {
        int members;
        bool keepMap;
        bool mapKept;
    } cases[] = {{3, true, true}, {5, true, true}, {6, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        VQObjectBase* object = NewStruct();
        for (int i = 0; i < c.members; ++i) object->SetSlotValue(100050 + i, &text.v, 7);
        EXPECT_EQ(text.v.str->m_refCount, 1 + c.members);
        int32_t capacity = object->m_slotMap->capacity;
        object->FreeObject(c.keepMap);
        EXPECT_EQ(text.v.str->m_refCount, 1);
        EXPECT_EQ(ObjectPool_Head(OBJECT_KIND_STRUCT), object);

        VQObjectBase* again = NewStruct();
        EXPECT_EQ(again, object) << c.members;
        EXPECT_GE(again->m_tableIndex, 0);
        EXPECT_EQ(again->m_prototype, nullptr);
        if (c.mapKept) {
            ASSERT_NE(again->m_slotMap, nullptr);
            EXPECT_EQ(again->m_slotMap->capacity, capacity);
            EXPECT_EQ(again->m_slotMap->count, 0);
            EXPECT_EQ(again->FindSlot(100050), nullptr);
        } else {
            EXPECT_EQ(again->m_slotMap, nullptr) << c.members;
        }
    }
}

TEST_F(ObjectBaseTest, DeferredFreeLeavesStringsAndArraysToTheMainThread)
{
    VQObjectBase* object = NewStruct();
    TestValue text;
    RValue_InitString(&text.v, "kept");
    TestValue array;
    RValue_InitNewArray(&array.v, 1);
    object->SetSlotValue(100060, &text.v, 0);
    object->SetSlotValue(100061, &array.v, 0);
    object->SetSlotReal(100062, 1, 0);
    int64_t freeBytes = RValuePool_GetBytes();

    GCDeferralList list{};
    object->FreeDeferred(false, &list);
    EXPECT_EQ(list.valueCount, 2);
    EXPECT_EQ(list.cellCount, 1);
    EXPECT_EQ(text.v.str->m_refCount, 2);  // not released yet
    EXPECT_EQ(object->m_slotMap, nullptr);

    GCDeferralList_Finish(&list);
    EXPECT_EQ(text.v.str->m_refCount, 1);
    EXPECT_EQ(RValuePool_GetBytes(), freeBytes + 3 * 16);
    object->FreeObject(false);

    // An array node is handed over whole and deleted on the main thread.
    TestValue element;
    RValue_InitString(&element.v, "element");
    TestValue held;
    RValue_InitNewArray(&held.v, 1);
    RValue_Assign(&held.v.arr->items[0], &element.v);
    GCArrayThing* thing = held.v.arr->owner;
    g_GCObjectTable.Recycle(thing->m_tableIndex);
    GCDeferralList arrays{};
    thing->FreeDeferred(false, &arrays);
    EXPECT_EQ(element.v.str->m_refCount, 2);
    GCDeferralList_Finish(&arrays);
    EXPECT_EQ(element.v.str->m_refCount, 1);
}

TEST_F(ObjectBaseTest, MarkQueuesEverythingTheObjectReferences)
{
    g_GCCycle = 1;
    g_GCQueueFilterGeneration = 0;
    VQObjectBase* prototype = NewStruct();
    VQObjectBase* member = NewStruct();
    VQObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    RValue memberValue = StructValue(member);
    object->SetSlotValue(100070, &memberValue, 0);
    TestValue array;
    RValue_InitNewArray(&array.v, 0);
    object->SetSlotValue(100071, &array.v, 0);
    auto* weak = new CWeakRef();
    WeakRef_Point(weak, object);
    GC_ClearMarkQueue();
    object->m_flags |= OBJECT_FLAG_DISPOSED;

    uint32_t bitmap[8] = {};
    EXPECT_TRUE(object->Mark(bitmap, 256));
    EXPECT_EQ(object->m_markStamp, 1u);
    EXPECT_EQ(object->m_flags & OBJECT_FLAG_DISPOSED, 0);
    EXPECT_NE(bitmap[object->m_tableIndex >> 5] & (1u << (object->m_tableIndex & 31)), 0u);
    std::vector<VQObjectBase*> queued;
    for (int32_t i = 0; i < GC_MarkQueueCount(); ++i) queued.push_back(GC_MarkQueueAt(i));
    auto has = [&](VQObjectBase* o) { return std::find(queued.begin(), queued.end(), o) != queued.end(); };
    EXPECT_TRUE(has(prototype));
    EXPECT_TRUE(has(member));
    EXPECT_TRUE(has(array.v.arr->owner));
    EXPECT_TRUE(has(weak));
    EXPECT_EQ(queued.size(), 4u);
    EXPECT_FALSE(object->Mark(bitmap, 256));  // once per cycle

    // An older object is left alone unless the next mark is forced.
    VQObjectBase* old = NewStruct();
    old->m_generation = 2;
    EXPECT_FALSE(old->Mark(bitmap, 256));
    g_GCForceNext = true;
    EXPECT_TRUE(old->Mark(bitmap, 256));
    EXPECT_FALSE(g_GCForceNext);

    // Arrays and containers queue their contents; method values their bound self.
    GC_ClearMarkQueue();
    VQObjectBase* element = NewStruct();
    TestValue items;
    RValue_InitNewArray(&items.v, 1);
    RValue elementValue = StructValue(element);
    RValue_Assign(&items.v.arr->items[0], &elementValue);
    EXPECT_TRUE(items.v.arr->owner->Mark(bitmap, 256));
    auto* container = new GCObjectContainer();
    VQObjectBase* contained = NewStruct();
    container->Add(contained);
    EXPECT_TRUE(container->Mark(bitmap, 256));
    VQObjectBase* bound = NewStruct();
    TestValue method;
    Method_Create(&method.v, nullptr, bound);
    EXPECT_TRUE(method.v.obj->Mark(bitmap, 256));
    queued.clear();
    for (int32_t i = 0; i < GC_MarkQueueCount(); ++i) queued.push_back(GC_MarkQueueAt(i));
    EXPECT_TRUE(has(element));
    EXPECT_TRUE(has(contained));
    EXPECT_TRUE(has(bound));
}

TEST_F(ObjectBaseTest, MarkSelfAndMarkChildrenStampWithoutQueueing)
{
    g_GCCycle = 5;
    VQObjectBase* prototype = NewStruct();
    VQObjectBase* member = NewStruct();
    VQObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    RValue memberValue = StructValue(member);
    object->SetSlotValue(100080, &memberValue, 0);
    uint32_t bitmap[8] = {};
    EXPECT_TRUE(object->MarkSelf(bitmap, 256));
    EXPECT_FALSE(object->MarkSelf(bitmap, 256));
    EXPECT_TRUE(object->MarkChildren(bitmap, 256));
    EXPECT_EQ(prototype->m_markStamp, 5u);
    EXPECT_EQ(member->m_markStamp, 5u);
    EXPECT_EQ(GC_MarkQueueCount(), 0);
}

TEST_F(ObjectBaseTest, PointerSetRemovesWithBackwardShift)
{
    ObjectPtrMap* map = ObjectPtrMap_Create(8);
    static int removed = 0;
    removed = 0;
    map->onRemove = [](VQObjectBase*, VQObjectBase*) { ++removed; };
    std::vector<VQObjectBase> objects(200);
    for (auto& o : objects) map->Insert(&o, &o);
    EXPECT_EQ(map->count, 200);
    map->Insert(&objects[0], &objects[0]);  // replacing calls the callback
    EXPECT_EQ(removed, 1);
    for (size_t i = 0; i < objects.size(); i += 2) EXPECT_TRUE(map->Remove(&objects[i]));
    EXPECT_FALSE(map->Remove(&objects[0]));
    EXPECT_EQ(removed, 101);
    EXPECT_EQ(map->count, 100);
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(map->Contains(&objects[i]), i % 2 == 1) << i;
    ObjectPtrMap_Free(map);
}

TEST_F(ObjectBaseTest, RootContainerKeepsObjectsAndShrinksWhenMostlyEmpty)
{
    VQObjectBase* early = NewStruct();
    GC_AddToRootContainer(early);  // before the root container exists: nothing
    VQObjectBase* global = Variable_CreateGlobalObject(4);
    GCObjectContainer* root = GC_RootContainer();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(global->FindProperty("@@ObjectContainer@@")->obj, root);
    EXPECT_EQ(global->m_prototype, JS_RootPrototype());
    EXPECT_FALSE(root->Contains(early));

    std::vector<VQObjectBase*> kept;
    for (int i = 0; i < 40; ++i) {
        kept.push_back(NewStruct());
        GC_AddToRootContainer(kept.back());
    }
    EXPECT_EQ(GC_LastBarrierHolder(), root);
    EXPECT_EQ(root->m_map->capacity, 128);
    for (int i = 0; i < 35; ++i) GC_RemoveFromRootContainer(kept[size_t(i)]);
    EXPECT_EQ(root->m_map->count, 5);
    EXPECT_EQ(root->m_map->capacity, 16);
    for (int i = 35; i < 40; ++i) EXPECT_TRUE(root->Contains(kept[size_t(i)]));
}

TEST_F(ObjectBaseTest, InitStructObjectMakesAPlainStructWithTheSharedHolder)
{
    Variable_CreateGlobalObject(4);
    VQObjectBase* object = NewStruct();
    object->m_flags = 0;
    RValue value = StructValue(object);
    InitStructObject(value, nullptr, nullptr, 0);
    EXPECT_TRUE(object->IsExtensible());
    EXPECT_STREQ(object->m_className, "Object");
    VQObjectBase* holder = object->m_prototype;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(holder->m_className, "___struct___");
    EXPECT_EQ(holder->m_prototype, nullptr);
    EXPECT_TRUE(GC_RootContainer()->Contains(holder));
    RValue* toString = holder->FindProperty("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_TRUE(Value_IsMethod(toString));
    EXPECT_EQ(toString->flags, 6u);

    VQObjectBase* second = NewStruct();
    RValue secondValue = StructValue(second);
    InitStructObject(secondValue, nullptr, nullptr, 0);
    EXPECT_EQ(second->m_prototype, holder);  // made once
}

TEST_F(ObjectBaseTest, DisposeMethodOnlyWhileTheGameRuns)
{
    VQObjectBase* object = NewStruct();
    TestValue method;
    Method_CreateEmpty(&method.v);
    object->SetPropertyValue("@@Dispose@@", &method.v, 0);
    EXPECT_EQ(object->GetDisposeMethod(), nullptr);
    g_GameRunning = true;
    EXPECT_EQ(object->GetDisposeMethod(), object->FindProperty("@@Dispose@@"));
    object->SetPropertyReal("@@Dispose@@", 1, 0);
    EXPECT_EQ(object->GetDisposeMethod(), nullptr);
}

RValue* NoAccess(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

TEST_F(ObjectBaseTest, InitPrototypeMakesTheHolderOnceWithItsAccessors)
{
    const PropertyAccessorEntry accessors[] = {{"alpha", &NoAccess, nullptr}, {"beta", &NoAccess, &NoAccess}};
    VQObjectBase* holder = nullptr;
    VQObjectBase* first = NewStruct();
    VQObjectBase* second = NewStruct();
    first->InitPrototype(&holder, "Thing", "ThingPrototype", accessors, 2);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(holder->m_className, "ThingPrototype");
    EXPECT_EQ(holder->m_prototype, JS_RootPrototype());
    EXPECT_STREQ(first->m_className, "Thing");
    EXPECT_EQ(first->m_prototype, holder);
    RValue* beta = holder->FindProperty("beta");
    ASSERT_NE(beta, nullptr);
    ASSERT_TRUE(RValue_IsAccessorObject(beta));
    EXPECT_EQ(beta->obj->FindSlot(2)->ptr, reinterpret_cast<void*>(&NoAccess));
    EXPECT_EQ(beta->obj->FindSlot(0)->ptr, nullptr);

    second->InitPrototype(&holder, "Thing", "ThingPrototype", accessors, 2);
    EXPECT_EQ(second->m_prototype, holder);
}

TEST_F(ObjectBaseTest, DensePooledObjectsHoldTheirSlotsInTheArray)
{
    VQObjectBase* object = VQObjectBase_CreatePooled(4, VALUE_REAL, OBJECT_KIND_STRUCT, true);
    ASSERT_NE(object->m_denseSlots, nullptr);
    EXPECT_EQ(object->m_denseCount, 4u);
    EXPECT_EQ(object->GetOrCreateSlot(2), &object->m_denseSlots[2]);
    EXPECT_EQ(RValue_Kind(object->GetOrCreateSlot(3)), uint32_t(VALUE_REAL));
    EXPECT_EQ(object->m_slotMap, nullptr);
    // Ids beyond the dense array go to the map.
    RValue* beyond = object->GetOrCreateSlot(100090);
    EXPECT_EQ(object->FindSlot(100090), beyond);
}

}  // namespace
