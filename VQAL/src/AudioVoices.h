#pragma once
// The audio interface's voice table as the engine sees it: voice index -> engine
// source id. The interface owns the array (it remakes it when the voice count
// changes) and registers it here; the engine only reads it.
#include <cstdint>

// Registers the table; null or a count below 1 means there is no table.
void AudioVoices_SetTable(const int32_t* sourceIds, int32_t count);
bool AudioVoices_HasTable();
// The source id of a voice; false without a table or for a voice outside it.
bool AudioVoices_GetSourceId(int32_t voiceIndex, int32_t* sourceId);
