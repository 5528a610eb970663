#pragma once
// Reads and clears the audio core's last error after a step; a set error is
// logged with the step, the place it came from, and returned.
#include <cstdint>

uint32_t CheckALError(const char* step, const char* sourceFile, const char* function, int32_t line);
