#include "VQAL/src/Audio_Main.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VQAL/src/AudioClock.h"
#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/AudioVoices.h"
#include "VQAL/src/Audio_Listener.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/DeviceNotifications.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/SyncGroup.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr const char* kFile = "VQAL/src/Audio_Main";
#define CHECK_STEP(step, function) CheckALError(step, kFile, function, __LINE__)

constexpr const char* kNoGroup = "Index did not map to an existing audio group\n";


// ---- static state ----------------------------------------------------------

enum TableKind { kAssets = 0, kBufferSounds = 1, kQueues = 2, kStreams = 3 };
std::vector<std::unique_ptr<AudioAsset>> g_tables[4];
std::vector<std::string> g_assetNames;
std::unordered_map<std::string, int32_t> g_nameIndex;

std::vector<std::unique_ptr<AudioEmitter>> g_emitters;
int32_t g_falloffModel = 1;

std::vector<int32_t> g_voiceSources;
std::vector<std::unique_ptr<AudioNoise>> g_noises;
int32_t g_nextNoiseId = kNoiseIdBase + 1;

std::map<int32_t, std::unique_ptr<AudioGroup>> g_groups;
int32_t g_nextGroupId = 0;
std::deque<int32_t> g_loadedGroups;
std::deque<const void*> g_groupDataToFree;

AudioContext* g_context = nullptr;
ListenerState* g_listener = nullptr;
int64_t g_clockOrigin = 0;

// Finds a free slot (first empty, else appended) of a table.
size_t FreeSlot(std::vector<std::unique_ptr<AudioAsset>>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    table.emplace_back();
    return table.size() - 1;
}

void DestroyRecord(std::unique_ptr<AudioAsset>& slot)
{
    if (!slot) return;
    FreeALBuffer(slot.get());
    slot->queueNoise = nullptr;
    GainFader_Unlink(&slot->gain);
    slot.reset();
}

template <typename Fn>
void ForEachNoise(Fn&& fn)
{
    for (auto& noise : g_noises) fn(noise.get());
}

void StopNoisesOfSound(int32_t soundId, bool immediately)
{
    ForEachNoise([&](AudioNoise* noise) {
        if (noise->active && noise->soundId == soundId) Audio_StopSoundNoise(noise, immediately);
    });
}

int32_t SourceState(const AudioNoise* noise, const char* function)
{
    int32_t state = 0;
    vqalGetSourcei(AudioNoise_GetSource(noise), VQAL_SOURCE_STATE, &state);
    CHECK_STEP("Getting source state", function);
    return state;
}

const char* GroupStateName(int32_t state)
{
    static const char* const kNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
    return state >= 0 && state <= 3 ? kNames[state] : "";
}

void SetGroupState(AudioGroup* group, int32_t state)
{
    group->state = state;
    VQAL_Log(5, "Audio group %d -> %s\n", group->id, GroupStateName(state));
}

void AddSoundToGroup(AudioGroup* group, AudioAsset* asset)
{
    if (group->state == AudioGroup::kLoading || group->state == AudioGroup::kLoaded) Prepare(asset);
    group->sounds.push_back(asset);
}

void BecomeLoaded(AudioGroup* group)
{
    if (group->state == AudioGroup::kLoaded) return;
    SetGroupState(group, AudioGroup::kLoaded);
    AudioThread_Release(&group->loader);
    g_loadedGroups.push_back(group->id);
}

int LoaderThread(void* argument)
{
    auto* group = static_cast<AudioGroup*>(argument);
    for (AudioAsset* asset : group->loadList) Prepare(asset);
    group->loadFinished.store(true);
    return 0;
}

bool GroupHasActiveNoise(int32_t groupId)
{
    for (auto& noise : g_noises) {
        if (!noise->active) continue;
        const AudioAsset* asset = GetAudioAsset(noise->soundId);
        if (asset && asset->groupId == groupId) return true;
    }
    return false;
}

void ReleaseGroupData(AudioGroup* group)
{
    for (AudioAsset* asset : group->sounds) FreeALBuffer(asset);
    if (group->data) g_groupDataToFree.push_back(group->data);
    group->data = nullptr;
}

void TickGroups()
{
    for (auto& [id, group] : g_groups) {
        if (id == 0) continue;
        if (group->state == AudioGroup::kUnloading) {
            if (GroupHasActiveNoise(id)) continue;
            ReleaseGroupData(group.get());
            SetGroupState(group.get(), AudioGroup::kUnloaded);
        } else if (group->state == AudioGroup::kLoading && group->loadFinished.load()) {
            BecomeLoaded(group.get());
        }
    }
}

void DestroyGroup(std::unique_ptr<AudioGroup>& group)
{
    if (group->data) ReleaseGroupData(group.get());
    GainFader_Unlink(&group->gain);
    AudioThread_Release(&group->loader);
    group.reset();
}

float EffectiveGainOnVoice(AudioNoise* noise, const char* function)
{
    const float gain = noise->GetEffectiveGain();
    vqalSourcef(AudioNoise_GetSource(noise), VQAL_GAIN, gain);
    CHECK_STEP("Setting source gain", function);
    return gain;
}

bool Live(const AudioNoise* noise) { return noise->active && !noise->stopping && noise->voiceIndex >= 0; }

}  // namespace

void AudioPlayParams_Init(AudioPlayParams* params) { *params = AudioPlayParams{}; }

// ---- sound records ---------------------------------------------------------

AudioAsset* GetAudioAsset(int32_t soundId)
{
    if (soundId < 0) return nullptr;
    int kind = soundId / 100000;
    auto& table = g_tables[kind >= 1 && kind <= 3 ? kind : kAssets];
    size_t index = static_cast<size_t>(soundId % 100000);
    return index < table.size() ? table[index].get() : nullptr;
}

bool Audio_IsQueueSoundId(int32_t soundId) { return soundId >= 200000 && soundId <= 299999; }

