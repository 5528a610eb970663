#include "VQAL/src/AudioThread.h"

#include "VQAL/src/VQALOps.h"

bool AudioThread_Create(AudioThreadHolder* holder, int (*function)(void*), void* argument)
{
    if (!holder || holder->handle.load()) return false;
    void* handle = nullptr;
    if (!VQAL_ThreadOps().create(&handle, function, argument) || !handle) return false;
    // Until this store the thread sees an empty holder, which never asks it to stop.
    holder->handle.store(handle);
    return true;
}

void AudioThread_Release(AudioThreadHolder* holder)
{
    if (!holder) return;
    void* handle = holder->handle.load();
    if (!handle) return;
    // The holder keeps the handle while the thread is joined, so the thread's
    // own stop question keeps reaching the flag that is being raised.
    VQAL_ThreadOps().joinAndDestroy(handle);
    holder->handle.store(nullptr);
}

bool AudioThread_StopRequested(const AudioThreadHolder* holder)
{
    if (!holder) return false;
    void* handle = holder->handle.load();
    return handle && VQAL_ThreadOps().stopRequested(handle);
}

void AudioThread_Sleep(uint32_t milliseconds) { VQAL_ThreadOps().sleep(milliseconds); }
