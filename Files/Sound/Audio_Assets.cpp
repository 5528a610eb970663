// Sound assets and audio groups from the game data file ("SOND", "AGRP",
// "AUDO") and the group files "audiogroup%d.dat" loaded on request. Every
// count, offset and length is checked against the image before it is used.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kSoundEntrySize = 40;
constexpr uint32_t kGroupFileHeader = 20;
constexpr int32_t kStreamedKind = 100;

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A group file that has been read whole and waits to be handed over.
struct AudioGroupFileLoad {
    std::string path;
    int32_t state = 2;  // data read
    uint8_t* image = nullptr;
    int32_t size = 0;
    int32_t group = 0;
};
std::vector<std::unique_ptr<AudioGroupFileLoad>> g_pending;  // newest first
int32_t g_fileSoundCount = 0;

// The entry list of a chunk: its count and that many offsets must fit.
bool ReadEntryList(ChunkReader& c, const char* what, uint32_t& count)
{
    if (!c.U32(0, count, what)) return false;
    return c.CountFits(4, count, 4, what);
}

// Whether an "AUDO" entry (a length, then that many bytes) at an absolute
// offset lies inside an image of `size` bytes.
bool DataEntryFits(const uint8_t* image, uint64_t size, uint64_t offset)
{
    if (offset > size || size - offset < 4) return false;
    return ReadU32(image + offset) <= size - offset - 4;
}

}  // namespace

int32_t Audio_DataFileSoundCount() { return g_fileSoundCount; }

