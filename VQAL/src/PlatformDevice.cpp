#include "VQAL/src/PlatformDevice.h"

#include <cstring>

#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/Mixing.h"

namespace {

// Channel counts that have a device format of their own.
bool HasLayout(int32_t channels)
{
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 7 || channels == 8;
}

}  // namespace

int32_t PlatformFormatCode(int32_t channels, audiodev::SampleType type)
{
    int32_t column = type == audiodev::SampleType::F32 ? 2 : type == audiodev::SampleType::S16 ? 1 : 0;
    //                                 8-bit   16-bit  float
    static const int32_t kMono[3] = {0x1100, 0x1101, 0x10010};
    static const int32_t kStereo[3] = {0x1102, 0x1103, 0x10011};
    static const int32_t kQuad[3] = {0x1204, 0x1205, 0x1206};
    static const int32_t k51[3] = {0x120A, 0x120B, 0x120C};
    static const int32_t k61[3] = {0x120D, 0x120E, 0x120F};
    static const int32_t k71[3] = {0x1210, 0x1211, 0x1212};
    switch (channels) {
    case 2: return kStereo[column];
    case 4: return kQuad[column];
    case 6: return k51[column];
    case 7: return k61[column];
    case 8: return k71[column];
    default: return kMono[column];
    }
}

ALCdevice_platform::~ALCdevice_platform()
{
    audiodev::Close(output);
    output = nullptr;
}

void ALCdevice_platform::OpenPlayback(const char*)
{
    // What an earlier open held goes back before the new output is taken.
    audiodev::Close(output);
    output = nullptr;

    audiodev::OpenRequest request;
    request.format = {48000, 2, audiodev::SampleType::F32};
    request.allowChanges = audiodev::kAllowFrequency | audiodev::kAllowChannels | audiodev::kAllowSampleType;
    request.render = PlatformRender;
    request.user = this;
    output = audiodev::Open(request);
    if (output && !HasLayout(audiodev::GetFormat(output).channels)) {
        // A frame of 3, 5 or more than 8 channels has no device format that fills
        // it; take stereo and let the output layer spread it.
        audiodev::Close(output);
        request.allowChanges &= ~audiodev::kAllowChannels;
        output = audiodev::Open(request);
    }
    if (!output) {
        AudioCore_SetError(VQAL_INVALID_VALUE);
        return;
    }
    audiodev::Format granted = audiodev::GetFormat(output);
    frequency = static_cast<uint32_t>(granted.frequency);
    format = PlatformFormatCode(granted.channels, granted.sampleType);
    channelCount = granted.channels;
}

void ALCdevice_platform::StopPlayback() {}
void ALCdevice_platform::StartPlayback() {}

void ALCdevice_platform::StartMixThread() { audiodev::Start(output); }

void ALCdevice_platform::StopMixThread() { audiodev::Stop(output); }

void PlatformRender(void* user, void* output, uint32_t frames, const audiodev::Format& format)
{
    auto* device = static_cast<ALCdevice_platform*>(user);
    // The output hands over its buffer as it was; a pass that mixes nothing (no
    // context or mixer yet) must still leave silence there.
    std::memset(output, format.sampleType == audiodev::SampleType::U8 ? 128 : 0,
                static_cast<size_t>(frames) * static_cast<size_t>(format.FrameBytes()));
    device->CatchUp(frames);
    MixDevice(device, output, frames);
    device->AdvanceSources(frames);
}
