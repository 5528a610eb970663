#pragma once
// Our own small audio layer. It enumerates the outputs, opens one with a
// render callback that is asked for exactly the frames the output needs next,
// in the output's own format, starts and stops it, closes it, and tells
// listeners when outputs appear or go away. It also lists and opens capture
// inputs, which queue what they record until it is read. It is backed by SDL2 audio (the
// driver is chosen by SDL, e.g. through SDL_AUDIODRIVER) and knows nothing of
// its callers.
//
// Threads: the render callback runs on the output's own thread; device
// listeners run on whatever thread the platform reports changes on. Every other
// call belongs to one controlling thread.
#include <cstdint>
#include <string>
#include <vector>

namespace audiodev {

// Sample types an output can take; the value is the size of one sample in bytes.
enum class SampleType : int32_t {
    U8 = 1,   // unsigned 8-bit, silence 128
    S16 = 2,  // signed 16-bit, native byte order
    F32 = 4,  // 32-bit float, native byte order
};

inline int32_t BytesPerSample(SampleType type) { return static_cast<int32_t>(type); }

struct Format {
    int32_t frequency = 48000;
    int32_t channels = 2;
    SampleType sampleType = SampleType::F32;

    int32_t FrameBytes() const { return channels * BytesPerSample(sampleType); }
};

// Parts of the requested format that the output may replace by its own.
enum AllowChange : uint32_t {
    kAllowFrequency = 1u << 0,
    kAllowChannels = 1u << 1,
    kAllowSampleType = 1u << 2,
};

// Fills exactly `frames` frames of `format` at `output`. Runs on the output's thread.
using RenderCallback = void (*)(void* user, void* output, uint32_t frames, const Format& format);

struct OpenRequest {
    const char* name = nullptr;  // an enumerated output name; null: the default output
    Format format;               // wanted format
    uint32_t allowChanges = 0;   // AllowChange bits
    uint32_t periodFrames = 0;   // frames per callback wanted; 0: the layer's default
    RenderCallback render = nullptr;
    void* user = nullptr;
};

class OutputDevice;

// Reference-counted start and stop of the platform's audio. Init fails (and
// takes no reference) when no audio driver can be started; the reason goes to
// error when it is given.
bool Init(std::string* error = nullptr);
void Shutdown();
bool IsInitialised();
// The running driver's name, or "" when not initialised.
std::string CurrentDriver();

// Names of the outputs the platform lists (empty when it lists none or is not
// initialised).
std::vector<std::string> EnumerateOutputs();

// Opens an output, stopped; it holds a reference on Init for its life. Null on
// failure, with the reason in error when it is given. The granted format is one
// of the three sample types whatever the platform prefers.
OutputDevice* Open(const OpenRequest& request, std::string* error = nullptr);
Format GetFormat(const OutputDevice* device);
uint32_t GetPeriodFrames(const OutputDevice* device);
// Begins calling the render callback.
void Start(OutputDevice* device);
// Stops calling it; on return no call is in progress and none follows until Start.
void Stop(OutputDevice* device);
// Stops the output and releases everything it holds; null is ignored.
void Close(OutputDevice* device);
// Outputs open now (what this layer holds of the platform).
int32_t OpenDeviceCount();

// ---- capture inputs ----------------------------------------------------------

class CaptureInput;

// Names of the capture inputs the platform lists (empty when it lists none or
// is not initialised).
std::vector<std::string> EnumerateCaptures();

struct CaptureRequest {
    const char* name = nullptr;  // an enumerated input name; null: the default input
    Format format;               // wanted format; recorded audio is converted to it
};

// Opens a capture input, paused; it holds a reference on Init for its life.
// Null on failure, with the reason in error when it is given.
CaptureInput* OpenCapture(const CaptureRequest& request, std::string* error = nullptr);
Format GetCaptureFormat(const CaptureInput* input);
// Recording begins and pauses; a paused input queues nothing.
void StartCapture(CaptureInput* input);
void StopCapture(CaptureInput* input);
// Whole frames recorded and not yet read.
uint32_t QueuedCaptureFrames(CaptureInput* input);
// Reads at most frames whole frames into output; returns the frames read.
uint32_t ReadCapture(CaptureInput* input, void* output, uint32_t frames);
// Stops the input and releases everything it holds; null is ignored.
void CloseCapture(CaptureInput* input);

enum class DeviceEvent {
    Added,    // an endpoint appeared
    Removed,  // an open endpoint was lost
};

// Called on a platform thread; must not add or remove listeners itself.
using DeviceListener = void (*)(void* user, DeviceEvent event, bool capture);
// Listeners hear about changes while the layer is initialised. Returns an id
// above 0.
int32_t AddDeviceListener(DeviceListener listener, void* user);
// After it returns the listener is never called again.
void RemoveDeviceListener(int32_t id);

}  // namespace audiodev
