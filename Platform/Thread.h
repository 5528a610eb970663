#pragma once
// The runner's threads: a thread record with a signal (a re-entrant lock plus a
// condition variable) that other threads can wait on and wake.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Platform/Mutex.h"

struct RunnerThreadSignal {
    std::recursive_mutex section;
    std::condition_variable_any condition;
    // How many times the current owner has entered the section.
    std::atomic<int32_t> depth{0};
};

class RunnerThread {
public:
    // Receives the record itself when passRecord is set, else the user data.
    using Body = int64_t (*)(void* argument);

    enum Priority : int { kBelowNormal = 0, kNormal = 1, kTimeCritical = 2 };

    // Starts the thread on the body. The name is not applied to the system
    // thread. On failure: errorCode is the system's error, running is cleared and
    // the result is false.
    bool Start(Body body, void* user, const char* name, int priority);
    // Waits without time-out for the thread to end.
    void Join();
    // Closes the handle and deletes the signal.
    void Release();

    void Lock();
    void Unlock();
    // Sleeps until woken or until timeoutMicros / 1000 milliseconds have passed
    // (a negative timeout waits without limit). The calling thread's nested
    // entries of the signal are released first, and none is held on return.
    // 0 woken, 1 timed out, -1 other failure.
    int Wait(int64_t timeoutMicros);
    // Wakes the thread when it is waiting at this moment; a wake is not kept for
    // a later wait.
    void Wake();

    pthread_t handle{};
    bool hasHandle = false;
    uint32_t errorCode = 0;
    std::atomic<uint8_t> stop{0};
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> waiting{0};
    uint8_t passRecord = 0;
    void* userData = nullptr;
    Body body = nullptr;
    // The owner's mutex (the collector's is "TermMutex").
    RunnerMutex* mutex = nullptr;
    RunnerThreadSignal* signal = nullptr;

private:
    static void* Entry(void* record);
    int m_priority = kNormal;
};

// The milliseconds a wait of the given microseconds sleeps; -1 for no limit.
int64_t RunnerThread_WaitMillis(int64_t timeoutMicros);

// The number of hardware threads the system reports (at least 1).
unsigned Thread_HardwareConcurrency();
