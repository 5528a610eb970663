#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "VQAL/src/AudioResult.h"
#include "VQAL/src/VQALOps.h"

namespace {

TEST(VQALOps, DefaultAllocatorZeroFillsAndAligns)
{
    const VQALAllocatorOps& ops = VQAL_AllocatorOps();
    auto* block = static_cast<unsigned char*>(ops.allocate(4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
    ops.free(block);
    auto* aligned = static_cast<unsigned char*>(ops.allocateAligned(64, 100));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(aligned[99], 0);
    ops.free(aligned);
    ops.free(nullptr);
}

TEST(VQALOps, DefaultMutexIsRecursive)
{
    const VQALMutexOps& ops = VQAL_MutexOps();
    void* mutex = ops.create();
    ops.lock(mutex);
    ops.lock(mutex);  // would deadlock on a plain mutex
    ops.unlock(mutex);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        ops.lock(mutex);
        taken = true;
        ops.unlock(mutex);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load()) << "still held once by this thread";
    ops.unlock(mutex);
    other.join();
    EXPECT_TRUE(taken.load());
    ops.destroy(mutex);
}

struct Worker {
    std::atomic<void*> handle{nullptr};
    std::atomic<int> rounds{0};
};

int WorkerBody(void* argument)
{
    auto* worker = static_cast<Worker*>(argument);
    while (!VQAL_ThreadOps().stopRequested(worker->handle.load())) {
        ++worker->rounds;
        VQAL_ThreadOps().sleep(1);
    }
    return 0;
}

TEST(VQALOps, DefaultThreadRunsUntilJoinRequestsTheStop)
{
    Worker worker;
    // The body reads the handle; keep it from starting before it is stored.
    void* handle = nullptr;
    ASSERT_TRUE(VQAL_ThreadOps().create(&handle, WorkerBody, &worker));
    worker.handle = handle;
    while (worker.rounds.load() < 3) std::this_thread::yield();
    EXPECT_FALSE(VQAL_ThreadOps().stopRequested(handle));
    VQAL_ThreadOps().joinAndDestroy(handle);  // returns only once the body has seen the stop
    EXPECT_GE(worker.rounds.load(), 3);
}

struct OpenResult {
    void* handle = nullptr;
    bool failed = false;
};

int OnOpened(void* handle, void* user)
{
    static_cast<OpenResult*>(user)->handle = handle;
    return 1;
}

int OnFailed(void* user)
{
    static_cast<OpenResult*>(user)->failed = true;
    return -1;
}

TEST(VQALOps, DefaultFileOpsOpenReadSeekTellClose)
{
    char path[] = "/tmp/vqal_ops_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    std::fputs("0123456789", file);
    std::fclose(file);

    const VQALFileOps& ops = VQAL_FileOps();
    OpenResult result;
    EXPECT_EQ(ops.open(path, &result, OnOpened, OnFailed), 1);
    ASSERT_NE(result.handle, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(ops.read(bytes, 1, 3, result.handle), 3u);
    EXPECT_EQ(std::string(bytes, 3), "012");
    EXPECT_EQ(ops.seek(result.handle, -2, SEEK_END), 0);
    EXPECT_EQ(ops.tell(result.handle), 8);
    EXPECT_EQ(ops.read(bytes, 1, 4, result.handle), 2u);
    EXPECT_EQ(ops.close(result.handle), 0);
    std::remove(path);

    OpenResult missing;
    EXPECT_EQ(ops.open("/nonexistent/vqal/file", &missing, OnOpened, OnFailed), -1);
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.handle, nullptr);
}

int g_allocations = 0;
void* CountingAllocate(size_t size)
{
    ++g_allocations;
    return std::calloc(1, size);
}

TEST(VQALOps, InstalledTableIsUsedAndAnIncompleteTableIsRefused)
{
    VQALAllocatorOps counting = VQAL_DefaultAllocatorOps();
    counting.allocate = CountingAllocate;
    EXPECT_EQ(VQAL_SetAllocatorOps(&counting), 0);
    g_allocations = 0;
    VQAL_Free(VQAL_Allocate(16));
    EXPECT_EQ(g_allocations, 1);

    // Each table's refusal: code 3, its text, and the operations in force stay.
    VQALAllocatorOps noFree = counting;
    noFree.free = nullptr;
    VQALFileOps noTell = VQAL_DefaultFileOps();
    noTell.tell = nullptr;
    VQALLogOps noLog{nullptr};
    VQALMutexOps noUnlock = VQAL_DefaultMutexOps();
    noUnlock.unlock = nullptr;
    VQALThreadOps noSleep = VQAL_DefaultThreadOps();
    noSleep.sleep = nullptr;
    const struct {
        int32_t code;
        const char* text;
    } refusals[] = {
        {VQAL_SetAllocatorOps(&noFree), "Required allocator function was not supplied\n"},
        {VQAL_SetFileOps(&noTell), "Required filesystem function was not supplied\n"},
        {VQAL_SetLogOps(&noLog), "Required logging function was not supplied\n"},
        {VQAL_SetMutexOps(&noUnlock), "Required mutex function was not supplied\n"},
        {VQAL_SetThreadOps(&noSleep), "Required thread function was not supplied\n"},
    };
    for (const auto& refusal : refusals) EXPECT_EQ(refusal.code, 3) << refusal.text;
    EXPECT_STREQ(VQAL_GetLastError(), refusals[4].text);
    EXPECT_EQ(VQAL_AllocatorOps().allocate, CountingAllocate);
    EXPECT_NE(VQAL_FileOps().tell, nullptr);
    EXPECT_NE(VQAL_LogOps().log, nullptr);
    EXPECT_NE(VQAL_ThreadOps().sleep, nullptr);

    EXPECT_EQ(VQAL_SetAllocatorOps(nullptr), 0);
    EXPECT_EQ(VQAL_AllocatorOps().allocate, VQAL_DefaultAllocatorOps().allocate);
}

}  // namespace
