// The game's generated sounds as the runner meets them: every slot of the
// built data file plays on the dummy device without a decode error (effects
// from the data file and the two group files, music streamed from its files),
// the lengths the game's timing rests on read back as chosen, and a bad
// recipe is refused naming the sound.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameData.h"
#include "Files/Support/FileAreas.h"
#include "tests/Files/Sound/AudioTestSupport.h"
#include "tests/tools/gamedata/GameDescriptionTestSupport.h"
#include "tools/gamedata/GameDescription.h"
#include "tools/gamedata/SoundSynth.h"

namespace {

using namespace gamedata;

class GameSounds : public AudioRunnerTest {
protected:
    void SetUp() override
    {
        AudioRunnerTest::SetUp();
        VQAL_Quit();  // empty sound and group tables
        description = gamedatatest::ReadGame();
        // The files the build wrote: the data file, the group files and the music beside it.
        std::ifstream in(PKX_GAME_DATA_PATH, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(image.size(), 8u);
        folder = std::filesystem::path(PKX_GAME_DATA_PATH).parent_path().string() + "/";
        FileAreas_SetBundleFolder(folder.c_str());
        for (const char* tag : {"SOND", "AGRP", "AUDO"}) {
            const auto [payload, length] = Chunk(tag);
            ChunkReader c(0, image.data(), uint32_t(image.size()), payload, length);
            bool (*reader)(ChunkReader&) = std::strcmp(tag, "SOND") == 0   ? &Audio_LoadSoundChunk
                                           : std::strcmp(tag, "AGRP") == 0 ? &Audio_LoadGroupChunk
                                                                           : &Audio_LoadDataChunk;
            ASSERT_TRUE(reader(c)) << tag << " " << GameData_LoadError();
        }
        Audio_Init();
        ASSERT_EQ(Audio_GetState(), 1);
    }
    void TearDown() override
    {
        FileAreas_SetBundleFolder(nullptr);
        AudioRunnerTest::TearDown();
    }

    // The payload offset and length of a chunk of the data file.
    std::pair<uint32_t, uint32_t> Chunk(const char* tag) const
    {
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, image.data() + at + 4, 4);
            if (std::memcmp(image.data() + at, tag, 4) == 0) return {uint32_t(at + 8), length};
            at += 8 + size_t(length);
        }
        ADD_FAILURE() << "no chunk " << tag;
        return {0, 0};
    }

    void LoadGroup(int32_t group)
    {
        ASSERT_EQ(CallReal("audio_group_load", {Real(group)}), 1.0) << group;
        for (int i = 0; i < 1000 && !Audio_GroupIsLoaded(group); ++i) {
            Audio_Tick();
            SDL_Delay(2);
        }
        ASSERT_TRUE(Audio_GroupIsLoaded(group)) << group;
    }

    void Mix(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            Audio_Tick();
            SDL_Delay(4);
        }
    }

    Description description;
    std::vector<uint8_t> image;
    std::string folder;
};

TEST_F(GameSounds, EverySlotPlaysWithoutADecodeError)
{
    ConsoleCapture console;
    LoadGroup(1);
    LoadGroup(2);
    std::vector<const SoundDesc*> sounds;
    for (const SoundDesc& s : description.sounds) sounds.push_back(&s);
    ASSERT_EQ(sounds.size(), 357u);
    // In batches, so that every sound gets a voice and its decoding a chance to run.
    constexpr size_t kBatch = 24;
    for (size_t from = 0; from < sounds.size(); from += kBatch) {
        std::map<const SoundDesc*, double> playing;  // sound -> instance
        for (size_t k = from; k < std::min(sounds.size(), from + kBatch); ++k) {
            const SoundDesc& s = *sounds[k];
            const double instance = CallReal("audio_play_sound", {Real(s.index), Real(1), Real(0)});
            EXPECT_GE(instance, 400000.0) << s.name << "\n" << console.text();
            playing[&s] = instance;
        }
        Mix(12);
        // A failed decode ends its instance at once; music lasts far longer than this.
        for (const auto& [s, instance] : playing)
            if (s->kind == "music") EXPECT_EQ(CallReal("audio_is_playing", {Real(instance)}), 1.0) << s->name;
        CallReal("audio_stop_all", {});
        Mix(2);
    }
    for (const char* bad : {"Error", "error", "Failed", "not loaded", "Warning"})
        EXPECT_EQ(console.text().find(bad), std::string::npos) << bad << "\n" << console.text();
}

