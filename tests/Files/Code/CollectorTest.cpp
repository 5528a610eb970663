#include <vector>

#include "CollectorTestSupport.h"
#include "Files/Code/SlotMap.h"

namespace {

bool InSet(int32_t generation, VQObjectBase* object)
{
    return GC_Generation(generation)->rememberedSet->Contains(object);
}

TEST_F(CollectorTest, BarrierRemembersTheYoungObjectAndTheHolderInTheGenerationsBetween)
{
    struct Case {
        int32_t holder;
        int32_t stored;
        std::vector<int32_t> storedSets;  // sets that hold the stored object
        std::vector<int32_t> holderSets;  // sets that hold the holder
    };
    const Case cases[] = {
        {4, 0, {0}, {1, 2, 3}},
        {2, 0, {0}, {1}},
        {1, 0, {0}, {}},
        {3, 2, {2}, {}},
        {1, 1, {}, {}},
        {0, 3, {}, {}},
    };
    for (const Case& c : cases) {
        GC_Reset();
        VQObjectBase* holder = NewStruct();
        VQObjectBase* stored = NewStruct();
        holder->m_generation = c.holder;
        stored->m_generation = c.stored;
        GC_WriteBarrier(holder, stored);
        for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
            bool storedExpected = std::find(c.storedSets.begin(), c.storedSets.end(), g) != c.storedSets.end();
            bool holderExpected = std::find(c.holderSets.begin(), c.holderSets.end(), g) != c.holderSets.end();
            EXPECT_EQ(InSet(g, stored), storedExpected) << c.holder << "->" << c.stored << " set " << g;
            EXPECT_EQ(InSet(g, holder), holderExpected) << c.holder << "->" << c.stored << " set " << g;
        }
        EXPECT_EQ((stored->m_flags & OBJECT_FLAG_REMEMBERED) != 0, !c.storedSets.empty());
    }
    // A missing holder (an empty context stack) or object records nothing.
    VQObjectBase* young = NewStruct();
    GC_WriteBarrier(nullptr, young);
    GC_WriteBarrier(m_global, nullptr);
    EXPECT_FALSE(InSet(0, young));
}

TEST_F(CollectorTest, UnreachableStructsAreFreedOverFramesWithinTheBudget)
{
    VQObjectBase* tail = nullptr;
    VQObjectBase* head = NewChain(1000, &tail);
    Store(m_global, "chain", head);
    CWeakRef* headWatch = Watch(head);
    CWeakRef* tailWatch = Watch(tail);
    // Garbage: pairs that point at each other, and arrays holding them.
    std::vector<CWeakRef*> garbage;
    for (int32_t i = 0; i < 1000; ++i) {
        VQObjectBase* a = NewStruct();
        VQObjectBase* b = NewStruct();
        Store(a, "other", b);
        Store(b, "other", a);
        TestValue array;
        RValue_InitNewArray(&array.v, 2);
        RValue value = StructValue(a);
        RValueArray_SetElement(&array.v, &value, nullptr, 1);
        a->SetPropertyValue("list", &array.v, 0);
        if (i % 100 == 0) garbage.push_back(Watch(a));
    }
    int32_t before = g_GCObjectTable.Used();

    // Each clock read moves 10 us on: with a 100 us budget a step stops at
    // the eleventh check, after 352 marks.
    s_tick = 10;
    GC_SetTimeBudget(100);
    int32_t frames = 0;
    int32_t touched = 0;
    do {
        int32_t frame = GC_FrameCounter();
        GC_Collect(-1);
        ++frames;
        ASSERT_LE(frames, 20);
        EXPECT_LE(g_GCTouchedCount - touched, 352);
        touched = g_GCTouchedCount;
        if (!GC_CollectionCompleted()) {
            EXPECT_EQ(GC_State(), GC_STATE_MARKING);
            EXPECT_EQ(GC_FrameCounter(), frame);  // the frame counter waits for the end
        }
    } while (!GC_CollectionCompleted());
    EXPECT_GT(frames, 2);

    EXPECT_FALSE(Freed(headWatch));
    EXPECT_FALSE(Freed(tailWatch));
    for (CWeakRef* weak : garbage) EXPECT_TRUE(Freed(weak));
    // Two structs, an array node per pair.
    EXPECT_EQ(before - g_GCObjectTable.Used(), 3000);
    EXPECT_EQ(GC_Generation(0)->collected, 3000);
    EXPECT_EQ(GC_GetStats().objectsCollected, 3000);
}

