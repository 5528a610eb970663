#include "Platform/JobManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/FrameCounter.h"
#include "Files/Run/MainThread.h"
#include "Files/Support/Timing.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kSource = "JobManager";
constexpr int32_t kInitialTokenCapacity = 8;
constexpr int32_t kInitialRingCapacity = 8;
// How long a pool worker sleeps between attempts while every queued job waits
// on a token.
constexpr int64_t kBlockedRetryMicros = 250;
// The pool workers examined when choosing one for a job.
constexpr int32_t kMostWorkersExamined = 8;

std::atomic<int64_t> g_nextJobId{0};

// Token errors are script errors on the main thread. On a worker thread nothing
// could catch a raised error, so the text goes to the debug console instead.
void ReportTokenError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportTokenError(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (MainThread_IsCurrent())
        RuntimeError("%s", text);
    else
        DebugConsole_Printf("%s", text);
}

template <typename T>
T* AllocateArray(int32_t count, bool clear)
{
    return static_cast<T*>(MemoryManager_Allocate(uint64_t(count) * sizeof(T), kSource, __LINE__, clear));
}

}  // namespace

// ---------------------------------------------------------------------------
// Token table

TaskTokenTable::TaskTokenTable()
{
    m_capacity = kInitialTokenCapacity;
    m_buckets = AllocateArray<Bucket>(m_capacity, true);
}

TaskTokenTable::~TaskTokenTable() { MemoryManager_Free(m_buckets); }

int32_t TaskTokenTable::HashOf(int32_t token)
{
    // One key in 2^31 hashes to 0, which would read as an empty bucket.
    auto hash = static_cast<int32_t>(HashInt32(token) & 0x7FFFFFFFu);
    return hash != 0 ? hash : 1;
}

int32_t TaskTokenTable::DistanceAt(int32_t index) const
{
    const int32_t mask = m_capacity - 1;
    return (index - (m_buckets[index].hash & mask)) & mask;
}

int32_t TaskTokenTable::IndexOf(int32_t token) const
{
    const int32_t mask = m_capacity - 1;
    const int32_t hash = HashOf(token);
    int32_t index = hash & mask;
    // The table is never full, so an empty bucket ends every probe.
    for (int32_t distance = 0;; ++distance) {
        const Bucket& bucket = m_buckets[index];
        if (bucket.hash == 0 || DistanceAt(index) < distance) return -1;
        if (bucket.hash == hash && KeyEqualInt32(bucket.token, token)) return index;
        index = (index + 1) & mask;
    }
}

uint32_t* TaskTokenTable::Find(int32_t token)
{
    int32_t index = IndexOf(token);
    return index >= 0 ? &m_buckets[index].refCount : nullptr;
}

void TaskTokenTable::Place(Bucket entry)
{
    const int32_t mask = m_capacity - 1;
    int32_t index = entry.hash & mask;
    for (int32_t distance = 0;; ++distance) {
        Bucket& bucket = m_buckets[index];
        if (bucket.hash == 0) {
            bucket = entry;
            return;
        }
        // Robin Hood: an entry nearer its home gives way to the one placed.
        int32_t resident = DistanceAt(index);
        if (resident < distance) {
            std::swap(entry, bucket);
            distance = resident;
        }
        index = (index + 1) & mask;
    }
}

void TaskTokenTable::Grow()
{
    Bucket* old = m_buckets;
    const int32_t oldCapacity = m_capacity;
    m_capacity = oldCapacity * 2;
    m_buckets = AllocateArray<Bucket>(m_capacity, true);
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(old[i]);
    MemoryManager_Free(old);
}

void TaskTokenTable::Set(int32_t token, uint32_t refCount)
{
    if (uint32_t* present = Find(token)) {
        *present = refCount;
        return;
    }
    Place(Bucket{refCount, token, HashOf(token)});
    ++m_count;
    if (int64_t(m_count) * 5 > int64_t(m_capacity) * 3) Grow();
}

