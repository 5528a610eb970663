// Zip archives on libzip: synchronous and background extraction into the save
// area, and background building of archives from files.
//
// Threads: the built-ins and every completion of an asynchronous buffer load
// or save run on the main thread; extraction and building run on job workers.
// A worker touches the buffer table only while it holds the frame's buffer
// lock, so it meets the main thread's buffer work only between frames.
// Collector work (the root container) happens on the main thread only: a
// worker hands the end of a save back to the main worker.
#include "Files/Support/Zip.h"

#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Run/Startup.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

// Entries are read in steps no larger than this, so a size that lies costs
// only the bytes that really come out.
constexpr int64_t kReadStep = 1 << 20;

class BufferFrameLock {
public:
    BufferFrameLock() { RunnerMutex_Lock(Buffer_FrameMutex()); }
    ~BufferFrameLock() { RunnerMutex_Unlock(Buffer_FrameMutex()); }
    BufferFrameLock(const BufferFrameLock&) = delete;
    BufferFrameLock& operator=(const BufferFrameLock&) = delete;
};

void PostZipEvent(int32_t id, int32_t status)
{
    const int32_t map = CreateDsMap(2, "id", double(id), nullptr, "status", double(status), nullptr);
    PostAsyncEvent(map, ZIP_ASYNC_EVENT);
}

// A buffer only this code knows: its holds are dropped and it is freed.
void ReleaseOwnBuffer(int32_t index)
{
    if (index < 0) return;
    BufferFrameLock lock;
    if (GetIBuffer(index) != nullptr) Buffer_Free(index);
}

bool PushWorkerJob(JobCallback callback, void* data, bool mainWorker)
{
    return g_JobManager != nullptr && g_JobManager->PushJob(callback, data, -1, nullptr, 0, mainWorker) != -1;
}

// The one file of a finished buffer load or save.
const AsyncFileRequest* OnlyFile(HTTP_REQ_CONTEXT* context)
{
    return static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context)->files;
}
bool RequestSucceeded(HTTP_REQ_CONTEXT* context)
{
    return static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context)->status == 1;
}

// ---- Reading entries.

// The whole of entry `index` into a new memory-manager block of exactly its
// reported size; false (nothing kept) when the library fails or the data ends
// early. Never writes past the reported size.
bool ReadEntry(zip_t* archive, zip_uint64_t index, int64_t size, uint8_t** out)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) return false;
    int64_t capacity = size < kReadStep ? size : kReadStep;
    auto* bytes = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(capacity), __FILE__, __LINE__, false));
    int64_t got = 0;
    bool failed = false;
    while (got < size) {
        if (got == capacity) {
            capacity = capacity * 2 < size ? capacity * 2 : size;
            bytes = static_cast<uint8_t*>(MemoryManager_Resize(bytes, uint64_t(capacity), __FILE__, __LINE__));
        }
        const int64_t asked = capacity - got;
        const zip_int64_t read = zip_fread(file, bytes + got, zip_uint64_t(asked));
        if (read < 0) {
            failed = true;
            break;
        }
        if (read == 0) break;
        if (read < asked && got + read < size) DebugConsole_Printf("read underflow detected\n");
        got += read;
    }
    zip_fclose(file);
    if (failed || got != size) {
        MemoryManager_Free(bytes);
        return false;
    }
    *out = bytes;
    return true;
}

// One entry that passed the checks and was read: its target and bytes (owned
// by whoever takes them).
struct ReadItem {
    std::string target;
    uint8_t* bytes;
    int32_t size;
};

// Walks every entry: builds and checks its target, skips folders and empty
// files, reads the others whole and hands each to `take`. False when any
// entry could not be read.
template <typename Take>
bool ExtractEntries(zip_t* archive, const std::string& destination, const char* archiveName, Take&& take)
{
    bool allRead = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
        if (name == nullptr) continue;
        const std::string target = destination + "/" + name;
        if (target.size() > size_t(ZIP_PATH_LIMIT)) {
            DebugConsole_Printf("UNZIP: Zip entry path is too long and will be ignored: %s\n", target.c_str());
            continue;
        }
        if (!Path_IsInsideDirectory(destination.c_str(), target.c_str())) {
            DebugConsole_Printf("UNZIP: Suspicious zip entry file will be ignored: %s\n", target.c_str());
            continue;
        }
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &info) != 0 || (info.valid & ZIP_STAT_SIZE) == 0) {
            DebugConsole_Printf("UNZIP: Couldn't read zip entry %s in %s\n", name, archiveName);
            allRead = false;
            continue;
        }
        if (info.size == 0) continue;
        if (info.size > zip_uint64_t(INT32_MAX)) {
            DebugConsole_Printf("UNZIP: Zip entry is too large and will be ignored: %s\n", target.c_str());
            continue;
        }
        uint8_t* bytes = nullptr;
        if (!ReadEntry(archive, zip_uint64_t(i), int64_t(info.size), &bytes)) {
            DebugConsole_Printf("UNZIP: Couldn't read zip entry %s in %s\n", name, archiveName);
            allRead = false;
            continue;
        }
        take(ReadItem{target, bytes, int32_t(info.size)});
    }
    return allRead;
}

