#pragma once
// A fixture for collector tests: the game data is "loaded" (the global object
// and the root container live in generation 4, the global object is a root of
// generation 4), the game runs (dispose methods are called) and the collector
// reads a fake clock that the test advances, so budgets are deterministic.
#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>
#include <string>

#include "Files/Code/Collector.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/WeakRef.h"
#include "Files/Variable/GlobalObject.h"
#include "ObjectTestSupport.h"

class CollectorTest : public ObjectRuntimeTest {
public:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        s_now = 0;
        s_tick = 0;
        GC_SetClock(&FakeClock);
        GC_SetLoadingGameData(true);
        GC_SetGenerationIndexes();
        m_global = Variable_CreateGlobalObject(4);
        GC_RememberObject(GC_Generation(4), m_global);
        GC_SetLoadingGameData(false);
        g_GameRunning = true;
    }

    void TearDown() override
    {
        GC_StopThreadForTests();
        ObjectRuntimeTest::TearDown();
    }

    // Every read of the clock moves it on by the tick.
    static int64_t FakeClock()
    {
        s_now += s_tick;
        return s_now;
    }

    // A struct made while the game data loads: generation 4.
    static VQObjectBase* NewOldStruct()
    {
        GC_SetLoadingGameData(true);
        VQObjectBase* object = NewStruct();
        GC_SetLoadingGameData(false);
        return object;
    }

    // holder.name = object, through the value copy and its barrier.
    static void Store(VQObjectBase* holder, const std::string& name, VQObjectBase* object)
    {
        RValue value = StructValue(object);
        holder->SetPropertyValue(name.c_str(), &value, 0);
    }

    static void Clear(VQObjectBase* holder, const std::string& name)
    {
        RValue undefined{};
        undefined.kind = VALUE_UNDEFINED;
        holder->SetPropertyValue(name.c_str(), &undefined, 0);
    }

    // A weak reference to the target, kept alive by the global object, that
    // tells whether the target has been freed.
    CWeakRef* Watch(VQObjectBase* target)
    {
        auto* weak = new CWeakRef();
        WeakRef_Point(weak, target);
        Store(m_global, "watch" + std::to_string(m_watchCount++), weak);
        return weak;
    }
    static bool Freed(const CWeakRef* weak) { return weak->m_target == nullptr; }

    // A chain of `length` young structs; returns its head.
    static VQObjectBase* NewChain(int32_t length, VQObjectBase** tail = nullptr)
    {
        VQObjectBase* head = NewStruct();
        VQObjectBase* link = head;
        for (int32_t i = 1; i < length; ++i) {
            VQObjectBase* next = NewStruct();
            Store(link, "next", next);
            link = next;
        }
        if (tail != nullptr) *tail = link;
        return head;
    }

    // Calls the driver once per frame until a collection completes (or the
    // limit passes); returns the frames used, or -1.
    static int32_t FramesUntilComplete(int32_t generation, int32_t limit)
    {
        for (int32_t frame = 1; frame <= limit; ++frame) {
            GC_Collect(generation);
            if (GC_CollectionCompleted()) return frame;
        }
        return -1;
    }

    // Struct and array graphs stored into old objects, moved, dropped and
    // collected every frame; every stored graph is checked against a model of
    // what was stored where, and at the end everything is dropped and freed.
    void RunStress(int32_t frames, uint32_t seed);

    static inline int64_t s_now = 0;
    static inline int64_t s_tick = 0;
    VQObjectBase* m_global = nullptr;
    int32_t m_watchCount = 0;
};