// The charge sounds time the hold loops (60 steps a second) and the music's
// lengths time the playlist: each reads back within a step of its choice.
TEST_F(GameSounds, LengthsTheGameTimesByReadBack)
{
    const std::pair<int32_t, double> lengths[] = {
        {418, 1.2},  // thermal lance charge: 72 steps
        {443, 1.5},  // vortex charge: 90 steps
        {64, 1.0},   // charged shot charge: alarm 9 at 60 steps
        {271, 30.0}, // intro of a standard run
        {283, 40.0}, // a playlist track
    };
    for (const auto& [index, seconds] : lengths)
        EXPECT_NEAR(CallReal("audio_sound_length", {Real(index)}), seconds, 1.0 / 60.0) << index;
}

TEST(GameSoundRecipes, BadFieldsFailNamingTheSound)
{
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"sounds":[{"name":"sndChirp","index":4,"recipe":"chirp"}]})",
         "bad.json: sound sndChirp: \"recipe\" \"chirp\" is none of \"tone\", \"sweep\", \"noise\", \"pulse\""},
        {R"({"sounds":[{"index":4,"recipe":"sweep","frequency_end":30000}]})",
         "bad.json: sound sound4: \"frequency_end\" must lie between 20 and 11025 Hz"},
        {R"({"sounds":[{"index":4,"length":0.1,"attack":0.1,"decay":0.05}]})",
         "bad.json: sound sound4: \"attack\" and \"decay\" must not be negative nor together longer than the sound"},
        {R"({"sounds":[{"index":4,"volume":1.5}]})", "bad.json: sound sound4: \"volume\" must lie between 0 and 1"},
        {R"({"sounds":[{"index":4,"kind":"music","length":600}]})",
         "bad.json: sound sound4: \"length\" must lie between 0 and 120 s"},
        {R"({"sounds":[{"index":4,"kind":"music","recipe":"tone"}]})",
         "bad.json: sound sound4: a music track's \"recipe\" must be \"music\""},
        {R"({"sounds":[{"index":4,"frequency":"high"}]})", "bad.json: sound sound4: \"frequency\" is not a number"},
    };
    for (const Case& c : cases) {
        Description d;
        std::string error;
        EXPECT_FALSE(ReadDescriptionText(c.json, "bad.json", d, error)) << c.json;
        EXPECT_EQ(error, c.error);
    }
}

// What makes effects read as what happened: a pickup rises, an explosion is
// loudest at its start and dies away, and each ends in silence (no click).
TEST(GameSoundRecipes, EffectsHaveTheirShape)
{
    auto crossings = [](const std::vector<int16_t>& pcm, size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (pcm[i - 1] < 0) != (pcm[i] < 0);
        return n;
    };
    auto energy = [](const std::vector<int16_t>& pcm, size_t from, size_t to) {
        double e = 0;
        for (size_t i = from; i < to; ++i) e += double(pcm[i]) * pcm[i];
        return e;
    };
    // As the description gives them.
    Description d;
    std::string error;
    ASSERT_TRUE(ReadDescriptionText(R"({"sounds":[
        {"index":309,"recipe":"sweep","frequency":600,"frequency_end":1600,"length":0.22},
        {"index":116,"recipe":"noise","frequency":2000,"frequency_end":120,"length":0.9,"attack":0.004,"decay":0.85}]})",
                                    "shapes.json", d, error))
        << error;
    ASSERT_EQ(d.sounds.size(), 2u);
    const SoundDesc& pickup = d.sounds[0];
    const SoundDesc& blast = d.sounds[1];
    std::vector<int16_t> pcm = SynthesiseSound(pickup);
    ASSERT_EQ(pcm.size(), size_t(SoundFrames(pickup)));
    const size_t q = pcm.size() / 4;
    EXPECT_GT(crossings(pcm, 3 * q, 4 * q), 2 * crossings(pcm, 0, q));
    EXPECT_EQ(pcm.back(), 0);

    pcm = SynthesiseSound(blast);
    const size_t t = pcm.size() / 3;
    EXPECT_GT(energy(pcm, 0, t), 4 * energy(pcm, t, 2 * t));
    EXPECT_GT(crossings(pcm, 0, t), crossings(pcm, 2 * t, 3 * t));
    EXPECT_EQ(pcm.back(), 0);
    EXPECT_EQ(SynthesiseSound(blast), pcm) << "the same recipe makes the same samples";
}

}  // namespace
