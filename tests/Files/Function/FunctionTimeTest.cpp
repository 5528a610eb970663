// The time built-ins: argument counts, references and ids, results left
// undefined, and the tempo conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinTestSupport.h"
#include "Files/Code/Method.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Function/Function_Time.h"
#include "Files/Time/TimeSource_Main.h"

namespace {

constexpr uint32_t TAG_TIME_SOURCE = 0x8000005;

void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

RValue SourceRef(int32_t id) { return OfKind(VALUE_REF, (uint64_t(TAG_TIME_SOURCE) << 32) | uint32_t(id)); }

class FunctionTimeTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        TimeSource_ResetForTests();
        TimeBuiltins_Register();
        g_ErrorDialogsSuppressed = true;
        Method_CreateNative(&m_callback.v, &Nothing, 0);
    }
    void TearDown() override
    {
        TimeSource_ResetForTests();
        ScriptError_ResetForTests();
        ErrorReport_ResetForTests();
        BuiltinTest::TearDown();
    }
    // The id a reference result holds; -2 for a result of another kind.
    static int32_t IdOf(const TestValue& result)
    {
        if (RValue_Kind(&result.v) != VALUE_REF || uint32_t(result.v.bits >> 32) != TAG_TIME_SOURCE) return -2;
        return int32_t(uint32_t(result.v.bits));
    }
    int32_t Create(int32_t parent, int64_t repetitions = 1)
    {
        TestValue result;
        Args args{SourceRef(parent), Real(1.0), Real(0), m_callback.v};
        args.Add(MakeArray({})).Add(Real(double(repetitions)));
        Call(result, "time_source_create", args);
        return IdOf(result);
    }

    // A call whose result is not looked at.
    void Run(const char* name, std::initializer_list<RValue> values)
    {
        TestValue result;
        Call(result, name, values);
    }

    TestValue m_callback;
};

