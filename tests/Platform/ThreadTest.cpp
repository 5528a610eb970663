#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Platform/Mutex.h"
#include "Platform/Thread.h"

namespace {

int64_t ReturnArgument(void* argument) { return reinterpret_cast<intptr_t>(argument); }

struct Seen {
    std::atomic<void*> argument{nullptr};
};

int64_t NoteArgument(void* argument)
{
    auto* record = static_cast<RunnerThread*>(argument);
    static_cast<Seen*>(record->userData)->argument.store(argument);
    return 0;
}

void WaitUntilWaiting(RunnerThread& thread)
{
    while (thread.waiting.load() == 0) std::this_thread::yield();
}

}  // namespace

TEST(RunnerThread, StartRunsTheBodyWithUserDataOrRecord)
{
    RunnerThread plain;
    ASSERT_TRUE(plain.Start(&ReturnArgument, reinterpret_cast<void*>(7), "plain", RunnerThread::kNormal));
    plain.Join();
    EXPECT_EQ(plain.running.load(), 0);
    plain.Release();
    EXPECT_EQ(plain.signal, nullptr);

    Seen seen;
    RunnerThread withRecord;
    withRecord.passRecord = 1;
    ASSERT_TRUE(withRecord.Start(&NoteArgument, &seen, "record", RunnerThread::kBelowNormal));
    withRecord.Join();
    EXPECT_EQ(seen.argument.load(), &withRecord);
    withRecord.Release();
}

TEST(RunnerThread, WakeEndsAWaitWithoutTimeout)
{
    struct Shared {
        RunnerThread thread;
        std::atomic<int> waitResult{-2};
    } shared;
    shared.thread.passRecord = 1;
    shared.thread.userData = &shared;
    auto body = [](void* argument) -> int64_t {
        auto* self = static_cast<RunnerThread*>(argument);
        static_cast<Shared*>(self->userData)->waitResult.store(self->Wait(-1));
        return 0;
    };
    ASSERT_TRUE(shared.thread.Start(body, &shared, "waiter", RunnerThread::kNormal));
    WaitUntilWaiting(shared.thread);
    shared.thread.Wake();
    shared.thread.Join();
    EXPECT_EQ(shared.waitResult.load(), 0);
    EXPECT_EQ(shared.thread.waiting.load(), 0);
    shared.thread.Release();
}

TEST(RunnerThread, WaitTimesOutAndAWakeIsNotKept)
{
    EXPECT_EQ(RunnerThread_WaitMillis(1500), 1);
    EXPECT_EQ(RunnerThread_WaitMillis(999), 0);
    EXPECT_EQ(RunnerThread_WaitMillis(-1), -1);

    RunnerThread record;
    ASSERT_TRUE(record.Start(&ReturnArgument, nullptr, "idle", RunnerThread::kNormal));
    record.Join();

    record.Wake();  // nobody waits: forgotten
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(record.Wait(1500), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1));
    record.Release();
}

TEST(RunnerThread, WaitReleasesNestedEntries)
{
    RunnerThread record;
    ASSERT_TRUE(record.Start(&ReturnArgument, nullptr, "idle", RunnerThread::kNormal));
    record.Join();
    record.Lock();
    record.Lock();
    EXPECT_EQ(record.signal->depth.load(), 2);
    EXPECT_EQ(record.Wait(0), 1);
    EXPECT_EQ(record.signal->depth.load(), 0);
    // Another thread can enter: nothing is held any more.
    std::thread([&] {
        record.Lock();
        record.Unlock();
    }).join();
    record.Release();
}

TEST(ThreadLocks, RunnerMutexIsReentrantAndExclusive)
{
    RunnerMutex mutex;
    EXPECT_EQ(RunnerMutex_Create(&mutex, "Test"), &mutex);
    EXPECT_EQ(RunnerMutex_Create(nullptr, "Test"), nullptr);
    EXPECT_TRUE(RunnerMutex_Lock(&mutex));
    EXPECT_TRUE(RunnerMutex_Lock(&mutex));
    RunnerMutex_Unlock(&mutex);
    RunnerMutex_Unlock(&mutex);

    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                RunnerMutex_Lock(&mutex);
                RunnerMutex_Lock(&mutex);
                ++counter;
                RunnerMutex_Unlock(&mutex);
                RunnerMutex_Unlock(&mutex);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
    RunnerMutex_Destroy(&mutex);
    EXPECT_EQ(mutex.section, nullptr);
}

TEST(ThreadLocks, SRWLockIsExclusive)
{
    SRWLock lock;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                SRWLock_AcquireExclusive(&lock);
                ++counter;
                SRWLock_ReleaseExclusive(&lock);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(lock.state.load(), 0u);
}

TEST(ThreadLocks, HardwareConcurrencyIsAtLeastOne) { EXPECT_GE(Thread_HardwareConcurrency(), 1u); }
