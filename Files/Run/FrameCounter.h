#pragma once
// The main loop's frame counter: one more at every main-loop iteration. The job
// manager's tidy step reads it to pick the worker it looks after this frame.
//
// Least form until the main loop exists; the main loop calls
// Runner_AdvanceFrameCounter once per iteration.
#include <cstdint>

int64_t Runner_FrameCounter();
void Runner_AdvanceFrameCounter();
