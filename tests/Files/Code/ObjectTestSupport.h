#pragma once
// A fixture for tests that make collected objects: it runs on the registered
// main thread, keeps the debug console's lines, and at the end destroys every
// object the test made and puts the runtime's state back as it found it.
#include <gtest/gtest.h>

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