int32_t VQAL_AudioCreate(const AudioAssetDesc* description, int32_t* indexOut)
{
    if (!description || !indexOut) return VQAL_ReportNullParameter();
    auto asset = std::make_unique<AudioAsset>();
    asset->name = description->name ? description->name : "";
    if (description->filePath) asset->filePath = description->filePath;
    GainFader_Set(&asset->gain, description->gain, 0);
    asset->engineBuffer = 0;
    asset->info.duration = description->duration;
    asset->groupId = description->groupId;
    asset->indexInGroup = description->indexInGroup;
    const int32_t flags = description->flags;
    asset->streamedFromFile = asset->compressed = flags >= 1 && flags <= 100;
    if (flags == 102) asset->compressed = true;
    asset->decodeOnLoad = flags == 103;

    auto& table = g_tables[kAssets];
    size_t slot = table.size();
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            slot = i;
            break;
        }
    if (slot < table.size()) {
        if (slot < g_assetNames.size() && !g_assetNames[slot].empty())
            return VQAL_ReportText(VQAL_FAILED, "Audio index already contains asset data\n");
    } else {
        table.emplace_back();
    }
    if (g_assetNames.size() < table.size()) g_assetNames.resize(table.size());
    g_assetNames[slot] = asset->name;
    g_nameIndex.emplace(asset->name, static_cast<int32_t>(slot));
    AudioAsset* record = asset.get();
    table[slot] = std::move(asset);
    if (AudioGroup* group = AudioGroup_Find(record->groupId)) AddSoundToGroup(group, record);
    *indexOut = static_cast<int32_t>(slot);
    return VQAL_OK;
}

int32_t VQAL_AudioFind(const char* name, int32_t* indexOut)
{
    if (!name || !indexOut) return VQAL_ReportNullParameter();
    auto found = g_nameIndex.find(name);
    if (found == g_nameIndex.end()) return VQAL_ReportText(VQAL_OUT_OF_RANGE, "Name did not map to an existing audio asset\n");
    *indexOut = found->second;
    return VQAL_OK;
}

int32_t VQAL_GroupSetAssetData(int32_t groupId, int32_t indexInGroup, const uint8_t* data)
{
    for (auto& asset : g_tables[kAssets]) {
        if (!asset || asset->groupId != groupId || asset->indexInGroup != indexInGroup) continue;
        FreeALBuffer(asset.get());
        asset->sampleData = data;
        return VQAL_OK;
    }
    return VQAL_ReportText(VQAL_NOT_FOUND, "An audio asset from the given audio group with the given index could not be found\n");
}

int32_t VQAL_BufferSoundCreate(const void* data, int32_t bufferId, int32_t format, int32_t sampleRate, int32_t offset,
                               int32_t length, int32_t channels, int32_t* idOut)
{
    static const char* const kFunction = "VQAL_BufferSoundCreate";
    if (!idOut) return VQAL_ReportNullParameter();
    auto& table = g_tables[kBufferSounds];
    const size_t slot = FreeSlot(table);
    const int32_t id = 100000 + static_cast<int32_t>(slot);
    int32_t buffer = 0;
    vqalGenBuffers(1, &buffer);
    if (CHECK_STEP("Generating buffer", kFunction) != 0)
        return VQAL_ReportText(VQAL_FAILED, "Failed to generate an audio buffer for a buffer sound\n");
    const int32_t bytesPerSample = format == 1 ? 1 : 2;
    const int32_t channelCount = channels == 1 ? 2 : 1;
    const int32_t engineFormat = channelCount == 2 ? (bytesPerSample == 1 ? VQAL_FORMAT_STEREO8 : VQAL_FORMAT_STEREO16)
                                                   : (bytesPerSample == 1 ? VQAL_FORMAT_MONO8 : VQAL_FORMAT_MONO16);
    vqalBufferData(buffer, engineFormat, data ? static_cast<const uint8_t*>(data) + offset : nullptr, length,
                   sampleRate);
    if (CHECK_STEP("Buffering data", kFunction) != 0) {
        // The buffer made for the refused bytes goes too: nothing else names it.
        vqalDeleteBuffers(1, &buffer);
        vqalGetError();
        return VQAL_ReportText(VQAL_FAILED, "Failed to buffer the given data\n");
    }
    auto asset = std::make_unique<AudioAsset>();
    asset->engineBuffer = buffer;
    asset->info.channels = channelCount;
    asset->info.sampleRate = sampleRate;
    const int32_t frames = length / (bytesPerSample * channelCount);
    asset->info.duration = sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0;
    asset->bufferId = bufferId;
    asset->name = "buffer sound: " + std::to_string(id);
    table[slot] = std::move(asset);
    *idOut = id;
    return VQAL_OK;
}

int32_t VQAL_BufferSoundFree(int32_t id, int32_t* bufferIdOut)
{
    if (!bufferIdOut) return VQAL_ReportNullParameter();
    auto& table = g_tables[kBufferSounds];
    const int64_t slot = static_cast<int64_t>(id) - 100000;
    if (slot < 0 || slot >= static_cast<int64_t>(table.size()) || !table[static_cast<size_t>(slot)])
        return VQAL_ReportText(VQAL_NOT_FOUND, "Index did not map to an existing buffer sound\n");
    StopNoisesOfSound(id, true);
    *bufferIdOut = table[static_cast<size_t>(slot)]->bufferId;
    DestroyRecord(table[static_cast<size_t>(slot)]);
    return VQAL_OK;
}

int32_t VQAL_StreamCreate(const char* path, int32_t* idOut)
{
    if (!path || !idOut) return VQAL_ReportNullParameter();
    auto& table = g_tables[kStreams];
    const size_t slot = FreeSlot(table);
    auto asset = std::make_unique<AudioAsset>();
    asset->engineBuffer = 0;
    asset->info.channels = 1;
    asset->streamedFromFile = asset->compressed = true;
    asset->name = asset->filePath = path;
    ReadFileStreamInfo(path, &asset->info);
    table[slot] = std::move(asset);
    *idOut = 300000 + static_cast<int32_t>(slot);
    return VQAL_OK;
}