namespace collector_stress {

// What the walk from a stored root finds.
struct Shape {
    int32_t count = 0;
    int64_t tagSum = 0;
    bool operator==(const Shape&) const = default;
};

inline double TagOf(VQObjectBase* object)
{
    RValue* tag = object->FindProperty("tag");
    return tag != nullptr && RValue_Kind(tag) == VALUE_REAL ? tag->real : -1.0;
}

inline void Walk(VQObjectBase* root, std::unordered_set<VQObjectBase*>& seen, Shape& shape)
{
    std::vector<VQObjectBase*> pending{root};
    while (!pending.empty()) {
        VQObjectBase* object = pending.back();
        pending.pop_back();
        if (!seen.insert(object).second) continue;
        // A live object is registered where it says it is.
        ASSERT_GE(object->m_tableIndex, 0);
        ASSERT_EQ(g_GCObjectTable.At(object->m_tableIndex), object);
        ++shape.count;
        shape.tagSum += int64_t(TagOf(object));
        for (const char* name : {"c0", "c1", "c2"}) {
            RValue* member = object->FindProperty(name);
            if (member != nullptr && RValue_Kind(member) == VALUE_OBJECT) pending.push_back(member->obj);
        }
        RValue* items = object->FindProperty("items");
        if (items == nullptr || RValue_Kind(items) != VALUE_ARRAY) continue;
        GCArrayThing* node = items->arr->owner;
        ASSERT_EQ(g_GCObjectTable.At(node->m_tableIndex), node);
        for (int32_t i = 0; i < items->arr->length; ++i) {
            RValue* item = &items->arr->items[i];
            if (RValue_Kind(item) == VALUE_OBJECT) pending.push_back(item->obj);
            if (RValue_Kind(item) == VALUE_STRING) {
                ASSERT_STREQ(RValue_StringText(item), "element");
            }
        }
    }
}

inline Shape ShapeOf(VQObjectBase* root)
{
    std::unordered_set<VQObjectBase*> seen;
    Shape shape;
    Walk(root, seen, shape);
    return shape;
}

}  // namespace collector_stress