TEST_F(FunctionTimeTest, ArgumentCountErrorsReadNothingThatWasNotGiven)
{
    struct Case {
        const char* what;
        const char* name;
        std::vector<RValue> args;
        const char* error;  // null: a type error of an argument
    };
    const RValue wrong = StructValue(NewStruct());
    const Case cases[] = {
        {"create with 3", "time_source_create", {Real(0), Real(1), Real(0)}, "time_source_create: 4-7 arguments are required"},
        {"create with 2 of the wrong kinds", "time_source_create", {wrong, wrong},
         "time_source_create: 4-7 arguments are required"},
        {"create with 3, the first a struct", "time_source_create", {wrong, Real(1), Real(0)}, nullptr},
        {"create with 8", "time_source_create",
         {Real(0), Real(1), Real(0), m_callback.v, Undefined(), Real(1), Real(1), Real(1)},
         "time_source_create: 4-7 arguments are required"},
        {"reconfigure with 3", "time_source_reconfigure", {Real(3), Real(1), Real(0)},
         "time_source_reconfigure: 4-7 arguments are required"},
        {"call_later with 2", "call_later", {wrong, wrong}, "call_later: 3-4 arguments are required"},
        {"call_later with none", "call_later", {}, "call_later: 3-4 arguments are required"},
    };
    // Errors raised as exceptions: the first one raised is the one seen.
    VariableNames_SetTablesExistForTests(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestValue result;
        Args args;
        for (const RValue& arg : c.args) args.Add(arg);
        EXPECT_THROW(Call(result, c.name, args), VQPKXException);
        const std::string error = TakeError();
        if (c.error != nullptr) EXPECT_EQ(error, c.error);
        else EXPECT_EQ(error.find("arguments are required"), std::string::npos) << error;
    }
    VariableNames_SetTablesExistForTests(false);

    // Reported without aborting: create gives -1, reconfigure nothing.
    g_ErrorReportsSuppressed = true;
    EXPECT_EQ(CallReal("time_source_create", {Real(0), Real(1), Real(0)}), -1.0);
    TestValue result;
    Call(result, "time_source_reconfigure", {Real(0), Real(1), Real(0)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TimeSource_Global()->GetChildCount(), 0u);
}

TEST_F(FunctionTimeTest, SourcesAreReferencesAndGettersGiveUndefinedForWhatTheyDoNotDescribe)
{
    const int32_t id = Create(TIMESOURCE_ID_GAME, -1);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(CallReal("time_source_exists", {SourceRef(id)}), 1.0);
    EXPECT_EQ(CallReal("time_source_exists", {Real(id)}), 1.0);
    EXPECT_EQ(CallReal("time_source_get_parent", {SourceRef(id)}), 1.0);  // a real, not a reference
    EXPECT_EQ(CallReal("time_source_get_period", {SourceRef(id)}), 1.0);
    EXPECT_EQ(CallReal("time_source_get_units", {SourceRef(id)}), 0.0);
    EXPECT_EQ(CallReal("time_source_get_state", {SourceRef(id)}), 0.0);
    EXPECT_EQ(CallReal("time_source_get_reps_completed", {SourceRef(id)}), 0.0);
    EXPECT_EQ(CallReal("time_source_get_time_remaining", {SourceRef(id)}), 1.0);

    struct Case {
        const char* name;
        RValue source;
    };
    const Case undefinedResults[] = {
        {"time_source_get_reps_remaining", SourceRef(id)},  // unlimited
        {"time_source_get_state", SourceRef(TIMESOURCE_ID_GLOBAL)},
        {"time_source_get_period", SourceRef(TIMESOURCE_ID_GAME)},
        {"time_source_get_parent", SourceRef(TIMESOURCE_ID_GLOBAL)},
        {"time_source_get_children", SourceRef(99)},
    };
    for (const Case& c : undefinedResults) {
        SCOPED_TRACE(c.name);
        TestValue result;
        Call(result, c.name, {c.source});
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    }

    EXPECT_EQ(CallReal("time_source_get_state", {SourceRef(TIMESOURCE_ID_GAME)}), 1.0);
    Run("time_source_pause", {Real(TIMESOURCE_ID_GAME)});
    EXPECT_EQ(CallReal("time_source_get_state", {SourceRef(TIMESOURCE_ID_GAME)}), 2.0);

    // Children as an array of ids.
    TestValue children;
    Call(children, "time_source_get_children", {SourceRef(TIMESOURCE_ID_GAME)});
    ASSERT_EQ(RValue_Kind(&children.v), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(children.v.arr), 1);
    EXPECT_EQ(ArrayRef_ItemAt(children.v.arr, 0)->real, double(id));
    Call(children, "time_source_get_children", {SourceRef(id)});
    ASSERT_EQ(RValue_Kind(&children.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(children.v.arr), 0);

    // A reference of another type names no source; exists reads it quietly.
    m_console.clear();
    const RValue other = OfKind(VALUE_REF, (uint64_t(0x1000003) << 32) | uint32_t(id));
    EXPECT_EQ(CallReal("time_source_exists", {other}), 0.0);
    EXPECT_EQ(CallReal("time_source_exists", {Undefined()}), 0.0);
    EXPECT_EQ(TakeError(), "");
    Run("time_source_stop", {other});
    EXPECT_NE(TakeError(), "");
    EXPECT_NE(m_console.text().find("Error: Index -1 does not correspond to an existing time source"),
              std::string::npos)
        << m_console.text();

    // Destroying with and without the recursive flag.
    const int32_t child = Create(id);
    Run("time_source_destroy", {SourceRef(id)});
    EXPECT_EQ(CallReal("time_source_exists", {SourceRef(id)}), 1.0);
    Run("time_source_destroy", {SourceRef(id), Bool(true)});
    EXPECT_EQ(CallReal("time_source_exists", {SourceRef(id)}), 0.0);
    EXPECT_EQ(CallReal("time_source_exists", {SourceRef(child)}), 0.0);
}

TEST_F(FunctionTimeTest, CallLaterSourcesAreUnseenByTheRegistryAndCanBeCancelled)
{
    TestValue handle;
    Call(handle, "call_later", {Real(1), Real(0), m_callback.v});
    const int32_t id = IdOf(handle);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(CallReal("time_source_exists", {handle.v}), 0.0);
    TestValue looping;
    Call(looping, "call_later", {Real(1), Real(0), m_callback.v, Bool(true)});
    EXPECT_EQ(TimeSource_CallLaterRoot()->GetChildCount(), 2u);
    EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_CallLaterRoot()->GetChildren()[1])->GetRemaining(), -1);
    Run("call_cancel", {handle.v});
    EXPECT_EQ(TimeSource_CallLaterRoot()->GetChildCount(), 1u);
    EXPECT_EQ(TimeSource_CallLaterRoot()->FindById(uint32_t(id)), nullptr);
}

TEST_F(FunctionTimeTest, TempoConversions)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double x, result;
    };
    const Case cases[] = {{0.5, 120.0}, {120.0, 0.5}, {60.0, 1.0}, {0.0, infinity}, {-2.0, infinity}};
    for (const Case& c : cases) {
        EXPECT_EQ(CallReal("time_seconds_to_bpm", {Real(c.x)}), c.result) << c.x;
        EXPECT_EQ(CallReal("time_bpm_to_seconds", {Real(c.x)}), c.result) << c.x;
    }
}

}  // namespace
