// The audio state, the guarded wrappers, result checking, the runner's
// operation tables for the audio library, start-up, the tick and shutdown.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <unordered_set>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Option/Options.h"
#include "Files/Run/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Structs.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "VQAL/src/VQALOps.h"

namespace {

int32_t g_state = 0;
int32_t g_throwOverride = -1;  // -1: follow the game's option flags
std::unordered_set<int32_t> g_streamedSounds(8);

// ---- the runner's operation tables

void* Allocate(size_t size) { return MemoryManager_Allocate(size, "Platform/MemoryManager", 94, true); }
void* AllocateAligned(size_t alignment, size_t size)
{
    return MemoryManager_AllocateAligned(size, static_cast<int32_t>(alignment), "Platform/MemoryManager", 96);
}
void Free(void* block)
{
    if (block != nullptr) MemoryManager_Free(block);
}

void Log(int, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugConsole_Printf("%s", text);
}

void* MutexCreate()
{
    auto* mutex = new (std::nothrow) RunnerMutex();
    if (mutex != nullptr) RunnerMutex_Create(mutex, "vqal");
    return mutex;
}
void MutexDestroy(void* handle)
{
    if (handle == nullptr) return;
    auto* mutex = static_cast<RunnerMutex*>(handle);
    RunnerMutex_Destroy(mutex);
    delete mutex;
}
void MutexLock(void* handle) { RunnerMutex_Lock(static_cast<RunnerMutex*>(handle)); }
void MutexUnlock(void* handle) { RunnerMutex_Unlock(static_cast<RunnerMutex*>(handle)); }

// A library thread: a runner thread with its own "TermMutex" and stop flag.
struct LibraryThread {
    RunnerThread thread;
    RunnerMutex lock;
    bool stop = false;
    VQALThreadOps::Function function = nullptr;
    void* argument = nullptr;
};

int64_t LibraryThreadBody(void* record)
{
    auto* t = static_cast<LibraryThread*>(record);
    return t->function(t->argument);
}

bool ThreadCreate(void** handle, VQALThreadOps::Function function, void* argument)
{
    auto* t = new LibraryThread();
    RunnerMutex_Create(&t->lock, "TermMutex");
    t->thread.mutex = &t->lock;
    t->function = function;
    t->argument = argument;
    if (!t->thread.Start(&LibraryThreadBody, t, "", RunnerThread::kNormal)) {
        t->thread.Release();
        RunnerMutex_Destroy(&t->lock);
        delete t;
        *handle = nullptr;
        return false;
    }
    *handle = t;
    return true;
}

void ThreadJoin(void* handle)
{
    auto* t = static_cast<LibraryThread*>(handle);
    if (t == nullptr) return;
    t->thread.Wake();
    RunnerMutex_Lock(&t->lock);
    t->stop = true;
    RunnerMutex_Unlock(&t->lock);
    t->thread.Join();
    t->thread.Release();
    RunnerMutex_Destroy(&t->lock);
    delete t;
}

void ThreadSleep(uint32_t milliseconds)
{
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

bool ThreadStopRequested(void* handle)
{
    auto* t = static_cast<LibraryThread*>(handle);
    RunnerMutex_Lock(&t->lock);
    const bool stop = t->stop;
    RunnerMutex_Unlock(&t->lock);
    return stop;
}

int FileOpen(const char* path, void* user, VQALFileOps::OnOpened onOpened, VQALFileOps::OnFailed onFailed)
{
    FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    return file != nullptr ? onOpened(file, user) : onFailed(user);
}
int FileClose(void* handle) { return std::fclose(static_cast<FILE*>(handle)); }
size_t FileRead(void* destination, size_t size, size_t count, void* handle)
{
    return std::fread(destination, size, count, static_cast<FILE*>(handle));
}
int FileSeek(void* handle, int64_t offset, int whence)
{
    return fseeko(static_cast<FILE*>(handle), static_cast<off_t>(offset), whence);
}
long FileTell(void* handle) { return std::ftell(static_cast<FILE*>(handle)); }

// ---- the guard

template <typename T, typename Call>
T Guarded(const char* name, T guarded, Call&& call)
{
    if (Audio_NoAudio()) return guarded;
    if (g_state != 1) {
        DebugConsole_Printf("Warning: Prevented call into an uninitialised vqal from %s\n", name);
        return guarded;
    }
    return call();
}

template <typename Call>
void GuardedCall(const char* name, Call&& call)
{
    Guarded(name, 0, [&] {
        call();
        return 0;
    });
}

// Runs a library call that writes one out-value: the value on success, else
// the guarded value.
template <typename T, typename Call>
T Query(const char* name, T guarded, Call&& call)
{
    return Guarded(name, guarded, [&] {
        T value = guarded;
        return Audio_CheckResult(call(&value)) == 0 ? value : guarded;
    });
}

void PostMap(int32_t map, int32_t subType) { PostAsyncEvent(map, subType); }

void DropAudioUse(int32_t bufferIndex)
{
    IBuffer* buffer = GetIBuffer(bufferIndex);
    if (buffer == nullptr) return;
    if (--buffer->audioUseCount < 0) DebugConsole_Printf("Decrementing buffer ref count to less than zero\n");
}

// The shared validations of a buffer piece; the buffer or null after the
// script error.
IBuffer* CheckBufferPiece(const char* function, int32_t index, int32_t offset, int32_t length, bool forQueue,
                          const std::function<bool()>& middle)
{
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        RuntimeError("%s: invalid buffer id: %d\n", function, index);
        return nullptr;
    }
    if (buffer->kind == buffer_grow) {
        RuntimeError("%s: unsupported buffer type (buffer_grow)\n", function);
        return nullptr;
    }
    if (buffer->usedSize == 0) {
        RuntimeError("%s: buffer with index %d is empty\n", function, index);
        return nullptr;
    }
    if (!middle()) return nullptr;
    if (offset < 0) {
        RuntimeError("%s: offset cannot be a negative value\n", function);
        return nullptr;
    }
    if (static_cast<int64_t>(buffer->usedSize) < static_cast<int64_t>(offset) + static_cast<int64_t>(length)) {
        if (forQueue)
            RuntimeError("%s: not enough data in buffer to queue sound with offset %d and length %d", function, offset,
                         length);
        else
            RuntimeError("%s: not enough data in buffer to create sound with offset %d length %d", function, offset,
                         length);
        return nullptr;
    }
    return buffer;
}

bool RateInRange(int32_t rate) { return rate >= 8000 && rate <= 48000; }
bool ChannelsValid(int32_t channels) { return channels >= 0 && channels <= 2; }
bool FormatValid(int32_t format) { return format == buffer_u8 || format == buffer_s16; }
int32_t LibraryFormat(int32_t format) { return format == buffer_u8 ? 1 : 2; }

}  // namespace

