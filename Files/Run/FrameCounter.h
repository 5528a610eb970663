#pragma once
// The main loop's count of all frames: one more at every frame a main-loop turn
// runs. The job manager's tidy step reads it to pick the worker it looks after
// this frame.
#include <cstdint>

int64_t Runner_FrameCounter();
void Runner_AdvanceFrameCounter();
