#include "VQAL/src/NullDevice.h"

#include "VQAL/src/AudioClock.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"
#include "VQAL/src/VQOpenAL/Mixing.h"

ALCdevice_null::~ALCdevice_null()
{
    AudioThread_Release(&mixThread);
    VQAL_Free(mixBuffer);
    mixBuffer = nullptr;
}

void ALCdevice_null::OpenPlayback(const char*) {}
void ALCdevice_null::StopPlayback() {}
void ALCdevice_null::StartPlayback() {}

void ALCdevice_null::StartMixThread() { AudioThread_Create(&mixThread, NullMixThread, this); }

void ALCdevice_null::StopMixThread() { AudioThread_Release(&mixThread); }

int NullMixThread(void* argument)
{
    auto* device = static_cast<ALCdevice_null*>(argument);
    const uint32_t update = device->updateFrames;
    const uint32_t rate = device->frequency;
    if (update == 0 || rate == 0) return 0;
    VQAL_Free(device->mixBuffer);
    size_t bytes = static_cast<size_t>(FormatBytesPerSample(device->format)) *
                   static_cast<size_t>(FormatChannels(device->format)) * update;
    device->mixBuffer = VQAL_Allocate(bytes);
    if (!device->mixBuffer) return 0;

    int64_t start = AudioClock_Now();
    const double period = static_cast<double>(update) / static_cast<double>(rate);
    // One update's length rounded down to whole microseconds.
    const int64_t step = static_cast<int64_t>(period * 1000000.0) * 1000;
    if (AudioThread_StopRequested(&device->mixThread)) return 0;
    for (;;) {
        int64_t due = static_cast<int64_t>(static_cast<double>(AudioClock_Now() - start) / 1e9 * rate);
        if (due < static_cast<int64_t>(update)) {
            AudioThread_Sleep(1);
        } else {
            while (due >= static_cast<int64_t>(update)) {
                MixDevice(device, device->mixBuffer, update);
                device->AdvanceSources(update);
                due -= update;
                start += step;
            }
        }
        if (AudioThread_StopRequested(&device->mixThread)) break;
    }
    return 0;
}
