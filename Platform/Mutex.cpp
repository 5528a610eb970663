#include "Platform/Mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word must be a plain 32-bit word");

void SRWLock_AcquireExclusive(SRWLock* lock)
{
    uint32_t seen = 0;
    if (lock->state.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    // Held: spin briefly, since the sections this lock guards are a few instructions long.
    for (int i = 0; i < 256; ++i) {
        CpuRelax();
        seen = 0;
        if (lock->state.load(std::memory_order_relaxed) == 0 &&
            lock->state.compare_exchange_weak(seen, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Then sleep; state 2 tells the holder that someone must be woken.
    seen = lock->state.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
        FutexWait(&lock->state, 2);
        seen = lock->state.exchange(2, std::memory_order_acquire);
    }
}

void SRWLock_ReleaseExclusive(SRWLock* lock)
{
    if (lock->state.exchange(0, std::memory_order_release) == 2) FutexWakeOne(&lock->state);
}

RunnerMutex* RunnerMutex_Create(RunnerMutex* holder, const char* name)
{
    if (holder == nullptr) return nullptr;
    // The lock comes from the C heap so that the memory manager can use it too.
    // (A Windows critical section's spin count has no counterpart here.)
    void* memory = std::malloc(sizeof(std::recursive_mutex));
    if (memory == nullptr) std::abort();
    holder->section = new (memory) std::recursive_mutex();
    return holder;
}

void RunnerMutex_Init(RunnerMutex* holder, const char* name) { RunnerMutex_Create(holder, name); }

void RunnerMutex_Destroy(RunnerMutex* holder)
{
    if (holder == nullptr || holder->section == nullptr) return;
    holder->section->~recursive_mutex();
    std::free(holder->section);
    holder->section = nullptr;
}

bool RunnerMutex_Lock(RunnerMutex* holder)
{
    holder->section->lock();
    return true;
}

void RunnerMutex_Unlock(RunnerMutex* holder) { holder->section->unlock(); }
