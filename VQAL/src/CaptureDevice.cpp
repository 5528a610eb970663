#include "VQAL/src/CaptureDevice.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "VQAL/src/VQALOps.h"

namespace {

constexpr size_t kListBytes = 1024;

// x scaled to 16 bits and truncated; values beyond full scale (and NaN, which
// gives 0) saturate instead of wrapping or overflowing the conversion.
int16_t ToPcm16(float scaled)
{
    if (!(scaled > -32768.0f)) return scaled != scaled ? 0 : -32768;
    if (scaled > 32767.0f) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(scaled));
}

// The list and the names it was built from are made and read on the main
// thread only; name number i is input number i of the last enumeration.
char g_captureList[kListBytes] = {};
std::vector<std::string> g_captureNames;

// Packets from a platform capture input: whatever it has recorded, at most
// as much as the capture thread's scratch holds.
class InputPacketSource : public CapturePacketSource {
public:
    explicit InputPacketSource(audiodev::CaptureInput* input) : m_input(input)
    {
        int32_t frameBytes = audiodev::GetCaptureFormat(input).FrameBytes();
        m_frameBytes = frameBytes > 0 ? static_cast<uint32_t>(frameBytes) : 1;
    }

    bool NextPacketSize(uint32_t* frames) override
    {
        uint32_t queued = audiodev::QueuedCaptureFrames(m_input);
        uint32_t most = ALCdevice_capture::kScratchBytes / m_frameBytes;
        m_next = queued < most ? queued : most;
        *frames = m_next;
        return true;
    }

    bool GetBuffer(const uint8_t** data, uint32_t* frames, bool* silent) override
    {
        *frames = audiodev::ReadCapture(m_input, m_packet, m_next);
        *data = m_packet;
        *silent = false;
        return true;
    }

    bool ReleaseBuffer(uint32_t) override { return true; }

private:
    audiodev::CaptureInput* m_input;
    uint32_t m_frameBytes = 1;
    uint32_t m_next = 0;  // frames of the packet announced last
    uint8_t m_packet[ALCdevice_capture::kScratchBytes] = {};
};

int CaptureThread(void* argument)
{
    auto* device = static_cast<ALCdevice_capture*>(argument);
    while (!AudioThread_StopRequested(&device->captureThread)) {
        device->ProcessPackets();
        AudioThread_Sleep(10);
    }
    return 0;
}

}  // namespace

// ---- device list -------------------------------------------------------------

const char* EnumerateCaptureDevices()
{
    std::memset(g_captureList, 0, sizeof g_captureList);
    g_captureNames.clear();
    std::string error;
    if (!audiodev::Init(&error)) {
        VQAL_Log(2, "Could not list audio inputs: %s\n", error.c_str());
        return g_captureList;
    }
    std::vector<std::string> names = audiodev::EnumerateCaptures();
    audiodev::Shutdown();
    size_t used = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& entry = names[i];
        // The name, its NUL and the list's closing empty name must fit.
        if (used + entry.size() + 2 > kListBytes) {
            VQAL_Log(2, "out of space for device string %d\n", static_cast<int>(i));
            break;
        }
        std::memcpy(g_captureList + used, entry.c_str(), entry.size() + 1);
        used += entry.size() + 1;
        g_captureNames.push_back(entry);
    }
    return g_captureList;
}

ALCdevice_capture* OpenCaptureDevice(const char* name)
{
    const char* wanted = name ? name : "";
    bool found = false;
    for (const std::string& entry : g_captureNames) found = found || entry == wanted;
    if (!found) {
        VQAL_Log(2, "could not find device %s\n", wanted);
        return nullptr;
    }
    auto* device = new ALCdevice_capture(wanted);
    // The rate and size are fixed here, whatever the caller asked for.
    device->OpenCapture(16000, 32000);
    if (device->IsOpen()) return device;
    delete device;
    return nullptr;
}

// ---- the device --------------------------------------------------------------

ALCdevice_capture::ALCdevice_capture(const char* inputName) : name(inputName ? inputName : "") {}

ALCdevice_capture::~ALCdevice_capture()
{
    AudioThread_Release(&captureThread);
    ring.Destroy();
    m_source.reset();
    audiodev::CloseCapture(m_input);
}

void ALCdevice_capture::OpenCapture(uint32_t rate, int32_t samples)
{
    audiodev::CaptureRequest request;
    request.name = name.c_str();
    request.format.frequency = static_cast<int32_t>(rate);
    request.format.channels = 1;
    request.format.sampleType = audiodev::SampleType::F32;
    std::string error;
    audiodev::CaptureInput* input = audiodev::OpenCapture(request, &error);
    if (!input) {
        VQAL_Log(2, "Could not open audio input %s: %s\n", name.c_str(), error.c_str());
        return;
    }
    audiodev::Format format = audiodev::GetCaptureFormat(input);
    int32_t bits = audiodev::BytesPerSample(format.sampleType) * 8;
    VQAL_Log(4, "Using audio input with stream format: %d Hz - %d channel(s) - %d bits/sample\n", format.frequency,
             format.channels, bits);
    m_input = input;
    audiodev::StartCapture(input);
    if (!UseSource(std::make_unique<InputPacketSource>(input), format.frequency, format.channels, bits, samples, true)) {
        audiodev::CloseCapture(m_input);
        m_input = nullptr;
    }
}