int32_t Audio_GetState() { return g_state; }
void Audio_ResetState()
{
    g_state = 0;
    g_throwOverride = -1;
    g_streamedSounds.clear();
}
bool Audio_NoAudio() { return g_RunOptions.noAudio; }
bool Audio_GetThrowOnError()
{
    return g_throwOverride >= 0 ? g_throwOverride != 0 : g_GameOptions.audioErrorsAreRuntimeErrors;
}
void Audio_SetThrowOnError(bool on) { g_throwOverride = on ? 1 : 0; }

int32_t Audio_CheckResult(int32_t code)
{
    switch (code) {
    case VQAL_OK:
    case 8: return code;
    case 1:
    case 2:
    case 3:
    case 6: DebugConsole_Printf("Error: %s", VQAL_GetLastError()); return code;
    default: break;
    }
    const char* text = (code == 4 || code == 5 || code == 7) ? VQAL_GetLastError()
                                                             : "Unknown vqal error - please report this as a bug!\n";
    if (Audio_GetThrowOnError())
        RuntimeError("%s", text);
    else
        DebugConsole_Printf("Error: %s", text);
    return code;
}

const VQALFileOps& Audio_GetFileOps()
{
    static const VQALFileOps ops{&FileOpen, &FileClose, &FileRead, &FileSeek, &FileTell};
    return ops;
}

void Audio_Init()
{
    if (Audio_NoAudio()) return;
    const VQALAllocatorOps allocator{&Allocate, &AllocateAligned, &Free};
    const VQALLogOps log{&Log};
    const VQALMutexOps mutex{&MutexCreate, &MutexDestroy, &MutexLock, &MutexUnlock};
    const VQALThreadOps thread{&ThreadCreate, &ThreadJoin, &ThreadSleep, &ThreadStopRequested};
    Audio_CheckResult(VQAL_SetAllocatorOps(&allocator));
    Audio_CheckResult(VQAL_SetFileOps(&Audio_GetFileOps()));
    Audio_CheckResult(VQAL_SetLogOps(&log));
    Audio_CheckResult(VQAL_SetMutexOps(&mutex));
    Audio_CheckResult(VQAL_SetThreadOps(&thread));
    Audio_CheckResult(VQAL_Init());
    g_state = 1;
    Audio_CreateMainBus();
}

void Audio_Tick()
{
    if (Audio_NoAudio()) return;
    if (g_state != 1) {
        DebugConsole_Printf("Warning: Prevented call into an uninitialised vqal from %s\n", "Audio_Tick");
        return;
    }
    Audio_CheckResult(VQAL_Tick());
    Audio_GenerateEndOfPlaybackEvents();
    Audio_GenerateQueueEvents();
    Audio_TickGroups();
    Audio_TickInputs();
}

