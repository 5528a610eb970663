#include "VQAL/src/VQALOps.h"

#include "VQAL/src/AudioResult.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// ---- allocator -------------------------------------------------------------

void* DefaultAllocate(size_t size) { return std::calloc(1, size == 0 ? 1 : size); }

void* DefaultAllocateAligned(size_t alignment, size_t size)
{
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (size == 0) size = 1;
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0) return nullptr;
    std::memset(block, 0, size);
    return block;
}

void DefaultFree(void* block) { std::free(block); }

// ---- files -----------------------------------------------------------------

int DefaultOpen(const char* path, void* userData, VQALFileOps::OnOpened onOpened, VQALFileOps::OnFailed onFailed)
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return onFailed ? onFailed(userData) : 0;
    return onOpened ? onOpened(file, userData) : 0;
}

int DefaultClose(void* handle) { return handle ? std::fclose(static_cast<FILE*>(handle)) : 0; }

size_t DefaultRead(void* destination, size_t size, size_t count, void* handle)
{
    if (!handle || !destination) return 0;
    return std::fread(destination, size, count, static_cast<FILE*>(handle));
}

int DefaultSeek(void* handle, int64_t offset, int whence)
{
    if (!handle) return -1;
    return fseeko(static_cast<FILE*>(handle), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

long DefaultTell(void* handle)
{
    if (!handle) return -1;
    return static_cast<long>(ftello(static_cast<FILE*>(handle)));
}

// ---- log -------------------------------------------------------------------

void DefaultLog(int level, const char* format, ...)
{
    (void)level;  // every level is written; the caller chooses what to show
    if (!format) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stderr);
}

// ---- mutexes ---------------------------------------------------------------

void* DefaultMutexCreate()
{
    auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
    if (!mutex) return nullptr;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return mutex;
}

void DefaultMutexDestroy(void* mutex)
{
    if (!mutex) return;
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
    std::free(mutex);
}

void DefaultMutexLock(void* mutex)
{
    if (mutex) pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex));
}

void DefaultMutexUnlock(void* mutex)
{
    if (mutex) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

// ---- threads ---------------------------------------------------------------

struct DefaultThread {
    pthread_t thread;
    std::atomic<bool> stop{false};
    VQALThreadOps::Function function;
    void* argument;
};

void* DefaultThreadMain(void* self)
{
    auto* thread = static_cast<DefaultThread*>(self);
    thread->function(thread->argument);
    return nullptr;
}

bool DefaultThreadCreate(void** handle, VQALThreadOps::Function function, void* argument)
{
    if (!handle) return false;
    *handle = nullptr;
    if (!function) return false;
    auto* thread = new DefaultThread;
    thread->function = function;
    thread->argument = argument;
    if (pthread_create(&thread->thread, nullptr, DefaultThreadMain, thread) != 0) {
        delete thread;
        return false;
    }
    *handle = thread;
    return true;
}

void DefaultThreadJoinAndDestroy(void* handle)
{
    if (!handle) return;
    auto* thread = static_cast<DefaultThread*>(handle);
    thread->stop.store(true);
    pthread_join(thread->thread, nullptr);
    delete thread;
}

void DefaultThreadSleep(uint32_t milliseconds)
{
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

bool DefaultThreadStopRequested(void* handle)
{
    return handle && static_cast<DefaultThread*>(handle)->stop.load();
}

constexpr VQALAllocatorOps kDefaultAllocator{DefaultAllocate, DefaultAllocateAligned, DefaultFree};
constexpr VQALFileOps kDefaultFile{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
constexpr VQALLogOps kDefaultLog{DefaultLog};
constexpr VQALMutexOps kDefaultMutex{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock, DefaultMutexUnlock};
constexpr VQALThreadOps kDefaultThread{DefaultThreadCreate, DefaultThreadJoinAndDestroy, DefaultThreadSleep,
                                       DefaultThreadStopRequested};

// Constant-initialised, so the defaults are in place before any static
// constructor of any other unit can call into the engine.
constinit VQALAllocatorOps g_allocator = kDefaultAllocator;
constinit VQALFileOps g_file = kDefaultFile;
constinit VQALLogOps g_log = kDefaultLog;
constinit VQALMutexOps g_mutex = kDefaultMutex;
constinit VQALThreadOps g_thread = kDefaultThread;

}  // namespace

namespace {

// No table puts the defaults back; a complete table is copied; a table with a
// missing entry is refused and the operations in force stay.
template <typename Ops>
int32_t Install(Ops& target, const Ops* ops, const Ops& defaults, bool complete, const char* refusal)
{
    if (!ops) {
        target = defaults;
        return VQAL_OK;
    }
    if (!complete) return VQAL_ReportError(VQAL_MISSING_ARGUMENT, "%s", refusal);
    target = *ops;
    return VQAL_OK;
}

}  // namespace

int32_t VQAL_SetAllocatorOps(const VQALAllocatorOps* ops)
{
    return Install(g_allocator, ops, kDefaultAllocator, ops && ops->allocate && ops->allocateAligned && ops->free,
                   "Required allocator function was not supplied\n");
}

int32_t VQAL_SetFileOps(const VQALFileOps* ops)
{
    return Install(g_file, ops, kDefaultFile,
                   ops && ops->open && ops->close && ops->read && ops->seek && ops->tell,
                   "Required filesystem function was not supplied\n");
}

int32_t VQAL_SetLogOps(const VQALLogOps* ops)
{
    return Install(g_log, ops, kDefaultLog, ops && ops->log, "Required logging function was not supplied\n");
}

int32_t VQAL_SetMutexOps(const VQALMutexOps* ops)
{
    return Install(g_mutex, ops, kDefaultMutex, ops && ops->create && ops->destroy && ops->lock && ops->unlock,
                   "Required mutex function was not supplied\n");
}

int32_t VQAL_SetThreadOps(const VQALThreadOps* ops)
{
    return Install(g_thread, ops, kDefaultThread,
                   ops && ops->create && ops->joinAndDestroy && ops->sleep && ops->stopRequested,
                   "Required thread function was not supplied\n");
}

const VQALAllocatorOps& VQAL_AllocatorOps() { return g_allocator; }
const VQALFileOps& VQAL_FileOps() { return g_file; }
const VQALLogOps& VQAL_LogOps() { return g_log; }
const VQALMutexOps& VQAL_MutexOps() { return g_mutex; }
const VQALThreadOps& VQAL_ThreadOps() { return g_thread; }

const VQALAllocatorOps& VQAL_DefaultAllocatorOps() { return kDefaultAllocator; }
const VQALFileOps& VQAL_DefaultFileOps() { return kDefaultFile; }
const VQALLogOps& VQAL_DefaultLogOps() { return kDefaultLog; }
const VQALMutexOps& VQAL_DefaultMutexOps() { return kDefaultMutex; }
const VQALThreadOps& VQAL_DefaultThreadOps() { return kDefaultThread; }
