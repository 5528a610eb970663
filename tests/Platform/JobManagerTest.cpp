#include "Platform/JobManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Run/FrameCounter.h"
#include "Files/Run/MainThread.h"
#include "Platform/Hash.h"
#include "support/ConsoleCapture.h"

namespace {

// Waits for a condition with a generous bound so a slow (sanitised) machine
// never fails a correct build; true when the condition came about.
template <typename Condition>
bool WaitFor(Condition condition)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::atomic<int64_t> g_fakeNow{0};
int64_t FakeClock() { return g_fakeNow.load(); }

JobManagerSettings FakeClockSettings()
{
    JobManagerSettings settings;
    settings.hardwareThreads = 3;  // one pool worker
    settings.clock = &FakeClock;
    return settings;
}

// A main-worker job that notes its number and uses 1000 us of the fake clock.
struct Recorder {
    std::vector<int> order;
    struct Entry {
        Recorder* recorder;
        int number;
    };
    std::vector<Entry> entries;
    explicit Recorder(int count)
    {
        for (int i = 0; i < count; ++i) entries.push_back({this, i});
    }
    static void Run(void* data)
    {
        auto* entry = static_cast<Entry*>(data);
        entry->recorder->order.push_back(entry->number);
        g_fakeNow.fetch_add(1000);
    }
    int64_t Push(JobManager& jobs, int number, int32_t token = -1, const int32_t* deps = nullptr, int32_t count = 0)
    {
        return jobs.PushJob(&Recorder::Run, &entries[size_t(number)], token, deps, count, true);
    }
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> values;
    for (int i = from; i < to; ++i) values.push_back(i);
    return values;
}

class JobManagerMainWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThread_Register();
        RuntimeError_ClearLast();
        g_fakeNow.store(0);
    }
    ConsoleCapture console;
};

}  // namespace

TEST(JobManagerSetup, PoolSizeFollowsHardwareThreadsAndNoThreadStartsEarly)
{
    struct Case {
        unsigned hardware;
        int32_t workers;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {12, 10}};
    for (const Case& c : cases) EXPECT_EQ(JobManager::WorkerCountFor(c.hardware), c.workers) << c.hardware;

    JobManagerSettings settings;
    settings.hardwareThreads = 12;
    JobManager jobs(settings);
    jobs.Init();
    ASSERT_EQ(jobs.WorkerCount(), 10);
    for (int32_t i = 0; i < jobs.WorkerCount(); ++i) {
        EXPECT_EQ(jobs.Worker(i)->Index(), i);
        EXPECT_TRUE(jobs.Worker(i)->HasThread());
        EXPECT_FALSE(jobs.Worker(i)->HasThreadRecord());
        EXPECT_EQ(jobs.Worker(i)->State(), JobWorker::kNoThread);
    }
    EXPECT_EQ(jobs.MainWorker()->Index(), -1);
    EXPECT_FALSE(jobs.MainWorker()->HasThread());
}

TEST(JobManagerTokenTable, GrowsAndRemovesWithoutLosingEntries)
{
    TaskTokenTable table;
    EXPECT_EQ(table.Capacity(), 8);
    // This token's 31-bit hash is 0, the empty-bucket mark.
    const int32_t zeroHashToken = 1903481007;
    EXPECT_EQ(HashInt32(zeroHashToken) & 0x7FFFFFFFu, 0u);
    EXPECT_NE(TaskTokenTable::HashOf(zeroHashToken), 0);

    std::vector<int32_t> tokens = {zeroHashToken, -1, INT32_MAX, INT32_MIN};
    for (int32_t t = 0; t < 1000; ++t) tokens.push_back(t * 7);
    for (size_t i = 0; i < tokens.size(); ++i) table.Set(tokens[i], uint32_t(i + 1));
    EXPECT_EQ(table.Count(), int32_t(tokens.size()));
    EXPECT_EQ(table.Capacity(), 2048);  // 1004 entries fit below 0.6 of 2048, not of 1024
    table.Set(tokens[5], 77);  // present: takes the new count
    EXPECT_EQ(table.Count(), int32_t(tokens.size()));
    EXPECT_EQ(*table.Find(tokens[5]), 77u);

    // Remove every third and check every entry after the shifts.
    for (size_t i = 0; i < tokens.size(); i += 3) EXPECT_TRUE(table.Remove(tokens[i]));
    EXPECT_FALSE(table.Remove(tokens[0]));
    for (size_t i = 0; i < tokens.size(); ++i) {
        uint32_t* count = table.Find(tokens[i]);
        if (i % 3 == 0) {
            EXPECT_EQ(count, nullptr) << tokens[i];
        } else {
            ASSERT_NE(count, nullptr) << tokens[i];
            EXPECT_EQ(*count, i == 5 ? 77u : uint32_t(i + 1));
        }
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i % 3 != 0) {
            EXPECT_TRUE(table.Remove(tokens[i]));
        }
    }
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(7), nullptr);
}

