// The decode jobs: a decoder run on a job-manager worker, calling back on that
// worker with the pixels (or null, -1, -1).
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Run/Startup.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

void Finish(DecodeJob* job, uint8_t* pixels, int32_t w, int32_t h)
{
    if (!pixels) w = h = -1;
    reinterpret_cast<DecodeCallback>(job->callback)(pixels, w, h, job->userData);
    delete job;
}

void FinishWithFlag(DecodeJob* job, uint8_t* pixels, int32_t w, int32_t h)
{
    if (!pixels) w = h = -1;
    reinterpret_cast<DecodeCallbackFlag>(job->callback)(pixels, w, h, job->userData, job->flag);
    delete job;
}

void DecodeJob_PNG(void* record)
{
    auto* job = static_cast<DecodeJob*>(record);
    const int32_t size = int32_t(job->size > 0x7FFFFFFFu ? 0x7FFFFFFFu : job->size);
    PNGDecoder header;
    header.data = job->data;
    header.size = size;
    const bool known = ReadPNGInfo(&header);
    PNGDecoder_Destroy(&header, false);
    if (!known || header.width <= 0 || header.height <= 0 || header.width > kImageMaxDimension ||
        header.height > kImageMaxDimension) {
        Finish(job, nullptr, -1, -1);
        return;
    }
    auto* block = static_cast<uint8_t*>(
        MemoryManager_Allocate(uint64_t(header.width) * uint64_t(header.height) * 4, __FILE__, __LINE__, true));
    PNGDecoder d;
    d.data = job->data;
    d.size = size;
    d.pixels = block;
    d.pixelsHandedIn = 1;
    // The header read above fixed the block's size: an image that differs now is refused.
    const bool ok = ReadPNG(&d) && d.width == header.width && d.height == header.height;
    PNGDecoder_Destroy(&d, true);
    if (!ok) {
        MemoryManager_Free(block);
        Finish(job, nullptr, -1, -1);
        return;
    }
    int32_t w = d.width, h = d.height;
    if (job->flag) Image_HalveByScale(block, &w, &h, g_TextureGlobalScale.load());
    Finish(job, block, w, h);
}

void DecodeJob_QOI(void* record)
{
    auto* job = static_cast<DecodeJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* pixels = DecodeQOI(job->data, job->size, &w, &h);
    FinishWithFlag(job, pixels, w, h);
}

void DecodeJob_JPEG(void* record)
{
    auto* job = static_cast<DecodeJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* pixels = ReadJPEG(job->data, job->size, &w, &h);
    FinishWithFlag(job, pixels, w, h);
}

void DecodeJob_GIF(void* record)
{
    auto* job = static_cast<DecodeJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* pixels = ReadGIF(job->data, job->size, &w, &h, 0, true);
    Finish(job, pixels, w, h);
}

bool Queue(JobCallback body, const void* data, uint32_t size, void* callback, uint64_t userData, int32_t token,
           bool flag)
{
    if (!data || size == 0 || !callback || !g_JobManager) return false;
    auto* job = new DecodeJob{static_cast<const uint8_t*>(data), size, uint8_t(flag ? 1 : 0), callback, userData};
    if (g_JobManager->PushJob(body, job, token, nullptr, 0, false) == -1) {
        delete job;
        return false;
    }
    return true;
}

}  // namespace

bool DecodePNGAsync(const void* data, uint32_t size, DecodeCallback callback, uint64_t userData, int32_t token,
                    bool flag)
{
    return Queue(&DecodeJob_PNG, data, size, reinterpret_cast<void*>(callback), userData, token, flag);
}

bool DecodeQOIAsync(const void* data, uint32_t size, DecodeCallbackFlag callback, uint64_t userData, int32_t token,
                    bool flag)
{
    return Queue(&DecodeJob_QOI, data, size, reinterpret_cast<void*>(callback), userData, token, flag);
}

bool DecodeJPEGAsync(const void* data, uint32_t size, DecodeCallbackFlag callback, uint64_t userData, int32_t token,
                     bool flag)
{
    return Queue(&DecodeJob_JPEG, data, size, reinterpret_cast<void*>(callback), userData, token, flag);
}

bool DecodeGIFAsync(const void* data, uint32_t size, DecodeCallback callback, uint64_t userData, int32_t token,
                    bool flag)
{
    return Queue(&DecodeJob_GIF, data, size, reinterpret_cast<void*>(callback), userData, token, flag);
}