zip_t* OpenInMemory(const uint8_t* bytes, int64_t length)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes, zip_uint64_t(length), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr && source != nullptr) zip_source_free(source);
    zip_error_fini(&error);
    return archive;
}

// ---- Background extraction.

struct UnzipItem {
    char* path;  // owned
    int32_t buffer;
};

struct UnzipJob {
    UnzipJob(const char* archiveName, const char* destinationFolder)
        : archive(String_Duplicate(archiveName)), destination(String_Duplicate(destinationFolder))
    {
    }
    // Frees the paths and every item buffer.
    ~UnzipJob()
    {
        for (UnzipItem& item : items) {
            ReleaseOwnBuffer(item.buffer);
            MemoryManager_Free(item.path);
        }
        MemoryManager_Free(archive);
        MemoryManager_Free(destination);
    }
    UnzipJob(const UnzipJob&) = delete;
    UnzipJob& operator=(const UnzipJob&) = delete;

    int32_t requestId = -1;
    char* archive;
    char* destination;
    int32_t buffer = -1;
    std::atomic<int32_t> pendingWrites{0};
    std::atomic<int32_t> status{0};
    std::vector<UnzipItem> items;
};

void EndUnzip(UnzipJob* job, int32_t status)
{
    PostZipEvent(job->requestId, status);
    delete job;
}

int32_t OnUnzipFileWritten(HTTP_REQ_CONTEXT* context, void* userData, int32_t*)
{
    auto* job = static_cast<UnzipJob*>(userData);
    const AsyncFileRequest* file = OnlyFile(context);
    const bool exists = GetIBuffer(file->bufferIndex) != nullptr;
    bool failed = false;
    if (RequestSucceeded(context)) {
        if (exists) {
            Buffer_DropUse(file->bufferIndex);
        } else {
            DebugConsole_Printf("File %s written, but buffer %d no longer exists\n", file->fileName, file->bufferIndex);
            failed = true;
        }
    } else {
        failed = true;
        if (exists) {
            DebugConsole_Printf("Couldn't write file: %s\n", file->fileName);
            Buffer_DropUse(file->bufferIndex);
        } else {
            DebugConsole_Printf("Couldn't write file: %s - buffer %d no longer exists\n", file->fileName,
                                file->bufferIndex);
        }
    }
    if (failed) job->status = -1;
    if (--job->pendingWrites == 0) EndUnzip(job, job->status);
    return -1;
}

// Main worker: one asynchronous save per extracted item. An archive whose
// entries were all skipped still ends in its event.
void WriteUnzipItems(void* data)
{
    auto* job = static_cast<UnzipJob*>(data);
    job->pendingWrites = int32_t(job->items.size()) + 1;  // held until every save has started
    for (UnzipItem& item : job->items) {
        const int32_t id = item.buffer >= 0 ? Buffer_SaveAsyncRequest(item.buffer, item.path, 0, -1,
                                                                       &OnUnzipFileWritten, job, nullptr, false,
                                                                       nullptr)
                                            : -1;
        if (id >= 0) continue;
        job->status = -1;
        if (item.buffer >= 0) Buffer_DropUse(item.buffer);
        --job->pendingWrites;
    }
    if (--job->pendingWrites == 0) EndUnzip(job, job->status);
}

