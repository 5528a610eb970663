#pragma once
// The runner's locks.
//
// SRWLock: a small exclusive lock (one 32-bit word, zero = free) that can live in
// static storage and be used before any constructor has run, which the memory
// manager needs: it is locked while the C++ run time is still starting up.
//
// RunnerMutex: the runner's re-entrant mutex. Its lock lives on the C heap, never
// in the memory manager, so that the manager itself can use one.
#include <atomic>
#include <cstdint>
#include <mutex>

struct SRWLock {
    std::atomic<uint32_t> state{0};  // 0 free, 1 held, 2 held with sleepers
};

void SRWLock_AcquireExclusive(SRWLock* lock);
void SRWLock_ReleaseExclusive(SRWLock* lock);

// Holds an SRWLock for a scope; an exception that leaves the scope releases it.
class SRWLockGuard {
public:
    explicit SRWLockGuard(SRWLock& lock) : m_lock(lock) { SRWLock_AcquireExclusive(&m_lock); }
    ~SRWLockGuard() { SRWLock_ReleaseExclusive(&m_lock); }
    SRWLockGuard(const SRWLockGuard&) = delete;
    SRWLockGuard& operator=(const SRWLockGuard&) = delete;

private:
    SRWLock& m_lock;
};

struct RunnerMutex {
    std::recursive_mutex* section = nullptr;
};

// Makes the holder's lock (the name is for the caller's reading only and is not
// kept). Returns the holder; a null holder gives null.
RunnerMutex* RunnerMutex_Create(RunnerMutex* holder, const char* name);
void RunnerMutex_Init(RunnerMutex* holder, const char* name);
// Frees the holder's lock; the holder can be made again afterwards.
void RunnerMutex_Destroy(RunnerMutex* holder);
// Enters the lock (re-entrant on the same thread); always true.
bool RunnerMutex_Lock(RunnerMutex* holder);
void RunnerMutex_Unlock(RunnerMutex* holder);
