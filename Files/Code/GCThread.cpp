#include "Files/Code/GCThread.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <typeinfo>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

namespace {

constexpr int64_t kLongestWait = 40000;  // the thread never sleeps past 40 ms

// Shared between the main thread and the collector thread, handed back and
// forth by the two counters (see the header).
struct DeferredState {
    // Written by the main thread while no batch is pending; read by the thread
    // while one is.
    VQObjectBase** list = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t batchSize = 0;
    // Written by the thread while a batch is pending; read and emptied by the
    // main thread once it is done.
    GCDeferralList deferrals{};
    VQObjectBase* pendingHead[OBJECT_KIND_COUNT] = {};
    VQObjectBase* pendingTail[OBJECT_KIND_COUNT] = {};
    std::atomic<int32_t> requested{0};
    std::atomic<int32_t> done{0};
};

DeferredState g_deferred;
// Main thread only: a finished batch whose leftovers are not yet taken back.
bool g_unfinished = false;
std::atomic<int64_t> g_lastPassTime{0};
std::atomic<int32_t> g_frameRate{60};

RunnerThread* g_thread = nullptr;
RunnerMutex g_termMutex;

bool IsPooledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_PROPERTY_PAIR || kind == OBJECT_KIND_ACCESSOR;
}

// Frees the batch's objects in list order. Runs on the collector thread, or on
// the main thread when there is no thread to do it.
void FreeBatch()
{
    DeferredState& state = g_deferred;
    for (int32_t i = 0; i < state.batchSize; ++i) {
        VQObjectBase* object = state.list[i];
        int32_t kind = object->m_kind;
        bool pooled = IsPooledKind(kind);
        // A plain object of another kind (a prototype, a method holder) has no
        // class of its own to delete it.
        bool plain = !pooled && typeid(*object) == typeid(VQObjectBase);
        object->FreeDeferred(false, &state.deferrals);
        if (pooled) {
            object->m_poolNext = nullptr;
            object->m_poolPrevious = state.pendingTail[kind];
            if (state.pendingTail[kind] != nullptr)
                state.pendingTail[kind]->m_poolNext = object;
            else
                state.pendingHead[kind] = object;
            state.pendingTail[kind] = object;
        } else if (plain) {
            delete object;
        }
    }
}

bool BatchPending()
{
    return g_deferred.done.load(std::memory_order_acquire) < g_deferred.requested.load(std::memory_order_relaxed);
}

}  // namespace

int64_t GC_ThreadMain(void* argument)
{
    auto* record = static_cast<RunnerThread*>(argument);
    DeferredState& state = g_deferred;
    bool firstPass = true;
    int64_t previousStart = 0;
    float sleepEstimate = 0.0f;
    while (record->stop.load(std::memory_order_acquire) == 0) {
        int64_t now = Timing_NowMicros();
        int32_t done = state.done.load(std::memory_order_relaxed);
        bool pending = done < state.requested.load(std::memory_order_acquire);
        int64_t deadline = now;
        if (!firstPass) {
            int32_t framesPerSecond = std::max(g_frameRate.load(std::memory_order_relaxed), 1);
            int64_t period = 1000000 / framesPerSecond;
            int64_t elapsed = pending ? now - previousStart : period;
            deadline = now + std::min({elapsed, period, kLongestWait});
        }
        previousStart = now;
        if (pending) {
            FreeBatch();
            g_lastPassTime.store(Timing_NowMicros() - now, std::memory_order_relaxed);
            state.done.store(done + 1, std::memory_order_release);
        }
        if (!firstPass) {
            int64_t clock = Timing_NowMicros();
            float remaining = float(deadline - clock);
            // Clipped to 70% of the time left; otherwise 2% of the way there.
            if (sleepEstimate > remaining * 0.7f)
                sleepEstimate = remaining * 0.7f;
            else
                sleepEstimate += (remaining - sleepEstimate) * 0.02f;
            sleepEstimate = std::max(sleepEstimate, 0.0f);
            Platform_Sleep(int64_t(sleepEstimate), false);
        }
        firstPass = false;
    }
    return 0;
}

void GC_StartThread()
{
    if (g_thread != nullptr) return;
    g_thread = new RunnerThread();
    g_thread->passRecord = 1;
    g_thread->mutex = RunnerMutex_Create(&g_termMutex, "TermMutex");
    // A thread that fails to start leaves running clear: sweeps then free on
    // the main thread.
    g_thread->Start(&GC_ThreadMain, nullptr, "GC Thread", RunnerThread::kNormal);
}

bool GC_ThreadRunning() { return g_thread != nullptr && g_thread->running.load(std::memory_order_acquire) != 0; }

void GC_StopThreadForTests()
{
    if (g_thread == nullptr) return;
    GC_WaitForThread();
    g_thread->stop.store(1, std::memory_order_release);
    g_thread->Join();
    g_thread->Release();
    delete g_thread;
    g_thread = nullptr;
    RunnerMutex_Destroy(&g_termMutex);
}

void GC_AppendDeferred(VQObjectBase* object)
{
    DeferredState& state = g_deferred;
    if (state.count == state.capacity) {
        int32_t grown = state.capacity == 0 ? 1 : state.capacity * 2;
        state.list = static_cast<VQObjectBase**>(
            MemoryManager_Resize(state.list, uint64_t(grown) * sizeof(VQObjectBase*), __FILE__, __LINE__));
        state.capacity = grown;
    }
    state.list[state.count++] = object;
}

void GC_HandOverDeferred()
{
    DeferredState& state = g_deferred;
    if (state.count == 0) {
        g_lastPassTime.store(0, std::memory_order_relaxed);
        return;
    }
    state.batchSize = state.count;
    g_unfinished = true;
    state.requested.store(state.requested.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool GC_ThreadBatchPending() { return BatchPending(); }

void GC_WaitForThread()
{
    DeferredState& state = g_deferred;
    while (BatchPending()) {
        if (!GC_ThreadRunning()) {
            // Nobody is left to do it: free the batch here rather than wait
            // for ever.
            FreeBatch();
            state.done.store(state.requested.load(std::memory_order_relaxed), std::memory_order_release);
            break;
        }
        std::this_thread::yield();
    }
    GC_FinishDeferredFrees();
}

void GC_FinishDeferredFrees() { GC_FinishDeferredFreesBefore(INT64_MAX); }

bool GC_FinishDeferredFreesBefore(int64_t deadline)
{
    if (!g_unfinished) return true;
    DeferredState& state = g_deferred;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        ObjectPool_PushList(kind, state.pendingHead[kind], state.pendingTail[kind]);
        state.pendingHead[kind] = nullptr;
        state.pendingTail[kind] = nullptr;
    }
    if (!GCDeferralList_FinishBefore(&state.deferrals, deadline)) return false;
    state.count = 0;
    state.batchSize = 0;
    g_unfinished = false;
    return true;
}

bool GC_DeferredFreesUnfinished() { return g_unfinished && !BatchPending(); }

int64_t GC_LastPassTime() { return g_lastPassTime.load(std::memory_order_relaxed); }

void GC_SetThreadFrameRate(int32_t framesPerSecond) { g_frameRate.store(framesPerSecond, std::memory_order_relaxed); }

int32_t GC_DeferredRequested() { return g_deferred.requested.load(std::memory_order_relaxed); }

int32_t GC_DeferredDone() { return g_deferred.done.load(std::memory_order_acquire); }
