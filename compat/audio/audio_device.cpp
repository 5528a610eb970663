#include "compat/audio/audio_device.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace audiodev {

class CaptureInput {
public:
    SDL_AudioDeviceID id = 0;
    Format format;
};

class OutputDevice {
public:
    SDL_AudioDeviceID id = 0;
    Format format;
    uint32_t periodFrames = 0;
    RenderCallback render = nullptr;
    void* user = nullptr;
};

namespace {

// Init, Shutdown and the device calls run on one controlling thread; the lock
// keeps the bookkeeping sound should two threads meet anyway.
std::mutex g_initLock;
int32_t g_initCount = 0;
std::atomic<int32_t> g_openDevices{0};

struct Listener {
    int32_t id;
    DeviceListener function;
    void* user;
};

// Listeners are called under this lock, so that once RemoveDeviceListener
// returns the listener can no longer be running.
std::mutex g_listenerLock;
std::vector<Listener> g_listeners;
int32_t g_nextListenerId = 1;

constexpr uint32_t kDefaultPeriodFrames = 512;

void SetError(std::string* error, const char* what)
{
    if (!error) return;
    *error = what;
    const char* reason = SDL_GetError();
    if (reason && *reason) {
        *error += ": ";
        *error += reason;
    }
}

// SDL reports hot-plugging through its event queue; a watch sees every event as
// it is pushed, on the pushing thread, whoever pumps the queue.
int EventWatch(void*, SDL_Event* event)
{
    if (event->type != SDL_AUDIODEVICEADDED && event->type != SDL_AUDIODEVICEREMOVED) return 0;
    DeviceEvent kind = event->type == SDL_AUDIODEVICEADDED ? DeviceEvent::Added : DeviceEvent::Removed;
    bool capture = event->adevice.iscapture != 0;
    std::lock_guard<std::mutex> lock(g_listenerLock);
    for (const Listener& listener : g_listeners) listener.function(listener.user, kind, capture);
    return 0;
}

void RenderTrampoline(void* user, Uint8* stream, int length)
{
    auto* device = static_cast<OutputDevice*>(user);
    int32_t frameBytes = device->format.FrameBytes();
    if (length <= 0 || frameBytes <= 0) return;
    uint32_t frames = static_cast<uint32_t>(length / frameBytes);
    if (device->render) {
        device->render(device->user, stream, frames, device->format);
    } else {
        std::memset(stream, device->format.sampleType == SampleType::U8 ? 128 : 0, static_cast<size_t>(length));
    }
    // A length that is not a whole number of frames leaves a tail; keep it silent.
    size_t written = static_cast<size_t>(frames) * static_cast<size_t>(frameBytes);
    if (written < static_cast<size_t>(length))
        std::memset(stream + written, device->format.sampleType == SampleType::U8 ? 128 : 0,
                    static_cast<size_t>(length) - written);
}

SDL_AudioFormat ToSdl(SampleType type)
{
    switch (type) {
    case SampleType::U8: return AUDIO_U8;
    case SampleType::S16: return AUDIO_S16SYS;
    case SampleType::F32: break;
    }
    return AUDIO_F32SYS;
}

bool FromSdl(SDL_AudioFormat format, SampleType* type)
{
    if (format == AUDIO_U8) {
        *type = SampleType::U8;
    } else if (format == AUDIO_S16SYS) {
        *type = SampleType::S16;
    } else if (format == AUDIO_F32SYS) {
        *type = SampleType::F32;
    } else {
        return false;
    }
    return true;
}

SDL_AudioDeviceID OpenSdl(const OpenRequest& request, OutputDevice* device, int allowed, SDL_AudioSpec* granted)
{
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = request.format.frequency;
    wanted.format = ToSdl(request.format.sampleType);
    wanted.channels = static_cast<Uint8>(request.format.channels);
    wanted.samples = static_cast<Uint16>(request.periodFrames ? request.periodFrames : kDefaultPeriodFrames);
    wanted.callback = RenderTrampoline;
    wanted.userdata = device;
    return SDL_OpenAudioDevice(request.name, 0, &wanted, granted, allowed);
}

}  // namespace

bool Init(std::string* error)
{
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_initCount > 0) {
        ++g_initCount;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        SetError(error, "cannot start the event subsystem");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SetError(error, "cannot start an audio driver");
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        return false;
    }
    SDL_AddEventWatch(EventWatch, nullptr);
    g_initCount = 1;
    return true;
}

void Shutdown()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_initCount == 0) return;
    if (--g_initCount > 0) return;
    SDL_DelEventWatch(EventWatch, nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool IsInitialised()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    return g_initCount > 0;
}

std::string CurrentDriver()
{
    if (!IsInitialised()) return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

namespace {

std::vector<std::string> EnumerateDevices(int capture)
{
    std::vector<std::string> names;
    if (!IsInitialised()) return names;
    int count = SDL_GetNumAudioDevices(capture);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture);
        if (name) names.emplace_back(name);
    }
    return names;
}

// Formats either kind of device can be asked for.
bool CheckFormat(const Format& format, const char* what, std::string* error)
{
    if (format.channels >= 1 && format.channels <= 8 && format.frequency >= 1) return true;
    if (error) *error = what;
    return false;
}

}  // namespace

std::vector<std::string> EnumerateOutputs() { return EnumerateDevices(0); }