TEST_F(CollectorTest, YoungStructStoredIntoAnOldObjectSurvivesUntilItIsDropped)
{
    for (bool intoGlobal : {true, false}) {
        SCOPED_TRACE(intoGlobal ? "global object" : "old struct");
        VQObjectBase* holder = m_global;
        if (!intoGlobal) {
            holder = NewOldStruct();
            Store(m_global, "old", holder);
        }
        VQObjectBase* young = NewStruct();
        VQObjectBase* child = NewStruct();
        Store(young, "child", child);
        Store(holder, "kept", young);
        CWeakRef* youngWatch = Watch(young);
        CWeakRef* childWatch = Watch(child);

        s_tick = 1;
        for (int32_t i = 0; i < 4; ++i) ASSERT_GT(FramesUntilComplete(-1, 50), 0);
        GC_Collect(0);
        EXPECT_FALSE(Freed(youngWatch));
        EXPECT_FALSE(Freed(childWatch));
        EXPECT_EQ(young->m_generation, 0);

        // Once dropped, a collection that reaches the holder frees both.
        Clear(holder, "kept");
        GC_Collect(1);
        EXPECT_TRUE(Freed(youngWatch));
        EXPECT_TRUE(Freed(childWatch));
        EXPECT_FALSE(InSet(0, young));
    }
}

TEST_F(CollectorTest, ObjectMovedIntoATracedHolderDuringMarkingSurvives)
{
    VQObjectBase* tail = nullptr;
    VQObjectBase* head = NewChain(2000, &tail);
    Store(m_global, "chain", head);
    VQObjectBase* moved = NewStruct();
    Store(tail, "moved", moved);
    CWeakRef* watch = Watch(moved);

    s_tick = 10;
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    ASSERT_EQ(head->m_markStamp, g_GCCycle);  // traced already
    ASSERT_NE(tail->m_markStamp, g_GCCycle);  // not yet
    // The script moves the object from the untraced end to the traced head.
    Store(head, "moved", moved);
    Clear(tail, "moved");
    ASSERT_GT(FramesUntilComplete(-1, 50), 0);
    EXPECT_FALSE(Freed(watch));
}

TEST_F(CollectorTest, ResumedCollectionDoesNotReseed)
{
    Store(m_global, "chain", NewChain(2000));
    VQObjectBase* stray = NewStruct();  // unreachable
    CWeakRef* watch = Watch(stray);

    s_tick = 10;
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    uint32_t cycle = g_GCCycle;
    int32_t frame = GC_FrameCounter();
    int32_t position = GC_MarkQueuePosition();
    int32_t touched = g_GCTouchedCount;
    EXPECT_GT(position, 0);
    // Entering the stray object in the remembered set now only matters if
    // the next step seeded again.
    GC_RememberObject(GC_Generation(0), stray);

    GC_Collect(-1);
    EXPECT_EQ(g_GCCycle, cycle);
    EXPECT_GT(g_GCTouchedCount, touched);
    if (!GC_CollectionCompleted()) {
        EXPECT_EQ(GC_FrameCounter(), frame);
        EXPECT_GT(GC_MarkQueuePosition(), position);
    }
    ASSERT_GE(FramesUntilComplete(-1, 50), 0);
    EXPECT_EQ(g_GCCycle, cycle);
    EXPECT_EQ(GC_FrameCounter(), frame + 1);
    EXPECT_TRUE(Freed(watch));
    EXPECT_FALSE(InSet(0, stray));
    // And the next collection finds no trace of it.
    GC_Collect(0);
    EXPECT_TRUE(GC_CollectionCompleted());
}

int g_disposeCalls = 0;
VQObjectBase* g_disposeSelf = nullptr;
VQObjectBase* g_resurrectInto = nullptr;