void Audio_Quit()
{
    GuardedCall("Audio_Quit", [] {
        Audio_CheckResult(VQAL_Quit());
        g_state = 2;
        Audio_ForgetBuses();
        // The operations go back to the library's own: the runner's memory
        // manager and console may be gone before the library's last frees.
        VQAL_SetAllocatorOps(nullptr);
        VQAL_SetLogOps(nullptr);
        VQAL_SetMutexOps(nullptr);
        VQAL_SetThreadOps(nullptr);
        VQAL_SetFileOps(nullptr);
    });
}

void Audio_PostSystemStatusEvent()
{
    const bool available = !Audio_NoAudio() && Audio_EngineIsAvailable();
    PostMap(CreateDsMap(2, "event_type", 0.0, "audio_system_status", "status", 0.0,
                        available ? "available" : "unavailable"),
            75);
}

void Audio_GenerateEndOfPlaybackEvents()
{
    GuardedCall("Audio_GenerateEndOfPlaybackEvents", [] {
        VQALPlaybackEvent event{};
        while (VQAL_NextEndOfPlaybackEvent(&event) == 0) {
            PostMap(CreateDsMap(3, "sound_id", double(event.noiseId), nullptr, "asset_id", double(event.soundId),
                                nullptr, "was_stopped", event.wasStopped ? 1.0 : 0.0, nullptr),
                    80);
        }
    });
}

void Audio_GenerateQueueEvents()
{
    GuardedCall("Audio_GenerateQueueEvents", [] {
        int32_t count = 0;
        if (Audio_CheckResult(VQAL_QueueGetNumEvents(&count)) != 0 || count <= 0) return;
        std::vector<VQALQueueEvent> events(static_cast<size_t>(count));
        if (Audio_CheckResult(VQAL_QueueGetEvents(events.data())) != 0) return;
        for (const VQALQueueEvent& e : events) {
            if (e.bufferId >= 0) DropAudioUse(e.bufferId);
            PostMap(CreateDsMap(3, "queue_id", double(e.queueId), nullptr, "buffer_id", double(e.bufferId), nullptr,
                                "queue_shutdown", double(e.shutdown), nullptr),
                    74);
        }
    });
}