bool TaskTokenTable::Remove(int32_t token)
{
    int32_t index = IndexOf(token);
    if (index < 0) return false;
    const int32_t mask = m_capacity - 1;
    // Backward shift: pull the following displaced entries one step home.
    for (;;) {
        int32_t next = (index + 1) & mask;
        if (m_buckets[next].hash == 0 || DistanceAt(next) == 0) break;
        m_buckets[index] = m_buckets[next];
        index = next;
    }
    m_buckets[index] = Bucket{0, 0, 0};
    --m_count;
    return true;
}

// ---------------------------------------------------------------------------
// Worker

JobWorker::JobWorker(JobManager* manager, int32_t index, bool hasThread)
    : m_manager(manager), m_hasThread(hasThread ? 1 : 0), m_index(index)
{
    m_capacity = kInitialRingCapacity;
    m_ring = AllocateArray<Job*>(m_capacity, true);
    RunnerMutex_Init(&m_mutex, "JobWorker");
    if (m_hasThread) {
        RunnerMutex_Init(&m_termMutex, "TermMutex");
        m_thread.passRecord = 1;
        m_thread.mutex = &m_termMutex;
        m_thread.signal = new RunnerThreadSignal();
    }
}

JobWorker::~JobWorker()
{
    StopThread();
    while (m_head != m_tail) {
        Job* job = m_ring[m_head];
        MemoryManager_Free(job->dependencies);
        MemoryManager_Free(job);
        m_head = (m_head + 1) % m_capacity;
    }
    MemoryManager_Free(m_ring);
    m_thread.Release();
    if (m_hasThread) RunnerMutex_Destroy(&m_termMutex);
    RunnerMutex_Destroy(&m_mutex);
}

void JobWorker::StopFlagSet()
{
    RunnerMutex_Lock(&m_termMutex);
    m_thread.stop.store(1);
    RunnerMutex_Unlock(&m_termMutex);
}

bool JobWorker::StopFlag()
{
    RunnerMutex_Lock(&m_termMutex);
    bool stop = m_thread.stop.load() != 0;
    RunnerMutex_Unlock(&m_termMutex);
    return stop;
}

int64_t JobWorker::ThreadLoop(void* record)
{
    auto* worker = static_cast<JobWorker*>(static_cast<RunnerThread*>(record)->userData);
    while (!worker->StopFlag()) worker->Update();
    worker->m_state.store(kThreadExited);
    return 0;
}

void JobWorker::JoinThreadLocked()
{
    m_thread.Join();
    m_threadPresent.store(false);
}

int32_t JobWorker::Capacity()
{
    RunnerMutex_Lock(&m_mutex);
    int32_t capacity = m_capacity;
    RunnerMutex_Unlock(&m_mutex);
    return capacity;
}