RValue* DisposeHook(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue**)
{
    ++g_disposeCalls;
    g_disposeSelf = AsObject(self);
    EXPECT_EQ(argc, 0);
    if (g_resurrectInto != nullptr) CollectorTest::Store(g_resurrectInto, "saved", g_disposeSelf);
    return result;
}

class CollectorDisposeTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Variable_FindOrAddSlot(nullptr, "@@Dispose@@");
        g_disposeCalls = 0;
        g_disposeSelf = nullptr;
        g_resurrectInto = nullptr;
    }

    static VQObjectBase* NewDisposable()
    {
        VQObjectBase* object = NewStruct();
        TestValue method;
        Method_Create(&method.v, &DisposeHook, nullptr);
        object->SetPropertyValue("@@Dispose@@", &method.v, 0);
        return object;
    }
};

TEST_F(CollectorDisposeTest, DisposeIsCalledOnceAndTheStructFreedByALaterCollection)
{
    VQObjectBase* disposable = NewDisposable();
    CWeakRef* watch = Watch(disposable);
    CWeakRef* plainWatch = Watch(NewStruct());
    int32_t frame = GC_FrameCounter();

    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, disposable);
    EXPECT_NE(disposable->m_flags & OBJECT_FLAG_DISPOSED, 0);
    // Nothing is freed by a collection that called dispose methods.
    EXPECT_FALSE(Freed(watch));
    EXPECT_FALSE(Freed(plainWatch));
    EXPECT_FALSE(GC_CollectionCompleted());
    EXPECT_EQ(GC_State(), GC_STATE_IDLE);
    EXPECT_EQ(GC_FrameCounter(), frame + 1);

    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Freed(watch));
    EXPECT_TRUE(Freed(plainWatch));

    // Without the game running no dispose method is called.
    g_GameRunning = false;
    CWeakRef* quiet = Watch(NewDisposable());
    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Freed(quiet));
}

TEST_F(CollectorDisposeTest, StructStoredByItsDisposeMethodLivesAndIsDisposedAgainWhenDroppedAgain)
{
    VQObjectBase* disposable = NewDisposable();
    CWeakRef* watch = Watch(disposable);
    g_resurrectInto = m_global;

    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    g_resurrectInto = nullptr;
    GC_Collect(0);
    EXPECT_FALSE(Freed(watch));
    EXPECT_EQ(disposable->m_flags & OBJECT_FLAG_DISPOSED, 0);  // marking cleared it

    Clear(m_global, "saved");
    GC_Collect(1);
    EXPECT_EQ(g_disposeCalls, 2);
    GC_Collect(1);
    EXPECT_TRUE(Freed(watch));
}

TEST_F(CollectorTest, SmallCollectionsChooseGenerationZeroAndPromotionStopsAtThree)
{
    Store(m_global, "chain", NewChain(10));
    GC_Collect(2);
    ASSERT_TRUE(GC_CollectionCompleted());
    EXPECT_EQ(GC_LastGeneration(), 2);
    EXPECT_EQ(GC_ChosenGeneration(), 0);

    // A generation 3 collection whose survivors tripled against its
    // reference promotes, which stays at 3 and makes this one the reference.
    Store(m_global, "more", NewChain(300));
    GC_Collect(3);
    EXPECT_EQ(GC_ChosenGeneration(), 0);
    Store(m_global, "most", NewChain(900));
    GC_Collect(3);
    const GCGeneration* three = GC_Generation(3);
    EXPECT_EQ(GC_ChosenGeneration(), 3);
    EXPECT_EQ(three->baseTouched, three->touched);
    EXPECT_GT(three->touched, 1200);

    // The automatic choice rises to the generation of an overwritten reference.
    GC_Collect(0);
    ASSERT_LE(GC_ChosenGeneration(), 1);
    GC_NoteGeneration(1);
    GC_Collect(-1);
    EXPECT_EQ(GC_LastGeneration(), 2);
}

