#pragma once
// A fixture for the layer built-ins: the whole layer family registered, a
// current room, and calls through the built-in table by name.
#include <cmath>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Main.h"
#include "support/ConsoleCapture.h"
#include "tests/Files/Room/LayerTestSupport.h"

class LayerBuiltinTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        Function_FreeTable();
        Layer_RegisterBuiltins();
        ScriptError_ResetForTests();
        m_room = NewRoom();
        RoomTable_SetCurrent(m_room);
        Layer_SetTargetRoomIndex(-1);
    }
    void TearDown() override
    {
        Layer_SetTargetRoomIndex(-1);
        RoomTable_SetCurrent(nullptr);
        Function_FreeTable();
        ScriptError_ResetForTests();
        LayerTest::TearDown();
    }

    static RValue Real(double v)
    {
        RValue r{};
        RValue_InitReal(&r, v);
        return r;
    }

    // Calls a built-in by name; m_errored tells whether it raised an error.
    RValue Call(const char* name, std::vector<RValue> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        const char* n = nullptr;
        BuiltinFunction f = nullptr;
        int32_t count = 0;
        Function_GetByIndex(id, &n, &f, &count);
        const int32_t argc = int32_t(args.size());
        args.resize(args.size() + 1);
        RValue result{};
        RValue_InitReal(&result, 0);
        m_errored = false;
        RuntimeError_ClearLast();
        try {
            f(result, nullptr, nullptr, argc, args.data());
        } catch (const VQPKXException&) {
            m_errored = true;
        }
        m_errored = m_errored || RuntimeError_LastMessage()[0] != '\0';
        return result;
    }
    // A call with real arguments; a bool result reads as 1 or 0, any other
    // kind but a real as NaN.
    double R(const char* name, std::vector<double> args)
    {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Real(a));
        const RValue r = Call(name, values);
        if (RValue_Kind(&r) == VALUE_BOOL) return r.real != 0 ? 1 : 0;
        return RValue_Kind(&r) == VALUE_REAL ? r.real : std::nan("");
    }

    CRoom* m_room = nullptr;
    bool m_errored = false;
    ConsoleCapture m_console;
};
