#pragma once
// The job manager: short background jobs on a pool of worker threads, plus one
// worker without a thread whose jobs the main thread runs in the spare time of
// each frame (JobManager::RunMainJobs).
//
// A job may carry a task token, a reference-counted group tag that it holds while
// it is queued and running, and may depend on other tokens: it does not start
// until every token it depends on has been released by all its holders.
//
// Pool threads start when a job arrives for a worker without one, and end after
// the idle time-out (10 s) without work. An ended thread is joined either by the
// next job queued to its worker or by the frame's tidy step in RunMainJobs.
//
// Lock order: a worker's thread signal, then the worker's mutex ("JobWorker"),
// then the manager's mutex ("JobManager"). Job callbacks run with none held.
#include <atomic>
#include <cstdint>

#include "Platform/Mutex.h"
#include "Platform/Thread.h"

class JobManager;

using JobCallback = void (*)(void* userData);

struct Job {
    int64_t id;
    JobCallback callback;
    void* userData;
    int32_t token;          // -1 none
    int32_t* dependencies;  // the caller's tokens, copied; null when none
    int32_t dependencyCount;
};

// Token -> reference count. Open addressing with linear probing and Robin Hood
// displacement, a stored 31-bit hash where 0 means an empty bucket, a power-of-two
// capacity (8 at first) that doubles once more than 0.6 of it is used, and
// backward-shift deletion. Not locked: the manager's mutex guards it.
class TaskTokenTable {
public:
    TaskTokenTable();
    ~TaskTokenTable();
    TaskTokenTable(const TaskTokenTable&) = delete;
    TaskTokenTable& operator=(const TaskTokenTable&) = delete;

    // The token's reference count, or null when the token is not in the table.
    uint32_t* Find(int32_t token);
    // Enters the token with the count (an entry already present takes the count).
    void Set(int32_t token, uint32_t refCount);
    // False when the token was not in the table.
    bool Remove(int32_t token);

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

    // The stored hash of a token: HashInt32 in 31 bits, never 0 (0 marks an
    // empty bucket).
    static int32_t HashOf(int32_t token);

private:
    struct Bucket {
        uint32_t refCount;
        int32_t token;
        int32_t hash;  // 0 = empty
    };

    int32_t DistanceAt(int32_t index) const;
    int32_t IndexOf(int32_t token) const;
    void Grow();
    void Place(Bucket entry);

    Bucket* m_buckets = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};

class JobWorker {
public:
    enum State : int32_t {
        kNoThread = 0,
        kRunning = 1,
        kIdle = 2,
        kStopping = 3,
        kThreadExited = 4,
    };

    // Pool workers have a thread (hasThread); the main worker (index -1) has none.
    JobWorker(JobManager* manager, int32_t index, bool hasThread);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job and, on a pool worker, wakes its thread or starts one. Returns
    // the job id, or -1 for a null callback. The dependency tokens are copied.
    int64_t AddJob(JobCallback callback, void* userData, int32_t token, const int32_t* dependencies,
                   int32_t dependencyCount);
    // One step of the worker: runs one job when any are queued, else goes idle
    // (and, on a pool thread, sleeps on its signal or asks itself to stop once
    // idle for the time-out).
    void Update();
    // Runs the first queued job whose dependencies have all been released. True
    // when a job ran or none was queued; false when every queued job still waits.
    bool RunOneJob();

    // The frame's tidy step: joins the thread once it has ended (state 4).
    void JoinEndedThread();
    // Stops the thread (if any) and waits for it, for good: no thread starts
    // afterwards. The queued jobs stay queued.
    void StopThread();

    int32_t Index() const { return m_index; }
    bool HasThread() const { return m_hasThread != 0; }
    int32_t State() const { return m_state.load(); }
    int32_t QueuedCount() const { return m_queued.load(); }
    int32_t HighestQueued() const { return m_highestQueued.load(); }
    int64_t RunningJobId() const { return m_runningJobId.load(); }
    // True while a started thread has not been joined.
    bool HasThreadRecord() const { return m_threadPresent.load(); }
    int32_t Capacity();

private:
    static int64_t ThreadLoop(void* record);
    void StopFlagSet();
    bool StopFlag();
    void JoinThreadLocked();
    void FinishJob(Job* job);

