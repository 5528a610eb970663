#pragma once
// Zip archives: unpacking an archive into the save area at once or in the
// background, and building a new archive from files in the background.
//
// The archive format is libzip's. Background work is split between the
// asynchronous buffer loads and saves (main thread, asynchronous pass) and
// job workers (extraction, archive building); each operation ends in exactly
// one asynchronous event 72 with {"id", "status"}: 0 success, -1 failure.
// Every buffer taken for an operation is released on every path.
//
// Entries are outside input: an entry is written only when its target lies
// inside the destination folder (whole components, after normalising), its
// target path fits the path limit, and its size fits a buffer; the others are
// skipped with a console line. Folders and empty files are counted but not
// written.
#include <atomic>
#include <cstdint>

#include "Files/Code/ObjectBase.h"

constexpr int32_t ZIP_ASYNC_EVENT = 72;
// Target paths longer than this are skipped (a cut path names another file).
constexpr int32_t ZIP_PATH_LIMIT = 1023;

struct ZipEntry {
    char* name = nullptr;    // name in the archive (owned)
    char* source = nullptr;  // source path as the script gave it (owned)
    int32_t extra = 0;       // zip_add_file's optional fourth argument; no effect
    int32_t buffer = -1;     // the loaded source while saving
};

// The archive a script builds: zip_create, zip_add_file, zip_save. Kept alive
// by the collector's root container while it saves.
class VQZipFile : public VQSelfDeletingObject {
public:
    explicit VQZipFile(int32_t level);
    ~VQZipFile() override;

    void AddEntry(const char* name, const char* source, int32_t extra);
    bool IsSaving() const { return saving.load(); }

    int32_t requestId = -1;
    int32_t level = 0;
    int32_t entryCount = 0;
    std::atomic<int32_t> pendingLoads{0};
    std::atomic<bool> saving{false};
    char* outputPath = nullptr;
    int32_t outputBuffer = -1;
    int32_t status = 0;
    ZipEntry* entries = nullptr;

private:
    int32_t m_capacity = 0;
};

// The level zip_create keeps: 0..9; anything else logs the level message and
// gives 0.
int32_t Zip_CheckLevel(int32_t level);

// zip_unzip: the number of entries the archive holds (skipped ones counted),
// 0 when it cannot be opened.
int32_t Zip_Unzip(const char* archive, const char* destination);
// zip_unzip_async: the request id, or -1. Inside an open buffer group the
// runtime error is reported and nothing starts.
int32_t Zip_UnzipAsync(const char* archive, const char* destination);
// zip_save: the request id, or -1 (no entries, or no source load started).
// The caller has checked the arguments and that no save is running.
int32_t Zip_Save(VQZipFile* zip, const char* outputPath);

// Each entry of an archive held in memory read whole, as the extraction does,
// without writing anything: the number of entries, -1 when it cannot be
// opened. For the fuzz target and tests.
int32_t Zip_ReadArchiveInMemory(const uint8_t* bytes, int64_t length);
