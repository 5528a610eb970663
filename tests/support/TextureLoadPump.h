#pragma once
// Drives the texture load manager as the frame loop does: one Update per
// "frame" while the job workers read and decode, until a condition holds.
#include <chrono>
#include <functional>
#include <thread>

#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Run/Startup.h"
#include "Platform/JobManager.h"

namespace textureload {

// The job manager the file reads and decoders run on, made for one test
// and joined at its end.
inline void EnsureJobManager()
{
    if (g_JobManager == nullptr) {
        g_JobManager = new JobManager();
        g_JobManager->Init();
    }
}
inline void DropJobManager()
{
    delete g_JobManager;
    g_JobManager = nullptr;
}

// Frames (each frameMs long) until the condition holds; false after the time
// limit. The frame count is returned through frames when given.
inline bool PumpUntil(const std::function<bool()>& done, int32_t* frames = nullptr, int32_t limitMs = 10000,
                      int32_t frameMs = 1)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int32_t n = 0;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        TextureLoadManager::Get().Update();
        ++n;
        std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    if (frames != nullptr) *frames = n;
    return true;
}

}  // namespace textureload
