#pragma once
// Calling the instance and motion built-ins the way compiled code calls them,
// over the instance-command fixture: argument makers and result readers.
#include <cstdint>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Run/MotionBuiltins.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"

class InstanceBuiltinCallTest : public InstanceCommandsTest {
protected:
    static constexpr uint32_t kInstanceTag = 0x4000001;

    void SetUp() override
    {
        InstanceCommandsTest::SetUp();
        Function_FreeTable();
        InstanceCommands_RegisterBuiltins();
        Motion_RegisterBuiltins();
    }
    void TearDown() override
    {
        RValue_ReleaseIfRef(&m_result);
        Function_FreeTable();
        InstanceCommandsTest::TearDown();
    }

    const RValue& Call(const char* name, CInstance* self, std::vector<RValue> arguments)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        const BuiltinFunctionEntry* entry = Function_Entry(id);
        RValue_ReleaseIfRef(&m_result);
        RValue_InitUndefined(&m_result);
        BuiltinNameScope scope(name);
        entry->function(m_result, self, nullptr, int32_t(arguments.size()), arguments.data());
        for (RValue& a : arguments) RValue_ReleaseIfRef(&a);
        Nursery_Reset();
        return m_result;
    }
    static RValue Num(double v)
    {
        RValue r;
        RValue_InitReal(&r, v);
        return r;
    }
    static RValue Undef()
    {
        RValue r;
        RValue_InitUndefined(&r);
        return r;
    }
    static RValue Ref(uint32_t tag, int32_t index)
    {
        RValue r;
        RValue_InitUndefined(&r);
        r.bits = (uint64_t(tag) << 32) | uint64_t(uint32_t(index));
        r.kind = VALUE_REF;
        return r;
    }
    static RValue Array(std::vector<RValue> items)
    {
        RValue r;
        RValue_InitNewArray(&r, int32_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i) *ArrayRef_ItemAt(r.arr, int32_t(i)) = items[i];
        return r;
    }
    // The instance id of an instance reference, or a note of what came back.
    static int64_t RefIndex(const RValue& v)
    {
        if (RValue_Kind(&v) != VALUE_REF || uint32_t(v.bits >> 32) != kInstanceTag) return -999;
        return int32_t(uint32_t(v.bits));
    }
    static double Real(const RValue& v) { return RValue_Kind(&v) == VALUE_REAL ? v.real : -999; }

    RValue m_result{};
};
