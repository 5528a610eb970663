#pragma once
// The audible output device: the system's default output through our audio
// device layer. The layer's render callback is this device's render loop: it
// mixes exactly the frames the output asks for, in the output's own format.
#include <cstdint>

#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "compat/audio/audio_device.h"

struct ALCdevice_platform : ALCdevice_struct {
    ~ALCdevice_platform() override;

    // Opens the default output (the name is not used) in the format it prefers;
    // on failure sets the last error to invalid value. A device opened before is
    // closed first.
    void OpenPlayback(const char* name) override;
    // The output runs from the start of the mixing to its stop; these two have
    // nothing of their own to do.
    void StopPlayback() override;
    void StartPlayback() override;
    // Starts and stops the render callback.
    void StartMixThread() override;
    void StopMixThread() override;

    audiodev::OutputDevice* output = nullptr;
};

// The device format code of an output's channel count and sample type.
int32_t PlatformFormatCode(int32_t channels, audiodev::SampleType type);

// One pass of the render loop: catch-up, mix, advance, for exactly frames frames.
void PlatformRender(void* device, void* output, uint32_t frames, const audiodev::Format& format);
