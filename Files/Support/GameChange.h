#pragma once
// Starting another game in this one's place (`game_change`): a new runner
// process is started and, once it has taken over, this one ends.
//
// The new process is started directly with an argument vector (no shell sees
// the parameters). It inherits a hand-over channel named by the environment
// variable below; the new process acknowledges through it once it has taken
// over, and this process waits for that, or for the channel to close, at most
// the hand-over time-out.
#include <cstdint>

constexpr const char* GAME_CHANGE_HANDOVER_VARIABLE = "KILNMARK_RUNNER_BLOCK_HANDLE";

struct GameChangeHooks {
    // Runs after the new process has started and before the wait: start-up
    // releases the window, audio, graphics, buffers and data structures here.
    void (*handOver)() = nullptr;
    // Ends this process; std::exit when not set.
    void (*exitProcess)(int code) = nullptr;
};
void GameChange_SetHooks(const GameChangeHooks& hooks);
void GameChange_SetHandoverTimeout(int32_t milliseconds);

// An empty program starts this executable again, in the current folder joined
// with the working folder text ("Setting workingdir to %s\n" is logged). The
// parameters are split at white space outside double quotes, the quotes
// removed. Returns false, logging "CreateProcess() failed with error code:
// 0x%x\n", when the process cannot be started; on success it hands over and
// ends this process through the exit hook (returning true only when that hook
// returns).
bool GameChange_Launch(const char* program, const char* parameters, const char* workingFolder);
// The process id of the last process started (tests reap it).
int32_t GameChange_LastChildId();

// In the new process: tells the launching process that this one has taken
// over, and closes the channel. Does nothing without a channel.
void GameChange_AcknowledgeHandover();