int64_t JobWorker::AddJob(JobCallback callback, void* userData, int32_t token, const int32_t* dependencies,
                          int32_t dependencyCount)
{
    if (callback == nullptr) return -1;
    // The job holds its own token while queued and running. A token that is not
    // in the table is reported and not kept, so the job's end releases nothing.
    if (token != -1 && !m_manager->AcquireTaskToken(token)) token = -1;

    auto* job = static_cast<Job*>(MemoryManager_Allocate(sizeof(Job), kSource, __LINE__, true));
    job->id = JobManager::TakeJobId();
    job->callback = callback;
    job->userData = userData;
    job->token = token;
    job->dependencies = nullptr;
    job->dependencyCount = 0;
    if (dependencies != nullptr && dependencyCount > 0) {
        job->dependencies = AllocateArray<int32_t>(dependencyCount, false);
        std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * size_t(dependencyCount));
        job->dependencyCount = dependencyCount;
    }
    const int64_t id = job->id;

    if (m_hasThread) {
        // Holding the signal keeps the thread from falling asleep between our
        // check of its state and the wake-up. The thread only enters state 3
        // under the signal, so once we hold it a thread that was stopping has
        // only its loop exit (state 4) left, which needs none of our locks.
        m_thread.Lock();
        while (m_state.load() == kStopping) std::this_thread::yield();
    }
    RunnerMutex_Lock(&m_mutex);

    if (m_queued.load() >= m_capacity - 1) {
        const int32_t oldCapacity = m_capacity;
        const int32_t capacity = oldCapacity == 0 ? 2 : oldCapacity * 2;
        m_ring = static_cast<Job**>(
            MemoryManager_Resize(m_ring, uint64_t(capacity) * sizeof(Job*), kSource, __LINE__));
        // A wrapped ring continues after the old end.
        if (m_tail < m_head) {
            std::memmove(m_ring + oldCapacity, m_ring, sizeof(Job*) * size_t(m_tail));
            m_tail += oldCapacity;
        }
        m_capacity = capacity;
    }
    m_ring[m_tail] = job;
    m_tail = (m_tail + 1) % m_capacity;
    int32_t queued = m_queued.fetch_add(1) + 1;
    if (queued > m_highestQueued.load()) m_highestQueued.store(queued);

    if (m_hasThread) {
        // Once closed, the thread is joined by StopThread alone.
        if (m_state.load() == kThreadExited && !m_closed) {
            JoinThreadLocked();
            m_state.store(kNoThread);
        }
        const int32_t state = m_state.load();
        if (state == kIdle) {
            m_thread.Wake();
        } else if (state == kNoThread && !m_closed) {
            if (m_threadPresent.load()) {
                DebugConsole_Printf("Job worker thread %d being restarted incorrectly\n", m_index);
                m_thread.Wake();
                StopFlagSet();
                JoinThreadLocked();
            }
            m_thread.stop.store(0);
            if (m_thread.Start(&JobWorker::ThreadLoop, this, "Job Worker Thread", RunnerThread::kNormal)) {
                m_threadPresent.store(true);
                m_state.store(kRunning);
            }
        }
    }

    RunnerMutex_Unlock(&m_mutex);
    if (m_hasThread) m_thread.Unlock();
    return id;
}

void JobWorker::Update()
{
    if (m_queued.load() > 0) {
        m_state.store(kRunning);
        if (!RunOneJob() && m_hasThread) Timing_Sleep(kBlockedRetryMicros, false);
        return;
    }

    if (m_hasThread) m_thread.Lock();
    RunnerMutex_Lock(&m_mutex);
    const bool empty = m_queued.load() == 0;
    if (empty) {
        const int64_t now = m_manager->NowMicros();
        if (m_state.load() != kIdle) {
            m_idleSince = now;
            m_state.store(kIdle);
        } else if (m_hasThread && now - m_idleSince >= m_manager->IdleTimeoutMicros()) {
            m_state.store(kStopping);
            m_thread.Wake();
            StopFlagSet();
            RunnerMutex_Unlock(&m_mutex);
            m_thread.Unlock();
            return;
        }
    }
    RunnerMutex_Unlock(&m_mutex);
    if (!m_hasThread) return;
    // Sleep only while nothing is queued: a job queued while we waited for the
    // signal must run now, not after the idle wait.
    if (empty && m_state.load() == kIdle && !StopFlag())
        m_thread.Wait(m_manager->IdleTimeoutMicros());
    else
        m_thread.Unlock();
}

bool JobWorker::RunOneJob()
{
    if (m_queued.load() == 0) return true;

    RunnerMutex_Lock(&m_mutex);
    Job* job = nullptr;
    int32_t index = m_head;
    for (; index != m_tail; index = (index + 1) % m_capacity) {
        if (m_manager->DependenciesReleased(*m_ring[index])) {
            job = m_ring[index];
            break;
        }
    }
    if (job == nullptr) {
        RunnerMutex_Unlock(&m_mutex);
        return false;
    }
    if (index != m_head) m_ring[index] = m_ring[m_head];
    m_ring[m_head] = nullptr;
    m_head = (m_head + 1) % m_capacity;
    m_queued.fetch_sub(1);
    RunnerMutex_Unlock(&m_mutex);

    m_runningJobId.store(job->id);
    try {
        job->callback(job->userData);
    } catch (...) {
        // A main-worker job may raise a script error; its token must still be
        // released, or the jobs that wait on it would never run.
        FinishJob(job);
        throw;
    }
    FinishJob(job);
    return true;
}