TEST_F(CollectorTest, OlderCollectionsPromoteSurvivorsAndCompactInOrder)
{
    VQObjectBase* old = NewOldStruct();
    Store(m_global, "old", old);
    std::vector<VQObjectBase*> kept;
    for (int32_t i = 0; i < 40; ++i) {
        for (int32_t j = 0; j < 3; ++j) NewStruct();  // garbage between the survivors
        kept.push_back(NewStruct());
        Store(old, "k" + std::to_string(i), kept.back());
    }

    GC_Collect(0);
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1]->m_tableIndex, kept[i]->m_tableIndex);
    // Compacted: no free entry is left below the last object.
    for (int32_t i = 0; i < g_GCObjectTable.Used(); ++i) EXPECT_NE(g_GCObjectTable.At(i), nullptr) << i;
    for (int32_t i = 0; i < g_GCObjectTable.Capacity(); ++i) {
        VQObjectBase* object = g_GCObjectTable.At(i);
        if (object != nullptr) {
            EXPECT_EQ(object->m_tableIndex, i);
        }
    }

    GC_Collect(1);
    EXPECT_EQ(kept[0]->m_generation, 0);  // never promoted by generations 0 and 1
    ASSERT_TRUE(InSet(1, old));
    const int32_t youngCapacity = GC_Generation(0)->rememberedSet->capacity;
    GC_Collect(2);
    EXPECT_EQ(kept[0]->m_generation, 1);
    // The remembered set moved up with them, so a generation 1 collection
    // still reaches them from the old struct; what the set above held stays,
    // and the emptied set keeps its size.
    for (VQObjectBase* object : kept) EXPECT_TRUE(InSet(1, object));
    EXPECT_TRUE(InSet(1, old));
    EXPECT_FALSE(InSet(0, kept[0]));
    EXPECT_EQ(GC_Generation(0)->rememberedSet->count, 0);
    EXPECT_EQ(GC_Generation(0)->rememberedSet->capacity, youngCapacity);
    CWeakRef* watch = Watch(kept[5]);
    GC_Collect(1);
    EXPECT_FALSE(Freed(watch));
    GC_Collect(3);
    EXPECT_EQ(kept[0]->m_generation, 2);
}

TEST_F(CollectorTest, ObjectFreedOutsideACollectionLeavesNeitherSetNorQueueHoldingIt)
{
    // A locals struct remembered by an old holder, freed when its call returns.
    VQObjectBase* old = NewOldStruct();
    Store(m_global, "old", old);
    VQObjectBase* locals = NewStruct();
    Store(old, "locals", locals);
    ASSERT_TRUE(InSet(0, locals));
    Clear(old, "locals");
    locals->FreeObject(false);
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) EXPECT_FALSE(InSet(g, locals));

    // A method value queued while marking, freed before the next step.
    VQObjectBase* tail = nullptr;
    VQObjectBase* head = NewChain(2000, &tail);
    Store(m_global, "chain", head);
    TestValue method;
    Method_Create(&method.v, nullptr, nullptr);
    VQObjectBase* queued = method.v.obj;
    Store(tail, "method", queued);
    s_tick = 10;
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    Store(head, "method", queued);
    ASSERT_NE(queued->m_flags & OBJECT_FLAG_MARK_QUEUED, 0);
    Clear(head, "method");
    Clear(tail, "method");
    method.v.kind = VALUE_UNDEFINED;
    queued->FreeObject(false);  // deleted: a later step must not touch it
    ASSERT_GT(FramesUntilComplete(-1, 50), 0);

    // A struct already marked by a collection that is then abandoned for a
    // complete one: freed in between, the new collection must not touch it.
    TestValue earlyMethod;
    Method_Create(&earlyMethod.v, nullptr, nullptr);
    VQObjectBase* early = earlyMethod.v.obj;
    Store(m_global, "aaearly", early);
    Store(m_global, "chain2", NewChain(2000));
    s_tick = 10;
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    bool processed = false;
    for (int32_t i = 0; i < GC_MarkQueuePosition(); ++i) processed |= GC_MarkQueueAt(i) == early;
    ASSERT_TRUE(processed);
    Clear(m_global, "aaearly");
    earlyMethod.v.kind = VALUE_UNDEFINED;
    early->FreeObject(false);  // deleted
    GC_Collect(0);
    EXPECT_TRUE(GC_CollectionCompleted());
}

VQObjectBase* g_scratch = nullptr;
void ScratchSource(GCGeneration* record) { GC_AddRoot(record, g_scratch); }

