#include "VQAL/src/AudioBuffer.h"

#include <cstring>

#include "VQAL/src/VQALOps.h"

AudioBuffer::~AudioBuffer() { VQAL_Free(m_data); }

void AudioBuffer::Resize(int32_t channels, int32_t frames)
{
    if (channels < 1) channels = 1;
    if (frames < 1) frames = 1;
    size_t samples = static_cast<size_t>(channels) * static_cast<size_t>(frames);
    if (m_capacityChannels < channels || m_capacityFrames < frames) {
        VQAL_Free(m_data);
        m_data = static_cast<float*>(VQAL_Allocate(samples * sizeof(float)));
        if (!m_data) {
            m_capacityChannels = m_capacityFrames = m_channels = m_frames = 0;
            return;
        }
        m_capacityChannels = channels;
        m_capacityFrames = frames;
    }
    m_channels = channels;
    m_frames = frames;
    std::memset(m_data, 0, samples * sizeof(float));
}

float AudioBuffer::GetSample(int32_t channel, int32_t frame) const
{
    if (channel < 0 || channel >= m_channels || frame < 0 || frame >= m_frames) return 0.0f;
    return m_data[static_cast<size_t>(channel) + static_cast<size_t>(frame) * static_cast<size_t>(m_channels)];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value)
{
    if (channel < 0 || channel >= m_channels || frame < 0 || frame >= m_frames) return;
    m_data[static_cast<size_t>(channel) + static_cast<size_t>(frame) * static_cast<size_t>(m_channels)] = value;
}