void Audio_TickGroups()
{
    GuardedCall("Audio_TickGroups", [] {
        Audio_ProcessGroupFiles();
        int32_t group = -1;
        while (VQAL_GroupGetNextLoaded(&group) == 0)
            PostMap(CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", double(group), nullptr), 72);
        const void* data = nullptr;
        while (VQAL_GroupGetNextDataToFree(&data) == 0) MemoryManager_Free(const_cast<void*>(data));
    });
}

void Audio_TickInputs()
{
    GuardedCall("Audio_TickInputs", [] {
        int32_t count = 0;
        if (Audio_CheckResult(VQAL_InputGetNumOpen(&count)) != 0 || count <= 0) return;
        std::vector<int32_t> handles(static_cast<size_t>(count));
        if (Audio_CheckResult(VQAL_InputGetOpenHandles(handles.data())) != 0) return;
        for (int32_t handle : handles) {
            int32_t bytes = 0;
            if (Audio_CheckResult(VQAL_InputGetAvailable(handle, &bytes)) != 0 || bytes <= 0) continue;
            const int32_t index = Buffer_Create(bytes, buffer_fast, 0);
            IBuffer* buffer = GetIBuffer(index);
            if (buffer == nullptr) return;
            if (VQAL_InputRead(handle, buffer->data, bytes) != 0) {
                DebugConsole_Printf("Error: Failed to fetch data for audio input handle %d\n", handle);
                Buffer_Free(index);
                return;
            }
            buffer->usedSize = bytes < buffer->size ? bytes : buffer->size;
            AsyncEvent_PostValues(CreateDsMap(3, "buffer_id", double(index), nullptr, "channel_index", double(handle),
                                              nullptr, "data_len", double(bytes), nullptr),
                                  index, 73);
        }
    });
}

// ---- sounds and sound instances

int32_t Audio_SoundPlay(const AudioPlayParams* params)
{
    return Guarded("Audio_SoundPlay", -1, [&] {
        const char* path = nullptr;
        if (VQAL_AudioGetFilePath(params->sound, &path) == 0 && path != nullptr && path[0] != '\0' &&
            g_streamedSounds.count(params->sound) == 0) {
            if (FileExistsUTF8(path))
                g_streamedSounds.insert(params->sound);
            else
                RuntimeError("Failed to find streamed sound with path '%s'\n", path);
        }
        int32_t id = -1;
        Audio_CheckResult(VQAL_AudioPlay(params, &id));
        return id;
    });
}

#define AUDIO_CALL(name, ...) GuardedCall(name, [&] { Audio_CheckResult(__VA_ARGS__); })

void Audio_SoundStop(int32_t id) { AUDIO_CALL("Audio_SoundStop", VQAL_AudioStop(id)); }
void Audio_SoundStopAll(bool immediately) { AUDIO_CALL("Audio_SoundStopAll", VQAL_AudioStopAll(immediately)); }
void Audio_SoundPause(int32_t id) { AUDIO_CALL("Audio_SoundPause", VQAL_AudioPause(id)); }
void Audio_SoundResume(int32_t id) { AUDIO_CALL("Audio_SoundResume", VQAL_AudioResume(id)); }
void Audio_SoundPauseAll() { AUDIO_CALL("Audio_SoundPauseAll", VQAL_AudioPauseAll()); }
void Audio_SoundResumeAll() { AUDIO_CALL("Audio_SoundResumeAll", VQAL_AudioResumeAll()); }
bool Audio_SoundIsPlaying(int32_t id)
{
    return Query("Audio_SoundIsPlaying", false, [&](bool* out) { return VQAL_AudioIsPlaying(id, out); });
}
bool Audio_SoundIsPaused(int32_t id)
{
    return Query("Audio_SoundIsPaused", false, [&](bool* out) { return VQAL_AudioIsPaused(id, out); });
}
bool Audio_SoundExists(int32_t id)
{
    return Query("Audio_SoundExists", false, [&](bool* out) { return VQAL_AudioExists(id, out); });
}
std::string Audio_SoundGetName(int32_t id)
{
    const char* name = Query<const char*>("Audio_SoundGetName", nullptr,
                                          [&](const char** out) { return VQAL_AudioGetName(id, out); });
    return name != nullptr ? name : "<undefined>";
}
int32_t Audio_SoundGetType(int32_t id)
{
    return Query("Audio_SoundGetType", -1, [&](int32_t* out) { return VQAL_AudioGetType(id, out); });
}
float Audio_SoundGetDuration(int32_t id)
{
    return Query("Audio_SoundGetDuration", -1.0f, [&](float* out) { return VQAL_AudioGetDuration(id, out); });
}
float Audio_SoundGetGain(int32_t id)
{
    return Query("Audio_SoundGetGain", 0.0f, [&](float* out) { return VQAL_AudioGetGain(id, out); });
}
void Audio_SoundSetGain(int32_t id, float gain, int32_t ms)
{
    AUDIO_CALL("Audio_SoundSetGain", VQAL_AudioSetGain(id, gain, ms));
}
float Audio_SoundGetPitch(int32_t id)
{
    return Query("Audio_SoundGetPitch", 1.0f, [&](float* out) { return VQAL_AudioGetPitch(id, out); });
}
void Audio_SoundSetPitch(int32_t id, float pitch) { AUDIO_CALL("Audio_SoundSetPitch", VQAL_AudioSetPitch(id, pitch)); }
float Audio_SoundGetPlaybackPosition(int32_t id)
{
    return Query("Audio_SoundGetPlaybackPosition", 0.0f,
                 [&](float* out) { return VQAL_AudioGetPlaybackPosition(id, out); });
}
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds)
{
    AUDIO_CALL("Audio_SoundSetPlaybackPosition", VQAL_AudioSetPlaybackPosition(id, seconds));
}
uint32_t Audio_SoundGetListenerMask(int32_t id)
{
    return Query("Audio_SoundGetListenerMask", 0u, [&](uint32_t* out) { return VQAL_AudioGetListenerMask(id, out); });
}
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask)
{
    AUDIO_CALL("Audio_SoundSetListenerMask", VQAL_AudioSetListenerMask(id, mask));
}
int32_t Audio_SoundGetGroupId(int32_t id)
{
    return Query("Audio_SoundGetGroupId", -1, [&](int32_t* out) { return VQAL_AudioGetGroupId(id, out); });
}
int32_t Audio_SoundGetIdFromVoice(int32_t noiseId)
{
    return Query("Audio_SoundGetIdFromVoice", -1, [&](int32_t* out) { return VQAL_AudioGetIdFromVoice(noiseId, out); });
}
void Audio_SoundList(std::vector<int32_t>& list)
{
    GuardedCall("Audio_SoundList", [&] {
        int32_t count = 0;
        if (Audio_CheckResult(VQAL_AudioGetCount(&count)) != 0 || count <= 0) return;
        std::vector<int32_t> ids(static_cast<size_t>(count));
        if (Audio_CheckResult(VQAL_AudioList(ids.data())) != 0) return;
        if (list.size() < ids.size()) list.resize(ids.size(), 0);
        std::copy(ids.begin(), ids.end(), list.begin());
    });
}
int32_t Audio_Find(const char* name)
{
    return Guarded("Audio_Find", -1, [&] {
        int32_t id = -1;
        return VQAL_AudioFind(name, &id) == 0 ? id : -1;
    });
}
bool Audio_LoopGetState(int32_t id)
{
    return Query("Audio_LoopGetState", false, [&](bool* out) { return VQAL_LoopGetState(id, out); });
}
void Audio_LoopSetState(int32_t id, bool loop) { AUDIO_CALL("Audio_LoopSetState", VQAL_LoopSetState(id, loop)); }
double Audio_LoopGetStart(int32_t id)
{
    return Query("Audio_LoopGetStart", 0.0, [&](double* out) { return VQAL_LoopGetStart(id, out); });
}
double Audio_LoopGetEnd(int32_t id)
{
    return Query("Audio_LoopGetEnd", 0.0, [&](double* out) { return VQAL_LoopGetEnd(id, out); });
}
void Audio_LoopSetStart(int32_t id, double s) { AUDIO_CALL("Audio_LoopSetStart", VQAL_LoopSetStart(id, s)); }
void Audio_LoopSetEnd(int32_t id, double s) { AUDIO_CALL("Audio_LoopSetEnd", VQAL_LoopSetEnd(id, s)); }