TEST_F(CollectorTest, ScratchInstancesAreRootsOfEveryStep)
{
    g_scratch = NewStruct();
    VQObjectBase* child = NewStruct();
    Store(g_scratch, "child", child);
    CWeakRef* watch = Watch(child);
    GC_SetScratchRootSource(&ScratchSource);
    GC_Collect(0);
    EXPECT_FALSE(Freed(watch));
    GC_SetScratchRootSource(nullptr);
    GC_Collect(0);
    EXPECT_TRUE(Freed(watch));
}

TEST_F(CollectorTest, EntryInTheWrongSlotIsReportedAndSweptAllTheSame)
{
    VQObjectBase* stray = NewStruct();
    int32_t slot = stray->m_tableIndex;
    stray->m_tableIndex = slot + 1000;
    int32_t used = g_GCObjectTable.Used();
    GC_Collect(0);
    EXPECT_NE(m_console.text().find("Entry in wrong slot - entry = " + std::to_string(slot + 1000) +
                                    ", actual = " + std::to_string(slot) + "\n"),
              std::string::npos);
    EXPECT_EQ(g_GCObjectTable.Used(), used - 1);
}

TEST_F(CollectorTest, OptionsSwitchCollectionOffForceItAndHeadlessStopsFullCollections)
{
    CWeakRef* watch = Watch(NewStruct());
    GC_SetEnabled(false);
    GC_Collect(-1);
    EXPECT_FALSE(GC_CollectionCompleted());
    EXPECT_FALSE(Freed(watch));

    // Forcing collects completely, from generation 3, even while switched off.
    s_tick = 1000;
    GC_ForceCollection();
    GC_Collect(-1);
    EXPECT_TRUE(GC_CollectionCompleted());
    EXPECT_EQ(GC_LastGeneration(), 3);
    EXPECT_TRUE(Freed(watch));
    EXPECT_FALSE(GC_IsEnabled());

    // A full collection runs while switched off, but not when headless.
    watch = Watch(NewStruct());
    GC_CollectFull();
    EXPECT_TRUE(Freed(watch));
    EXPECT_FALSE(GC_IsEnabled());
    watch = Watch(NewStruct());
    GC_SetHeadless(true);
    GC_CollectFull();
    EXPECT_FALSE(Freed(watch));

    GC_SetTimeBudget(-5);
    EXPECT_EQ(GC_GetTimeBudget(), 0);
}

TEST_F(CollectorTest, ShutdownDropsTheRootsAndFreesEveryObject)
{
    Store(m_global, "chain", NewChain(50));
    VQObjectBase* old = NewOldStruct();
    Store(m_global, "old", old);
    Store(old, "young", NewStruct());
    GC_AddToRootContainer(NewStruct());
    ASSERT_GT(g_GCObjectTable.Used(), 50);

    GC_ClearRoots();
    EXPECT_EQ(g_GlobalObject, nullptr);
    EXPECT_EQ(GC_RootContainer(), nullptr);
    GC_CollectFull();
    EXPECT_EQ(g_GCObjectTable.Used(), 0);
    GC_Reset();
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
        const GCGeneration* record = GC_Generation(g);
        EXPECT_EQ(record->rememberedSet->count, 0);
        EXPECT_EQ(record->lastFrame, -1);
        EXPECT_EQ(record->minIndex, INT32_MAX);
        EXPECT_EQ(record->collectedRatio, 4096.0f);
    }
    EXPECT_EQ(GC_FrameCounter(), 0);
}

}  // namespace

namespace {

int32_t ChainLength(VQObjectBase* head)
{
    int32_t length = 0;
    for (VQObjectBase* link = head; link != nullptr; ++length) {
        RValue* next = link->FindProperty("next");
        link = next != nullptr && RValue_Kind(next) == VALUE_OBJECT ? next->obj : nullptr;
    }
    return length;
}

}  // namespace