void ExtractUnzipJob(void* data)
{
    auto* job = static_cast<UnzipJob*>(data);
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    {
        BufferFrameLock lock;
        if (IBuffer* buffer = GetIBuffer(job->buffer)) {
            bytes = buffer->data;
            length = buffer->usedSize;
        }
    }
    zip_t* archive = bytes != nullptr ? OpenInMemory(bytes, length) : nullptr;
    if (archive == nullptr) {
        ReleaseOwnBuffer(job->buffer);
        DebugConsole_Printf("Unable to open %s for decompression\n", job->archive);
        EndUnzip(job, -1);
        return;
    }
    const bool allRead = ExtractEntries(archive, job->destination, job->archive, [&](ReadItem item) {
        int32_t index = -1;
        {
            BufferFrameLock lock;
            index = Buffer_CreateFromMemory(item.bytes, item.size, true, buffer_fixed, 1);
            if (IBuffer* made = GetIBuffer(index)) ++made->useCount;
        }
        if (index < 0) {
            MemoryManager_Free(item.bytes);
            DebugConsole_Printf("Couldn't allocate buffer for file %s in zip %s\n", item.target.c_str(), job->archive);
        }
        job->items.push_back(UnzipItem{String_Duplicate(item.target.c_str()), index});
    });
    zip_discard(archive);
    ReleaseOwnBuffer(job->buffer);
    job->buffer = -1;
    if (!allRead) job->status = -1;
    if (!PushWorkerJob(&WriteUnzipItems, job, true)) {
        DebugConsole_Printf("Unable to start job to write files from zip %s\n", job->archive);
        EndUnzip(job, -1);
    }
}

int32_t OnUnzipArchiveLoaded(HTTP_REQ_CONTEXT* context, void* userData, int32_t*)
{
    auto* job = static_cast<UnzipJob*>(userData);
    const AsyncFileRequest* file = OnlyFile(context);
    job->requestId = context->id;
    if (!RequestSucceeded(context)) {
        DebugConsole_Printf("Couldn't load zip file: %s\n", job->archive);
    } else if (GetIBuffer(file->bufferIndex) == nullptr) {
        DebugConsole_Printf("Couldn't load zip file: %s, as buffer %d no longer exists\n", job->archive,
                            file->bufferIndex);
    } else {
        // The load's hold on the buffer passes to the extraction.
        job->buffer = file->bufferIndex;
        job->pendingWrites = 0;
        if (PushWorkerJob(&ExtractUnzipJob, job, false)) return -1;
        job->status = -1;
    }
    if (GetIBuffer(file->bufferIndex) != nullptr) Buffer_DropUse(file->bufferIndex);
    ReleaseOwnBuffer(file->bufferIndex);
    job->buffer = -1;
    EndUnzip(job, -1);
    return -1;
}

// ---- Background building.

// The end of a save, on the main thread: its event, every buffer it took
// released, and the zip free to be saved again or collected.
void EndSave(VQZipFile* zip)
{
    PostZipEvent(zip->requestId, zip->status);
    ReleaseOwnBuffer(zip->outputBuffer);
    zip->outputBuffer = -1;
    for (int32_t i = 0; i < zip->entryCount; ++i) {
        ReleaseOwnBuffer(zip->entries[i].buffer);
        zip->entries[i].buffer = -1;
    }
    zip->saving = false;
    GC_RemoveFromRootContainer(zip);
}

int32_t OnZipWritten(HTTP_REQ_CONTEXT* context, void* userData, int32_t*)
{
    auto* zip = static_cast<VQZipFile*>(userData);
    const AsyncFileRequest* file = OnlyFile(context);
    const bool exists = GetIBuffer(file->bufferIndex) != nullptr;
    if (RequestSucceeded(context)) {
        if (!exists) {
            DebugConsole_Printf("File %s written, but buffer %d no longer exists\n", file->fileName, file->bufferIndex);
            zip->status = -1;
        }
    } else {
        zip->status = -1;
        if (exists)
            DebugConsole_Printf("Couldn't write file: %s\n", file->fileName);
        else
            DebugConsole_Printf("Couldn't write file: %s - buffer %d no longer exists\n", file->fileName,
                                file->bufferIndex);
    }
    EndSave(zip);
    return -1;
}

// Main worker: writes the built archive, or ends a save that failed.
void WriteZipOutput(void* data)
{
    auto* zip = static_cast<VQZipFile*>(data);
    if (zip->status == 0 && Buffer_SaveAsyncRequest(zip->outputBuffer, zip->outputPath, 0, -1, &OnZipWritten, zip,
                                                     nullptr, false, nullptr) >= 0)
        return;
    zip->status = -1;
    EndSave(zip);
}

