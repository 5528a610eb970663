#include "VQAL/src/AudioVoices.h"

namespace {
const int32_t* g_sourceIds = nullptr;
int32_t g_count = 0;
}  // namespace

void AudioVoices_SetTable(const int32_t* sourceIds, int32_t count)
{
    if (!sourceIds || count < 1) {
        g_sourceIds = nullptr;
        g_count = 0;
        return;
    }
    g_sourceIds = sourceIds;
    g_count = count;
}

bool AudioVoices_HasTable() { return g_sourceIds != nullptr; }

bool AudioVoices_GetSourceId(int32_t voiceIndex, int32_t* sourceId)
{
    if (!g_sourceIds || voiceIndex < 0 || voiceIndex >= g_count) return false;
    if (sourceId) *sourceId = g_sourceIds[voiceIndex];
    return true;
}
