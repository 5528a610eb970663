#pragma once
// A resizable block of interleaved 32-bit float samples; sample (channel c,
// frame f) lies at c + f * channels. Memory comes from the allocator operations.
#include <cstdint>

class AudioBuffer {
public:
    AudioBuffer() = default;
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Makes the buffer channels x frames (each at least 1), zero-filled. The
    // block is kept when both dimensions fit its capacity, else reallocated.
    virtual void Resize(int32_t channels, int32_t frames);

    float GetSample(int32_t channel, int32_t frame) const;
    void SetSample(int32_t channel, int32_t frame, float value);

    float* GetData() const { return m_data; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetFrames() const { return m_frames; }
    int32_t GetCapacityChannels() const { return m_capacityChannels; }
    int32_t GetCapacityFrames() const { return m_capacityFrames; }

protected:
    float* m_data = nullptr;
    int32_t m_capacityChannels = 0;
    int32_t m_capacityFrames = 0;
    int32_t m_channels = 0;
    int32_t m_frames = 0;
};