// The archive of the entries whose sources loaded, as bytes in a new
// memory-manager block; false after the console line when it cannot be made.
bool BuildArchive(VQZipFile* zip, uint8_t** out, int64_t* length)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = nullptr;
    if (output != nullptr) {
        zip_source_keep(output);
        archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
    }
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (output != nullptr) zip_source_free(output);
        DebugConsole_Printf("Couldn't start creation of zip: %s\n", zip->outputPath);
        return false;
    }
    for (int32_t i = 0; i < zip->entryCount; ++i) {
        const uint8_t* bytes = nullptr;
        int64_t size = 0;
        {
            BufferFrameLock lock;
            IBuffer* buffer = GetIBuffer(zip->entries[i].buffer);
            if (buffer == nullptr) continue;
            bytes = buffer->data;
            size = buffer->usedSize;
        }
        zip_source_t* source = zip_source_buffer(archive, bytes, zip_uint64_t(size), 0);
        if (source == nullptr) continue;
        if (zip_file_add(archive, zip->entries[i].name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
            zip_source_free(source);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(output);
        DebugConsole_Printf("Couldn't finish creation of zip: %s\n", zip->outputPath);
        return false;
    }
    zip_stat_t info;
    zip_stat_init(&info);
    bool read = false;
    if (zip_source_open(output) == 0) {
        if (zip_source_stat(output, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0 &&
            info.size <= zip_uint64_t(INT32_MAX)) {
            *length = int64_t(info.size);
            *out = static_cast<uint8_t*>(MemoryManager_Allocate(info.size + 1, __FILE__, __LINE__, false));
            read = zip_source_read(output, *out, info.size) == zip_int64_t(info.size);
            if (!read) MemoryManager_Free(*out);
        }
        zip_source_close(output);
    }
    zip_source_free(output);
    if (!read) DebugConsole_Printf("Couldn't finish creation of zip: %s\n", zip->outputPath);
    return read;
}

void BuildZipJob(void* data)
{
    auto* zip = static_cast<VQZipFile*>(data);
    bool outputExists = false;
    {
        BufferFrameLock lock;
        outputExists = GetIBuffer(zip->outputBuffer) != nullptr;
    }
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (!outputExists) {
        DebugConsole_Printf("Couldn't save buffers for zip: %s\n", zip->outputPath);
        zip->status = -1;
    } else if (!BuildArchive(zip, &bytes, &length)) {
        zip->status = -1;
    } else {
        BufferFrameLock lock;
        IBuffer* output = GetIBuffer(zip->outputBuffer);
        if (output == nullptr || output->WriteBytes(bytes, 1, int32_t(length)) != int32_t(length)) zip->status = -1;
        MemoryManager_Free(bytes);
    }
    if (!PushWorkerJob(&WriteZipOutput, zip, true)) {
        // Without the main worker the save cannot end on the main thread.
        DebugConsole_Printf("Unable to start job to write zip file %s\n", zip->outputPath);
    }
}

int32_t OnZipSourceLoaded(HTTP_REQ_CONTEXT* context, void* userData, int32_t*)
{
    auto* zip = static_cast<VQZipFile*>(userData);
    const AsyncFileRequest* file = OnlyFile(context);
    if (!RequestSucceeded(context)) {
        DebugConsole_Printf("Couldn't load file: %s to add to zip: %s\n", file->fileName, zip->outputPath);
        zip->status = -1;
    } else if (GetIBuffer(file->bufferIndex) == nullptr) {
        DebugConsole_Printf("Couldn't load file: %s, as buffer %d no longer exists\n", file->fileName,
                            file->bufferIndex);
        zip->status = -1;
    }
    if (GetIBuffer(file->bufferIndex) != nullptr) Buffer_DropUse(file->bufferIndex);
    if (--zip->pendingLoads != 0) return -1;
    if (zip->status == 0 && PushWorkerJob(&BuildZipJob, zip, false)) return -1;
    zip->status = -1;
    EndSave(zip);
    return -1;
}

void FreeEntries(ZipEntry* entries, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        ReleaseOwnBuffer(entries[i].buffer);
        MemoryManager_Free(entries[i].name);
        MemoryManager_Free(entries[i].source);
    }
    MemoryManager_Free(entries);
}

}  // namespace

// ---- VQZipFile

VQZipFile::VQZipFile(int32_t zipLevel) : VQSelfDeletingObject(0, OBJECT_DEFAULT_SLOT_KIND), level(zipLevel)
{
    Register();
    m_kind = OBJECT_KIND_ZIP_FILE;
}

VQZipFile::~VQZipFile()
{
    FreeEntries(entries, entryCount);
    entries = nullptr;
    entryCount = 0;
    MemoryManager_Free(outputPath);
    outputPath = nullptr;
    ReleaseOwnBuffer(outputBuffer);
    outputBuffer = -1;
    if (m_tableIndex >= 0) {
        GC_NoteObjectFreed(this);
        g_GCObjectTable.Recycle(m_tableIndex);
        m_tableIndex = -1;
    }
}

