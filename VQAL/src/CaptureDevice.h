#pragma once
// Audio input: the list of capture input names, the capture device opened on
// one of them, its capture thread, which turns every recorded packet into
// 16-bit mono samples (float input resampled to 16000 Hz), and the ring the
// samples wait in until vqalcCaptureSamples takes them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "VQAL/src/AudioThread.h"
#include "VQAL/src/CaptureRingBuffer.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "compat/audio/audio_device.h"

// Where recorded packets come from: the platform's input, or a scripted
// source in tests. Used by the capture thread only.
class CapturePacketSource {
public:
    virtual ~CapturePacketSource() = default;
    // Frames in the next packet (0 when none waits); false on a failure.
    virtual bool NextPacketSize(uint32_t* frames) = 0;
    // The next packet: its bytes, frames and whether it is silence; false on a
    // failure, when there is nothing to read or release.
    virtual bool GetBuffer(const uint8_t** data, uint32_t* frames, bool* silent) = 0;
    virtual bool ReleaseBuffer(uint32_t frames) = 0;
};

struct ALCdevice_capture : ALCdevice_struct {
    static constexpr int32_t kScratchBytes = 8192;
    static constexpr int32_t kScratchSamples = 2048;

    explicit ALCdevice_capture(const char* inputName);
    ~ALCdevice_capture() override;

    // Opens the input at rate Hz, float mono, and starts it, a ring of
    // samples 16-bit samples and the capture thread.
    void OpenCapture(uint32_t rate, int32_t samples) override;
    void CloseCapture() override;
    void StartCapture() override;
    void StopCapture() override;
    void CaptureSamples(void* output, int32_t count) override;
    int32_t AvailableSamples() override;

    // Takes packets from source in the stream format given, into a ring of
    // samples 16-bit samples; starts the capture thread when asked to.
    bool UseSource(std::unique_ptr<CapturePacketSource> source, int32_t rate, int32_t channels, int32_t bits,
                   int32_t samples, bool startThread);
    // One round of the capture thread: every packet waiting, converted and
    // written to the ring.
    void ProcessPackets();
    // True while a source is attached (the device is usable).
    bool IsOpen() const { return m_source != nullptr; }

    std::string name;
    AudioThreadHolder captureThread;
    CaptureRingBuffer ring;
    int32_t streamRate = 16000;
    int32_t streamChannels = 1;
    int32_t streamBits = 32;
    std::atomic<bool> capturing{false};

private:
    // Converts count frames of floatScratch into pcmScratch; the sample count.
    int32_t Convert(uint32_t count);

    std::unique_ptr<CapturePacketSource> m_source;
    audiodev::CaptureInput* m_input = nullptr;
    alignas(4) uint8_t m_floatScratch[kScratchBytes] = {};
    int16_t m_pcmScratch[kScratchSamples] = {};
};

// Rebuilds the list of capture input names: NUL-terminated names followed by
// an empty one, in a block of 1024 bytes (an empty list on failure).
const char* EnumerateCaptureDevices();
// A capture device open on the input of that name in the last list, or null.
ALCdevice_capture* OpenCaptureDevice(const char* name);