void JobWorker::FinishJob(Job* job)
{
    const int32_t token = job->token;
    m_runningJobId.store(-1);
    MemoryManager_Free(job->dependencies);
    MemoryManager_Free(job);
    if (token != -1) m_manager->ReleaseTaskToken(token);
}

void JobWorker::JoinEndedThread()
{
    if (!m_hasThread) return;
    m_thread.Lock();
    RunnerMutex_Lock(&m_mutex);
    if (m_state.load() == kThreadExited && !m_closed) {
        JoinThreadLocked();
        m_state.store(kNoThread);
    }
    RunnerMutex_Unlock(&m_mutex);
    m_thread.Unlock();
}

void JobWorker::StopThread()
{
    if (!m_hasThread) return;
    m_thread.Lock();
    RunnerMutex_Lock(&m_mutex);
    // From here no one else starts or joins the thread: a job still running on
    // another worker may queue here meanwhile, and its job just stays queued.
    m_closed = true;
    const bool present = m_threadPresent.load();
    if (present) {
        StopFlagSet();
        m_thread.Wake();
    }
    RunnerMutex_Unlock(&m_mutex);
    m_thread.Unlock();
    if (!present) return;
    // Joined without our locks: the thread may still be finishing a job or an
    // Update that needs them.
    m_thread.Join();
    m_thread.Lock();
    RunnerMutex_Lock(&m_mutex);
    m_threadPresent.store(false);
    m_state.store(kNoThread);
    RunnerMutex_Unlock(&m_mutex);
    m_thread.Unlock();
}

// ---------------------------------------------------------------------------
// Manager

JobManager::JobManager() : JobManager(JobManagerSettings{}) {}

JobManager::JobManager(const JobManagerSettings& settings) : m_settings(settings)
{
    RunnerMutex_Init(&m_mutex, "JobManager");
}

JobManager::~JobManager()
{
    for (int32_t i = 0; i < m_workerCount; ++i) m_workers[i]->StopThread();
    for (int32_t i = 0; i < m_workerCount; ++i) delete m_workers[i];
    delete[] m_workers;
    delete m_mainWorker;
    RunnerMutex_Destroy(&m_mutex);
}

int32_t JobManager::WorkerCountFor(unsigned hardwareThreads)
{
    return hardwareThreads > 3 ? static_cast<int32_t>(hardwareThreads - 2) : 1;
}

void JobManager::Init()
{
    if (m_mainWorker != nullptr) return;
    unsigned hardware = m_settings.hardwareThreads != 0 ? m_settings.hardwareThreads : Thread_HardwareConcurrency();
    m_workerCount = WorkerCountFor(hardware);
    m_workers = new JobWorker*[size_t(m_workerCount)];
    for (int32_t i = 0; i < m_workerCount; ++i) m_workers[i] = new JobWorker(this, i, true);
    m_mainWorker = new JobWorker(this, -1, false);
}

int64_t JobManager::NowMicros() const { return m_settings.clock != nullptr ? m_settings.clock() : Timing_NowMicros(); }

int64_t JobManager::TakeJobId() { return g_nextJobId.fetch_add(1); }

void JobManager::ResetJobIds() { g_nextJobId.store(0); }