int32_t VQAL_StreamFree(int32_t id)
{
    auto& table = g_tables[kStreams];
    const int64_t slot = static_cast<int64_t>(id) - 300000;
    if (slot < 0 || slot >= static_cast<int64_t>(table.size()) || !table[static_cast<size_t>(slot)])
        return VQAL_ReportText(VQAL_NOT_FOUND, "Index did not map to an existing audio stream\n");
    StopNoisesOfSound(id, true);
    DestroyRecord(table[static_cast<size_t>(slot)]);
    return VQAL_OK;
}

void Prepare(AudioAsset* asset)
{
    static const char* const kFunction = "Prepare";
    if (!asset || !asset->sampleData || asset->streamedFromFile) return;
    uint32_t length = 0;
    std::memcpy(&length, asset->sampleData, sizeof length);
    const uint8_t* bytes = asset->sampleData + sizeof length;
    if (asset->decodeOnLoad) {
        asset->compressedData = bytes;
        asset->compressedLength = length;
        asset->engineBuffer = DecodeMemoryStream(asset);
        if (asset->engineBuffer > 0) {
            vqalBufferOwnData(asset->engineBuffer);
            CHECK_STEP("Flagging buffer", kFunction);
        }
    } else if (asset->compressed) {
        asset->compressedData = bytes;
        asset->compressedLength = length;
    } else {
        const int32_t buffer = CreateBufferFromWavImage(bytes, length);
        if (CHECK_STEP("Creating buffer from image", kFunction) != 0 || buffer == 0) {
            VQAL_Log(2, "Error: Failed to create AL buffer from file image\n");
            return;
        }
        asset->engineBuffer = buffer;
    }
}

int32_t DecodeMemoryStream(AudioAsset* asset)
{
    static const char* const kFunction = "DecodeMemoryStream";
    VQAL_Log(4, "Decoding %s...\n", asset->name.c_str());
    int32_t buffer = 0;
    vqalGenBuffers(1, &buffer);
    CHECK_STEP("Generating buffer", kFunction);
    std::unique_ptr<DataBlock> pcm(DecodeWholeMemoryStream(asset->compressedData, asset->compressedLength));
    if (pcm) {
        vqalBufferData(buffer, pcm->GetFormat(), pcm->GetData(), static_cast<int32_t>(pcm->GetUsedBytes()),
                       pcm->GetRate());
        if (CHECK_STEP("Buffering data", kFunction) == 0) return buffer;
        // The decoded samples would belong to nobody.
        VQAL_Free(pcm->GetData());
    }
    vqalDeleteBuffers(1, &buffer);
    return 0;
}

void FreeALBuffer(AudioAsset* asset)
{
    if (!asset || asset->engineBuffer <= 0 || !vqalIsBuffer(asset->engineBuffer)) return;
    vqalDeleteBuffers(1, &asset->engineBuffer);
    CHECK_STEP("Deleting buffer", "FreeALBuffer");
    asset->engineBuffer = -1;
}

double AudioAsset_ClipLoopEnd(const AudioAsset* asset, double x)
{
    const double lower = x <= 0 ? 0.0 : asset->loopStart;
    const double duration = asset->info.duration;
    if (x < lower) {
        VQAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", x, lower,
                 lower);
        return lower;
    }
    if (x > duration) {
        VQAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", x, duration);
        return duration;
    }
    return x;
}

double AudioAsset_ClipLoopStart(const AudioAsset* asset, double x)
{
    if (x < 0) {
        VQAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, x);
        return 0.0;
    }
    const double duration = asset->info.duration == -1.0 ? 0.0 : asset->info.duration;
    const double end = asset->loopEnd > 0 ? asset->loopEnd : duration;
    if (x > end) {
        VQAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", x, end,
                 end);
        return end;
    }
    return x;
}

int32_t VQAL_AudioGetCount(int32_t* out)
{
    if (!out) return VQAL_ReportNullParameter();
    int32_t count = 0;
    for (auto& table : g_tables)
        for (auto& slot : table) count += slot ? 1 : 0;
    *out = count;
    return VQAL_OK;
}

int32_t VQAL_AudioList(int32_t* idsOut)
{
    if (!idsOut) return VQAL_ReportNullParameter();
    for (int32_t kind = 0; kind < 4; ++kind)
        for (size_t i = 0; i < g_tables[kind].size(); ++i)
            if (g_tables[kind][i]) *idsOut++ = kind * 100000 + static_cast<int32_t>(i);
    return VQAL_OK;
}

int32_t VQAL_AudioGetName(int32_t id, const char** out)
{
    if (!out) return VQAL_ReportNullParameter();
    if (id >= kNoiseIdBase) {
        AudioNoise* noise = AudioNoise_Find(id);
        if (!noise) return VQAL_ReportText(VQAL_NO_INSTANCE, "Index did not map to an existing sound instance\n");
        id = noise->soundId;
    }
    const bool named = id >= 0 && static_cast<size_t>(id) < g_assetNames.size() && !g_assetNames[static_cast<size_t>(id)].empty();
    *out = named ? g_assetNames[static_cast<size_t>(id)].c_str() : nullptr;
    return VQAL_OK;
}

// ---- audio groups ----------------------------------------------------------

AudioGroup* AudioGroup_Find(int32_t group)
{
    auto found = g_groups.find(group);
    return found == g_groups.end() ? nullptr : found->second.get();
}

float AudioGroup_GetGain(AudioGroup* group) { return group ? GainFader_Get(&group->gain) : 1.0f; }

bool AudioGroup_IsLoaded(int32_t group)
{
    if (group == 0) return true;
    AudioGroup* found = AudioGroup_Find(group);
    return found && found->state == AudioGroup::kLoaded;
}

int32_t VQAL_GroupCreate(const char* name, int32_t* idOut)
{
    if (!idOut) return VQAL_ReportNullParameter();
    auto group = std::make_unique<AudioGroup>();
    group->id = g_nextGroupId;
    group->name = name ? name : "";
    GainFader_Init(&group->gain, 1.0f);
    AudioGroup* made = group.get();
    if (!g_groups.emplace(made->id, std::move(group)).second)
        return VQAL_ReportText(VQAL_FAILED, "Failed to create audio group\n");
    ++g_nextGroupId;
    for (auto& asset : g_tables[kAssets])
        if (asset && asset->groupId == made->id) AddSoundToGroup(made, asset.get());
    *idOut = made->id;
    return VQAL_OK;
}