TEST_F(JobManagerMainWorker, TokensCountHoldersAndReportMisuse)
{
    JobManager jobs(FakeClockSettings());
    jobs.Init();
    const int32_t first = jobs.NewTaskToken();
    const int32_t second = jobs.NewTaskToken();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(jobs.TaskTokenRefCount(first), 1u);

    EXPECT_TRUE(jobs.AcquireTaskToken(first));
    EXPECT_EQ(jobs.TaskTokenRefCount(first), 2u);
    jobs.ReleaseTaskToken(first);
    EXPECT_EQ(jobs.TaskTokenRefCount(first), 1u);
    jobs.ReleaseTaskToken(first);
    EXPECT_EQ(jobs.TaskTokenRefCount(first), 0u);
    EXPECT_EQ(jobs.TaskTokenCount(), 1);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");

    jobs.ReleaseTaskToken(first);
    EXPECT_STREQ(RuntimeError_LastMessage(), "JobManager::ReleaseTaskToken() - token 0 doesn't exist\n");
    EXPECT_FALSE(jobs.AcquireTaskToken(42));
    EXPECT_STREQ(RuntimeError_LastMessage(), "JobManager::AcquireTaskToken() - token 42 doesn't exist\n");
    EXPECT_EQ(jobs.TaskTokenCount(), 1);

    // A job given a token that does not exist is still queued and run, and its
    // end releases nothing it never held.
    RuntimeError_ClearLast();
    Recorder recorder(1);
    EXPECT_GE(recorder.Push(jobs, 0, 42), 0);
    EXPECT_STREQ(RuntimeError_LastMessage(), "JobManager::AcquireTaskToken() - token 42 doesn't exist\n");
    RuntimeError_ClearLast();
    jobs.RunMainJobs(100000);
    EXPECT_EQ(recorder.order, std::vector<int>{0});
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
}