// A collection whose sweep and compaction take several frames while the game
// goes on: objects made and stored in between survive, a weak reference no
// longer reaches what the sweep has still to free, and a young object stored
// into a survivor that the compaction promotes later is kept by the next
// young collection.
TEST_F(CollectorTest, SweepAndCompactionSpanFramesWhileTheGameRuns)
{
    GC_SetStepMinimumsForTests(1, 16);
    VQObjectBase* old = NewOldStruct();
    Store(m_global, "old", old);
    VQObjectBase* live = NewChain(300);
    Store(m_global, "live", live);
    VQObjectBase* doomed = nullptr;
    for (int32_t i = 0; i < 2000; ++i) doomed = NewStruct();
    CWeakRef* doomedWatch = Watch(doomed);
    int32_t refId = Variable_FindNamed("ref");
    ASSERT_GE(refId, 0);

    s_tick = 10;
    GC_SetTimeBudget(100);
    std::vector<CWeakRef*> madeBetween;
    std::vector<CWeakRef*> storedIntoSurvivors;
    int32_t frames = 0;
    bool sawSweep = false, sawCompaction = false;
    do {
        GC_CollectGeneration(2, GC_FrameCounter(), false);
        ASSERT_LT(++frames, 2000);
        int32_t phase = GC_PhaseForTests();
        if (phase == 1) {
            sawSweep = true;
            RValue* read = doomedWatch->FindSlotInherited(refId);
            EXPECT_NE(RValue_Kind(read), uint32_t(VALUE_OBJECT)) << "frame " << frames;
        }
        // The game: a new struct kept by an old object every frame, and while
        // compacting, one stored into the chain's last link (a survivor that
        // is promoted when the compaction reaches it).
        VQObjectBase* made = NewStruct();
        Store(old, "made" + std::to_string(frames), made);
        madeBetween.push_back(Watch(made));
        if (phase == 2) {
            sawCompaction = true;
            VQObjectBase* tail = live;
            for (RValue* next; (next = tail->FindProperty("next")) != nullptr && RValue_Kind(next) == VALUE_OBJECT;)
                tail = next->obj;
            VQObjectBase* young = NewStruct();
            Store(tail, "young" + std::to_string(frames), young);
            storedIntoSurvivors.push_back(Watch(young));
        }
    } while (GC_State() != GC_STATE_IDLE);
    EXPECT_TRUE(sawSweep);
    EXPECT_TRUE(sawCompaction);
    EXPECT_FALSE(storedIntoSurvivors.empty());
    EXPECT_TRUE(Freed(doomedWatch));
    EXPECT_EQ(ChainLength(live), 300);
    EXPECT_EQ(live->m_generation, 1);

    // A young collection finds the young objects through the remembered sets.
    s_tick = 0;
    GC_Collect(0);
    for (CWeakRef* weak : madeBetween) EXPECT_FALSE(Freed(weak));
    for (CWeakRef* weak : storedIntoSurvivors) EXPECT_FALSE(Freed(weak));
    EXPECT_EQ(ChainLength(live), 300);
}

