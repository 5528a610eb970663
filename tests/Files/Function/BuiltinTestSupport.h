#pragma once
// Calling registered built-ins from tests: the families are registered into a
// fresh function table, arguments are owned values, and each call runs as the
// function table runs it (result undefined on entry, the built-in's name current).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Variable/VariableNames.h"
#include "../Code/ObjectTestSupport.h"

// An owned argument list; strings are copied in.
class Args {
public:
    Args() = default;
    Args(std::initializer_list<RValue> values)
    {
        for (const RValue& v : values) Add(v);
    }
    ~Args()
    {
        for (RValue& v : m_values) RValue_ReleaseIfRef(&v);
    }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    Args& Add(const RValue& value)
    {
        RValue copy{};
        RValue_CopyConstruct(&copy, &value);
        m_values.push_back(copy);
        return *this;
    }
    RValue* data() { return m_values.empty() ? &m_spare : m_values.data(); }
    int32_t size() const { return int32_t(m_values.size()); }

private:
    std::vector<RValue> m_values;
    RValue m_spare{};
};

// A string value for an argument list (the list copies it; this one is released).
class Str {
public:
    explicit Str(const std::string& text) { RValue_InitString(&m_value.v, text.c_str()); }
    operator const RValue&() const { return m_value.v; }

private:
    TestValue m_value;
};

// An array value holding copies of the values (its node is destroyed with the
// test's objects).
inline RValue MakeArray(const std::vector<RValue>& values)
{
    RValue array;
    RValue_InitUnset(&array);
    array.flags = 0;
    RValue_InitNewArray(&array, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) RValue_Assign(ArrayRef_ItemAt(array.arr, int32_t(i)), &values[i]);
    return array;
}

// Calls a registered built-in by name with the last error cleared; the
// exception of a script error ends the call, leaving the result as it was.
inline void CallRegistered(RValue& result, const char* name, std::vector<RValue>& args)
{
    int32_t id = -1;
    ASSERT_TRUE(Function_Lookup(name, &id)) << name;
    const char* found = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 0;
    Function_GetByIndex(id, &found, &function, &count);
    RuntimeError_ClearLast();
    const int32_t argc = int32_t(args.size());
    args.resize(std::max<size_t>(args.size(), 1));  // room for the first argument a built-in may read
    try {
        BuiltinNameScope running(name);
        function(result, nullptr, nullptr, argc, args.data());
    } catch (const VQPKXException&) {
    }
}

// Each test registers the families it needs into an empty table; every
// collected object a test makes (arrays included) is destroyed at its end.
class BuiltinTest : public ObjectRuntimeTest {
protected:
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        Function_FreeTable();
        RuntimeError_ClearLast();
    }

    // result = name(args...); the result is owned by the returned value.
    void Call(TestValue& result, const char* name, Args& args)
    {
        const BuiltinFunctionEntry* entry = nullptr;
        for (int32_t i = 0; i < Function_Count(); ++i) {
            const BuiltinFunctionEntry* e = Function_Entry(i);
            if (std::string(e->name) == name) {
                entry = e;
                break;
            }
        }
        ASSERT_NE(entry, nullptr) << name << " is not registered";
        RValue_ReleaseIfRef(&result.v);
        result.v.bits = 0;
        result.v.flags = 0;
        result.v.kind = VALUE_UNDEFINED;
        BuiltinNameScope running(entry->name);
        entry->function(result.v, nullptr, nullptr, args.size(), args.data());
    }
    void Call(TestValue& result, const char* name, std::initializer_list<RValue> values)
    {
        Args args(values);
        Call(result, name, args);
    }
    // The real (or bool) a call gives; NaN when it gives another kind.
    double CallReal(const char* name, std::initializer_list<RValue> values)
    {
        TestValue result;
        Call(result, name, values);
        uint32_t kind = RValue_Kind(&result.v);
        if (kind != VALUE_REAL && kind != VALUE_BOOL) return std::nan("");
        return result.v.real;
    }
    // The text a call gives; "<kind N>" when it gives no string.
    std::string CallText(const char* name, Args& args)
    {
        TestValue result;
        Call(result, name, args);
        if (RValue_Kind(&result.v) != VALUE_STRING) return "<kind " + std::to_string(RValue_Kind(&result.v)) + ">";
        return RValue_StringTextOrEmpty(&result.v);
    }
    std::string CallText(const char* name, std::initializer_list<RValue> values)
    {
        Args args(values);
        return CallText(name, args);
    }
    // The last error raised, cleared.
    std::string TakeError()
    {
        std::string message = RuntimeError_LastMessage();
        RuntimeError_ClearLast();
        return message;
    }
};
