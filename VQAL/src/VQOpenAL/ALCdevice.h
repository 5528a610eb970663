#pragma once
// The output device base: the output format, the speaker layout of each output
// channel and the panning table the mix reads, the virtual operations every
// device class fills in, device opening with its fall-back to the silent
// device, the device queries and the flag through which a change of the
// system's output reaches the audio tick.
#include <cstdint>

// Channel names: indices into the per-channel tables.
enum : int32_t {
    kChannelFrontLeft = 0,
    kChannelFrontRight = 1,
    kChannelFrontCentre = 2,
    kChannelLowFrequency = 3,
    kChannelBackLeft = 4,
    kChannelBackRight = 5,
    kChannelBackCentre = 6,
    kChannelSideLeft = 7,
    kChannelSideRight = 8,
};
constexpr int32_t kMaxChannels = 9;
constexpr int32_t kPanningPositions = 512;

// Device query codes.
constexpr int32_t VQALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int32_t VQALC_CAPTURE_SAMPLES = 0x312;
constexpr int32_t VQALC_DEVICE_SPECIFIER = 0x1005;

struct ALCdevice_struct {
    ALCdevice_struct();
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // Replaces channels by the order of the channels in an output frame.
    virtual void SetChannelOrder();
    // Failures set the audio core's last error.
    virtual void OpenPlayback(const char* name);
    virtual void StopPlayback();
    virtual void StartPlayback();
    virtual void StartMixThread();
    // Returns once the device's mixing has ended for good.
    virtual void StopMixThread();
    virtual void OpenCapture(uint32_t rate, int32_t samples);
    virtual void CloseCapture();
    virtual void StartCapture();
    virtual void StopCapture();
    virtual void CaptureSamples(void* output, int32_t count);
    virtual int32_t AvailableSamples();

    // Moves every playing source on by frames output frames (context lock taken
    // here), then hands the stopped sources to the playback-end queue.
    void AdvanceSources(uint32_t frames);
    // A device that replaces one lost to a device change first skips the sources
    // forward by the time no device played (once).
    void CatchUp(uint32_t frames);

    int32_t format = 0x1103;
    uint32_t frequency = 48000;
    uint32_t updateFrames = 1600;
    uint32_t listenerMask = 1;
    bool stereoDuplicate = false;  // read from the options; nothing mixes by it
    int32_t channelCount = 2;
    // While InitPanning runs: the panning speakers in angle order; afterwards
    // the channel name each output channel carries, in output-frame order.
    int32_t channels[kMaxChannels] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    float panningTable[kPanningPositions][kMaxChannels] = {};
    bool catchUpPending = false;
};

// Opens the system's default output, or the silent device when that fails
// (never null). The name is not used.
ALCdevice_struct* vqalcOpenDevice(const char* name);
// Stops its mixing, stops it and destroys it; true.
bool vqalcCloseDevice(ALCdevice_struct* device);
void vqalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
const char* vqalcGetString(ALCdevice_struct* device, int32_t parameter);

ALCdevice_struct* vqalcCaptureOpenDevice(const char* name, uint32_t rate, int32_t format, int32_t samples);
void vqalcCaptureStart(ALCdevice_struct* device);
void vqalcCaptureSamples(ALCdevice_struct* device, void* output, int32_t count);
bool vqalcCaptureCloseDevice(ALCdevice_struct* device);

// Configuration lookups. There is no store behind them: they answer the default.
const char* ConfigGetString(ALCdevice_struct* device, const char* key, const char* defaultValue);
int32_t ConfigGetInt(ALCdevice_struct* device, const char* key, int32_t defaultValue);

// Builds the speaker layout, the panning table and the
// output channel order from the device format.
void InitPanning(ALCdevice_struct* device);
void SetChannelOrder(ALCdevice_struct* device);

// A speaker layout text ("fl=-30,fr=30,...") applied to the panning speakers of
// a layout: entries for speakers of the layout replace their angles (degrees in,
// radians kept); unknown names and angles outside -180..180 are logged and
// skipped. optionKey names the option in the messages.
void ApplySpeakerLayout(const char* optionKey, const char* text, int32_t count, const int32_t* speakers,
                        double* angles);

// The process-wide device-change flag pair.
void DeviceChangeFlag_Signal();
bool DeviceChangeFlag_Take();
bool DeviceChangeFlag_IsValid();
// Back to the start-up state (changed 1, device valid) for a fresh engine.
void DeviceChangeFlag_Reset();