// ---- emitters

int32_t Audio_EmitterCreate()
{
    return Query("Audio_EmitterCreate", -1, [&](int32_t* out) { return VQAL_EmitterCreate(out); });
}
bool Audio_EmitterExists(int32_t id)
{
    return Query("Audio_EmitterExists", false, [&](bool* out) { return VQAL_EmitterExists(id, out); });
}
void Audio_EmitterFree(int32_t id) { AUDIO_CALL("Audio_EmitterFree", VQAL_EmitterFree(id)); }
void Audio_EmitterGetPosition(int32_t id, float* x, float* y, float* z)
{
    *x = *y = *z = 0;
    GuardedCall("Audio_EmitterGetPosition", [&] {
        float v[3] = {};
        if (Audio_CheckResult(VQAL_EmitterGetPosition(id, &v[0], &v[1], &v[2])) == 0) *x = v[0], *y = v[1], *z = v[2];
    });
}
void Audio_EmitterGetVelocity(int32_t id, float* x, float* y, float* z)
{
    *x = *y = *z = 0;
    GuardedCall("Audio_EmitterGetVelocity", [&] {
        float v[3] = {};
        if (Audio_CheckResult(VQAL_EmitterGetVelocity(id, &v[0], &v[1], &v[2])) == 0) *x = v[0], *y = v[1], *z = v[2];
    });
}
void Audio_EmitterSetPosition(int32_t id, double x, double y, double z)
{
    AUDIO_CALL("Audio_EmitterSetPosition", VQAL_EmitterSetPosition(id, float(x), float(y), float(z)));
}
void Audio_EmitterSetVelocity(int32_t id, double x, double y, double z)
{
    AUDIO_CALL("Audio_EmitterSetVelocity", VQAL_EmitterSetVelocity(id, float(x), float(y), float(z)));
}
void Audio_EmitterSetFalloff(int32_t id, double reference, double maximum, double factor)
{
    AUDIO_CALL("Audio_EmitterSetFalloff", VQAL_EmitterSetFalloff(id, float(reference), float(maximum), float(factor)));
}
float Audio_EmitterGetGain(int32_t id)
{
    return Query("Audio_EmitterGetGain", 0.0f, [&](float* out) { return VQAL_EmitterGetGain(id, out); });
}
void Audio_EmitterSetGain(int32_t id, double gain) { AUDIO_CALL("Audio_EmitterSetGain", VQAL_EmitterSetGain(id, float(gain))); }
float Audio_EmitterGetPitch(int32_t id)
{
    return Query("Audio_EmitterGetPitch", 1.0f, [&](float* out) { return VQAL_EmitterGetPitch(id, out); });
}
void Audio_EmitterSetPitch(int32_t id, double pitch)
{
    // A pitch at or below 0 reaches the library as the smallest positive
    // double, which its 32-bit field keeps as 0.
    AUDIO_CALL("Audio_EmitterSetPitch", VQAL_EmitterSetPitch(id, float(pitch)));
}
uint32_t Audio_EmitterGetListenerMask(int32_t id)
{
    return Query("Audio_EmitterGetListenerMask", 1u, [&](uint32_t* out) { return VQAL_EmitterGetListenerMask(id, out); });
}
void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask)
{
    AUDIO_CALL("Audio_EmitterSetListenerMask", VQAL_EmitterSetListenerMask(id, mask));
}
int32_t Audio_EmitterGetBusHandle(int32_t id)
{
    return Query("Audio_EmitterGetBus", -1, [&](int32_t* out) { return VQAL_EmitterGetBus(id, out); });
}
void Audio_EmitterSetBusHandle(int32_t id, int32_t bus) { AUDIO_CALL("Audio_EmitterSetBus", VQAL_EmitterSetBus(id, bus)); }
double Audio_DbToLin(double decibels)
{
    return Query("Audio_DbToLin", 0.0f, [&](float* out) { return VQAL_DbToLin(float(decibels), out); });
}
double Audio_LinToDb(double value)
{
    return Query("Audio_LinToDb", -std::numeric_limits<float>::infinity(),
                 [&](float* out) { return VQAL_LinToDb(float(value), out); });
}