bool ALCdevice_capture::UseSource(std::unique_ptr<CapturePacketSource> source, int32_t rate, int32_t channels,
                                  int32_t bits, int32_t samples, bool startThread)
{
    if (!source || samples < 1 || !ring.Create(static_cast<uint64_t>(samples) * 2)) {
        VQAL_Log(2, "Could not make the audio input's buffer\n");
        return false;
    }
    streamRate = rate;
    streamChannels = channels;
    streamBits = bits;
    m_source = std::move(source);
    if (startThread && !AudioThread_Create(&captureThread, CaptureThread, this)) {
        VQAL_Log(2, "Could not start the audio input thread\n");
        m_source.reset();
        ring.Destroy();
        return false;
    }
    return true;
}

void ALCdevice_capture::CloseCapture()
{
    if (m_input) audiodev::StopCapture(m_input);
    AudioThread_Release(&captureThread);
    m_source.reset();
    audiodev::CloseCapture(m_input);
    m_input = nullptr;
}

void ALCdevice_capture::StartCapture() { capturing.store(true); }

void ALCdevice_capture::StopCapture() { capturing.store(false); }

void ALCdevice_capture::CaptureSamples(void* output, int32_t count)
{
    if (count > 0) ring.Read(output, static_cast<uint64_t>(count) * 2);
}

int32_t ALCdevice_capture::AvailableSamples() { return static_cast<int32_t>(ring.Readable() / 2); }

void ALCdevice_capture::ProcessPackets()
{
    if (!m_source) return;
    uint32_t packet = 0;
    if (!m_source->NextPacketSize(&packet)) {
        VQAL_Log(2, "Could not get the next audio input packet size\n");
        packet = 0;
    }
    while (packet != 0) {
        const uint8_t* data = nullptr;
        uint32_t framesToRead = 0;
        bool silent = false;
        // A packet that could not be got has nothing to read or release; the
        // next round tries again.
        if (!m_source->GetBuffer(&data, &framesToRead, &silent)) {
            VQAL_Log(2, "Could not read audio input data\n");
            return;
        }
        if (framesToRead != packet)
            VQAL_Log(2, "Audio input packet not as expected (%d != %d)\n", static_cast<int>(framesToRead),
                     static_cast<int>(packet));
        // The packet is read only when it is sound that is being captured;
        // never more than the scratch holds, nor more than the packet has.
        const bool readData = !silent && capturing.load() && data;
        uint32_t count = packet;
        int32_t frameBytes = (streamBits / 8) * streamChannels;
        if (frameBytes > 0) {
            uint32_t most = static_cast<uint32_t>(kScratchBytes / frameBytes);
            if (count > most) count = most;
            if (readData && count > framesToRead) count = framesToRead;
        } else {
            count = 0;
        }
        size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(frameBytes > 0 ? frameBytes : 0);
        if (readData)
            std::memcpy(m_floatScratch, data, bytes);
        else
            std::memset(m_floatScratch, 0, bytes);
        int32_t n = Convert(count);
        ring.Write(m_pcmScratch, static_cast<uint64_t>(n) * 2, 2);
        if (!m_source->ReleaseBuffer(framesToRead))
            VQAL_Log(2, "Could not release audio input data\n");
        if (!m_source->NextPacketSize(&packet)) {
            VQAL_Log(2, "Could not get the next audio input packet size\n");
            packet = 0;
        }
    }
}

int32_t ALCdevice_capture::Convert(uint32_t count)
{
    if (streamChannels == 1 && streamBits == 16) {
        uint32_t n = count < kScratchSamples ? count : kScratchSamples;
        std::memcpy(m_pcmScratch, m_floatScratch, static_cast<size_t>(n) * 2);
        return static_cast<int32_t>(n);
    }
    if ((streamChannels == 1 || streamChannels == 2) && streamBits == 32) {
        if (count == 0) return 0;
        const auto* in = reinterpret_cast<const float*>(m_floatScratch);
        // 18.14 fixed point: input frames per output sample.
        const int32_t step = static_cast<int32_t>(static_cast<float>(streamRate) / 16000.0f * 16384.0f);
        int32_t acc = 0;
        uint32_t frame = 0;
        int32_t i = 0;
        for (;;) {
            if (streamChannels == 1) {
                m_pcmScratch[i] = ToPcm16(in[frame] * 32767.0f);
            } else {
                float left = in[frame * 2];
                float right = in[frame * 2 + 1];
                m_pcmScratch[i] = ToPcm16((right * 32767.0f + left * 32767.0f) * 0.5f);
            }
            ++i;
            acc += step;
            frame += static_cast<uint32_t>(acc >> 14);
            acc &= 0x3FFF;
            if (frame >= count) return i;
            if (i >= kScratchSamples) return 0;  // the packet is dropped
        }
    }
    VQAL_Log(2, "Unhandled input format : %d channels, %d bits per sample\n", streamChannels, streamBits);
    return 0;
}