    JobManager* m_manager;
    int32_t m_hasThread;
    // The thread record. It and its signal live as long as the worker, so that a
    // producer on any thread can always take the signal; whether a thread is
    // attached is m_threadPresent, changed only under the signal and the mutex.
    RunnerThread m_thread;
    RunnerMutex m_termMutex{};  // "TermMutex": guards the record's stop flag
    std::atomic<bool> m_threadPresent{false};
    bool m_closed = false;  // under the signal and the mutex; set when shutting down

    Job** m_ring = nullptr;
    int32_t m_capacity = 0;
    int32_t m_head = 0;  // next to take
    int32_t m_tail = 0;  // next free
    std::atomic<int32_t> m_queued{0};
    std::atomic<int32_t> m_highestQueued{0};

    int32_t m_index;
    std::atomic<int32_t> m_state{kNoThread};
    std::atomic<int64_t> m_runningJobId{-1};
    RunnerMutex m_mutex{};  // "JobWorker"
    int64_t m_idleSince = 0;  // read and written by the worker's own Update only
};

// What a test may change; the runner uses the defaults.
struct JobManagerSettings {
    // Hardware threads to size the pool for; 0 asks the system.
    unsigned hardwareThreads = 0;
    // Idle time after which a pool thread ends.
    int64_t idleTimeoutMicros = 10000000;
    // The clock in microseconds; null uses Timing_NowMicros. Read from any thread.
    int64_t (*clock)() = nullptr;
};

class JobManager {
public:
    JobManager();
    explicit JobManager(const JobManagerSettings& settings);
    // Stops and joins every pool thread; jobs still queued are dropped unrun.
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Makes max(hardware threads - 2, 1) pool workers and the main worker. No
    // thread starts here. A second call does nothing.
    void Init();

    // Queues a job on the main worker (useMainWorker, or no pool) or on the pool
    // worker chosen for it. Returns the job id, or -1 when nothing was queued.
    int64_t PushJob(JobCallback callback, void* userData, int32_t token, const int32_t* dependencies,
                    int32_t dependencyCount, bool useMainWorker);

    // A new token with a reference count of 1 (the caller holds it).
    int32_t NewTaskToken();
    // Adds a holder. A token not in the table is an error; false then.
    bool AcquireTaskToken(int32_t token);
    // Drops a holder; the last release removes the token.
    void ReleaseTaskToken(int32_t token);

    // Runs main-worker jobs until none is queued or the budget (microseconds) is
    // used up (checked after each job), then tidies one pool worker. Returns the
    // microseconds left, at least 0.
    int64_t RunMainJobs(int64_t budgetMicros);

    // True when none of the job's dependency tokens is still held.
    bool DependenciesReleased(const Job& job);

    int32_t WorkerCount() const { return m_workerCount; }
    JobWorker* Worker(int32_t index) const { return m_workers[index]; }
    JobWorker* MainWorker() const { return m_mainWorker; }
    // The token's reference count, 0 when it is not in the table.
    uint32_t TaskTokenRefCount(int32_t token);
    int32_t TaskTokenCount();

    int64_t NowMicros() const;
    int64_t IdleTimeoutMicros() const { return m_settings.idleTimeoutMicros; }

    // The pool size for a machine with the given hardware threads.
    static int32_t WorkerCountFor(unsigned hardwareThreads);
    // The next job id of the process-wide counter (from 0).
    static int64_t TakeJobId();
    // Back to the start-up state of the job id counter; for tests.
    static void ResetJobIds();

private:
    JobManagerSettings m_settings;
    JobWorker** m_workers = nullptr;
    int32_t m_workerCount = 0;
    JobWorker* m_mainWorker = nullptr;
    int32_t m_nextTaskToken = 0;  // under m_mutex
    TaskTokenTable m_tokens;      // under m_mutex
    RunnerMutex m_mutex{};        // "JobManager"
};
