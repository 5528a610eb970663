#pragma once
// The fixture of the data-structure tests: the object runtime of
// ObjectRuntimeTest, empty handle tables at the start and the end (containers
// go before the objects their proxies are), and helpers for values.
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Support/DS_Random.h"
#include "Files/Code/ObjectTestSupport.h"

class DsTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        DS_ResetForTests();
        RuntimeError_ClearLast();
        Function_SetReleaseMode(true);
    }
    void TearDown() override
    {
        DS_ResetForTests();
        DS_SetRandomSource(nullptr);
        Function_SetReleaseMode(true);
        ObjectRuntimeTest::TearDown();
    }

    static std::string TakeError()
    {
        std::string message = RuntimeError_LastMessage();
        RuntimeError_ClearLast();
        return message;
    }
    // The message of the first runtime error `run` raises, with errors thrown
    // as script exceptions as while the game runs (so nothing after the
    // first report runs).
    template <typename Run>
    static std::string FirstError(Run run)
    {
        VariableNames_SetTablesExistForTests(true);
        RuntimeError_ClearLast();
        try {
            run();
        } catch (const VQPKXException&) {
        }
        VariableNames_SetTablesExistForTests(false);
        return TakeError();
    }
    std::string TakeConsole()
    {
        std::string text = m_console.text();
        m_console.clear();
        return text;
    }
};

// A string value owned by the test (released at scope exit).
struct TestString : TestValue {
    explicit TestString(const char* text) { RValue_InitString(&v, text); }
};

inline RValue Int64Value(int64_t n)
{
    RValue v{};
    RValue_InitInt64(&v, n);
    return v;
}

// A real marked as holding a nested map or list index.
inline RValue Marked(double index, uint32_t mark)
{
    RValue v = Real(index);
    v.kind |= mark;
    return v;
}

// A scripted random source: hands out the queued draws in order and records
// the bounds it was asked for.
struct ScriptedDraws {
    static std::vector<uint32_t>& Queue()
    {
        static std::vector<uint32_t> queue;
        return queue;
    }
    static std::vector<int32_t>& Bounds()
    {
        static std::vector<int32_t> bounds;
        return bounds;
    }
    static uint32_t Draw(int32_t n)
    {
        Bounds().push_back(n);
        if (Queue().empty()) return 0;
        uint32_t next = Queue().front();
        Queue().erase(Queue().begin());
        return next;
    }
    static void Install(std::vector<uint32_t> draws)
    {
        Queue() = std::move(draws);
        Bounds().clear();
        DS_SetRandomSource(&ScriptedDraws::Draw);
    }
};
