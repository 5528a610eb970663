#pragma once
// The silent output device: a thread of its own pulls blocks from the mixer in
// real time, so sources advance and sounds end exactly as with audible output;
// the mixed samples are discarded.
#include "VQAL/src/AudioThread.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"

struct ALCdevice_null : ALCdevice_struct {
    ~ALCdevice_null() override;

    void OpenPlayback(const char* name) override;
    void StopPlayback() override;
    void StartPlayback() override;
    void StartMixThread() override;
    void StopMixThread() override;

    AudioThreadHolder mixThread;
    void* mixBuffer = nullptr;  // one update of mixed output, allocated by the thread
};

// The body of the null device's thread.
int NullMixThread(void* device);