bool Audio_LoadSoundChunk(ChunkReader& c)
{
    g_fileSoundCount = 0;
    if (Audio_NoAudio()) return true;
    uint32_t count = 0;
    if (!ReadEntryList(c, "sounds", count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        if (!c.U32(4 + 4 * i, entry, "sound entry offset")) return false;
        AudioAssetDesc desc;
        std::string path;
        if (entry == 0) {
            desc.name = "unused";
            desc.flags = 102;
            desc.gain = 1.0f;
            desc.groupId = -1;
            desc.indexInGroup = -1;
            desc.duration = -1.0f;
        } else {
            if (!c.FileRange(entry, kSoundEntrySize, "sound entry")) return false;
            const uint8_t* e = c.Image() + entry;
            const char* name = nullptr;
            if (!c.Text(ReadU32(e), name, "sound name")) return false;
            desc.name = name != nullptr ? name : "";
            desc.flags = static_cast<int32_t>(ReadU32(e + 4));
            desc.gain = ReadF32(e + 20);
            desc.groupId = static_cast<int32_t>(ReadU32(e + 28));
            desc.indexInGroup = static_cast<int32_t>(ReadU32(e + 32));
            desc.duration = ReadF32(e + 36);
            ++g_fileSoundCount;
            if (desc.flags == kStreamedKind) {
                const char* file = nullptr;
                if (!c.Text(ReadU32(e + 12), file, "sound file name")) return false;
                if (file != nullptr && ResolveBundlePath(path, file) == 0 && !path.empty())
                    desc.filePath = path.c_str();
            }
        }
        int32_t index = -1;
        Audio_CheckResult(VQAL_AudioCreate(&desc, &index));
    }
    return true;
}

bool Audio_LoadGroupChunk(ChunkReader& c)
{
    if (Audio_NoAudio()) return true;
    uint32_t count = 0;
    if (!ReadEntryList(c, "audio groups", count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        if (!c.U32(4 + 4 * i, entry, "audio group entry offset")) return false;
        const char* name = "unused";
        if (entry != 0) {
            uint32_t nameOffset = 0;
            if (!c.FileU32(entry, nameOffset, "audio group entry")) return false;
            if (!c.Text(nameOffset, name, "audio group name")) return false;
        }
        int32_t id = -1;
        Audio_CheckResult(VQAL_GroupCreate(name, &id));
    }
    return true;
}

bool Audio_LoadDataChunk(ChunkReader& c)
{
    if (Audio_NoAudio()) return true;
    uint32_t count = 0;
    if (!ReadEntryList(c, "audio data", count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        if (!c.U32(4 + 4 * i, entry, "audio data entry offset")) return false;
        if (entry != 0 && !DataEntryFits(c.Image(), c.ImageSize(), entry))
            return c.Fail("audio data entry %u at offset %u runs past the end of the file", i, entry);
        Audio_CheckResult(VQAL_GroupSetAssetData(0, static_cast<int32_t>(i), entry != 0 ? c.Image() + entry : nullptr));
    }
    return true;
}

bool Audio_GroupLoad(int32_t group)
{
    if (Audio_NoAudio()) return false;
    if (Audio_GetState() != 1) {
        DebugConsole_Printf("Warning: Prevented call into an uninitialised vqal from %s\n", "Audio_GroupLoad");
        return false;
    }
    int32_t count = 0;
    if (Audio_CheckResult(VQAL_GroupGetCount(&count)) != 0) return false;
    if (group == 0 || group >= count) return false;
    int32_t state = 0;
    if (Audio_CheckResult(VQAL_GroupGetState(group, &state)) != 0) return false;
    if (state != 0) {
        const char* name = nullptr;
        if (VQAL_GroupGetName(group, &name) != 0 || name == nullptr) name = "";
        const char* what = state == 1 ? "currently loading"
                           : state == 2 ? "already loaded"
                           : state == 3 ? "currently unloading"
                                        : "in an unknown state";
        DebugConsole_Printf("audio_group_load() -> Group '%s' is %s\n", name, what);
        return false;
    }
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", group);
    auto record = std::make_unique<AudioGroupFileLoad>();
    record->path = fileName;
    record->group = group;
    int32_t size = 0;
    record->image = reinterpret_cast<uint8_t*>(LoadBundleFile(fileName, &size));
    if (record->image == nullptr) {
        DebugConsole_Printf("Failed to load %s\n", record->path.c_str());
        return false;
    }
    record->size = size;
    g_pending.insert(g_pending.begin(), std::move(record));
    Audio_ProcessGroupFiles();
    return true;
}

bool Audio_HandOverGroupFile(const char* path, int32_t group, uint8_t* image, int32_t size)
{
    const uint64_t length = size > 0 ? uint64_t(size) : 0;
    const uint32_t tag = length >= 12 ? ReadU32(image + 8) : 0;
    const uint32_t chunkSize = length >= 16 ? ReadU32(image + 12) : 0;
    bool ok = length >= kGroupFileHeader && std::memcmp(image + 8, "AUDO", 4) == 0 && chunkSize != 0;
    const uint32_t count = ok ? ReadU32(image + 16) : 0;
    if (ok && count > (length - kGroupFileHeader) / 4) ok = false;
    for (uint32_t i = 0; ok && i < count; ++i) {
        const uint32_t entry = ReadU32(image + kGroupFileHeader + 4 * i);
        if (entry != 0 && !DataEntryFits(image, length, entry)) ok = false;
    }
    if (!ok) {
        DebugConsole_Printf("Format error loading %s, id=%08x, size=%08x\n", path, tag, chunkSize);
        MemoryManager_Free(image);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = ReadU32(image + kGroupFileHeader + 4 * i);
        Audio_CheckResult(VQAL_GroupSetAssetData(group, static_cast<int32_t>(i), entry != 0 ? image + entry : nullptr));
    }
    if (Audio_CheckResult(VQAL_GroupLoad(group, image)) != 0) {
        // The group did not take the image: no sound may keep pointing into it.
        for (uint32_t i = 0; i < count; ++i) VQAL_GroupSetAssetData(group, static_cast<int32_t>(i), nullptr);
        MemoryManager_Free(image);
        return false;
    }
    return true;
}

void Audio_ProcessGroupFiles()
{
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        AudioGroupFileLoad& record = **it;
        if (record.state != 2) {
            ++it;
            continue;
        }
        Audio_HandOverGroupFile(record.path.c_str(), record.group, record.image, record.size);
        it = g_pending.erase(it);
    }
}
