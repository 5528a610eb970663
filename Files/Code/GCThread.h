#pragma once
// The collector thread ("GC Thread") and deferred frees.
//
// A sweep that is not complete does not free the unreachable objects itself:
// it runs their PreFree on the main thread, takes them out of the object table
// and appends them to the deferred list, which it then hands to the collector
// thread. The thread frees their members, leaving strings and arrays (counted
// on the main thread only) on a deferral list, and gathers the objects that go
// back to their kind's pool. The main thread finishes that work before the
// next sweep.
//
// Hand-over is by two counters: the main thread fills the deferred list and
// raises `requested`; the thread works on the batch while done < requested and
// raises `done` after its last write; the main thread touches the shared state
// again only once it has seen done >= requested.
#include <cstdint>

class RunnerThread;
class VQObjectBase;

// Starts "GC Thread" once; later calls do nothing.
void GC_StartThread();
// The thread's body; loops until the record's stop flag is set.
int64_t GC_ThreadMain(void* record);
bool GC_ThreadRunning();

// Main thread: appends a swept object (PreFree done, out of the table).
void GC_AppendDeferred(VQObjectBase* object);
// Main thread, end of a sweep: hands a non-empty deferred list to the thread;
// with nothing to hand over the last pass time becomes 0.
void GC_HandOverDeferred();
// True while the thread has not finished the last batch handed to it.
bool GC_ThreadBatchPending();
// Spins until the thread has finished every batch, then finishes the work on
// the main thread.
void GC_WaitForThread();
// Main thread, only once the thread has finished: pooled objects back to their
// pools, deferred strings and arrays released, cells back to the cell pool.
void GC_FinishDeferredFrees();
// The same work, stopping once the collector's clock passes the deadline;
// true when all of it is done. Called with the thread's batch finished.
bool GC_FinishDeferredFreesBefore(int64_t deadline);
// True when the thread has finished a batch whose work the main thread has not.
bool GC_DeferredFreesUnfinished();

// Microseconds of the thread's last pass that freed a batch (0 after a
// collection with nothing to hand over).
int64_t GC_LastPassTime();
// The game speed the thread paces its polling by (frames per second).
void GC_SetThreadFrameRate(int32_t framesPerSecond);
// Objects handed over so far and batches finished (for tests and statistics).
int32_t GC_DeferredRequested();
int32_t GC_DeferredDone();

// Tests end the thread so that each test starts with none; a later
// GC_StartThread makes a new one.
void GC_StopThreadForTests();