void VQZipFile::AddEntry(const char* name, const char* source, int32_t extra)
{
    if (entryCount == m_capacity) {
        const int32_t capacity = m_capacity == 0 ? 4 : m_capacity * 2;
        entries = static_cast<ZipEntry*>(
            MemoryManager_Resize(entries, uint64_t(capacity) * sizeof(ZipEntry), __FILE__, __LINE__));
        m_capacity = capacity;
    }
    entries[entryCount++] = ZipEntry{String_Duplicate(name), String_Duplicate(source), extra, -1};
}

// ---- Entry points.

int32_t Zip_CheckLevel(int32_t level)
{
    if (uint32_t(level) <= 9u) return level;
    DebugConsole_Printf(
        "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting to "
        "default\n",
        level);
    return 0;
}

int32_t Zip_Unzip(const char* archiveName, const char* destinationName)
{
    std::string archivePath;
    ResolveExistingPath(archivePath, archiveName, true);
    std::string destination;
    ResolveSavePath(destination, destinationName);
    int error = 0;
    zip_t* archive = archivePath.empty() ? nullptr : zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        DebugConsole_Printf("Unable to open %s for decompression\n", archivePath.c_str());
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    ExtractEntries(archive, destination, archivePath.c_str(), [](ReadItem item) {
        if (!WriteSaveFile(item.target.c_str(), item.bytes, item.size))
            DebugConsole_Printf("UNZIP: Failed to write compressed file entry :o\n");
        MemoryManager_Free(item.bytes);
    });
    zip_discard(archive);
    return count > INT32_MAX ? INT32_MAX : int32_t(count);
}

int32_t Zip_UnzipAsync(const char* archiveName, const char* destinationName)
{
    if (Buffer_AsyncGroupIsOpen()) {
        RuntimeError(
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return -1;
    }
    std::string archivePath;
    ResolveExistingPath(archivePath, archiveName, true);
    std::string destination;
    ResolveSavePath(destination, destinationName);
    auto* job = new UnzipJob(archivePath.c_str(), destination.c_str());
    job->buffer = Buffer_Create(0, buffer_grow, 1);
    // The load finds the archive by the same area rules, from the name given.
    const int32_t id = Buffer_LoadAsyncRequest(job->buffer, archiveName, 0, -1, &OnUnzipArchiveLoaded, job, nullptr,
                                               false, nullptr);
    if (id < 0) {
        ReleaseOwnBuffer(job->buffer);
        delete job;
    }
    return id;
}

int32_t Zip_Save(VQZipFile* zip, const char* outputPath)
{
    zip->status = 0;
    GC_AddToRootContainer(zip);
    MemoryManager_Free(zip->outputPath);
    zip->outputPath = String_Duplicate(outputPath);
    zip->saving = true;
    ReleaseOwnBuffer(zip->outputBuffer);
    zip->outputBuffer = Buffer_Create(0, buffer_grow, 1);
    if (zip->outputBuffer < 0) {
        zip->saving = false;
        GC_RemoveFromRootContainer(zip);
        RuntimeError("zip_save() - couldn't create buffer for output zip");
        return -1;
    }
    zip->requestId = -1;
    zip->pendingLoads = zip->entryCount;
    int32_t started = 0;
    for (int32_t i = 0; i < zip->entryCount; ++i) {
        ZipEntry& entry = zip->entries[i];
        ReleaseOwnBuffer(entry.buffer);
        entry.buffer = Buffer_Create(0, buffer_grow, 1);
        const int32_t id = Buffer_LoadAsyncRequest(entry.buffer, entry.source, 0, -1, &OnZipSourceLoaded, zip,
                                                   nullptr, false, nullptr);
        if (id < 0) {
            --zip->pendingLoads;
            ReleaseOwnBuffer(entry.buffer);
            entry.buffer = -1;
            continue;
        }
        if (started++ == 0) zip->requestId = id;
    }
    if (started > 0) return zip->requestId;
    zip->saving = false;
    ReleaseOwnBuffer(zip->outputBuffer);
    zip->outputBuffer = -1;
    GC_RemoveFromRootContainer(zip);
    return -1;
}

int32_t Zip_ReadArchiveInMemory(const uint8_t* bytes, int64_t length)
{
    zip_t* archive = OpenInMemory(bytes, length);
    if (archive == nullptr) return -1;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    ExtractEntries(archive, "/fuzz", "memory", [](ReadItem item) { MemoryManager_Free(item.bytes); });
    zip_discard(archive);
    return count > INT32_MAX ? INT32_MAX : int32_t(count);
}