TEST_F(JobManagerMainWorker, JobsRunOnlyInsideRunMainJobsAndWithinTheBudget)
{
    JobManager::ResetJobIds();
    JobManager jobs(FakeClockSettings());
    jobs.Init();
    Recorder recorder(10);
    EXPECT_EQ(jobs.PushJob(nullptr, nullptr, -1, nullptr, 0, true), -1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(recorder.Push(jobs, i), i);  // ids from 0, none taken by the null job
    EXPECT_TRUE(recorder.order.empty());
    EXPECT_EQ(jobs.MainWorker()->QueuedCount(), 10);
    EXPECT_EQ(jobs.Worker(0)->State(), JobWorker::kNoThread);

    // Each job uses 1000 us: a 2500 us budget is used up after the third.
    EXPECT_EQ(jobs.RunMainJobs(2500), 0);
    EXPECT_EQ(recorder.order, Range(0, 3));
    EXPECT_EQ(jobs.RunMainJobs(100000), 100000 - 7000);
    EXPECT_EQ(recorder.order, Range(0, 10));
    EXPECT_EQ(jobs.MainWorker()->QueuedCount(), 0);
    EXPECT_EQ(jobs.MainWorker()->HighestQueued(), 10);
    EXPECT_EQ(jobs.MainWorker()->RunningJobId(), -1);
    EXPECT_EQ(jobs.RunMainJobs(500), 500);
}

TEST_F(JobManagerMainWorker, FullRingDoublesAndKeepsTheOrder)
{
    // Jobs run before the refill: 0 leaves the ring unwrapped, 4 makes the refill
    // wrap around the end, so the growth must move the wrapped part.
    for (int ranBefore : {0, 4}) {
        SCOPED_TRACE(ranBefore);
        g_fakeNow.store(0);
        JobManager jobs(FakeClockSettings());
        jobs.Init();
        JobWorker* main = jobs.MainWorker();
        Recorder recorder(16);
        int pushed = 0;
        for (; pushed < 5; ++pushed) recorder.Push(jobs, pushed);
        if (ranBefore > 0) jobs.RunMainJobs(ranBefore * 1000);
        ASSERT_EQ(int(recorder.order.size()), ranBefore);
        while (main->QueuedCount() < 7) recorder.Push(jobs, pushed++);
        EXPECT_EQ(main->Capacity(), 8);
        recorder.Push(jobs, pushed++);  // the eighth queued job
        EXPECT_EQ(main->Capacity(), 16);
        EXPECT_EQ(main->QueuedCount(), 8);
        jobs.RunMainJobs(1000000);
        EXPECT_EQ(recorder.order, Range(0, pushed));
    }
}

TEST_F(JobManagerMainWorker, DependentJobRunsAfterTheLastHolderReleases)
{
    JobManager jobs(FakeClockSettings());
    jobs.Init();
    Recorder recorder(3);
    const int32_t first = jobs.NewTaskToken();
    const int32_t second = jobs.NewTaskToken();
    const int32_t both[] = {first, second};
    // The dependent job is queued before the job holding the token.
    recorder.Push(jobs, 0, -1, both, 2);
    recorder.Push(jobs, 1, first);
    EXPECT_EQ(jobs.TaskTokenRefCount(first), 2u);

    JobWorker* main = jobs.MainWorker();
    EXPECT_TRUE(main->RunOneJob());  // skips the waiting job
    EXPECT_EQ(recorder.order, std::vector<int>{1});
    EXPECT_EQ(jobs.TaskTokenRefCount(first), 1u);
    EXPECT_FALSE(main->RunOneJob());

    // Other jobs still run past the waiting one.
    recorder.Push(jobs, 2);
    EXPECT_TRUE(main->RunOneJob());
    EXPECT_EQ(recorder.order, (std::vector<int>{1, 2}));

    jobs.ReleaseTaskToken(first);
    EXPECT_FALSE(main->RunOneJob());  // the second token is still held
    jobs.ReleaseTaskToken(second);
    EXPECT_TRUE(main->RunOneJob());
    EXPECT_EQ(recorder.order, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(main->QueuedCount(), 0);
    EXPECT_EQ(jobs.TaskTokenCount(), 0);
}

TEST(JobManagerConcurrent, TokenErrorsOnAWorkerThreadGoToTheConsole)
{
    ConsoleCapture console;
    RuntimeError_ClearLast();
    JobManager jobs;
    jobs.Init();
    std::thread other([&] {
        jobs.ReleaseTaskToken(9);
        jobs.AcquireTaskToken(10);
    });
    other.join();
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    std::string text = console.text();
    EXPECT_NE(text.find("JobManager::ReleaseTaskToken() - token 9 doesn't exist\n"), std::string::npos) << text;
    EXPECT_NE(text.find("JobManager::AcquireTaskToken() - token 10 doesn't exist\n"), std::string::npos) << text;
}

namespace {

struct HeldJob {
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    std::atomic<bool> done{false};
    static void Run(void* data)
    {
        auto* self = static_cast<HeldJob*>(data);
        self->started.store(true);
        WaitFor([&] { return self->open.load(); });
        self->done.store(true);
    }
};

struct DependentJob {
    explicit DependentJob(HeldJob* heldBy) : holder(heldBy) {}
    HeldJob* holder;
    std::atomic<bool> ran{false};
    std::atomic<bool> sawHolderDone{false};
    std::thread::id thread;
    static void Run(void* data)
    {
        auto* self = static_cast<DependentJob*>(data);
        self->sawHolderDone.store(self->holder->done.load());
        self->thread = std::this_thread::get_id();
        self->ran.store(true);
    }
};

}  // namespace

TEST(JobManagerConcurrent, PoolJobWaitsForEveryHolderOfItsToken)
{
    MainThread_Register();
    JobManagerSettings settings;
    settings.hardwareThreads = 6;
    JobManager jobs(settings);
    jobs.Init();
    HeldJob holder;
    DependentJob pooled(&holder);
    DependentJob onMain(&holder);
    const int32_t token = jobs.NewTaskToken();

    ASSERT_GE(jobs.PushJob(&DependentJob::Run, &pooled, -1, &token, 1, false), 0);
    ASSERT_GE(jobs.PushJob(&DependentJob::Run, &onMain, -1, &token, 1, true), 0);
    ASSERT_GE(jobs.PushJob(&HeldJob::Run, &holder, token, nullptr, 0, false), 0);
    ASSERT_TRUE(WaitFor([&] { return holder.started.load(); }));
    jobs.ReleaseTaskToken(token);  // the running job still holds it
    EXPECT_EQ(jobs.TaskTokenRefCount(token), 1u);
    EXPECT_FALSE(pooled.ran.load());

    holder.open.store(true);
    ASSERT_TRUE(WaitFor([&] { return pooled.ran.load(); }));
    EXPECT_TRUE(pooled.sawHolderDone.load());
    EXPECT_NE(pooled.thread, std::this_thread::get_id());

    // The main-worker job never runs on a pool thread, only inside RunMainJobs.
    EXPECT_FALSE(onMain.ran.load());
    ASSERT_TRUE(WaitFor([&] {
        jobs.RunMainJobs(1000);
        return onMain.ran.load();
    }));
    EXPECT_EQ(onMain.thread, std::this_thread::get_id());
    EXPECT_TRUE(onMain.sawHolderDone.load());
    EXPECT_EQ(jobs.TaskTokenCount(), 0);
}

TEST(JobManagerConcurrent, WorkerThreadStartsOnDemandAndEndsAfterTheIdleTimeout)
{
    JobManagerSettings settings;
    settings.hardwareThreads = 3;  // one pool worker, so every job goes to it
    settings.idleTimeoutMicros = 20000;
    JobManager jobs(settings);
    jobs.Init();
    JobWorker* worker = jobs.Worker(0);
    std::atomic<int> ran{0};
    auto count = [](void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };

    EXPECT_FALSE(worker->HasThreadRecord());
    ASSERT_GE(jobs.PushJob(count, &ran, -1, nullptr, 0, false), 0);
    EXPECT_TRUE(worker->HasThreadRecord());
    ASSERT_TRUE(WaitFor([&] { return ran.load() == 1; }));

    // Idle past the time-out: the thread ends and the frame's tidy step joins it.
    ASSERT_TRUE(WaitFor([&] { return worker->State() == JobWorker::kThreadExited; }));
    EXPECT_TRUE(worker->HasThreadRecord());
    jobs.RunMainJobs(0);
    EXPECT_EQ(worker->State(), JobWorker::kNoThread);
    EXPECT_FALSE(worker->HasThreadRecord());

    // The next job starts a new thread.
    ASSERT_GE(jobs.PushJob(count, &ran, -1, nullptr, 0, false), 0);
    EXPECT_TRUE(worker->HasThreadRecord());
    ASSERT_TRUE(WaitFor([&] { return ran.load() == 2; }));

    // Ended but not yet tidied: queuing joins the old thread and starts another.
    ASSERT_TRUE(WaitFor([&] { return worker->State() == JobWorker::kThreadExited; }));
    ASSERT_GE(jobs.PushJob(count, &ran, -1, nullptr, 0, false), 0);
    EXPECT_NE(worker->State(), JobWorker::kThreadExited);
    EXPECT_TRUE(worker->HasThreadRecord());
    ASSERT_TRUE(WaitFor([&] { return ran.load() == 3; }));
}

namespace {

struct StressBatch {
    std::atomic<int> members{0};
    std::atomic<bool> followerEarly{false};
    std::atomic<bool> followerRan{false};
    std::atomic<bool> followerOffMain{false};
    bool followerOnMain = false;
    std::thread::id mainThread;
};

void StressMember(void* data) { static_cast<StressBatch*>(data)->members.fetch_add(1); }

void StressFollower(void* data)
{
    auto* batch = static_cast<StressBatch*>(data);
    if (batch->members.load() != 10) batch->followerEarly.store(true);
    if (batch->followerOnMain && std::this_thread::get_id() != batch->mainThread) batch->followerOffMain.store(true);
    batch->followerRan.store(true);
}

}  // namespace

TEST(JobManagerConcurrent, ProducersOnManyThreadsWithTokensAndFollowers)
{
    constexpr int kProducers = 4;
    constexpr int kBatches = 25;
    JobManagerSettings settings;
    settings.hardwareThreads = 6;
    settings.idleTimeoutMicros = 2000;  // threads end and restart while the test runs
    JobManager jobs(settings);
    jobs.Init();
    std::vector<StressBatch> batches(kProducers * kBatches);
    for (size_t i = 0; i < batches.size(); ++i) {
        batches[i].followerOnMain = i % 3 == 0;
        batches[i].mainThread = std::this_thread::get_id();
    }

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&jobs, &batches, p] {
            for (int b = 0; b < kBatches; ++b) {
                StressBatch& batch = batches[size_t(p * kBatches + b)];
                const int32_t token = jobs.NewTaskToken();
                // The follower is queued first and waits on the members' token.
                jobs.PushJob(&StressFollower, &batch, -1, &token, 1, batch.followerOnMain);
                for (int m = 0; m < 10; ++m) jobs.PushJob(&StressMember, &batch, token, nullptr, 0, false);
                jobs.ReleaseTaskToken(token);
            }
        });
    }
    auto allRan = [&] {
        for (const StressBatch& batch : batches)
            if (!batch.followerRan.load()) return false;
        return true;
    };
    bool finished = WaitFor([&] {
        Runner_AdvanceFrameCounter();
        jobs.RunMainJobs(500);
        return allRan();
    });
    for (std::thread& producer : producers) producer.join();
    ASSERT_TRUE(finished);
    for (const StressBatch& batch : batches) {
        EXPECT_EQ(batch.members.load(), 10);
        EXPECT_FALSE(batch.followerEarly.load());
        EXPECT_FALSE(batch.followerOffMain.load());
    }
    EXPECT_EQ(jobs.TaskTokenCount(), 0);
}

namespace {

struct Chain {
    JobManager* jobs;
    std::atomic<int> ran{0};
    static void Run(void* data)
    {
        auto* self = static_cast<Chain*>(data);
        if (self->ran.fetch_add(1) < 100000) {
            self->jobs->PushJob(&Chain::Run, self, -1, nullptr, 0, false);
            self->jobs->PushJob(&Chain::Run, self, -1, nullptr, 0, false);
        }
    }
};

}  // namespace

TEST(JobManagerConcurrent, ShutdownWhileJobsKeepQueuingJobs)
{
    Chain chain;
    {
        JobManagerSettings settings;
        settings.hardwareThreads = 6;
        settings.idleTimeoutMicros = 1000;  // threads end and restart while jobs arrive
        JobManager jobs(settings);
        jobs.Init();
        chain.jobs = &jobs;
        for (int i = 0; i < 4; ++i) jobs.PushJob(&Chain::Run, &chain, -1, nullptr, 0, false);
        ASSERT_TRUE(WaitFor([&] { return chain.ran.load() >= 500; }));
    }
    // Every thread was joined: nothing runs after the manager is gone.
    const int ran = chain.ran.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(chain.ran.load(), ran);
}
