#pragma once
// The fixture of the ds_* built-in tests: empty handle tables, every
// data-structure built-in registered into an empty function table, and calls
// made as compiled code makes them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Function/Function_DS.h"
#include "Files/Support/DSTestSupport.h"

class DsBuiltinTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Function_FreeTable();
        DS_RegisterFunctions();
    }
    void TearDown() override
    {
        RValue_ReleaseIfRef(&m_scratch.v);
        RValue_InitUndefined(&m_scratch.v);
        Function_FreeTable();
        DsTest::TearDown();
    }

    // Calls the built-in the table holds under that name now, as compiled code
    // would: the result arrives undefined, the name is current.
    static void Call(const char* name, RValue* result, std::vector<RValue> arguments)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        const BuiltinFunctionEntry* entry = Function_Entry(id);
        RValue_ReleaseIfRef(result);
        *result = Undefined();
        BuiltinNameScope scope(name);
        entry->function(*result, nullptr, nullptr, int32_t(arguments.size()), arguments.data());
        Nursery_Reset();
    }
    // A result nobody looks at.
    TestValue m_scratch;

    static RValue Handle(uint32_t tag, int32_t index)
    {
        RValue v{};
        DS_InitHandle(&v, tag, index);
        return v;
    }
    static RValue GridHandle(int32_t index) { return Handle(DS_TAG_GRID, index); }
};

// Whether another thread can take "DsMutex" now (it is re-entrant on this one).
inline bool DsLockFreeForOthers()
{
    // Shared: a thread left blocked on a leaked lock must not outlive it.
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread other([taken] {
        DS_Lock();
        DS_Unlock();
        taken->set_value();
    });
    bool free = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (free)
        other.join();
    else
        other.detach();
    return free;
}

