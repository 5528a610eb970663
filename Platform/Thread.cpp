#include "Platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Thread priorities map onto the thread's nice value. Raising it needs rights the
// process may not have; the thread then keeps the default.
void ApplyPriority(int priority)
{
    int nice;
    switch (priority) {
    case RunnerThread::kBelowNormal: nice = 5; break;
    case RunnerThread::kTimeCritical: nice = -15; break;
    default: return;
    }
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, tid, nice);
}

}  // namespace

void* RunnerThread::Entry(void* argument)
{
    auto* record = static_cast<RunnerThread*>(argument);
    ApplyPriority(record->m_priority);
    record->body(record->passRecord ? static_cast<void*>(record) : record->userData);
    record->running.store(0, std::memory_order_release);
    return nullptr;
}

bool RunnerThread::Start(Body threadBody, void* user, const char* name, int priority)
{
    body = threadBody;
    userData = user;
    m_priority = priority;
    running.store(1, std::memory_order_release);
    // The signal exists before the thread does, so that its body can wait on it
    // at once.
    if (signal == nullptr) signal = new RunnerThreadSignal();
    int error = pthread_create(&handle, nullptr, &RunnerThread::Entry, this);
    if (error != 0) {
        errorCode = static_cast<uint32_t>(error);
        running.store(0, std::memory_order_release);
        return false;
    }
    hasHandle = true;
    return true;
}

void RunnerThread::Join()
{
    if (!hasHandle) return;
    pthread_join(handle, nullptr);
    hasHandle = false;
}

void RunnerThread::Release()
{
    // A thread that was never joined is left to end on its own.
    if (hasHandle) pthread_detach(handle);
    hasHandle = false;
    delete signal;
    signal = nullptr;
}

void RunnerThread::Lock()
{
    signal->section.lock();
    signal->depth.fetch_add(1);
}

void RunnerThread::Unlock()
{
    signal->depth.fetch_sub(1);
    signal->section.unlock();
}

int RunnerThread::Wait(int64_t timeoutMicros)
{
    if (signal == nullptr) return -1;
    Lock();
    // Hold exactly one level so that the wait releases the section entirely.
    while (signal->depth.load() > 1) Unlock();
    waiting.store(1);
    std::unique_lock<std::recursive_mutex> held(signal->section, std::adopt_lock);
    auto woken = [this] { return waiting.load() == 0; };
    int result = 0;
    int64_t millis = RunnerThread_WaitMillis(timeoutMicros);
    // The section is let go while sleeping: the depth follows, so that another
    // thread entering meanwhile counts from zero.
    signal->depth.fetch_sub(1);
    if (millis < 0)
        signal->condition.wait(held, woken);
    else if (!signal->condition.wait_for(held, std::chrono::milliseconds(millis), woken))
        result = 1;
    signal->depth.fetch_add(1);
    held.release();
    waiting.store(0);
    Unlock();
    return result;
}

void RunnerThread::Wake()
{
    if (signal == nullptr) return;
    Lock();
    if (waiting.load() != 0) {
        waiting.store(0);
        signal->condition.notify_all();
    }
    Unlock();
}

int64_t RunnerThread_WaitMillis(int64_t timeoutMicros) { return timeoutMicros < 0 ? -1 : timeoutMicros / 1000; }

unsigned Thread_HardwareConcurrency()
{
    unsigned count = std::thread::hardware_concurrency();
    return count != 0 ? count : 1;
}
