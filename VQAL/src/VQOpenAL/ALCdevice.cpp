#include "VQAL/src/VQOpenAL/ALCdevice.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VQAL/src/CaptureDevice.h"
#include "VQAL/src/DeviceNotifications.h"
#include "VQAL/src/NullDevice.h"
#include "VQAL/src/PlatformDevice.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// changed is 0 from a signal until the tick takes it; deviceValid is cleared by
// the first signal and stays clear, so every later device catches up.
std::atomic<int32_t> g_changed{1};
std::atomic<uint8_t> g_deviceValid{1};

struct Layout {
    int32_t count;           // panning speakers
    int32_t speakers[8];     // channel names, in the order of the table
    double degrees[8];       // their angles
    bool lowFrequency;       // a speaker without an angle follows them
    int32_t channelCount;
};

// The speaker layout of a device format; false for formats without one.
bool LayoutOf(int32_t format, Layout* layout)
{
    switch (format) {
    case 0x1100:
    case 0x1101:
    case 0x10010: *layout = {1, {kChannelFrontCentre}, {0}, false, 1}; return true;
    case 0x1102:
    case 0x1103:
    case 0x10011: *layout = {2, {kChannelFrontLeft, kChannelFrontRight}, {-90, 90}, false, 2}; return true;
    case 0x1204:
    case 0x1205:
    case 0x1206:
        *layout = {4,
                   {kChannelBackLeft, kChannelFrontLeft, kChannelFrontRight, kChannelBackRight},
                   {-135, -45, 45, 135},
                   false,
                   4};
        return true;
    case 0x120A:
    case 0x120B:
    case 0x120C:
        *layout = {5,
                   {kChannelBackLeft, kChannelFrontLeft, kChannelFrontCentre, kChannelFrontRight, kChannelBackRight},
                   {-110, -30, 0, 30, 110},
                   true,
                   6};
        return true;
    case 0x120D:
    case 0x120E:
    case 0x120F:
        *layout = {6,
                   {kChannelSideLeft, kChannelFrontLeft, kChannelFrontCentre, kChannelFrontRight, kChannelSideRight,
                    kChannelBackCentre},
                   {-90, -30, 0, 30, 90, 180},
                   true,
                   7};
        return true;
    case 0x1210:
    case 0x1211:
    case 0x1212:
        *layout = {7,
                   {kChannelBackLeft, kChannelSideLeft, kChannelFrontLeft, kChannelFrontCentre, kChannelFrontRight,
                    kChannelSideRight, kChannelBackRight},
                   {-150, -90, -30, 0, 30, 90, 150},
                   true,
                   8};
        return true;
    default: return false;
    }
}

bool IsMono(int32_t format) { return format == 0x1100 || format == 0x1101 || format == 0x10010; }
bool IsStereo(int32_t format) { return format == 0x1102 || format == 0x1103 || format == 0x10011; }

// The direction of a panning position, in radians (0 ahead, right positive).
double PositionAngle(int32_t p)
{
    auto quotient = [](int32_t a, int32_t b) { return static_cast<double>(static_cast<float>(a) / static_cast<float>(b)); };
    if (p < 128) return std::atan(quotient(p, 128 - p));
    if (p < 256) return kPi / 2 + std::atan(quotient(p - 128, 256 - p));
    if (p < 384) return std::atan(quotient(p - 256, 384 - p)) - kPi;
    return std::atan(quotient(p - 384, 512 - p)) - kPi / 2;
}

void BuildPanningTable(ALCdevice_struct* device, int32_t count, const int32_t* speakers, const double* angles)
{
    for (int32_t p = 0; p < kPanningPositions; ++p) {
        float* gains = device->panningTable[p];
        for (int32_t k = 0; k < kMaxChannels; ++k) gains[k] = 0.0f;
        if (count == 1) {
            gains[speakers[0]] = 1.0f;
            continue;
        }
        double theta = PositionAngle(p);
        bool found = false;
        for (int32_t s = 0; s + 1 < count; ++s) {
            if (angles[s] <= theta && theta < angles[s + 1]) {
                double alpha = (kPi / 2) * (theta - angles[s]) / (angles[s + 1] - angles[s]);
                gains[speakers[s]] = static_cast<float>(std::cos(alpha));
                gains[speakers[s + 1]] = static_cast<float>(std::sin(alpha));
                found = true;
                break;
            }
        }
        if (found) continue;
        // Between the last speaker and the first, through the back.
        if (theta < angles[0]) theta += 2 * kPi;
        double alpha = (kPi / 2) * (theta - angles[count - 1]) / (2 * kPi + angles[0] - angles[count - 1]);
        gains[speakers[count - 1]] = static_cast<float>(std::cos(alpha));
        gains[speakers[0]] = static_cast<float>(std::sin(alpha));
    }
}

