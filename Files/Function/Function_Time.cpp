#include "Files/Function/Function_Time.h"

#include <cstdint>
#include <limits>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Time/TimeSource_Main.h"

namespace {

constexpr uint32_t TAG_TIME_SOURCE = 0x8000005;

// The source an argument names: the id of a "time_source" reference or a
// number; -1 after the reader's report (or without report, quietly).
int32_t SourceArg(const RValue* args, int32_t index, bool quiet = false)
{
    return int32_t(uint32_t(ArgAsRef(args, index, TAG_TIME_SOURCE, quiet)));
}

void SetSourceRef(RValue& result, int32_t id)
{
    RValue_SetRef(&result, TAG_TIME_SOURCE, id);
}

// A getter's outcome: -1 stays undefined, anything else is a real.
void SetUnlessMissing(RValue& result, double value)
{
    if (value != -1.0) RValue_SetReal(&result, value);
}

// time_source_create and time_source_reconfigure share their arguments:
// source, period, units, callback [, args [, repetitions [, expiry]]].
struct SourceSettings {
    int32_t source;
    double period;
    int32_t units;
    const RValue* callback;
    const RValue* arguments;
    int64_t repetitions;
    int32_t expiry;
};

// False, after the count error, for a count outside 4..7. The first three
// arguments are read (each reader raising its own type error) when given,
// and nothing that was not given is read.
bool ReadSettings(const char* name, int32_t argc, const RValue* args, SourceSettings& out)
{
    out = SourceSettings{-1, 0.0, 0, nullptr, nullptr, 1, int32_t(TIMESOURCE_EXPIRY_AFTER)};
    if (argc >= 3) {
        out.source = SourceArg(args, 0);
        out.period = ArgAsReal(args, 1);
        out.units = ArgAsInt32(args, 2);
    }
    if (argc < 4 || argc > 7) {
        RuntimeError("%s: 4-7 arguments are required", name);
        return false;
    }
    out.callback = &args[3];
    if (argc >= 5) out.arguments = &args[4];
    if (argc >= 6) out.repetitions = ArgAsInt64(args, 5);
    if (argc >= 7) out.expiry = ArgAsInt32(args, 6);
    return true;
}

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SourceSettings s;
    if (!ReadSettings("time_source_create", argc, args, s)) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    SetSourceRef(result,
                 TimeSource_Create(s.source, s.period, s.units, s.callback, s.arguments, s.repetitions, s.expiry));
}

void F_TimeSourceReconfigure(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SourceSettings s;
    if (!ReadSettings("time_source_reconfigure", argc, args, s)) return;
    TimeSource_Reconfigure(s.source, s.period, s.units, s.callback, s.arguments, s.repetitions, s.expiry);
}

void F_TimeSourceDestroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t id = argc >= 1 ? SourceArg(args, 0) : -1;
    if (argc >= 2 && ArgAsBool(args, 1)) TimeSource_DestroyTree(id);
    else TimeSource_Destroy(id);
}

template <void (*Operation)(int32_t)>
void F_SourceOperation(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Operation(SourceArg(args, 0));
}

template <typename T, T (*Getter)(int32_t)>
void F_SourceGetter(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetUnlessMissing(result, double(Getter(SourceArg(args, 0))));
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::vector<CTimeSource*>* children = TimeSource_GetChildren(SourceArg(args, 0));
    if (children == nullptr) return;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, int32_t(children->size()));
    ContextStackScope holder(result.arr->owner);
    for (size_t i = 0; i < children->size(); ++i)
        RValue_SetReal(ArrayRef_ItemAt(result.arr, int32_t(i)), double((*children)[i]->GetId()));
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetBool(&result, TimeSource_Exists(SourceArg(args, 0, true)));
}

// 60 / x: seconds per beat and beats per minute convert the same way.
void F_SixtyOver(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double x = ArgAsReal(args, 0);
    RValue_SetReal(&result, x > 0.0 ? 60.0 / x : std::numeric_limits<double>::infinity());
}

void F_CallLater(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Period, units and callback are required; nothing missing is read.
    if (argc < 3) {
        RuntimeError("call_later: 3-4 arguments are required");
        return;
    }
    const double period = ArgAsReal(args, 0);
    const int32_t units = ArgAsInt32(args, 1);
    const bool loop = argc >= 4 && ArgAsBool(args, 3);
    SetSourceRef(result, TimeSource_CallLater(period, units, &args[2], loop));
}

}  // namespace

void TimeBuiltins_Register()
{
    Function_Register("time_source_create", &F_TimeSourceCreate, -1);
    Function_Register("time_source_destroy", &F_TimeSourceDestroy, -1);
    Function_Register("time_source_start", &F_SourceOperation<&TimeSource_Start>, 1);
    Function_Register("time_source_stop", &F_SourceOperation<&TimeSource_Stop>, 1);
    Function_Register("time_source_pause", &F_SourceOperation<&TimeSource_Pause>, 1);
    Function_Register("time_source_resume", &F_SourceOperation<&TimeSource_Resume>, 1);
    Function_Register("time_source_reset", &F_SourceOperation<&TimeSource_Reset>, 1);
    Function_Register("time_source_reconfigure", &F_TimeSourceReconfigure, -1);
    Function_Register("time_source_get_period", &F_SourceGetter<double, &TimeSource_GetPeriod>, 1);
    Function_Register("time_source_get_reps_completed", &F_SourceGetter<int64_t, &TimeSource_GetRepsCompleted>, 1);
    Function_Register("time_source_get_reps_remaining", &F_SourceGetter<int64_t, &TimeSource_GetRepsRemaining>, 1);
    Function_Register("time_source_get_units", &F_SourceGetter<int32_t, &TimeSource_GetUnits>, 1);
    Function_Register("time_source_get_time_remaining", &F_SourceGetter<double, &TimeSource_GetTimeRemaining>, 1);
    Function_Register("time_source_get_state", &F_SourceGetter<int32_t, &TimeSource_GetState>, 1);
    Function_Register("time_source_get_parent", &F_SourceGetter<int32_t, &TimeSource_GetParent>, 1);
    Function_Register("time_source_get_children", &F_TimeSourceGetChildren, 1);
    Function_Register("time_source_exists", &F_TimeSourceExists, 1);
    Function_Register("time_seconds_to_bpm", &F_SixtyOver, 1);
    Function_Register("time_bpm_to_seconds", &F_SixtyOver, 1);
    Function_Register("call_later", &F_CallLater, -1);
    Function_Register("call_cancel", &F_SourceOperation<&TimeSource_CancelCall>, 1);
}
