#pragma once
// The built-ins that create and control time sources (time_source_*,
// call_later, call_cancel) and the two tempo conversions. Each reads its
// arguments, calls the matching time-source operation and turns the outcome
// into a script value; a result they do not set stays undefined.
//
// A time source is named in scripts by a reference of type "time_source"
// holding its id, or by the id as a number (0 the global source, 1 the game
// source).

// Registers the 21 of them (the time family).
void TimeBuiltins_Register();