// ---- listener and engine

int32_t Audio_ListenerGetCount()
{
    return Query("Audio_ListenerGetCount", 0, [&](int32_t* out) { return VQAL_ListenerGetCount(out); });
}
int32_t Audio_ListenerGetData(int32_t index)
{
    return Guarded("Audio_ListenerGetData", -1, [&] {
        float v[12] = {};
        if (Audio_CheckResult(VQAL_ListenerGetData(index, v)) != 0) return -1;
        return CreateDsMap(12, "x", double(v[0]), nullptr, "y", double(v[1]), nullptr, "z", double(v[2]), nullptr,
                           "vx", double(v[3]), nullptr, "vy", double(v[4]), nullptr, "vz", double(v[5]), nullptr,
                           "lookat_x", double(v[6]), nullptr, "lookat_y", double(v[7]), nullptr, "lookat_z",
                           double(v[8]), nullptr, "up_x", double(v[9]), nullptr, "up_y", double(v[10]), nullptr,
                           "up_z", double(v[11]), nullptr);
    });
}
int32_t Audio_ListenerGetInfo(int32_t index)
{
    return Guarded("Audio_ListenerGetInfo", -1, [&] {
        VQALListenerInfo info{};
        if (Audio_CheckResult(VQAL_ListenerGetInfo(index, &info)) != 0) return -1;
        return CreateDsMap(3, "name", 0.0, info.name != nullptr ? info.name : "", "mask", double(info.mask), nullptr,
                           "index", double(info.index), nullptr);
    });
}
float Audio_ListenerGetGain(int32_t index)
{
    return Query("Audio_ListenerGetGain", 0.0f, [&](float* out) { return VQAL_ListenerGetGain(index, out); });
}
void Audio_ListenerSetGain(int32_t index, float gain)
{
    AUDIO_CALL("Audio_ListenerSetGain", VQAL_ListenerSetGain(index, gain));
}
void Audio_ListenerSetPosition(int32_t index, double x, double y, double z)
{
    AUDIO_CALL("Audio_ListenerSetPosition", VQAL_ListenerSetPosition(index, float(x), float(y), float(z)));
}
void Audio_ListenerSetVelocity(int32_t index, double x, double y, double z)
{
    AUDIO_CALL("Audio_ListenerSetVelocity", VQAL_ListenerSetVelocity(index, float(x), float(y), float(z)));
}
void Audio_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY, double upZ)
{
    AUDIO_CALL("Audio_ListenerSetOrientation", VQAL_ListenerSetOrientation(index, float(atX), float(atY), float(atZ),
                                                                          float(upX), float(upY), float(upZ)));
}
uint32_t Audio_ListenerGetGlobalMask()
{
    return Query("Audio_ListenerGetGlobalMask", 0u, [&](uint32_t* out) { return VQAL_ListenerGetGlobalMask(out); });
}
void Audio_ListenerSetGlobalMask(uint32_t mask) { AUDIO_CALL("Audio_ListenerSetGlobalMask", VQAL_ListenerSetGlobalMask(mask)); }
bool Audio_EngineIsAvailable()
{
    return Query("Audio_EngineIsAvailable", false, [&](bool* out) { return VQAL_EngineIsAvailable(out); });
}
void Audio_EngineSetFalloffModel(int32_t model)
{
    AUDIO_CALL("Audio_EngineSetFalloffModel", VQAL_EngineSetFalloffModel(model));
}
void Audio_EngineSetNumVoices(int32_t count) { AUDIO_CALL("Audio_EngineSetNumVoices", VQAL_EngineSetNumVoices(count)); }
void Audio_EngineSetDebugMode(bool on) { AUDIO_CALL("Audio_EngineSetDebugMode", VQAL_EngineSetDebugMode(on)); }
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return Guarded("Audio_EngineGetNumEmitters", 0, [&] {
        int32_t last = -1, size = 0, active = 0;
        if (Audio_CheckResult(VQAL_EngineGetNumEmitters(&last, &size, &active)) != 0) return 0;
        if (highest != nullptr) *highest = last;
        if (allocated != nullptr) *allocated = size;
        return active;
    });
}
std::vector<VQALDebugEntry> Audio_EngineGetDebugInfo()
{
    return Guarded("Audio_EngineGetDebugInfo", std::vector<VQALDebugEntry>{}, [&] {
        std::vector<VQALDebugEntry> entries;
        int32_t count = 0;
        if (Audio_CheckResult(VQAL_EngineGetDebugInfoCount(&count)) != 0 || count <= 0) return entries;
        entries.resize(static_cast<size_t>(count));
        if (Audio_CheckResult(VQAL_EngineGetDebugInfo(entries.data())) != 0) entries.clear();
        return entries;
    });
}
void Audio_SubTick() { AUDIO_CALL("Audio_SubTick", VQAL_SubTick()); }

