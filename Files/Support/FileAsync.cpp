// Whole-file reads on a job worker.
#include <cstring>

#include "Files/Run/Startup.h"
#include "Files/Support/FileAreas.h"
#include "Platform/JobManager.h"

namespace {

struct FileReadJob {
    char* path;
    FileReadCallback callback;
    uint64_t user;
};

void RunFileRead(void* record)
{
    auto* job = static_cast<FileReadJob*>(record);
    int32_t size = 0;
    char* data = ReadWholeFile(job->path, &size);
    job->callback(data, data != nullptr ? size : 0, job->user);
    delete[] job->path;
    delete job;
}

}  // namespace

bool LoadBundleFileAsync(const char* path, FileReadCallback callback, uint64_t user)
{
    if (path == nullptr || callback == nullptr || g_JobManager == nullptr) return false;
    const size_t length = std::strlen(path);
    auto* job = new FileReadJob{new char[length + 1], callback, user};
    std::memcpy(job->path, path, length + 1);
    if (g_JobManager->PushJob(&RunFileRead, job, -1, nullptr, 0, false) == -1) {
        delete[] job->path;
        delete job;
        return false;
    }
    return true;
}