inline void CollectorTest::RunStress(int32_t frames, uint32_t seed)
{
    using namespace collector_stress;
    constexpr int32_t kOld = 6;
    constexpr int32_t kSlots = 32;
    std::mt19937 random(seed);
    auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };

    // Generation 4 holders; the global object is one of them.
    std::vector<VQObjectBase*> holders{m_global};
    for (int32_t i = 1; i < kOld; ++i) {
        holders.push_back(NewOldStruct());
        Store(m_global, "old" + std::to_string(i), holders.back());
    }
    int32_t baseline = g_GCObjectTable.Used();

    struct Stored {
        VQObjectBase* root = nullptr;
        Shape shape;
    };
    Stored model[kOld][kSlots];
    int32_t nextTag = 1;

    auto build = [&]() {
        int32_t n = 1 + pick(8);
        std::vector<VQObjectBase*> nodes;
        for (int32_t i = 0; i < n; ++i) {
            nodes.push_back(NewStruct());
            nodes.back()->SetPropertyReal("tag", double(nextTag++), 0);
        }
        for (VQObjectBase* node : nodes)
            for (int32_t e = pick(3); e > 0; --e) Store(node, "c" + std::to_string(pick(3)), nodes[size_t(pick(n))]);
        if (pick(8) == 0) {
            // A long chain: marking reaches its far end frames later.
            VQObjectBase* link = nodes[0];
            for (int32_t i = 50 + pick(100); i > 0; --i) {
                VQObjectBase* next = NewStruct();
                next->SetPropertyReal("tag", double(nextTag++), 0);
                Store(link, "c0", next);
                link = next;
            }
        }
        TestValue items;
        RValue_InitNewArray(&items.v, 0);
        for (int32_t i = pick(5); i > 0; --i) {
            TestValue element;
            if (pick(3) == 0)
                RValue_InitString(&element.v, "element");
            else
                RValue_InitObject(&element.v, nodes[size_t(pick(n))]);
            RValueArray_SetElement(&items.v, &element.v, nullptr, items.v.arr->length);
        }
        nodes[0]->SetPropertyValue("items", &items.v, 0);
        return nodes[0];
    };
    auto slotName = [](int32_t slot) { return "g" + std::to_string(slot); };
    auto verify = [&]() {
        for (int32_t h = 0; h < kOld; ++h)
            for (int32_t s = 0; s < kSlots; ++s) {
                const Stored& stored = model[h][s];
                RValue* member = holders[size_t(h)]->FindProperty(slotName(s).c_str());
                if (stored.root == nullptr) {
                    EXPECT_TRUE(member == nullptr || RValue_Kind(member) != VALUE_OBJECT);
                    continue;
                }
                ASSERT_NE(member, nullptr);
                ASSERT_EQ(RValue_Kind(member), VALUE_OBJECT);
                ASSERT_EQ(member->obj, stored.root);
                ASSERT_EQ(ShapeOf(stored.root), stored.shape) << "holder " << h << " slot " << s;
            }
    };

    // A few hundred marks a frame at most: collections of the live graphs
    // take several frames, with the graphs changing in between.
    GC_SetTimeBudget(100);
    for (int32_t frame = 0; frame < frames; ++frame) {
        for (int32_t op = 0; op < 24; ++op) {
            int32_t h = pick(kOld);
            int32_t s = pick(kSlots);
            Stored& at = model[h][s];
            switch (pick(8)) {
            case 0:
            case 1:
            case 2: {  // a new graph replaces what was there
                VQObjectBase* root = build();
                Store(holders[size_t(h)], slotName(s), root);
                at = Stored{root, Shape{}};
                break;
            }
            case 3:  // dropped
                Clear(holders[size_t(h)], slotName(s));
                at = Stored{};
                break;
            case 4: {  // moved elsewhere
                int32_t h2 = pick(kOld);
                int32_t s2 = pick(kSlots);
                if ((h2 == h && s2 == s) || at.root == nullptr) break;
                Store(holders[size_t(h2)], slotName(s2), at.root);
                Clear(holders[size_t(h)], slotName(s));
                model[h2][s2] = at;
                at = Stored{};
                break;
            }
            case 5: {  // grafted into another stored graph, young into young
                Stored& into = model[pick(kOld)][pick(kSlots)];
                if (at.root == nullptr || into.root == nullptr || into.root == at.root) break;
                Store(into.root, "c" + std::to_string(pick(3)), at.root);
                Clear(holders[size_t(h)], slotName(s));
                at = Stored{};
                break;
            }
            case 6: {  // a member far down one graph moved into another
                Stored& into = model[pick(kOld)][pick(kSlots)];
                if (at.root == nullptr || into.root == nullptr) break;
                VQObjectBase* parent = at.root;
                for (int32_t depth = pick(150); depth > 0; --depth) {
                    RValue* next = parent->FindProperty("c0");
                    if (next == nullptr || RValue_Kind(next) != VALUE_OBJECT) break;
                    RValue* after = next->obj->FindProperty("c0");
                    if (after == nullptr || RValue_Kind(after) != VALUE_OBJECT) break;
                    parent = next->obj;
                }
                RValue* member = parent->FindProperty("c0");
                if (member == nullptr || RValue_Kind(member) != VALUE_OBJECT) break;
                VQObjectBase* moved = member->obj;
                Store(into.root, "c" + std::to_string(pick(3)), moved);
                Clear(parent, "c0");
                break;
            }
            default:  // garbage from the start
                build();
                break;
            }
        }
        // Grafts change the shapes of graphs stored elsewhere too: take
        // them from the graphs as they are now, before the collector runs.
        for (auto& row : model)
            for (Stored& stored : row)
                if (stored.root != nullptr) stored.shape = ShapeOf(stored.root);
        s_tick = 5 + pick(30);
        GC_Collect(-1);
        verify();
        if (HasFatalFailure()) return;
    }

    for (int32_t h = 0; h < kOld; ++h)
        for (int32_t s = 0; s < kSlots; ++s) Clear(holders[size_t(h)], slotName(s));
    GC_CollectFull();
    GC_CollectFull();
    EXPECT_EQ(g_GCObjectTable.Used(), baseline);
}
