#pragma once
// The command-line parameters as start-up hands them over: parameter 0 is the
// program, the rest follow in order. `parameter_count` and `parameter_string`
// read them, as does other runner code.
//
// Start-up stores the process's arguments here when it reads the command
// line; before that there are none.
#include <cstdint>

// Keeps copies of the texts; a null text is kept as the empty text.
void CommandLine_SetParameters(int32_t count, const char* const* texts);
int32_t CommandLine_ParameterCount();
// The parameter at that index; null outside 0 .. count - 1.
const char* CommandLine_Parameter(int32_t index);