// A collection whose remembered set is queued over several frames while the
// game goes on: it moves young objects between old holders, stores enough new
// ones into old holders to make the set grow (and rebuild its buckets) and
// frees a remembered object outside the collection. The young objects that
// only their old holders keep survive, and the freed one is never touched
// again (it is deleted, so a late touch is a use after free).
TEST_F(CollectorTest, RememberedSetQueuedOverFramesLosesNothingTheGameStores)
{
    constexpr int32_t kHolders = 400;
    std::vector<VQObjectBase*> holders;
    for (int32_t i = 0; i < kHolders; ++i) {
        holders.push_back(NewOldStruct());
        Store(m_global, "h" + std::to_string(i), holders.back());
    }
    std::vector<CWeakRef*> kept;
    for (int32_t i = 0; i < kHolders; ++i) {
        VQObjectBase* young = NewStruct();
        Store(holders[size_t(i)], "young", young);
        kept.push_back(Watch(young));
    }
    TestValue method;
    Method_Create(&method.v, nullptr, nullptr);
    VQObjectBase* freedEarly = method.v.obj;
    Store(holders[0], "method", freedEarly);
    ASSERT_TRUE(InSet(0, freedEarly));

    s_tick = 40;
    GC_CollectGeneration(0, GC_FrameCounter(), false);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    ASSERT_EQ(GC_PhaseForTests(), 0);
    // Most of the set is still waiting to be queued.
    ASSERT_LT(GC_MarkQueueCount(), GC_Generation(0)->rememberedSet->count / 2);
    Clear(holders[0], "method");
    method.v.kind = VALUE_UNDEFINED;
    freedEarly->FreeObject(false);

    int32_t frames = 0;
    while (GC_State() == GC_STATE_MARKING && GC_PhaseForTests() == 0) {
        // The game: the young object of a holder near the end moves to one
        // near the start, and a new young object goes into an old holder.
        size_t from = size_t(kHolders - 1 - frames % kHolders);
        size_t to = size_t(frames % kHolders);
        RValue* young = holders[from]->FindProperty("young");
        if (young != nullptr && RValue_Kind(young) == VALUE_OBJECT) {
            VQObjectBase* moving = young->obj;
            Store(holders[to], "moved" + std::to_string(frames), moving);
            Clear(holders[from], "young");
        }
        for (int32_t i = 0; i < 8; ++i) {
            VQObjectBase* made = NewStruct();
            Store(holders[size_t((frames * 8 + i) % kHolders)], "made" + std::to_string(frames * 8 + i), made);
            kept.push_back(Watch(made));
        }
        GC_CollectGeneration(0, GC_FrameCounter(), false);
        ASSERT_LT(++frames, 5000);
    }
    EXPECT_GT(frames, 2);
    while (GC_State() == GC_STATE_MARKING) GC_CollectGeneration(0, GC_FrameCounter(), false);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_FALSE(Freed(kept[i])) << i;
    // And a complete young collection afterwards keeps them too.
    s_tick = 0;
    GC_Collect(0);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_FALSE(Freed(kept[i])) << i;
}

// Members that leave the remembered set between two steps of its walk shift
// the members after them back in its buckets, some of them past the place the
// walk has reached: every member that stays must still be queued.
TEST_F(CollectorTest, MembersFreedWhileTheSetIsWalkedShiftNoneOutOfTheWalk)
{
    constexpr int32_t kHolders = 3000;
    std::vector<CWeakRef*> kept;
    std::vector<VQObjectBase*> decoys;
    for (int32_t i = 0; i < kHolders; ++i) {
        VQObjectBase* holder = NewOldStruct();
        Store(m_global, "h" + std::to_string(i), holder);
        VQObjectBase* young = NewStruct();
        Store(holder, "young", young);
        kept.push_back(Watch(young));
        // Remembered, then no longer referenced: freed between two steps.
        VQObjectBase* decoy = NewStruct();
        Store(holder, "decoy", decoy);
        Clear(holder, "decoy");
        decoys.push_back(decoy);
    }
    s_tick = 40;
    GC_CollectGeneration(0, GC_FrameCounter(), false);
    ASSERT_EQ(GC_State(), GC_STATE_MARKING);
    ASSERT_EQ(GC_PhaseForTests(), 0);
    ASSERT_LT(GC_MarkQueueCount(), GC_Generation(0)->rememberedSet->count / 2);
    // A few at a time, between every two steps of the walk.
    size_t next = 0;
    while (GC_State() == GC_STATE_MARKING) {
        for (int32_t i = 0; i < 40 && next < decoys.size(); ++i) decoys[next++]->FreeObject(false);
        GC_CollectGeneration(0, GC_FrameCounter(), false);
    }
    EXPECT_GT(next, decoys.size() / 2);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_FALSE(Freed(kept[i])) << i;
}