int32_t VQAL_GroupGetCount(int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    *countOut = static_cast<int32_t>(g_groups.size());
    return VQAL_OK;
}

int32_t VQAL_GroupGetState(int32_t id, int32_t* stateOut)
{
    if (!stateOut) return VQAL_ReportNullParameter();
    AudioGroup* group = AudioGroup_Find(id);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoGroup);
    *stateOut = group->state;
    return VQAL_OK;
}

int32_t VQAL_GroupGetLoadProgress(int32_t id, double* progressOut)
{
    if (!progressOut) return VQAL_ReportNullParameter();
    AudioGroup* group = AudioGroup_Find(id);
    if (id == 0 || (group && group->state == AudioGroup::kLoaded))
        *progressOut = 100.0;
    else if (group && group->state == AudioGroup::kLoading)
        *progressOut = group->loadProgress.load();
    else
        *progressOut = 0.0;
    return VQAL_OK;
}

int32_t VQAL_GroupGetName(int32_t id, const char** nameOut)
{
    if (!nameOut) return VQAL_ReportNullParameter();
    AudioGroup* group = AudioGroup_Find(id);
    *nameOut = group ? group->name.c_str() : "<undefined>";
    return VQAL_OK;
}

int32_t VQAL_GroupGetNumAssets(int32_t id, int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    AudioGroup* group = AudioGroup_Find(id);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoGroup);
    *countOut = static_cast<int32_t>(group->sounds.size());
    return VQAL_OK;
}

int32_t VQAL_GroupGetAssetIds(int32_t id, int32_t* idsOut)
{
    if (!idsOut) return VQAL_ReportNullParameter();
    auto& table = g_tables[kAssets];
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] && table[i]->groupId == id) *idsOut++ = static_cast<int32_t>(i);
    return VQAL_OK;
}

int32_t VQAL_GroupGetGain(int32_t id, float* gainOut)
{
    if (!gainOut) return VQAL_ReportNullParameter();
    AudioGroup* group = AudioGroup_Find(id);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoGroup);
    *gainOut = GainFader_Get(&group->gain);
    return VQAL_OK;
}

int32_t VQAL_GroupSetGain(int32_t id, float gain, int32_t milliseconds)
{
    AudioGroup* group = AudioGroup_Find(id);
    if (!group) return VQAL_ReportText(VQAL_NOT_FOUND, kNoGroup);
    GainFader_Set(&group->gain, std::max(gain, 0.0f), std::max(milliseconds, 0));
    return VQAL_OK;
}

int32_t VQAL_GroupLoad(int32_t id, const void* data)
{
    AudioGroup* group = AudioGroup_Find(id);
    if (!group || group->sounds.empty() || group->state != AudioGroup::kUnloaded)
        return VQAL_ReportText(VQAL_WRONG_STATE, "Failed to load audio group\n");
    SetGroupState(group, AudioGroup::kLoading);
    group->data = data;
    group->loadProgress.store(0);
    group->loadFinished.store(false);
    AudioThread_Release(&group->loader);
    std::vector<AudioAsset*>& list = group->loadList;
    list.clear();
    for (auto& asset : g_tables[kAssets])
        if (asset && asset->groupId == id) list.push_back(asset.get());
    if (!AudioThread_Create(&group->loader, LoaderThread, group)) {
        // Without a thread the sounds are prepared here; the load still ends
        // at the next tick, as a threaded one would.
        LoaderThread(group);
    }
    return VQAL_OK;
}

int32_t VQAL_GroupUnload(int32_t id)
{
    AudioGroup* group = AudioGroup_Find(id);
    if (id == 0 || !group || group->state != AudioGroup::kLoaded)
        return VQAL_ReportText(VQAL_WRONG_STATE, "Failed to unload audio group\n");
    SetGroupState(group, AudioGroup::kUnloading);
    VQAL_GroupStopAll(id);
    return VQAL_OK;
}

int32_t VQAL_GroupStopAll(int32_t id)
{
    ForEachNoise([&](AudioNoise* noise) {
        if (!noise->active) return;
        const AudioAsset* asset = GetAudioAsset(noise->soundId);
        if (asset && asset->groupId == id) Audio_StopSoundNoise(noise, false);
    });
    return VQAL_OK;
}

int32_t VQAL_GroupGetNextLoaded(int32_t* idOut)
{
    if (!idOut) return VQAL_ReportNullParameter();
    if (g_loadedGroups.empty()) return VQAL_NOTHING;
    *idOut = g_loadedGroups.front();
    g_loadedGroups.pop_front();
    return VQAL_OK;
}

int32_t VQAL_GroupGetNextDataToFree(const void** dataOut)
{
    if (!dataOut) return VQAL_ReportNullParameter();
    if (g_groupDataToFree.empty()) return VQAL_NOTHING;
    *dataOut = g_groupDataToFree.front();
    g_groupDataToFree.pop_front();
    return VQAL_OK;
}

// ---- emitters --------------------------------------------------------------

AudioEmitter* Audio_GetEmitter(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < g_emitters.size() ? g_emitters[static_cast<size_t>(index)].get()
                                                                         : nullptr;
}

AudioEmitter* Audio_FindEmitter(int32_t index)
{
    AudioEmitter* emitter = Audio_GetEmitter(index);
    return emitter && emitter->active ? emitter : nullptr;
}

int32_t VQAL_EmitterCreate(int32_t* indexOut)
{
    if (!indexOut) return VQAL_ReportNullParameter();
    size_t index = 0;
    while (index < g_emitters.size() && g_emitters[index]->active) ++index;
    if (index == g_emitters.size()) {
        g_emitters.push_back(std::make_unique<AudioEmitter>());
        AudioEmitter_Init(g_emitters.back().get());
    } else {
        g_emitters[index]->Reset();
    }
    g_emitters[index]->active = true;
    *indexOut = static_cast<int32_t>(index);
    return VQAL_OK;
}