OutputDevice* Open(const OpenRequest& request, std::string* error)
{
    if (!CheckFormat(request.format, "unsupported output format", error)) return nullptr;
    if (!Init(error)) return nullptr;
    auto* device = new OutputDevice;
    device->render = request.render;
    device->user = request.user;

    int allowed = 0;
    if (request.allowChanges & kAllowFrequency) allowed |= SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
    if (request.allowChanges & kAllowChannels) allowed |= SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    if (request.allowChanges & kAllowSampleType) allowed |= SDL_AUDIO_ALLOW_FORMAT_CHANGE;
    allowed |= SDL_AUDIO_ALLOW_SAMPLES_CHANGE;

    SDL_AudioSpec granted;
    SDL_zero(granted);
    SDL_AudioDeviceID id = OpenSdl(request, device, allowed, &granted);
    SampleType type = request.format.sampleType;
    if (id != 0 && !FromSdl(granted.format, &type)) {
        // The output prefers a sample type we do not render; let SDL convert ours.
        SDL_CloseAudioDevice(id);
        SDL_zero(granted);
        id = OpenSdl(request, device, allowed & ~SDL_AUDIO_ALLOW_FORMAT_CHANGE, &granted);
        type = request.format.sampleType;
    }
    if (id == 0) {
        SetError(error, "cannot open the audio output");
        delete device;
        Shutdown();
        return nullptr;
    }
    device->id = id;
    device->format.frequency = granted.freq;
    device->format.channels = granted.channels;
    device->format.sampleType = type;
    device->periodFrames = granted.samples;
    g_openDevices.fetch_add(1);
    return device;
}

Format GetFormat(const OutputDevice* device) { return device ? device->format : Format{}; }

uint32_t GetPeriodFrames(const OutputDevice* device) { return device ? device->periodFrames : 0; }

void Start(OutputDevice* device)
{
    if (device) SDL_PauseAudioDevice(device->id, 0);
}

void Stop(OutputDevice* device)
{
    // Pausing takes the device lock, which the output thread holds while it is
    // inside the callback: on return no callback runs.
    if (device) SDL_PauseAudioDevice(device->id, 1);
}

void Close(OutputDevice* device)
{
    if (!device) return;
    SDL_CloseAudioDevice(device->id);
    delete device;
    g_openDevices.fetch_sub(1);
    Shutdown();
}

int32_t OpenDeviceCount() { return g_openDevices.load(); }

// ---- capture inputs ----------------------------------------------------------

std::vector<std::string> EnumerateCaptures() { return EnumerateDevices(1); }

CaptureInput* OpenCapture(const CaptureRequest& request, std::string* error)
{
    if (!CheckFormat(request.format, "unsupported capture format", error)) return nullptr;
    if (!Init(error)) return nullptr;
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = request.format.frequency;
    wanted.format = ToSdl(request.format.sampleType);
    wanted.channels = static_cast<Uint8>(request.format.channels);
    wanted.samples = static_cast<Uint16>(kDefaultPeriodFrames);
    // No callback: SDL queues what it records until SDL_DequeueAudio takes it,
    // converted to the wanted format.
    SDL_AudioSpec granted;
    SDL_zero(granted);
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(request.name, 1, &wanted, &granted, 0);
    if (id == 0) {
        SetError(error, "cannot open the capture input");
        Shutdown();
        return nullptr;
    }
    auto* input = new CaptureInput;
    input->id = id;
    input->format = request.format;
    return input;
}

Format GetCaptureFormat(const CaptureInput* input) { return input ? input->format : Format{}; }

void StartCapture(CaptureInput* input)
{
    if (input) SDL_PauseAudioDevice(input->id, 0);
}

void StopCapture(CaptureInput* input)
{
    if (input) SDL_PauseAudioDevice(input->id, 1);
}

uint32_t QueuedCaptureFrames(CaptureInput* input)
{
    int32_t frameBytes = input ? input->format.FrameBytes() : 0;
    if (frameBytes <= 0) return 0;
    return SDL_GetQueuedAudioSize(input->id) / static_cast<uint32_t>(frameBytes);
}

uint32_t ReadCapture(CaptureInput* input, void* output, uint32_t frames)
{
    int32_t frameBytes = input ? input->format.FrameBytes() : 0;
    if (frameBytes <= 0 || !output || frames == 0) return 0;
    uint32_t bytes = SDL_DequeueAudio(input->id, output, frames * static_cast<uint32_t>(frameBytes));
    return bytes / static_cast<uint32_t>(frameBytes);
}

void CloseCapture(CaptureInput* input)
{
    if (!input) return;
    SDL_CloseAudioDevice(input->id);
    delete input;
    Shutdown();
}

int32_t AddDeviceListener(DeviceListener listener, void* user)
{
    if (!listener) return 0;
    std::lock_guard<std::mutex> lock(g_listenerLock);
    int32_t id = g_nextListenerId++;
    g_listeners.push_back({id, listener, user});
    return id;
}

void RemoveDeviceListener(int32_t id)
{
    std::lock_guard<std::mutex> lock(g_listenerLock);
    for (auto it = g_listeners.begin(); it != g_listeners.end(); ++it) {
        if (it->id == id) {
            g_listeners.erase(it);
            return;
        }
    }
}

}  // namespace audiodev