int64_t JobManager::PushJob(JobCallback callback, void* userData, int32_t token, const int32_t* dependencies,
                            int32_t dependencyCount, bool useMainWorker)
{
    JobWorker* worker = nullptr;
    if (useMainWorker || m_workerCount == 0) {
        worker = m_mainWorker;
    } else {
        // The first idle worker with nothing queued, else the least loaded of the
        // ones examined. Read without locks: a stale figure only costs balance.
        const int32_t examined = m_workerCount < kMostWorkersExamined ? m_workerCount : kMostWorkersExamined;
        int32_t fewest = 0;
        for (int32_t probe = 0; probe < examined; ++probe) {
            int32_t index = m_workerCount > kMostWorkersExamined ? std::rand() % m_workerCount : probe;
            JobWorker* candidate = m_workers[index];
            int32_t queued = candidate->QueuedCount();
            if (queued == 0 && candidate->State() == JobWorker::kIdle) {
                worker = candidate;
                break;
            }
            if (worker == nullptr || queued < fewest) {
                worker = candidate;
                fewest = queued;
            }
        }
    }
    if (worker == nullptr) return -1;
    return worker->AddJob(callback, userData, token, dependencies, dependencyCount);
}

int32_t JobManager::NewTaskToken()
{
    RunnerMutex_Lock(&m_mutex);
    const int32_t token = m_nextTaskToken;
    m_nextTaskToken = token == INT32_MAX ? 0 : token + 1;
    m_tokens.Set(token, 1);
    RunnerMutex_Unlock(&m_mutex);
    return token;
}

bool JobManager::AcquireTaskToken(int32_t token)
{
    RunnerMutex_Lock(&m_mutex);
    uint32_t* count = m_tokens.Find(token);
    if (count != nullptr) ++*count;
    RunnerMutex_Unlock(&m_mutex);
    if (count == nullptr) {
        ReportTokenError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
        return false;
    }
    return true;
}

void JobManager::ReleaseTaskToken(int32_t token)
{
    // Errors are reported after the lock is let go: a raised script error must
    // not leave the manager locked.
    RunnerMutex_Lock(&m_mutex);
    uint32_t* found = m_tokens.Find(token);
    if (found == nullptr) {
        RunnerMutex_Unlock(&m_mutex);
        ReportTokenError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    const uint32_t count = *found;
    if (count == 1) {
        m_tokens.Remove(token);
    } else if (count == 0 || count >= 0x80000000u) {
        RunnerMutex_Unlock(&m_mutex);
        ReportTokenError(
            "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n", token,
            static_cast<int32_t>(count - 1u));
        return;
    } else {
        *found = count - 1;
    }
    RunnerMutex_Unlock(&m_mutex);
}

bool JobManager::DependenciesReleased(const Job& job)
{
    if (job.dependencyCount == 0) return true;
    RunnerMutex_Lock(&m_mutex);
    bool released = true;
    for (int32_t i = 0; i < job.dependencyCount && released; ++i)
        released = m_tokens.Find(job.dependencies[i]) == nullptr;
    RunnerMutex_Unlock(&m_mutex);
    return released;
}

uint32_t JobManager::TaskTokenRefCount(int32_t token)
{
    RunnerMutex_Lock(&m_mutex);
    uint32_t* count = m_tokens.Find(token);
    uint32_t result = count != nullptr ? *count : 0;
    RunnerMutex_Unlock(&m_mutex);
    return result;
}

int32_t JobManager::TaskTokenCount()
{
    RunnerMutex_Lock(&m_mutex);
    int32_t count = m_tokens.Count();
    RunnerMutex_Unlock(&m_mutex);
    return count;
}

int64_t JobManager::RunMainJobs(int64_t budgetMicros)
{
    const int64_t deadline = NowMicros() + budgetMicros;
    if (m_mainWorker == nullptr) return budgetMicros > 0 ? budgetMicros : 0;
    while (m_mainWorker->QueuedCount() > 0) {
        m_mainWorker->Update();
        if (NowMicros() >= deadline) break;
    }
    // Tidy one pool worker a frame: join a thread that ended while idle.
    if (m_workerCount > 0) {
        auto frame = static_cast<uint64_t>(Runner_FrameCounter());
        m_workers[frame % uint64_t(m_workerCount)]->JoinEndedThread();
    }
    const int64_t left = deadline - NowMicros();
    return left > 0 ? left : 0;
}