int32_t VQAL_EmitterFree(int32_t index)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (!emitter) return VQAL_ReportText(VQAL_NOT_FOUND, "Index did not map to an existing audio emitter\n");
    for (AudioNoise* noise : std::vector<AudioNoise*>(emitter->noises))
        if (noise && Live(noise)) Audio_StopSoundNoise(AudioNoise_Find(noise->noiseId), false);
    emitter->Reset();
    return VQAL_OK;
}

int32_t Audio_GetFalloffModelCode()
{
    if (g_falloffModel == 0) return 0;
    if (g_falloffModel >= 1 && g_falloffModel <= 8) return 0xD000 + g_falloffModel;
    VQAL_Log(2, "Audio falloff is an unknown model\n");
    return -1;
}

int32_t VQAL_EngineSetFalloffModel(int32_t model)
{
    if (model < 0 || model > 8) return VQAL_ReportText(VQAL_OUT_OF_RANGE, "Value does not map to an audio falloff model\n");
    vqalDistanceModel(model == 0 ? 0 : 0xD000 + model);
    CHECK_STEP("Setting distance model", "VQAL_EngineSetFalloffModel");
    g_falloffModel = model;
    return VQAL_OK;
}

int32_t Audio_GetEmitterTableSize() { return static_cast<int32_t>(g_emitters.size()); }

ListenerState* Audio_GetListener() { return g_listener; }

// ---- voices ----------------------------------------------------------------

void Audio_CreateSources(int32_t count)
{
    g_voiceSources.assign(static_cast<size_t>(std::max(count, 0)), 0);
    if (count > 0) vqalGenSources(count, g_voiceSources.data());
    CHECK_STEP("Generating sources", "Audio_CreateSources");
    AudioVoices_SetTable(g_voiceSources.data(), count);
}

void Audio_DeleteSources()
{
    AudioVoices_SetTable(nullptr, 0);
    if (!g_voiceSources.empty()) {
        vqalDeleteSources(static_cast<int32_t>(g_voiceSources.size()), g_voiceSources.data());
        CHECK_STEP("Deleting sources", "Audio_DeleteSources");
    }
    g_voiceSources.clear();
}

int32_t Audio_GetVoiceCount() { return static_cast<int32_t>(g_voiceSources.size()); }

AudioNoise* Audio_GetNoise(int32_t voiceIndex)
{
    return voiceIndex >= 0 && static_cast<size_t>(voiceIndex) < g_noises.size()
               ? g_noises[static_cast<size_t>(voiceIndex)].get()
               : nullptr;
}

int32_t AudioNoise_GetSource(const AudioNoise* noise)
{
    int32_t source = 0;
    if (!noise || !AudioVoices_GetSourceId(noise->voiceIndex, &source)) return 0;
    return source;
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority)
{
    static const char* const kFunction = "Audio_GetSoundSourceToPlay";
    AudioAsset* asset = GetAudioAsset(soundId);
    if (!asset) return nullptr;
    const bool compressed = asset->IsWorkerDecoded();
    if (asset->isQueue) {
        if (AudioNoise* own = AudioNoise_FindBySound(soundId)) {
            if (!Audio_NoiseIsPlaying(own)) return own;
            VQAL_Log(2, "Error: Can only play one instance of each audio queue\n");
            return nullptr;
        }
    }
    for (auto& owned : g_noises) {
        AudioNoise* noise = owned.get();
        if (Audio_IsQueueSoundId(noise->soundId)) {
            int32_t queued = 0;
            vqalGetSourcei(AudioNoise_GetSource(noise), VQAL_BUFFERS_QUEUED, &queued);
            CHECK_STEP("Getting buffers queued", kFunction);
            if (queued > 0) continue;
        }
        if (!noise->active && !noise->stopping) return noise;
    }
    const size_t voices = std::min(static_cast<size_t>(AudioEngine_GetNumVoices()), g_voiceSources.size());
    if (g_noises.size() < voices) {
        auto noise = std::make_unique<AudioNoise>();
        AudioNoise_Init(noise.get());
        noise->voiceIndex = static_cast<int32_t>(g_noises.size());
        g_noises.push_back(std::move(noise));
        return g_noises.back().get();
    }
    AudioNoise* chosen = nullptr;
    for (auto& owned : g_noises) {
        AudioNoise* noise = owned.get();
        if (noise->priority >= priority || (noise->workerDecoded && !compressed)) continue;
        if (!chosen || noise->priority < chosen->priority) chosen = noise;
    }
    if (chosen) Audio_StopSoundNoise(chosen, true);
    return chosen;
}

bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* noise)
{
    static const char* const kFunction = "Audio_StartSoundNoise";
    const int32_t source = AudioNoise_GetSource(noise);
    bool started = false;
    if (asset->isQueue) {
        int32_t queued = 0, processed = 0;
        vqalGetSourcei(source, VQAL_BUFFERS_QUEUED, &queued);
        vqalGetSourcei(source, VQAL_BUFFERS_PROCESSED, &processed);
        if (queued - processed > 0) {
            AudioContext::SetListenerMask(noise->listenerMask);
            vqalSourcePlay(source);
            CHECK_STEP("Playing source", kFunction);
            started = true;
        } else {
            VQAL_Log(2, "Error: Audio queue has no queued buffers\n");
        }
    } else if (asset->IsWorkerDecoded()) {
        noise->workerDecoded = true;
        AudioEngine_AddDecodeTask(new DecodeTask(asset, noise));
        vqalSourcePlay(source);
        CHECK_STEP("Playing source", kFunction);
        started = true;
    } else if (asset->engineBuffer > 0) {
        vqalBufferSetName(asset->engineBuffer, asset->name.c_str());
        CHECK_STEP("Setting source buffer name", kFunction);
        vqalSourcePlay(source);
        CHECK_STEP("Playing source", kFunction);
        started = true;
    }
    if (started) {
        noise->workerDecoded = asset->IsWorkerDecoded();
        noise->active = true;
    } else if (noise->emitter) {
        noise->emitter->RemoveNoise(noise);
    }
    return started;
}

