// Audio inputs: the capture devices the engine offers, opened by their index
// in its list and read by the runner each frame. Capture runs at 16000 Hz,
// mono, 16-bit.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"

namespace {

constexpr const char* kNotActive = "Handle did not map to an active audio input\n";


struct AudioInputDevice {
    std::string name;
    ALCdevice_struct* capture = nullptr;
    bool capturing = false;

    explicit AudioInputDevice(const std::string& deviceName) : name(deviceName)
    {
        capture = vqalcCaptureOpenDevice(name.c_str(), 16000, 0x1101, 32000);
        if (!capture) VQAL_Log(2, "Error: Unable to open audio input device '%s'\n", name.c_str());
    }
    ~AudioInputDevice()
    {
        if (capture) vqalcCaptureCloseDevice(capture);
    }
    AudioInputDevice(const AudioInputDevice&) = delete;
    AudioInputDevice& operator=(const AudioInputDevice&) = delete;
};

std::vector<std::string> g_deviceNames;
std::map<int32_t, std::unique_ptr<AudioInputDevice>> g_inputs;
std::deque<int32_t> g_freeHandles;
int32_t g_nextHandle = 0;

// Takes the engine's list; replaced only when it differs. The list's length.
int32_t RefreshDevices()
{
    const char* list = vqalcGetString(nullptr, VQALC_CAPTURE_DEVICE_SPECIFIER);
    std::vector<std::string> names;
    for (const char* name = list; name && *name; name += std::string(name).size() + 1) names.emplace_back(name);
    if (names != g_deviceNames) g_deviceNames = std::move(names);
    return static_cast<int32_t>(g_deviceNames.size());
}

AudioInputDevice* FindActive(int32_t handle)
{
    auto found = g_inputs.find(handle);
    return found != g_inputs.end() && found->second->capturing ? found->second.get() : nullptr;
}

void GiveBack(int32_t handle)
{
    g_inputs.erase(handle);
    g_freeHandles.push_back(handle);
}

}  // namespace

int32_t VQAL_InputGetCount(int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    *countOut = RefreshDevices();
    return VQAL_OK;
}

int32_t VQAL_InputGetInfo(int32_t deviceIndex, const char** nameOut)
{
    if (!nameOut) return VQAL_ReportNullParameter();
    if (deviceIndex < 0 || deviceIndex >= RefreshDevices())
        return VQAL_ReportText(VQAL_NOT_FOUND, "Index did not map to an existing audio input device\n");
    *nameOut = g_deviceNames[static_cast<size_t>(deviceIndex)].c_str();
    return VQAL_OK;
}

int32_t VQAL_InputStart(int32_t deviceIndex, int32_t* handleOut)
{
    if (!handleOut) return VQAL_ReportNullParameter();
    if (deviceIndex < 0 || deviceIndex >= RefreshDevices())
        return VQAL_ReportText(VQAL_NOT_FOUND, "Index does not map to an existing audio input device\n");
    const std::string& name = g_deviceNames[static_cast<size_t>(deviceIndex)];
    int32_t handle = -1;
    for (auto& [open, input] : g_inputs)
        if (input->name == name) {
            handle = open;
            break;
        }
    if (handle < 0) {
        if (!g_freeHandles.empty()) {
            handle = g_freeHandles.front();
            g_freeHandles.pop_front();
        } else {
            handle = g_nextHandle++;
        }
        auto input = std::make_unique<AudioInputDevice>(name);
        if (!input->capture) {
            g_freeHandles.push_back(handle);
            return VQAL_ReportText(VQAL_FAILED, "Failed to open audio input device\n");
        }
        g_inputs.emplace(handle, std::move(input));
    }
    AudioInputDevice* input = g_inputs[handle].get();
    if (input->capturing) return VQAL_ReportText(VQAL_WRONG_STATE, "Audio input device is already active\n");
    if (!input->capture) {
        VQAL_Log(2, "Error: Unable to capture from audio input device '%s'\n", input->name.c_str());
        return VQAL_ReportText(VQAL_FAILED, "Failed to start audio input device\n");
    }
    vqalcCaptureStart(input->capture);
    input->capturing = true;
    *handleOut = handle;
    return VQAL_OK;
}

int32_t VQAL_InputStop(int32_t handle)
{
    AudioInputDevice* input = FindActive(handle);
    if (!input) return VQAL_ReportText(VQAL_NOT_FOUND, kNotActive);
    input->capture->StopCapture();
    input->capturing = false;
    GiveBack(handle);
    return VQAL_OK;
}

int32_t VQAL_InputGetNumOpen(int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    *countOut = static_cast<int32_t>(g_inputs.size());
    return VQAL_OK;
}

int32_t VQAL_InputGetOpenHandles(int32_t* handlesOut)
{
    if (!handlesOut) return VQAL_ReportNullParameter();
    for (auto& [handle, input] : g_inputs) *handlesOut++ = handle;
    return VQAL_OK;
}

int32_t VQAL_InputGetAvailable(int32_t handle, int32_t* bytesOut)
{
    if (!bytesOut) return VQAL_ReportNullParameter();
    AudioInputDevice* input = FindActive(handle);
    if (!input) return VQAL_ReportText(VQAL_NOT_FOUND, kNotActive);
    int32_t samples = 0;
    vqalcGetIntegerv(input->capture, VQALC_CAPTURE_SAMPLES, 1, &samples);
    *bytesOut = samples * 2;
    return VQAL_OK;
}

int32_t VQAL_InputRead(int32_t handle, void* destination, int32_t bytes)
{
    if (!destination) return VQAL_ReportNullParameter();
    if (bytes < 0) return VQAL_ReportText(VQAL_OUT_OF_RANGE, "Requested audio input data size cannot be less than 0\n");
    if (bytes % 2 != 0) return VQAL_ReportText(VQAL_OUT_OF_RANGE, "Requested audio input data size must be a multiple of 2\n");
    AudioInputDevice* input = FindActive(handle);
    if (!input) return VQAL_ReportText(VQAL_NOT_FOUND, kNotActive);
    vqalcCaptureSamples(input->capture, destination, bytes / 2);
    return VQAL_OK;
}

void Audio_CloseAllInputs()
{
    for (auto& [handle, input] : g_inputs)
        if (input->capturing) {
            input->capture->StopCapture();
            input->capturing = false;
        }
    g_inputs.clear();
    g_freeHandles.clear();
    g_nextHandle = 0;
}
