#pragma once
// A fixture for tests that make collected objects: it runs on the registered
// main thread, keeps the debug console's lines, and at the end destroys every
// object the test made and puts the runtime's state back as it found it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/VariableNames.h"
#include "ValueTestSupport.h"
#include "support/ConsoleCapture.h"

// A member of a native class read or written through its prototype's accessor.
inline RValue MemberGet(VQObjectBase* o, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    RValue out;
    RValue_InitUndefined(&out);
    RValue_LoadViaAccessor(&out, o->m_prototype->FindProperty(name), AsInstance(o), index);
    return out;
}
inline void MemberSet(VQObjectBase* o, const char* name, RValue* value, int32_t index = ARRAY_INDEX_NONE)
{
    RValue_StoreViaAccessor(o->m_prototype->FindProperty(name), value, AsInstance(o), index);
}
// The script error the call reports, raised or not; "" for none.
inline std::string ErrorOf(const std::function<void()>& f)
{
    RuntimeError_ClearLast();
    try {
        f();
    } catch (const VQPKXException&) {
    }
    const char* message = RuntimeError_LastMessage();
    return message != nullptr ? message : "";
}

class ObjectRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThread_Register();
        Objects_DestroyAllForTests();
    }
    void TearDown() override
    {
        Objects_DestroyAllForTests();
        VariableNames_SetTablesExistForTests(false);
        ErrorDialog_SetFunction(nullptr);
        g_ErrorDialogsSuppressed = false;
        g_GameRunning = false;
        PendingRoom = -1;
        g_QuitMessagePosted = false;
    }

    // A new registered plain struct (the caller does not free it).
    static VQObjectBase* NewStruct()
    {
        RValue made;
        RValue_InitUnset(&made);
        Struct_Create(&made);
        return made.obj;
    }

    static RValue StructValue(VQObjectBase* object)
    {
        RValue value{};
        RValue_InitObject(&value, object);
        return value;
    }

    ConsoleCapture m_console;
};