void Audio_StopSoundNoise(AudioNoise* noise, bool immediately)
{
    static const char* const kFunction = "Audio_StopSoundNoise";
    if (!noise) return;
    const bool queue = Audio_IsQueueSoundId(noise->soundId);
    if (!noise->active && !queue) return;
    if (!immediately && noise->stopping) return;
    if (!noise->stopping) {
        if (!queue)
            if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->MarkStopped(noise->voiceIndex);
        if (noise->workerDecoded) AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Stop());
    }
    const int32_t source = AudioNoise_GetSource(noise);
    if (immediately) {
        vqalSourceStop(source);
        CHECK_STEP("Stopping source", kFunction);
        AudioNoise_Release(noise);
        return;
    }
    bool stoppedNow = false;
    vqalSourceFadeStop(source, &stoppedNow);
    CHECK_STEP("Fading source", kFunction);
    if (stoppedNow) {
        AudioNoise_Release(noise);
    } else {
        noise->stopping = true;
        noise->priority = -FLT_MAX;
    }
}

void Audio_PauseSoundNoise(AudioNoise* noise)
{
    if (!noise || !noise->active || noise->stopping) return;
    vqalSourcePause(AudioNoise_GetSource(noise));
    CHECK_STEP("Pausing source", "Audio_PauseSoundNoise");
}

void Audio_ResumeSoundNoise(AudioNoise* noise)
{
    if (!noise || !noise->active || noise->stopping) return;
    AudioContext::SetListenerMask(noise->listenerMask);
    vqalSourcePlay(AudioNoise_GetSource(noise));
    CHECK_STEP("Getting source state", "Audio_ResumeSoundNoise");
}

bool Audio_NoiseIsPaused(const AudioNoise* noise)
{
    if (!noise || !noise->active) return false;
    const int32_t state = SourceState(noise, "Audio_NoiseIsPaused");
    if (state == VQAL_PAUSED) return true;
    if (state != VQAL_PENDING) return false;
    int32_t pending = 0;
    vqalGetSourcei(AudioNoise_GetSource(noise), VQAL_PENDING_STATE, &pending);
    CHECK_STEP("Getting source pending state", "Audio_NoiseIsPaused");
    return pending == VQAL_PAUSED;
}

bool Audio_NoiseIsPlaying(const AudioNoise* noise)
{
    if (!noise || !noise->active) return false;
    const int32_t state = SourceState(noise, "Audio_NoiseIsPlaying");
    return state == VQAL_PLAYING || state == VQAL_PAUSED || state == VQAL_PENDING;
}

void AudioNoise_Release(AudioNoise* noise)
{
    if (!noise) return;
    noise->active = false;
    noise->stopping = false;
    if (noise->emitter) noise->emitter->RemoveNoise(noise);
}

AudioNoise* AudioNoise_Find(int32_t noiseId)
{
    for (auto& noise : g_noises)
        if (noise->active && !noise->stopping && noise->noiseId == noiseId) return noise.get();
    return nullptr;
}

AudioNoise* AudioNoise_FindBySound(int32_t soundId)
{
    for (auto& noise : g_noises)
        if (noise->soundId == soundId && !noise->stopping) return noise.get();
    return nullptr;
}

void AudioNoise_SetGain(AudioNoise* noise, float gain, int32_t milliseconds)
{
    if (!(gain > 0)) gain = 0;
    if (milliseconds != 0)
        GainFader_Set(&noise->gain, gain, milliseconds);
    else
        setGainForNoiseImmediate(noise, gain);
}

void setGainForNoiseImmediate(AudioNoise* noise, float gain)
{
    GainFader_Set(&noise->gain, gain, 0);
    if (Live(noise)) EffectiveGainOnVoice(noise, "setGainForNoiseImmediate");
}

void setGainForSoundImmediate(int32_t soundId, float gain)
{
    AudioAsset* asset = GetAudioAsset(soundId);
    if (!asset) return;
    GainFader_Set(&asset->gain, gain, 0);
    ForEachNoise([&](AudioNoise* noise) {
        if (Live(noise) && noise->soundId == soundId) EffectiveGainOnVoice(noise, "setGainForSoundImmediate");
    });
}

int32_t Audio_PlayRequest(const NoiseStartRequest& request)
{
    if (!request.asset || request.CheckPlayable()) return -1;
    AudioNoise* noise = Audio_GetSoundSourceToPlay(request.soundId, request.priority);
    if (!noise) return -1;
    noise->Start(request);
    if (!Audio_StartSoundNoise(request.asset, noise)) return -1;
    if (!request.asset->isQueue)
        if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->Post(noise->voiceIndex, noise->noiseId, request.soundId);
    return noise->noiseId;
}

int32_t Audio_NextNoiseId() { return g_nextNoiseId++; }
void Audio_ResetNoiseIds() { g_nextNoiseId = kNoiseIdBase + 1; }

namespace {

void DestroyNoises()
{
    for (auto& noise : g_noises) GainFader_Unlink(&noise->gain);
    g_noises.clear();
}

}  // namespace

int32_t VQAL_EngineSetNumVoices(int32_t count)
{
    const int32_t wanted = std::max(count, 0);
    if (static_cast<uint64_t>(wanted) == AudioEngine_GetNumVoices()) return VQAL_OK;
    VQAL_Log(4, "Setting audio channel count to %d\n", wanted);
    ForEachNoise([](AudioNoise* noise) { Audio_StopSoundNoise(noise, true); });
    AudioEngine_SetNumVoices(static_cast<uint64_t>(wanted));
    Audio_DeleteSources();
    DestroyNoises();
    for (auto& asset : g_tables[kQueues])
        if (asset) asset->queueNoise = nullptr;
    if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->FlushAll();
    Audio_CreateSources(wanted);
    return VQAL_OK;
}

int32_t VQAL_NextEndOfPlaybackEvent(VQALPlaybackEvent* out)
{
    if (!out) return VQAL_ReportNullParameter();
    PlaybackEndQueue* ends = PlaybackEndQueue_Get();
    PlaybackEndRecord record{};
    if (!ends || ends->PopReady(&record) != 0) return VQAL_NOTHING;
    out->noiseId = record.soundId;
    out->soundId = record.assetId;
    out->wasStopped = record.wasStopped;
    return VQAL_OK;
}

