#pragma once
// A fixture for collector tests: the game data is "loaded" (the global object
// and the root container live in generation 4, the global object is a root of
// generation 4), the game runs (dispose methods are called) and the collector
// reads a fake clock that the test advances, so budgets are deterministic.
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

    static inline int64_t s_now = 0;
    static inline int64_t s_tick = 0;
    VQObjectBase* m_global = nullptr;
    int32_t m_watchCount = 0;
};