int32_t SpeakerByName(const std::string& name)
{
    static const struct {
        const char* longName;
        const char* shortName;
        int32_t channel;
    } kNames[] = {
        {"front-left", "fl", kChannelFrontLeft},   {"front-right", "fr", kChannelFrontRight},
        {"front-center", "fc", kChannelFrontCentre}, {"back-left", "bl", kChannelBackLeft},
        {"back-right", "br", kChannelBackRight},   {"back-center", "bc", kChannelBackCentre},
        {"side-left", "sl", kChannelSideLeft},     {"side-right", "sr", kChannelSideRight},
    };
    for (const auto& entry : kNames)
        if (name == entry.longName || name == entry.shortName) return entry.channel;
    return -1;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// ---- the base device -------------------------------------------------------

ALCdevice_struct::ALCdevice_struct() { catchUpPending = !DeviceChangeFlag_IsValid(); }

ALCdevice_struct::~ALCdevice_struct() = default;

void ALCdevice_struct::SetChannelOrder() { ::SetChannelOrder(this); }
void ALCdevice_struct::OpenPlayback(const char*) {}
void ALCdevice_struct::StopPlayback() {}
void ALCdevice_struct::StartPlayback() {}
void ALCdevice_struct::StartMixThread() {}
void ALCdevice_struct::StopMixThread() {}
void ALCdevice_struct::OpenCapture(uint32_t, int32_t) {}
void ALCdevice_struct::CloseCapture() {}
void ALCdevice_struct::StartCapture() {}
void ALCdevice_struct::StopCapture() {}
void ALCdevice_struct::CaptureSamples(void*, int32_t) {}
int32_t ALCdevice_struct::AvailableSamples() { return 0; }

// ---- speaker layouts -------------------------------------------------------

void ApplySpeakerLayout(const char* optionKey, const char* text, int32_t count, const int32_t* speakers,
                        double* angles)
{
    if (!text || !*text) return;
    std::string all(text);
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        std::string entry = Trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? all.size() + 1 : comma + 1;
        if (entry.empty()) continue;
        size_t equals = entry.find('=');
        std::string name = Trim(entry.substr(0, equals));
        int32_t channel = SpeakerByName(name);
        if (channel < 0) {
            VQAL_Log(3, "Unknown speaker for %s: \"%s\"\n", optionKey ? optionKey : "", name.c_str());
            continue;
        }
        long degrees = equals == std::string::npos ? 0 : std::strtol(entry.c_str() + equals + 1, nullptr, 10);
        if (degrees < -180 || degrees > 180) {
            VQAL_Log(3, "Invalid angle for speaker \"%s\": %ld\n", name.c_str(), degrees);
            continue;
        }
        for (int32_t i = 0; i < count; ++i)
            if (speakers[i] == channel) angles[i] = static_cast<double>(degrees) * kPi / 180.0;
    }
}

void InitPanning(ALCdevice_struct* device)
{
    if (!device) return;
    Layout layout;
    if (!LayoutOf(device->format, &layout)) return;
    bool monoOrStereo = IsMono(device->format) || IsStereo(device->format);
    device->stereoDuplicate = !monoOrStereo && ConfigGetInt(device, "stereodup", 0) != 0;

    int32_t speakers[8];
    double angles[8];
    for (int32_t i = 0; i < layout.count; ++i) {
        speakers[i] = layout.speakers[i];
        angles[i] = layout.degrees[i] * kPi / 180.0;
    }
    if (!IsMono(device->format)) {
        ApplySpeakerLayout("layout", ConfigGetString(device, "layout", ""), layout.count, speakers, angles);
        // Ascending angles, each speaker moving with its angle.
        for (int32_t i = 1; i < layout.count; ++i) {
            for (int32_t j = i; j > 0 && angles[j] < angles[j - 1]; --j) {
                std::swap(angles[j], angles[j - 1]);
                std::swap(speakers[j], speakers[j - 1]);
            }
        }
    }
    device->channelCount = layout.channelCount;
    for (int32_t i = 0; i < layout.count; ++i) device->channels[i] = speakers[i];
    if (layout.lowFrequency) device->channels[layout.count] = kChannelLowFrequency;
    BuildPanningTable(device, layout.count, speakers, angles);
    device->SetChannelOrder();
}