// ---- the tick's decode step ------------------------------------------------

namespace {

void HandleFailedDecodingTask(const DecodeTask& task)
{
    VQAL_Log(2, "Error: %s", task.GetErrorText().c_str());
    AudioNoise* noise = AudioNoise_Find(task.GetSoundId());
    if (!noise) return;
    if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->MarkStopped(noise->voiceIndex);
    vqalSourceStop(AudioNoise_GetSource(noise));
    CHECK_STEP("Stopping source", "HandleFailedDecodingTask");
    AudioNoise_Release(noise);
}

}  // namespace

void Audio_HandleFinishedDecodeTasks()
{
    AudioDecoder* decoder = AudioEngine_GetDecoder();
    if (!decoder) return;
    std::vector<DecodeTask*> finished;
    decoder->CollectFinished(finished);
    for (DecodeTask* task : finished)
        if (task->GetState() == DecodeTask::kFailed) HandleFailedDecodingTask(*task);
    for (DecodeTask* task : finished) delete task;
}

// ---- audio queues ----------------------------------------------------------

namespace {

constexpr const char* kNoQueue = "Index did not map to an existing audio queue\n";
std::vector<VQALQueueEvent> g_queueEvents;

AudioAsset* FindQueue(int32_t id)
{
    auto& table = g_tables[kQueues];
    const int64_t slot = static_cast<int64_t>(id) - 200000;
    return slot >= 0 && slot < static_cast<int64_t>(table.size()) ? table[static_cast<size_t>(slot)].get() : nullptr;
}

// Frees the buffer sounds of the engine buffers the queue's voice finished and
// reports each (when the queue wants events).
void CollectPlayedBuffers(AudioNoise* noise, int32_t queueId, int32_t shutdown)
{
    if (!noise) return;
    const AudioAsset* record = GetAudioAsset(noise->soundId);
    const bool wanted = record && record->queueEvents;
    std::deque<int32_t> finished;
    if (AudioContext* context = vqalGetCurrentContext()) {
        VQALScopedLock lock(context->lock);
        auto found = context->processedBuffers.find(AudioNoise_GetSource(noise));
        if (found != context->processedBuffers.end()) finished.swap(found->second);
    }
    for (int32_t engineBuffer : finished) {
        int32_t bufferId = -1;
        auto& sounds = g_tables[kBufferSounds];
        for (size_t i = 0; i < sounds.size(); ++i) {
            if (!sounds[i] || sounds[i]->engineBuffer != engineBuffer) continue;
            VQAL_BufferSoundFree(100000 + static_cast<int32_t>(i), &bufferId);
            break;
        }
        if (Audio_IsQueueSoundId(noise->soundId) && wanted) g_queueEvents.push_back({queueId, bufferId, shutdown});
    }
}

void CollectAllQueues()
{
    auto& table = g_tables[kQueues];
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) continue;
        const int32_t id = 200000 + static_cast<int32_t>(i);
        for (auto& noise : g_noises) {
            if (noise->soundId != id || noise->stopping) continue;
            CollectPlayedBuffers(noise.get(), id, 0);
            break;
        }
    }
}

}  // namespace

int32_t VQAL_QueueCreate(int32_t format, int32_t sampleRate, int32_t channels, bool events, int32_t* idOut)
{
    if (!idOut) return VQAL_ReportNullParameter();
    auto& table = g_tables[kQueues];
    const size_t slot = FreeSlot(table);
    auto queue = std::make_unique<AudioAsset>();
    queue->engineBuffer = -1;
    queue->info.channels = 1;
    queue->info.sampleRate = sampleRate;
    queue->queueFormat = format;
    queue->queueChannels = channels;
    queue->isQueue = true;
    queue->queueEvents = events;
    table[slot] = std::move(queue);
    *idOut = 200000 + static_cast<int32_t>(slot);
    VQAL_Log(5, "create queue %d\n", *idOut);
    return VQAL_OK;
}

int32_t VQAL_QueueBuffer(int32_t queueId, const void* data, int32_t bufferId, int32_t offset, int32_t length,
                         int32_t* noiseIdOut)
{
    static const char* const kFunction = "VQAL_QueueBuffer";
    if (!noiseIdOut) return VQAL_ReportNullParameter();
    AudioAsset* queue = FindQueue(queueId);
    if (!queue) return VQAL_ReportText(VQAL_NOT_FOUND, kNoQueue);
    int32_t soundId = -1;
    if (VQAL_BufferSoundCreate(data, bufferId, queue->queueFormat, queue->info.sampleRate, offset, length,
                               queue->queueChannels, &soundId) != VQAL_OK)
        return VQAL_ReportText(VQAL_FAILED, "Failed to create a buffer sound from a given buffer\n");
    if (!queue->queueNoise || queue->queueNoise->stopping) {
        NoiseStartRequest request;
        NoiseStartRequest_ForSound(&request, queueId, 10.0, false);
        AudioNoise* noise = Audio_GetSoundSourceToPlay(queueId, request.priority);
        if (!noise) {
            int32_t ignored = 0;
            VQAL_BufferSoundFree(soundId, &ignored);
            return VQAL_ReportText(VQAL_FAILED, "Failed to reserve a voice for an audio queue\n");
        }
        noise->Start(request);
        queue->queueNoise = noise;
    }
    const int32_t source = AudioNoise_GetSource(queue->queueNoise);
    const int32_t engineBuffer = GetAudioAsset(soundId)->engineBuffer;
    vqalSourceQueueBuffers(source, 1, &engineBuffer);
    CHECK_STEP("Queueing source buffer", kFunction);
    vqalSourcei(source, VQAL_LOOPING, 0);
    CHECK_STEP("Setting source loop state", kFunction);
    *noiseIdOut = queue->queueNoise->noiseId;
    return VQAL_OK;
}