// ---- groups

bool Audio_GroupUnload(int32_t group)
{
    return Guarded("Audio_GroupUnload", false, [&] { return Audio_CheckResult(VQAL_GroupUnload(group)) == 0; });
}
bool Audio_GroupIsLoaded(int32_t group)
{
    return Query("Audio_GroupIsLoaded", -1, [&](int32_t* out) { return VQAL_GroupGetState(group, out); }) == 2;
}
double Audio_GroupGetLoadProgress(int32_t group)
{
    return Query("Audio_GroupGetLoadProgress", 0.0, [&](double* out) { return VQAL_GroupGetLoadProgress(group, out); });
}
std::string Audio_GroupGetName(int32_t group)
{
    const char* name =
        Query<const char*>("Audio_GroupGetName", nullptr, [&](const char** out) { return VQAL_GroupGetName(group, out); });
    return name != nullptr ? name : "<undefined>";
}
float Audio_GroupGetGain(int32_t group)
{
    return Query("Audio_GroupGetGain", 0.0f, [&](float* out) { return VQAL_GroupGetGain(group, out); });
}
void Audio_GroupSetGain(int32_t group, float gain, int32_t ms)
{
    AUDIO_CALL("Audio_GroupSetGain", VQAL_GroupSetGain(group, gain, ms));
}
void Audio_GroupStopAll(int32_t group) { AUDIO_CALL("Audio_GroupStopAll", VQAL_GroupStopAll(group)); }
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group)
{
    return Guarded("Audio_GroupGetAssetIds", std::vector<int32_t>{}, [&] {
        std::vector<int32_t> ids;
        int32_t count = 0;
        if (Audio_CheckResult(VQAL_GroupGetNumAssets(group, &count)) != 0 || count <= 0) return ids;
        ids.resize(static_cast<size_t>(count));
        if (Audio_CheckResult(VQAL_GroupGetAssetIds(group, ids.data())) != 0) ids.clear();
        return ids;
    });
}

// ---- buffer sounds and queues

int32_t Audio_BufferSoundCreate(int32_t index, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels)
{
    return Guarded("Audio_BufferSoundCreate", -1, [&] {
        static const char* const kName = "audio_create_buffer_sound";
        IBuffer* buffer = CheckBufferPiece(kName, index, offset, length, false, [&] {
            if (!FormatValid(format)) {
                RuntimeError("%s: unsupported format (use buffer_u8 or buffer_s16)\n", kName);
                return false;
            }
            if (!RateInRange(rate)) {
                RuntimeError("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", kName);
                return false;
            }
            return true;
        });
        if (buffer == nullptr) return -1;
        if (!ChannelsValid(channels)) {
            RuntimeError("%s: channels should be audio_mono, audio_stereo, or audio_3d", kName);
            return -1;
        }
        if (length <= 0) {
            RuntimeError("%s: length must be greater than zero", kName);
            return -1;
        }
        int32_t id = -1;
        Audio_CheckResult(
            VQAL_BufferSoundCreate(buffer->data, index, LibraryFormat(format), rate, offset, length, channels, &id));
        if (id == -1) return -1;
        ++buffer->audioUseCount;
        return id;
    });
}

bool Audio_BufferSoundFree(int32_t sound)
{
    return Guarded("Audio_BufferSoundFree", false, [&] {
        int32_t bufferIndex = -1;
        if (Audio_CheckResult(VQAL_BufferSoundFree(sound, &bufferIndex)) != 0 || bufferIndex < 0) return false;
        DropAudioUse(bufferIndex);
        return true;
    });
}

