#pragma once
// The built-in time sources, the registry of script-made ones, the operations
// behind the time built-ins, and the main loop's hooks.
//
// Three built-in roots: the global source (id 0, real time), the game source
// (id 1, the frames' delta time, with a state of its own) and the call-later
// root (id 2, real time). The registry maps ids to the global and game sources
// and to every source made by time_source_create; the call-later root and the
// sources below it are never registered, so the time_source_* operations do
// not reach them.
//
// Operations by id report a missing id, or a source of a kind they do not
// accept, on the debug console and give their failure result.
#include <cstdint>
#include <vector>

#include "Files/Time/TimeSource.h"

constexpr int32_t TIMESOURCE_ID_GLOBAL = 0;
constexpr int32_t TIMESOURCE_ID_GAME = 1;
constexpr int32_t TIMESOURCE_ID_CALL_LATER = 2;

CTimeSource* TimeSource_Global();
CStatefulTimeSource* TimeSource_Game();
CTimeSource* TimeSource_CallLaterRoot();
// The registered source with the id, or null (nothing reported).
CTimeSource* TimeSource_Lookup(int32_t id);

// -1 on failure.
int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, int32_t expiry);
void TimeSource_Destroy(int32_t id);
void TimeSource_DestroyTree(int32_t id);
void TimeSource_Start(int32_t id);
void TimeSource_Stop(int32_t id);
void TimeSource_Pause(int32_t id);
void TimeSource_Resume(int32_t id);
void TimeSource_Reset(int32_t id);
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback,
                            const RValue* arguments, int64_t repetitions, int32_t expiry);
// -1 for a source they do not describe.
double TimeSource_GetPeriod(int32_t id);
double TimeSource_GetTimeRemaining(int32_t id);
int64_t TimeSource_GetRepsCompleted(int32_t id);
int64_t TimeSource_GetRepsRemaining(int32_t id);
int32_t TimeSource_GetUnits(int32_t id);
int32_t TimeSource_GetState(int32_t id);
int32_t TimeSource_GetParent(int32_t id);
// Null for a missing id.
const std::vector<CTimeSource*>* TimeSource_GetChildren(int32_t id);
// Never reports anything.
bool TimeSource_Exists(int32_t id);
// -1 on failure.
int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop);
void TimeSource_CancelCall(int32_t id);
// Forgets the ids of the source's tree (children first); the built-in ids stay.
void TimeSource_Unregister(int32_t id);
// Script-made sources that exist (debug_event's resource report).
int32_t TimeSource_Count();
// Deletes every script-made source (the runtime's shutdown).
void TimeSource_DestroyAll();

// ---- The main loop's hooks.

// Adds the real time that passed since the previous main-loop turn to the
// global source and the call-later root.
void TimeSources_AdvanceRealTime(int64_t micros);
// The per-frame pass, after the timelines and before the alarms: the global
// source and the call-later root hand on their gathered time, the game source
// gets the frame's delta time and hands it on, then the three fire what is due.
void TimeSources_Update(int64_t deltaMicros);
// Deletes every source below the call-later root (the end of a game).
void TimeSources_EndGame();

// Back to the state after start-up: no script-made source, the game source
// active, nothing gathered, the next id 3.
void TimeSource_ResetForTests();