int32_t VQAL_QueueGetNumBuffers(int32_t id, int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    if (!GetAudioAsset(id)) return VQAL_ReportText(VQAL_NOT_FOUND, kNoQueue);
    AudioNoise* noise = AudioNoise_FindBySound(id);
    int32_t queued = 0;
    if (noise) {
        vqalGetSourcei(AudioNoise_GetSource(noise), VQAL_BUFFERS_QUEUED, &queued);
        CHECK_STEP("Getting source buffers queued", "VQAL_QueueGetNumBuffers");
    }
    *countOut = queued;
    return VQAL_OK;
}

int32_t VQAL_QueueFree(int32_t queueId)
{
    static const char* const kFunction = "VQAL_QueueFree";
    AudioAsset* queue = FindQueue(queueId);
    if (!queue) return VQAL_ReportText(VQAL_NOT_FOUND, kNoQueue);
    if (AudioNoise* noise = queue->queueNoise) {
        const int32_t source = AudioNoise_GetSource(noise);
        vqalSourcePlay(source);
        CHECK_STEP("Playing source", kFunction);
        vqalSourceStop(source);
        CHECK_STEP("Stopping source", kFunction);
        CollectPlayedBuffers(noise, queueId, 1);
        Audio_StopSoundNoise(noise, true);
    }
    DestroyRecord(g_tables[kQueues][static_cast<size_t>(queueId - 200000)]);
    return VQAL_OK;
}

int32_t VQAL_QueueGetNumEvents(int32_t* countOut)
{
    if (!countOut) return VQAL_ReportNullParameter();
    *countOut = static_cast<int32_t>(g_queueEvents.size());
    return VQAL_OK;
}

int32_t VQAL_QueueGetEvents(VQALQueueEvent* eventsOut)
{
    if (eventsOut) std::copy(g_queueEvents.begin(), g_queueEvents.end(), eventsOut);
    g_queueEvents.clear();
    return VQAL_OK;
}

// ---- lifecycle -------------------------------------------------------------

int32_t VQAL_Init()
{
    ALCdevice_struct* device = vqalcOpenDevice(nullptr);
    g_context = vqalCreateContext(device);
    vqalSetCurrentContext(g_context);
    AudioEngine_Create();
    if (!AudioMixer_Get()) AudioMixer_Create();
    if (!g_listener) {
        g_listener = new ListenerState();
        ListenerState_Init(g_listener);
    }
    Audio_CreateSources(128);
    vqalDistanceModel(VQAL_INVERSE_DISTANCE);
    CHECK_STEP("Setting distance model", "VQAL_Init");
    g_listener->SetPosition(0, 0, 0);
    g_listener->SetOrientation(0, 0, 1, 0, 1, 0);
    if (AudioGroup* group = AudioGroup_Find(0)) {
        for (AudioAsset* asset : group->sounds) Prepare(asset);
        BecomeLoaded(group);
    }
    if (!PlaybackEndQueue_Get()) PlaybackEndQueue_Create();
    return VQAL_OK;
}

namespace {

void ReopenChangedDevice()
{
    if (!DeviceChangeFlag_Take()) return;
    AudioContext* context = vqalGetCurrentContext();
    if (!context || !context->GetDevice()) return;
    vqalcCloseDevice(context->GetDevice());
    context->SetDevice(vqalcOpenDevice(nullptr));
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->NotifyFormatChange(AudioMixer_CurrentOutputFormat());
}

}  // namespace

int32_t VQAL_Tick()
{
    static const char* const kFunction = "VQAL_Tick";
    if (!AudioEngine_Get()) return VQAL_OK;
    ReopenChangedDevice();
    if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->Drain();
    ForEachNoise([](AudioNoise* noise) {
        if (noise->active && SourceState(noise, kFunction) == VQAL_STOPPED) AudioNoise_Release(noise);
    });
    SyncGroup_UpdateAll();
    const int64_t now = AudioClock_Now();
    if (g_clockOrigin == 0) g_clockOrigin = now;
    AudioCore_SetRequestTime(now);
    TickGroups();
    if (g_listener) g_listener->Update();
    Audio_HandleFinishedDecodeTasks();
    GainFader_UpdateRunning();
    ForEachNoise([](AudioNoise* noise) {
        if (Live(noise)) EffectiveGainOnVoice(noise, kFunction);
    });
    for (auto& emitter : g_emitters) {
        if (!emitter->active) continue;
        for (AudioNoise* noise : emitter->noises) {
            if (!noise) continue;
            const int32_t source = AudioNoise_GetSource(noise);
            vqalSource3f(source, VQAL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
            CHECK_STEP("Setting source position", kFunction);
            vqalSource3f(source, VQAL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
            CHECK_STEP("Setting source velocity", kFunction);
        }
    }
    CollectAllQueues();
    return VQAL_OK;
}

int32_t VQAL_SubTick()
{
    if (AudioDecoder* decoder = AudioEngine_GetDecoder()) decoder->Pump();
    return VQAL_OK;
}

int32_t VQAL_Quit()
{
    ForEachNoise([](AudioNoise* noise) { Audio_StopSoundNoise(noise, true); });
    Audio_CloseAllInputs();
    AudioContext* context = g_context;
    if (context && context->GetDevice()) {
        vqalcCloseDevice(context->GetDevice());
        context->SetDevice(nullptr);
    }
    // The first open began listening for device changes; nothing is left to reopen.
    if (context) DeviceNotifications_Stop();
    if (!g_voiceSources.empty()) Audio_DeleteSources();
    AudioEngine_Destroy();
    if (context) {
        vqalSetCurrentContext(nullptr);
        vqalDestroyContext(context);
        g_context = nullptr;
    }
    delete g_listener;
    g_listener = nullptr;
    for (auto& [id, group] : g_groups) DestroyGroup(group);
    g_groups.clear();
    g_nextGroupId = 0;
    g_emitters.clear();
    for (auto& table : g_tables) {
        for (auto& slot : table) DestroyRecord(slot);
        table.clear();
    }
    g_assetNames.clear();
    g_nameIndex.clear();
    DestroyNoises();
    AudioMixer_Destroy();
    PlaybackEndQueue_Destroy();
    return VQAL_OK;
}