int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool events)
{
    return Guarded("Audio_QueueCreate", -1, [&] {
        if (!ChannelsValid(channels)) {
            RuntimeError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
            return -1;
        }
        if (!RateInRange(rate)) {
            RuntimeError("audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
            return -1;
        }
        if (!FormatValid(format)) {
            RuntimeError("audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)");
            return -1;
        }
        int32_t id = -1;
        Audio_CheckResult(VQAL_QueueCreate(LibraryFormat(format), rate, channels, events, &id));
        return id;
    });
}

int32_t Audio_QueueBuffer(int32_t queue, int32_t index, int32_t offset, int32_t length)
{
    return Guarded("Audio_QueueBuffer", -1, [&] {
        static const char* const kName = "audio_queue_sound";
        IBuffer* buffer = CheckBufferPiece(kName, index, offset, length, true, [] { return true; });
        if (buffer == nullptr) return -1;
        if (length <= 0) {
            RuntimeError("%s: length must be greater than zero", kName);
            return -1;
        }
        int32_t id = -1;
        Audio_CheckResult(VQAL_QueueBuffer(queue, buffer->data, index, offset, length, &id));
        if (id != -1) ++buffer->audioUseCount;
        return id;
    });
}

bool Audio_QueueFree(int32_t queue)
{
    return Guarded("Audio_QueueFree", false, [&] {
        if (Audio_CheckResult(VQAL_QueueFree(queue)) != 0) return false;
        Audio_GenerateQueueEvents();
        return true;
    });
}

int32_t Audio_QueueGetNumBuffers(int32_t queue)
{
    return Query("Audio_QueueGetNumBuffers", 0, [&](int32_t* out) { return VQAL_QueueGetNumBuffers(queue, out); });
}

// ---- streams

int32_t Audio_StreamCreate(const char* fileName)
{
    return Guarded("Audio_StreamCreate", -1, [&] {
        char path[1024] = {};
        if (SaveFileExists(fileName))
            ResolveSavePath(path, sizeof path, fileName);
        else if (BundleFileExists(fileName))
            ResolveBundlePath(path, sizeof path, fileName);
        else {
            RuntimeError("audio_create_stream: could not find file '%s'\n", fileName);
            return -1;
        }
        int32_t id = -1;
        if (Audio_CheckResult(VQAL_StreamCreate(path, &id)) != 0) return -1;
        g_streamedSounds.insert(id);
        return id;
    });
}

int32_t Audio_StreamFree(int32_t sound)
{
    return Guarded("Audio_StreamFree", -1, [&] {
        if (Audio_CheckResult(VQAL_StreamFree(sound)) != 0) return -1;
        g_streamedSounds.erase(sound);
        return 1;
    });
}

// ---- sync groups

int32_t Audio_SyncGroupCreate(bool looping)
{
    return Query("Audio_SyncGroupCreate", -1,
                 [&](int32_t* out) { return VQAL_SyncGroupCreate(looping ? 1 : 0, out); });
}
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound)
{
    return Query("Audio_SyncGroupAddSound", -1,
                 [&](int32_t* out) { return VQAL_SyncGroupAddSound(group, sound, out); });
}
void Audio_SyncGroupFree(int32_t g) { AUDIO_CALL("Audio_SyncGroupFree", VQAL_SyncGroupFree(g)); }
void Audio_SyncGroupPlay(int32_t g) { AUDIO_CALL("Audio_SyncGroupPlay", VQAL_SyncGroupPlay(g)); }
void Audio_SyncGroupPause(int32_t g) { AUDIO_CALL("Audio_SyncGroupPause", VQAL_SyncGroupPause(g)); }
void Audio_SyncGroupResume(int32_t g) { AUDIO_CALL("Audio_SyncGroupResume", VQAL_SyncGroupResume(g)); }
void Audio_SyncGroupStop(int32_t g) { AUDIO_CALL("Audio_SyncGroupStop", VQAL_SyncGroupStop(g)); }
float Audio_SyncGroupGetPlaybackPosition(int32_t g)
{
    return Query("Audio_SyncGroupGetPlaybackPosition", 0.0f,
                 [&](float* out) { return VQAL_SyncGroupGetPlaybackPosition(g, out); });
}
bool Audio_SyncGroupIsPlaying(int32_t g)
{
    return Query("Audio_SyncGroupIsPlaying", false, [&](bool* out) { return VQAL_SyncGroupIsPlaying(g, out); });
}
bool Audio_SyncGroupIsPaused(int32_t g)
{
    return Query("Audio_SyncGroupIsPaused", false, [&](bool* out) { return VQAL_SyncGroupIsPaused(g, out); });
}

// ---- inputs

int32_t Audio_InputGetCount()
{
    return Query("Audio_InputGetCount", 0, [&](int32_t* out) { return VQAL_InputGetCount(out); });
}
int32_t Audio_InputGetInfo(int32_t device)
{
    return Guarded("Audio_InputGetInfo", -1, [&] {
        const char* name = nullptr;
        if (Audio_CheckResult(VQAL_InputGetInfo(device, &name)) != 0) return -1;
        return CreateDsMap(5, "name", 0.0, name != nullptr ? name : "", "index", double(device), nullptr,
                           "data_format", double(buffer_s16), nullptr, "sample_rate", 16000.0, nullptr, "channels",
                           0.0, nullptr);
    });
}
int32_t Audio_InputStart(int32_t device)
{
    return Query("Audio_InputStart", -1, [&](int32_t* out) { return VQAL_InputStart(device, out); });
}
int32_t Audio_InputStop(int32_t channel)
{
    return Guarded("Audio_InputStop", -1, [&] { return Audio_CheckResult(VQAL_InputStop(channel)) == 0 ? 0 : -1; });
}