// After the sweep of a generation 2 collection the remembered set of
// generation 0 moves up into generation 1's over several frames while the game
// goes on: young objects stored into old holders meanwhile survive the young
// collections that follow, and remembered objects freed meanwhile (some still
// waiting to move, some moved) are never reached again; they are deleted, so a
// late touch is a use after free.
TEST_F(CollectorTest, RememberedSetsMovedUpOverFramesLoseNothingTheGameStores)
{
    // The smaller set moves into the larger: generation 1's set holds the
    // many old holders of one shared young object, generation 0's the young
    // objects that the global object holds and the methods.
    constexpr int32_t kHolders = 3000;
    constexpr int32_t kYoung = 1000;
    constexpr size_t kMethods = 60;
    std::vector<VQObjectBase*> holders;
    std::vector<CWeakRef*> kept;
    VQObjectBase* shared = NewStruct();
    kept.push_back(Watch(shared));
    for (int32_t i = 0; i < kHolders; ++i) {
        holders.push_back(NewOldStruct());
        Store(m_global, "h" + std::to_string(i), holders.back());
        Store(holders.back(), "shared", shared);
    }
    for (int32_t i = 0; i < kYoung; ++i) {
        VQObjectBase* young = NewStruct();
        Store(m_global, "y" + std::to_string(i), young);
        kept.push_back(Watch(young));
    }
    TestValue methods[kMethods];
    for (size_t i = 0; i < kMethods; ++i) {
        Method_Create(&methods[i].v, nullptr, nullptr);
        Store(holders[i], "method", methods[i].v.obj);
    }

    s_tick = 40;
    do {
        GC_CollectGeneration(2, GC_FrameCounter(), false);
    } while (GC_State() == GC_STATE_MARKING && GC_PhaseForTests() == 0);
    ASSERT_GT(GC_Generation(1)->rememberedSet->count, GC_Generation(0)->rememberedSet->count);
    int32_t frames = 0;
    size_t freed = 0;
    while (GC_State() == GC_STATE_MARKING && GC_PhaseForTests() == 1) {
        VQObjectBase* made = NewStruct();
        Store(holders[size_t(frames % kHolders)], "made" + std::to_string(frames), made);
        kept.push_back(Watch(made));
        for (int32_t i = 0; i < 4 && freed < kMethods; ++i, ++freed) {
            VQObjectBase* method = methods[freed].v.obj;
            Clear(holders[freed], "method");
            methods[freed].v.kind = VALUE_UNDEFINED;
            method->FreeObject(false);
        }
        GC_CollectGeneration(2, GC_FrameCounter(), false);
        ASSERT_LT(++frames, 5000);
    }
    EXPECT_GT(frames, 4);
    EXPECT_GT(freed, size_t(8));
    while (GC_State() == GC_STATE_MARKING) GC_CollectGeneration(2, GC_FrameCounter(), false);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_FALSE(Freed(kept[i])) << i;
    s_tick = 0;
    GC_Collect(0);
    GC_Collect(1);
    GC_Collect(0);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_FALSE(Freed(kept[i])) << i;
}

// The dispose pass spans frames when the collected range is long; a struct
// that its dispose method stores away in one frame keeps the whole collection
// from sweeping, and every unreachable disposable is called once.
TEST_F(CollectorDisposeTest, DisposePassSpansFramesAndAResurrectionStopsTheSweep)
{
    constexpr int32_t kDisposables = 1500;
    std::vector<CWeakRef*> watches;
    for (int32_t i = 0; i < kDisposables; ++i) watches.push_back(Watch(NewDisposable()));
    g_resurrectInto = m_global;

    s_tick = 10;
    int32_t frames = 0;
    bool sawDisposePhase = false;
    do {
        GC_CollectGeneration(0, GC_FrameCounter(), false);
        sawDisposePhase |= GC_PhaseForTests() == 3;
        // The game runs between the steps; the dispose method resurrects
        // only the first struct it is called for.
        if (g_disposeCalls > 0) g_resurrectInto = nullptr;
        ASSERT_LT(++frames, 5000);
    } while (GC_State() == GC_STATE_MARKING);
    EXPECT_TRUE(sawDisposePhase);
    EXPECT_EQ(GC_State(), GC_STATE_DISPOSED);
    EXPECT_EQ(g_disposeCalls, kDisposables);
    for (CWeakRef* watch : watches) EXPECT_FALSE(Freed(watch));

    // A later collection frees all but the resurrected one (of generation 1:
    // every struct stored away in the first frame sits in the young set).
    s_tick = 0;
    GC_Collect(1);
    EXPECT_EQ(g_disposeCalls, kDisposables);
    int32_t alive = 0;
    for (CWeakRef* watch : watches) alive += Freed(watch) ? 0 : 1;
    EXPECT_EQ(alive, 1);
}