void SetChannelOrder(ALCdevice_struct* device)
{
    if (!device) return;
    auto set = [device](std::initializer_list<int32_t> order) {
        int32_t i = 0;
        for (int32_t channel : order) device->channels[i++] = channel;
    };
    switch (device->format) {
    case 0x1204:
    case 0x1205:
    case 0x1206: set({kChannelFrontLeft, kChannelFrontRight, kChannelBackLeft, kChannelBackRight}); break;
    case 0x120A:
    case 0x120B:
    case 0x120C:
        set({kChannelFrontLeft, kChannelFrontRight, kChannelFrontCentre, kChannelLowFrequency, kChannelBackLeft,
             kChannelBackRight});
        break;
    case 0x120D:
    case 0x120E:
    case 0x120F:
        set({kChannelFrontLeft, kChannelFrontRight, kChannelFrontCentre, kChannelLowFrequency, kChannelBackCentre,
             kChannelSideLeft, kChannelSideRight});
        break;
    case 0x1210:
    case 0x1211:
    case 0x1212:
        set({kChannelFrontLeft, kChannelFrontRight, kChannelFrontCentre, kChannelLowFrequency, kChannelBackLeft,
             kChannelBackRight, kChannelSideLeft, kChannelSideRight});
        break;
    default: break;
    }
}

// ---- opening and closing ---------------------------------------------------

ALCdevice_struct* vqalcOpenDevice(const char*)
{
    // Device changes are listened for from the first open on, whatever device
    // results, so that an output appearing later ends a silent fall-back.
    DeviceNotifications_Start();
    ALCdevice_struct* device = new ALCdevice_platform;
    bool ok = true;
    device->OpenPlayback("null");
    if (vqalGetError() != 0) ok = false;
    if (ok) {
        InitPanning(device);
        if (vqalGetError() != 0) ok = false;
    }
    if (ok) {
        device->StartPlayback();
        if (vqalGetError() != 0) ok = false;
    }
    if (ok) {
        device->StartMixThread();
        if (vqalGetError() != 0) ok = false;
    }
    if (ok) return device;

    delete device;
    VQAL_Log(3, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    VQAL_Log(3, "Note: No audio will be heard.\n");
    device = new ALCdevice_null;
    device->OpenPlayback("null");
    InitPanning(device);
    device->StartPlayback();
    device->StartMixThread();
    return device;
}

bool vqalcCloseDevice(ALCdevice_struct* device)
{
    if (!device) return true;
    device->StopMixThread();
    device->StopPlayback();
    delete device;
    return true;
}

// ---- queries ---------------------------------------------------------------

void vqalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out)
{
    if (parameter != VQALC_CAPTURE_SAMPLES) {
        VQAL_Log(1, "VQOpenAl vqalcGetIntegerv currently does not support parameter %d\n", static_cast<int>(parameter));
        return;
    }
    if (out && size >= 1) *out = device ? device->AvailableSamples() : 0;
}

const char* vqalcGetString(ALCdevice_struct* device, int32_t parameter)
{
    switch (parameter) {
    case VQALC_CAPTURE_DEVICE_SPECIFIER:
        if (!device) {
            // The list of capture inputs: names ending in NUL, then an empty name.
            return EnumerateCaptureDevices();
        }
        VQAL_Log(1, "VQOpenAl vqalcGetString currently does not support getting the name of a device\n");
        return nullptr;
    case VQALC_DEVICE_SPECIFIER: return device ? "VQOpenAL Device" : nullptr;
    default:
        VQAL_Log(1, "VQOpenAl vqalcGetString currently does not support parameter %d\n", static_cast<int>(parameter));
        return nullptr;
    }
}

// ---- capture ---------------------------------------------------------------

ALCdevice_struct* vqalcCaptureOpenDevice(const char* name, uint32_t, int32_t, int32_t)
{
    // The device fixes its own rate, format and size.
    return OpenCaptureDevice(name);
}

void vqalcCaptureStart(ALCdevice_struct* device)
{
    if (device) device->StartCapture();
}

void vqalcCaptureSamples(ALCdevice_struct* device, void* output, int32_t count)
{
    if (device) device->CaptureSamples(output, count);
}

bool vqalcCaptureCloseDevice(ALCdevice_struct* device)
{
    if (!device) return true;
    device->StopCapture();
    device->CloseCapture();
    // Closing is the capture device's end: nothing else would ever free it.
    delete device;
    return true;
}

// ---- configuration ---------------------------------------------------------

const char* ConfigGetString(ALCdevice_struct*, const char*, const char* defaultValue) { return defaultValue; }

int32_t ConfigGetInt(ALCdevice_struct*, const char*, int32_t defaultValue) { return defaultValue; }

// ---- device-change flag ----------------------------------------------------

void DeviceChangeFlag_Signal()
{
    g_changed.exchange(0);
    g_deviceValid.store(0);
}

bool DeviceChangeFlag_Take() { return g_changed.exchange(1) == 0; }

bool DeviceChangeFlag_IsValid() { return g_deviceValid.load() != 0; }

void DeviceChangeFlag_Reset()
{
    g_changed.store(1);
    g_deviceValid.store(1);
}
