#pragma once
// The remote debugger as the main loop uses it.
//
// Least form until the remote debugger is built: nothing connects, so it never
// asks the game to wait at start and has no per-frame work.
#include <cstdint>

// Whether the remote debugger asked the game to wait for it at start.
inline bool Debugger_WantsWaitAtStart() { return false; }
// The debugger's per-frame work, at the end of every main-loop turn.
inline void Debugger_Tick() {}

// Whether a restart the debugger asked for is waiting to be carried out.
inline bool Debugger_RestartPending() { return false; }
// Runs the queued debug-view callbacks in order (global object as self and
// other, results dropped) and empties the queue; the asynchronous pass calls
// it. Nothing is ever queued until debug views are built.
inline void DebugView_RunQueuedCallbacks() {}
// Records an event of the given kind in the debugger's event log.
inline void Debug_LogEvent(int32_t /*kind*/, const char* /*format*/, ...) {}
