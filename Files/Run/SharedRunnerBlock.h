#pragma once
// The shared runner block: 136 bytes of window state in shared memory that a
// runner started by game_change inherits from the one that started it.
//
// The block is a memory file whose descriptor is inherited by the child; its
// number travels in the environment variable "KILNMARK_RUNNER_BLOCK_HANDLE"
// (hexadecimal) while the child is launched.
#include <cstdint>

constexpr uint32_t SHARED_RUNNER_BLOCK_SIZE = 136;

// Maps the inherited block, or makes a new one with the default contents. An
// inherited block that cannot be mapped ends the process with exit code 1.
void SharedRunnerBlock_Init();
// The block's bytes (the static default record when no mapping could be made).
uint8_t* SharedRunnerBlock_Get();
// Whether a shared mapping exists (game_change is available).
bool SharedRunnerBlock_IsShared();
// Puts the block's descriptor into the environment for a child, and takes it out again.
void SharedRunnerBlock_Publish();
void SharedRunnerBlock_Unpublish();
