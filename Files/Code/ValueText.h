#pragma once
// The text of a value, as every string conversion, debug message and error
// text shows it.
#include <cstdint>

struct RValue;

// Appends the value's text at *writePosition into the growable block that
// starts at *bufferStart and holds *capacity bytes; all three are updated when
// the block grows. The text stays NUL-terminated.
void RValue_AppendText(char** writePosition, char** bufferStart, int32_t* capacity, const RValue* value);

// Raised while an array or struct is being printed; strings are quoted only
// while it is above 0.
extern int32_t g_ValueTextNesting;
