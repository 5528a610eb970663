#pragma once
// The operation tables the audio engine is handed by its caller: memory, files,
// logging, locks and threads. The engine reaches the outside world only through
// these. Each table starts out holding the engine's own defaults (C library and
// POSIX threads), so the engine works before, and without, any installation;
// installing a table replaces it for every later call.
#include <cstddef>
#include <cstdint>

struct VQALAllocatorOps {
    // A zero-filled block of size bytes, or null.
    void* (*allocate)(size_t size);
    // A block of size bytes aligned to alignment (a power of two), or null.
    void* (*allocateAligned)(size_t alignment, size_t size);
    // Frees a block from either allocate operation; null is ignored.
    void (*free)(void* block);
};

struct VQALFileOps {
    using OnOpened = int (*)(void* handle, void* userData);
    using OnFailed = int (*)(void* userData);
    // Opens a UTF-8 path for reading in byte mode and calls exactly one of the
    // two callbacks before it returns; answers that callback's result.
    int (*open)(const char* path, void* userData, OnOpened onOpened, OnFailed onFailed);
    int (*close)(void* handle);
    // Items read, as the C library's fread.
    size_t (*read)(void* destination, size_t size, size_t count, void* handle);
    // 0 or -1; whence as the C library's fseek.
    int (*seek)(void* handle, int64_t offset, int whence);
    long (*tell)(void* handle);
};

struct VQALLogOps {
    // level: 1 device query notes, 2 errors, 3 warnings, 4 notes.
    void (*log)(int level, const char* format, ...);
};

struct VQALMutexOps {
    // Locks are recursive: a thread may take a lock it already holds.
    void* (*create)();
    void (*destroy)(void* mutex);
    void (*lock)(void* mutex);
    void (*unlock)(void* mutex);
};

struct VQALThreadOps {
    using Function = int (*)(void* argument);
    // Starts a thread running function(argument); stores its handle. False when
    // no thread could be started (the handle is then null).
    bool (*create)(void** handle, Function function, void* argument);
    // Sets the thread's stop flag, waits for it to return and frees the handle.
    void (*joinAndDestroy)(void* handle);
    void (*sleep)(uint32_t milliseconds);
    // True once joinAndDestroy has been called on the handle.
    bool (*stopRequested)(void* handle);
};

// Installing a table copies it and answers 0; a null table puts the engine's
// default table back (0). A table with any null entry is refused with 3 and
// the table's "Required ... function was not supplied" text as the last
// error; the operations in force stay.
int32_t VQAL_SetAllocatorOps(const VQALAllocatorOps* ops);
int32_t VQAL_SetFileOps(const VQALFileOps* ops);
int32_t VQAL_SetLogOps(const VQALLogOps* ops);
int32_t VQAL_SetMutexOps(const VQALMutexOps* ops);
int32_t VQAL_SetThreadOps(const VQALThreadOps* ops);

const VQALAllocatorOps& VQAL_AllocatorOps();
const VQALFileOps& VQAL_FileOps();
const VQALLogOps& VQAL_LogOps();
const VQALMutexOps& VQAL_MutexOps();
const VQALThreadOps& VQAL_ThreadOps();

// The engine's defaults, for callers that wrap them.
const VQALAllocatorOps& VQAL_DefaultAllocatorOps();
const VQALFileOps& VQAL_DefaultFileOps();
const VQALLogOps& VQAL_DefaultLogOps();
const VQALMutexOps& VQAL_DefaultMutexOps();
const VQALThreadOps& VQAL_DefaultThreadOps();

// Shorthands the engine uses everywhere.
inline void* VQAL_Allocate(size_t size) { return VQAL_AllocatorOps().allocate(size); }
inline void VQAL_Free(void* block) { VQAL_AllocatorOps().free(block); }
template <typename... Args>
inline void VQAL_Log(int level, const char* format, Args... args)
{
    VQAL_LogOps().log(level, format, args...);
}

// A mutex made through the mutex operations, held for a scope.
class VQALScopedLock {
public:
    explicit VQALScopedLock(void* mutex) : m_mutex(mutex) { VQAL_MutexOps().lock(m_mutex); }
    ~VQALScopedLock() { VQAL_MutexOps().unlock(m_mutex); }
    VQALScopedLock(const VQALScopedLock&) = delete;
    VQALScopedLock& operator=(const VQALScopedLock&) = delete;

private:
    void* m_mutex;
};
