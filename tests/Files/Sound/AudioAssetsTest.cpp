#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "AudioTestSupport.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Support/FileAreas.h"
#include "support/OggVorbis.h"
#include "tools/datafile/AudioChunkWriter.h"

namespace {

// A mono 16-bit WAVE image of `frames` frames.
std::vector<uint8_t> Wave(int32_t frames, int32_t rate = 48000)
{
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) { out.insert(out.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    const uint32_t dataBytes = uint32_t(frames) * 2;
    put("RIFF", 4);
    u32(36 + dataBytes);
    put("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 2);
    u16(2);
    u16(16);
    put("data", 4);
    u32(dataBytes);
    for (int32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t((i % 100) * 200 - 10000)));
    return out;
}

// The chunks of a built data file, by tag: payload offset and length.
struct ChunkPlace {
    uint32_t payload;
    uint32_t length;
};
std::map<std::string, ChunkPlace> Chunks(const std::vector<uint8_t>& image)
{
    std::map<std::string, ChunkPlace> chunks;
    for (size_t at = 8; at + 8 <= image.size();) {
        uint32_t length = 0;
        std::memcpy(&length, image.data() + at + 4, 4);
        chunks[std::string(reinterpret_cast<const char*>(image.data() + at), 4)] = {uint32_t(at + 8), length};
        at += 8 + length;
    }
    return chunks;
}

class AudioAssets : public AudioRunnerTest {
protected:
    void SetUp() override
    {
        AudioRunnerTest::SetUp();
        VQAL_Quit();  // empty sound and group tables
        folder = TempFolder();
        FileAreas_SetBundleFolder(folder.c_str());
        ogg = EncodeOgg(TonePcm(4800, 1, 48000), 1, 48000);
        AudioChunks chunks;
        SoundDescription wav;
        wav.name = "sndShot";
        wav.kind = 101;
        wav.dataIndex = 0;
        wav.duration = 0.1f;
        SoundDescription compressed;
        compressed.name = "sndMusic";
        compressed.kind = 102;
        compressed.group = 1;
        compressed.dataIndex = 0;
        compressed.duration = 0.1f;
        SoundDescription streamed;
        streamed.name = "sndStream";
        streamed.kind = 100;
        streamed.fileName = "stream.ogg";
        streamed.dataIndex = -1;
        chunks.sounds = {wav, std::nullopt, compressed, streamed};
        chunks.groups = {std::string("audiogroup_default"), std::string("music")};
        chunks.data = {Wave(4800)};
        DataFileWriter writer;
        chunks.AddTo(writer);
        image = writer.Build();
        groupFile = AudioGroupFile_Build({ogg});
    }
    void TearDown() override
    {
        FileAreas_SetBundleFolder(nullptr);
        AudioRunnerTest::TearDown();
    }
    static std::string TempFolder()
    {
        std::string path = ::testing::TempDir() + "pkx_audio_" + std::to_string(getpid());
        mkdir(path.c_str(), 0755);
        return path + "/";
    }
    bool Read(const char* tag, bool (*reader)(ChunkReader&))
    {
        const ChunkPlace place = Chunks(image).at(tag);
        ChunkReader c(0, image.data(), uint32_t(image.size()), place.payload, place.length);
        return reader(c);
    }
    void ReadAll()
    {
        ASSERT_TRUE(Read("SOND", &Audio_LoadSoundChunk));
        ASSERT_TRUE(Read("AGRP", &Audio_LoadGroupChunk));
        ASSERT_TRUE(Read("AUDO", &Audio_LoadDataChunk));
    }
    void WriteGroupFile(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(folder + "audiogroup1.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string folder;
    std::vector<uint8_t> ogg;
    std::vector<uint8_t> image;
    std::vector<uint8_t> groupFile;
};

TEST_F(AudioAssets, SoundIGetsIdIAndGroupOneLoadsFromItsFile)
{
    ReadAll();
    const char* name = nullptr;
    ASSERT_EQ(VQAL_AudioGetName(0, &name), 0);
    EXPECT_STREQ(name, "sndShot");
    ASSERT_EQ(VQAL_AudioGetName(1, &name), 0);
    EXPECT_STREQ(name, "unused");
    float duration = 0;
    VQAL_AudioGetDuration(1, &duration);
    EXPECT_EQ(duration, -1.0f);
    int32_t group = 0;
    VQAL_AudioGetGroupId(1, &group);
    EXPECT_EQ(group, -1);
    ASSERT_EQ(VQAL_AudioGetName(2, &name), 0);
    EXPECT_STREQ(name, "sndMusic");
    const char* path = nullptr;
    ASSERT_EQ(VQAL_AudioGetFilePath(3, &path), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), folder + "stream.ogg");
    int32_t groups = 0;
    VQAL_GroupGetCount(&groups);
    EXPECT_EQ(groups, 2);

    Audio_Init();
    ASSERT_EQ(Audio_GetState(), 1);
    ConsoleCapture console;
    EXPECT_EQ(CallReal("audio_group_load", {Real(1)}), 0.0) << "the file is not there yet";
    EXPECT_EQ(console.text(), "Failed to load audiogroup1.dat\n");
    WriteGroupFile(groupFile);
    EXPECT_EQ(CallReal("audio_group_load", {Real(0)}), 0.0);
    EXPECT_EQ(CallReal("audio_group_load", {Real(2)}), 0.0);
    HTTP_ResetForTests();
    EXPECT_EQ(CallReal("audio_group_load", {Real(1)}), 1.0);
    for (int i = 0; i < 500 && !Audio_GroupIsLoaded(1); ++i) {
        Audio_Tick();
        SDL_Delay(2);
    }
    ASSERT_TRUE(Audio_GroupIsLoaded(1));
    std::vector<PostedEvent> loads;
    for (const PostedEvent& e : PostedEvents())
        if (e.subType == 72 && e.Number("group_id") == 1) loads.push_back(e);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].values.at("type"), "audiogroup_load");
    EXPECT_EQ(loads[0].Number("group_id"), 1);
    console.clear();
    EXPECT_EQ(CallReal("audio_group_load", {Real(1)}), 0.0);
    EXPECT_EQ(console.text(), "audio_group_load() -> Group 'music' is already loaded\n");

    AudioPlayParams params;
    params.sound = 2;
    EXPECT_GE(Audio_SoundPlay(&params), 400001) << "the compressed sound of group 1 plays";
    params.sound = 0;
    EXPECT_GE(Audio_SoundPlay(&params), 400001);
    EXPECT_TRUE(Audio_GroupUnload(1));
}

TEST_F(AudioAssets, NoAudioSkipsTheChunks)
{
    g_RunOptions.noAudio = true;
    ReadAll();
    int32_t count = -1;
    VQAL_AudioGetCount(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(AudioAssets, DamagedChunksFailNamingTheirPart)
{
    struct Case {
        const char* tag;
        bool (*reader)(ChunkReader&);
        size_t at;  // offset inside the payload that is overwritten
        uint32_t value;
    };
    const Case cases[] = {
        {"SOND", &Audio_LoadSoundChunk, 0, 0x40000000},        // a huge count
        {"SOND", &Audio_LoadSoundChunk, 4, 0xFFFFFFF0},        // an entry past the end
        {"AGRP", &Audio_LoadGroupChunk, 4, 0x7FFFFFFF},
        {"AUDO", &Audio_LoadDataChunk, 0, 1000},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> saved = image;
        const ChunkPlace place = Chunks(image).at(c.tag);
        std::memcpy(image.data() + place.payload + c.at, &c.value, 4);
        GameData_ClearLoadError();
        EXPECT_FALSE(Read(c.tag, c.reader)) << c.tag;
        EXPECT_NE(GameData_LoadError(), "") << c.tag;
        image = saved;
    }
    // An "AUDO" entry whose length runs past the file.
    ASSERT_TRUE(Read("SOND", &Audio_LoadSoundChunk));
    const ChunkPlace place = Chunks(image).at("AUDO");
    uint32_t entry = 0;
    std::memcpy(&entry, image.data() + place.payload + 4, 4);
    const uint32_t huge = 0x7FFFFFF0;
    std::memcpy(image.data() + entry, &huge, 4);
    GameData_ClearLoadError();
    EXPECT_FALSE(Read("AUDO", &Audio_LoadDataChunk));
    EXPECT_NE(GameData_LoadError().find("audio data entry 0"), std::string::npos) << GameData_LoadError();
}

TEST_F(AudioAssets, ABadGroupFileIsAFormatErrorAndItsImageIsFreed)
{
    ReadAll();
    Audio_Init();
    auto copy = [](const std::vector<uint8_t>& bytes) {
        auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(bytes.size() + 1, __FILE__, __LINE__, true));
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    };
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = groupFile;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(groupFile.begin(), groupFile.begin() + 14),  // short header
        patched(8, 0x584F4F42),                                           // not "AUDO"
        patched(12, 0),                                                   // empty chunk
        patched(16, 0x40000000),                                          // a huge count
        patched(20, uint32_t(groupFile.size() + 8)),                      // an entry past the end
        patched(24, 0x7FFFFFFF),                                          // its length past the end
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        ConsoleCapture console;
        EXPECT_FALSE(Audio_HandOverGroupFile("audiogroup1.dat", 1, copy(bad[i]), int32_t(bad[i].size()))) << i;
        EXPECT_EQ(console.text().rfind("Format error loading audiogroup1.dat, id=", 0), 0u) << i << console.text();
    }
    int32_t state = -1;
    VQAL_GroupGetState(1, &state);
    EXPECT_EQ(state, 0) << "the group can be requested again";
}

}  // namespace
