#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "MixTestSupport.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "support/OggVorbis.h"

namespace {

constexpr int32_t kRate = 48000;

// The library over a hand-mixed device: the engine state, 128 voices and the
// sound tables, all emptied again by VQAL_Quit.
class AudioLibrary : public MixTest {
protected:
    void SetUp() override
    {
        MixTest::SetUp();
        AudioEngine_Create();
        Audio_CreateSources(128);
        Audio_ResetNoiseIds();
        DrainGroupQueues();
    }
    void TearDown() override
    {
        VQAL_Quit();
        DrainGroupQueues();
        VQAL_EngineSetFalloffModel(1);
        MixTest::TearDown();
    }

    static void DrainGroupQueues()
    {
        int32_t id = 0;
        const void* data = nullptr;
        while (VQAL_GroupGetNextLoaded(&id) == 0) {}
        while (VQAL_GroupGetNextDataToFree(&data) == 0) {}
    }

    // A mono 16-bit buffer sound of frames frames at kRate, non-zero samples.
    int32_t BufferSound(int32_t frames = 4800)
    {
        keep.emplace_back(static_cast<size_t>(frames) * 2, uint8_t{0x40});
        int32_t id = -1;
        EXPECT_EQ(VQAL_BufferSoundCreate(keep.back().data(), 7, 0, kRate, 0, frames * 2, 0, &id), 0);
        return id;
    }

    int32_t Play(int32_t sound, double priority = 0, bool loop = false)
    {
        AudioPlayParams params;
        AudioPlayParams_Init(&params);
        params.sound = sound;
        params.priority = priority;
        params.loop = loop;
        int32_t noiseId = 0;
        EXPECT_EQ(VQAL_AudioPlay(&params, &noiseId), 0);
        return noiseId;
    }

    // A sound asset whose group data hold a 32-bit length and the bytes.
    std::vector<uint8_t>& GroupData(const std::vector<uint8_t>& bytes)
    {
        keep.emplace_back(4 + bytes.size());
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        std::memcpy(keep.back().data(), &length, 4);
        std::memcpy(keep.back().data() + 4, bytes.data(), bytes.size());
        return keep.back();
    }
    int32_t Asset(const char* name, int32_t group, int32_t indexInGroup, int32_t flags = 101, float duration = 2.0f)
    {
        AudioAssetDesc desc;
        desc.name = name;
        desc.flags = flags;
        desc.groupId = group;
        desc.indexInGroup = indexInGroup;
        desc.duration = duration;
        int32_t index = -1;
        EXPECT_EQ(VQAL_AudioCreate(&desc, &index), 0);
        return index;
    }
    static std::vector<uint8_t> Wave(int frames) { return WavWriter().Format(1, 1, kRate, 16).Data(Pcm16(frames, 1)).Image(); }
};

TEST_F(AudioLibrary, IdsMapToTheirTablesAndFreedSlotsAreReused)
{
    EXPECT_EQ(GetAudioAsset(-1), nullptr);
    const int32_t first = Asset("a", 0, 0);
    EXPECT_EQ(GetAudioAsset(400000 + first), GetAudioAsset(first)) << "kinds from 4 on read the asset table";
    std::vector<int32_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(BufferSound());
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100002, 100003, 100004}));
    EXPECT_EQ(GetAudioAsset(100005), nullptr);
    int32_t bufferId = -1;
    EXPECT_EQ(VQAL_BufferSoundFree(100002, &bufferId), 0);
    EXPECT_EQ(bufferId, 7);
    EXPECT_EQ(BufferSound(), 100002);
    EXPECT_EQ(VQAL_BufferSoundFree(100009, &bufferId), 5);
    EXPECT_STREQ(VQAL_GetLastError(), "Index did not map to an existing buffer sound\n");
    EXPECT_EQ(VQAL_StreamFree(300000), 5);
    EXPECT_STREQ(VQAL_GetLastError(), "Index did not map to an existing audio stream\n");

    int32_t count = 0;
    ASSERT_EQ(VQAL_AudioGetCount(&count), 0);
    std::vector<int32_t> listed(static_cast<size_t>(count));
    ASSERT_EQ(VQAL_AudioList(listed.data()), 0);
    EXPECT_EQ(listed, (std::vector<int32_t>{0, 100000, 100001, 100002, 100003, 100004}));
}

TEST_F(AudioLibrary, BufferSoundsTakeTheirFormatAndRefuseBrokenFrames)
{
    std::vector<uint8_t> bytes(1001, 0);
    int32_t id = -1;
    ASSERT_EQ(VQAL_BufferSoundCreate(bytes.data(), 3, 0, 500, 0, 1000, 1, &id), 0);
    float duration = 0;
    ASSERT_EQ(VQAL_AudioGetDuration(id, &duration), 0);
    EXPECT_FLOAT_EQ(duration, 0.5f);
    EXPECT_EQ(GetAudioAsset(id)->name, "buffer sound: 100000");
    EXPECT_EQ(GetAudioAsset(id)->info.channels, 2);

    LogCapture log;
    EXPECT_EQ(VQAL_BufferSoundCreate(bytes.data(), 3, 0, 500, 0, 1001, 1, &id), 1);
    EXPECT_STREQ(VQAL_GetLastError(), "Failed to buffer the given data\n");
    EXPECT_EQ(GetAudioAsset(100001), nullptr) << "the slot is empty again";
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_NE(LogCapture::lines()[0].text.find("After: Buffering data\n"), std::string::npos);
    EXPECT_EQ(VQAL_BufferSoundCreate(bytes.data(), 3, 0, 500, 0, 10, 0, nullptr), 3);
}

TEST_F(AudioLibrary, NamesFindTheFirstAssetAndLoopPointsAreClipped)
{
    const int32_t first = Asset("twin", 0, 0);
    Asset("twin", 0, 1);
    int32_t found = -1;
    ASSERT_EQ(VQAL_AudioFind("twin", &found), 0);
    EXPECT_EQ(found, first);
    EXPECT_EQ(VQAL_AudioFind("none", &found), 7);
    EXPECT_STREQ(VQAL_GetLastError(), "Name did not map to an existing audio asset\n");

    LogCapture log;
    double value = 0;
    EXPECT_EQ(VQAL_LoopSetEnd(first, -1), 0);
    VQAL_LoopGetEnd(first, &value);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(VQAL_LoopSetEnd(first, 5), 0);
    VQAL_LoopGetEnd(first, &value);
    EXPECT_EQ(value, 2.0);
    VQAL_LoopSetEnd(first, 0);
    EXPECT_EQ(VQAL_LoopSetStart(first, 3), 0);
    VQAL_LoopGetStart(first, &value);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(LogCapture::Texts(),
              (std::vector<std::string>{
                  "3 Warning: Loop end (-1.000000) was clipped to 0.000000 as it cannot be less than the loop start (0.000000)\n",
                  "3 Warning: Loop end (5.000000) was clipped to 2.000000 as it cannot be greater than the duration\n",
                  "3 Warning: Loop start (3.000000) was clipped to 2.000000 as it cannot be greater than the loop end (2.000000)\n"}));
    const int32_t noDuration = Asset("short", 0, 2, 101, -1.0f);
    EXPECT_EQ(VQAL_LoopSetEnd(noDuration, 1), 1);
    EXPECT_STREQ(VQAL_GetLastError(), "Audio asset did not have a valid duration\n");
}

TEST_F(AudioLibrary, StandardFailuresOfTheSoundCalls)
{
    const int32_t sound = BufferSound();
    float f = 0;
    double d = 0;
    bool b = false;
    int32_t i = 0;
    uint32_t u = 0;
    const char* text = nullptr;
    const char* kA = "Index did not map to an existing audio asset\n";
    const char* kN = "Index did not map to an existing sound instance\n";
    const char* kP = "A given parameter was nullptr\n";
    const struct {
        const char* call;
        std::function<int32_t()> run;
        int32_t code;
        const char* text;
    } cases[] = {
        {"GetDuration P", [&] { return VQAL_AudioGetDuration(sound, nullptr); }, 3, kP},
        {"GetDuration A", [&] { return VQAL_AudioGetDuration(7, &f); }, 5, kA},
        {"GetDuration N", [&] { return VQAL_AudioGetDuration(400077, &f); }, 6, kN},
        {"GetGain A", [&] { return VQAL_AudioGetGain(99, &f); }, 5, kA},
        {"GetGroupId N", [&] { return VQAL_AudioGetGroupId(400005, &i); }, 6, kN},
        {"GetIdFromVoice N", [&] { return VQAL_AudioGetIdFromVoice(400005, &i); }, 6, kN},
        {"GetListenerMask N", [&] { return VQAL_AudioGetListenerMask(400005, &u); }, 6, kN},
        {"GetName N", [&] { return VQAL_AudioGetName(400005, &text); }, 6, kN},
        {"GetPitch A", [&] { return VQAL_AudioGetPitch(5, &f); }, 5, kA},
        {"GetPlaybackPosition N", [&] { return VQAL_AudioGetPlaybackPosition(-1, &f); }, 6, kN},
        {"GetType A", [&] { return VQAL_AudioGetType(5, &i); }, 5, kA},
        {"IsPaused N", [&] { return VQAL_AudioIsPaused(400005, &b); }, 6, kN},
        {"Pause N", [&] { return VQAL_AudioPause(400005); }, 6, kN},
        {"SetGain A", [&] { return VQAL_AudioSetGain(5, 1, 0); }, 5, kA},
        {"SetListenerMask sound id", [&] { return VQAL_AudioSetListenerMask(sound, 2); }, 6, kN},
        {"SetPitch N", [&] { return VQAL_AudioSetPitch(400005, 1); }, 6, kN},
        {"SetPlaybackPosition queue", [&] { return VQAL_AudioSetPlaybackPosition(200000, 1); }, 5, "Audio queues do not support seek operations\n"},
        {"SetPlaybackPosition duration", [&] { return VQAL_AudioSetPlaybackPosition(sound, 0.1f); }, 7, "Audio playback position cannot be greater than its duration\n"},
        {"LoopGetEnd A", [&] { return VQAL_LoopGetEnd(5, &d); }, 5, kA},
        {"LoopGetState sound id", [&] { return VQAL_LoopGetState(sound, &b); }, 6, kN},
        {"LoopSetState sound id", [&] { return VQAL_LoopSetState(sound, true); }, 6, kN},
        {"SyncGroupFree", [&] { return VQAL_SyncGroupFree(3); }, 5, "Index did not map to an existing audio sync group\n"},
        {"SyncGroupPlay", [&] { return VQAL_SyncGroupPlay(3); }, 5, "Index did not map to an existing audio sync group\n"},
        {"DbToLin P", [&] { return VQAL_DbToLin(0, nullptr); }, 3, kP},
        {"GroupGetState", [&] { return VQAL_GroupGetState(9, &i); }, 5, "Index did not map to an existing audio group\n"},
        {"GroupLoad", [&] { return VQAL_GroupLoad(9, nullptr); }, 4, "Failed to load audio group\n"},
        {"GroupUnload 0", [&] { return VQAL_GroupUnload(0); }, 4, "Failed to unload audio group\n"},
        {"GroupSetAssetData", [&] { return VQAL_GroupSetAssetData(4, 4, nullptr); }, 5, "An audio asset from the given audio group with the given index could not be found\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.code) << c.call;
        EXPECT_STREQ(VQAL_GetLastError(), c.text) << c.call;
    }
    EXPECT_EQ(VQAL_AudioGetDuration(400077, &f), 6);
    EXPECT_STREQ(VQAL_GetLastError(), kN);
    EXPECT_EQ(VQAL_AudioStop(400077), 0) << "stopping nothing is no failure";
    EXPECT_STREQ(VQAL_GetLastError(), kN) << "a success keeps the last failure's text";
    u = 99;
    EXPECT_EQ(VQAL_AudioGetListenerMask(sound, &u), 0);
    EXPECT_EQ(u, 99u);
    EXPECT_EQ(VQAL_AudioSetPlaybackPosition(sound, 0.09f), 0);
    EXPECT_EQ(VQAL_AudioGetPlaybackPosition(sound, &f), 0);
    EXPECT_FLOAT_EQ(f, 0.09f);
    VQAL_DbToLin(20, &f);
    EXPECT_FLOAT_EQ(f, 10.0f);
    VQAL_LinToDb(0.1f, &f);
    EXPECT_FLOAT_EQ(f, -20.0f);
}

TEST_F(AudioLibrary, BusyVoicesAreStolenByPriorityAndStoppingNoisesGoFirst)
{
    const int32_t sound = BufferSound();
    std::vector<int32_t> noises;
    for (int i = 0; i < 128; ++i) noises.push_back(Play(sound, 5));
    EXPECT_EQ(noises.front(), 400001);
    EXPECT_EQ(noises.back(), 400128);
    EXPECT_EQ(Play(sound, 5), -1) << "an equal priority takes no voice";
    EXPECT_EQ(Play(sound, 6), 400129) << "a refused start before configuring used no id";
    EXPECT_EQ(AudioNoise_Find(400001), nullptr) << "the first noise in voice order gave its voice";
    EXPECT_EQ(Audio_GetNoise(0)->noiseId, 400129);

    Mix(64);  // every voice plays now
    ASSERT_EQ(VQAL_AudioStop(noises[9]), 0);
    AudioNoise* fading = Audio_GetNoise(9);
    EXPECT_TRUE(fading->active);
    EXPECT_TRUE(fading->stopping);
    EXPECT_EQ(AudioNoise_Find(noises[9]), nullptr);
    EXPECT_EQ(Play(sound, 0), 400130) << "even a low priority takes the fading voice";
    EXPECT_EQ(Audio_GetNoise(9)->noiseId, 400130);

    // End records: the stolen and the faded noises were stopped.
    VQAL_Tick();
    VQALPlaybackEvent event{};
    std::vector<int32_t> stopped;
    while (VQAL_NextEndOfPlaybackEvent(&event) == 0)
        if (event.wasStopped) stopped.push_back(event.noiseId);
    EXPECT_EQ(stopped, (std::vector<int32_t>{400001, noises[9]}));
    EXPECT_EQ(VQAL_NextEndOfPlaybackEvent(&event), 8);
}

TEST_F(AudioLibrary, CompressedNoisesAreStolenOnlyByCompressedStarts)
{
    const std::vector<uint8_t> ogg = EncodeOgg(TonePcm(4800, 1, kRate), 1, kRate);
    const int32_t compressed = Asset("ogg", 0, 0, 102, 0.1f);
    ASSERT_EQ(VQAL_GroupSetAssetData(0, 0, GroupData(ogg).data()), 0);
    Prepare(GetAudioAsset(compressed));
    ASSERT_EQ(VQAL_EngineSetNumVoices(2), 0);
    const int32_t plain = BufferSound();
    ASSERT_NE(Play(compressed, 0), -1);
    ASSERT_NE(Play(compressed, 0), -1);
    EXPECT_EQ(Play(plain, 10), -1);
    EXPECT_NE(Play(compressed, 10), -1);
}

TEST_F(AudioLibrary, SettingTheVoiceCount)
{
    LogCapture log;
    EXPECT_EQ(VQAL_EngineSetNumVoices(128), 0);
    EXPECT_TRUE(LogCapture::lines().empty());
    const int32_t sound = BufferSound();
    const int32_t noise = Play(sound);
    EXPECT_EQ(VQAL_EngineSetNumVoices(-5), 0);
    EXPECT_EQ(AudioEngine_GetNumVoices(), 0u);
    EXPECT_EQ(Audio_GetVoiceCount(), 0);
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"4 Setting audio channel count to 0\n"}));
    EXPECT_EQ(Play(sound), -1);
    VQALPlaybackEvent event{};
    ASSERT_EQ(VQAL_NextEndOfPlaybackEvent(&event), 0);
    EXPECT_EQ(event.noiseId, noise);
    EXPECT_TRUE(event.wasStopped);
    EXPECT_EQ(VQAL_EngineSetNumVoices(4), 0);
    EXPECT_EQ(Play(sound), noise + 1);
}

TEST_F(AudioLibrary, NoiseGainPitchPauseAndResume)
{
    const int32_t sound = BufferSound();
    const int32_t id = Play(sound);
    AudioNoise* noise = AudioNoise_Find(id);
    ASSERT_NE(noise, nullptr);
    const int32_t source = AudioNoise_GetSource(noise);
    ASSERT_EQ(VQAL_AudioSetGain(sound, 0.5f, 0), 0);
    ASSERT_EQ(VQAL_AudioSetGain(id, -3.0f, 0), 0);
    float gain = 1;
    VQAL_AudioGetGain(id, &gain);
    EXPECT_EQ(gain, 0.0f);
    VQAL_AudioSetGain(id, 0.5f, 0);
    EXPECT_FLOAT_EQ(Source(source)->targetGain, 0.25f);
    ASSERT_EQ(VQAL_AudioSetPitch(sound, 2.0f), 0);
    ASSERT_EQ(VQAL_AudioSetPitch(id, 1.5f), 0);
    EXPECT_FLOAT_EQ(Source(source)->pitch, 3.0f);

    bool flag = false;
    VQAL_AudioPause(sound);
    VQAL_AudioIsPaused(id, &flag);
    EXPECT_TRUE(flag) << "a starting voice keeps its pause as pending";
    VQAL_AudioIsPlaying(sound, &flag);
    EXPECT_TRUE(flag);
    VQAL_AudioResume(id);
    VQAL_AudioIsPaused(sound, &flag);
    EXPECT_FALSE(flag);
    ASSERT_EQ(VQAL_AudioSetListenerMask(id, 6), 0);
    uint32_t mask = 0;
    VQAL_AudioGetListenerMask(id, &mask);
    EXPECT_EQ(mask, 6u);
    VQAL_AudioStopAll(true);
    VQAL_AudioExists(id, &flag);
    EXPECT_FALSE(flag);
}

TEST_F(AudioLibrary, GroupsLoadOnTheirThreadAndUnloadOnceTheirSoundsAreGone)
{
    const int32_t asset = Asset("in group", 1, 0);
    int32_t group = -1;
    ASSERT_EQ(VQAL_GroupCreate("default", &group), 0);
    ASSERT_EQ(VQAL_GroupCreate("music", &group), 0);
    ASSERT_EQ(group, 1);
    int32_t count = 0;
    VQAL_GroupGetNumAssets(1, &count);
    EXPECT_EQ(count, 1);
    const char* name = nullptr;
    VQAL_GroupGetName(7, &name);
    EXPECT_STREQ(name, "<undefined>");
    EXPECT_EQ(Play(asset), -1) << "not loaded";

    std::vector<uint8_t>& data = GroupData(Wave(48000));
    ASSERT_EQ(VQAL_GroupSetAssetData(1, 0, data.data()), 0);
    ASSERT_EQ(VQAL_GroupLoad(1, data.data()), 0);
    EXPECT_EQ(VQAL_GroupLoad(1, data.data()), 4);
    int32_t state = -1;
    for (int tries = 0; tries < 2000 && state != 2; ++tries) {
        VQAL_Tick();
        VQAL_GroupGetState(1, &state);
        if (state != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(state, 2);
    double progress = 0;
    VQAL_GroupGetLoadProgress(1, &progress);
    EXPECT_EQ(progress, 100.0);
    int32_t loaded = -1;
    ASSERT_EQ(VQAL_GroupGetNextLoaded(&loaded), 0);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(VQAL_GroupGetNextLoaded(&loaded), 8) << "once";
    EXPECT_GT(GetAudioAsset(asset)->engineBuffer, 0);

    const int32_t noise = Play(asset);
    ASSERT_NE(noise, -1);
    Mix(64);
    ASSERT_EQ(VQAL_GroupUnload(1), 0);
    EXPECT_TRUE(Audio_GetNoise(0)->stopping) << "its sound fades out";
    const void* freed = nullptr;
    VQAL_Tick();
    VQAL_GroupGetState(1, &state);
    EXPECT_EQ(state, 3) << "the fading voice still holds the group";
    EXPECT_EQ(VQAL_GroupGetNextDataToFree(&freed), 8);
    for (int i = 0; i < 100 && Audio_GetNoise(0)->active; ++i) {
        Mix(480);
        VQAL_Tick();
    }
    ASSERT_FALSE(Audio_GetNoise(0)->active);
    VQAL_Tick();
    VQAL_GroupGetState(1, &state);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(VQAL_GroupGetNextDataToFree(&freed), 0);
    EXPECT_EQ(freed, data.data());
    EXPECT_EQ(VQAL_GroupGetNextDataToFree(&freed), 8) << "handed back once";
    EXPECT_LE(GetAudioAsset(asset)->engineBuffer, 0);
}

// The whole library on a real output: SDL's dummy driver, or the silent device.
class AudioLibraryLifecycle : public ::testing::Test {
protected:
    void TearDown() override
    {
        VQAL_Quit();  // also after a failed assertion
        int32_t id = 0;
        while (VQAL_GroupGetNextLoaded(&id) == 0) {}
    }
};

TEST_F(AudioLibraryLifecycle, InitQueuesGroupZeroOnceAndQuitLeavesNothing)
{
    int32_t group = -1;
    ASSERT_EQ(VQAL_GroupCreate("audiogroup_default", &group), 0);
    EXPECT_EQ(VQAL_Init(), 0);
    int32_t loaded = -1;
    ASSERT_EQ(VQAL_GroupGetNextLoaded(&loaded), 0);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(VQAL_GroupGetNextLoaded(&loaded), 8);
    EXPECT_EQ(Audio_GetVoiceCount(), 128);
    EXPECT_EQ(VQAL_Tick(), 0);
    EXPECT_EQ(VQAL_SubTick(), 0);
    EXPECT_EQ(VQAL_Quit(), 0);
    EXPECT_EQ(vqalGetCurrentContext(), nullptr);
    EXPECT_EQ(AudioEngine_Get(), nullptr);
}

TEST_F(AudioLibraryLifecycle, WithoutAnOutputDeviceInitPlaysIntoTheSilentDeviceAndADeviceChangeReopens)
{
    EnvironmentScope environment;
    environment.Set("SDL_AUDIODRIVER", "pulseaudio");
    environment.Set("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    LogCapture log;
    ASSERT_EQ(VQAL_Init(), 0);
    AudioContext* context = vqalGetCurrentContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetDevice(), nullptr);
    ASSERT_FALSE(LogCapture::lines().empty());
    EXPECT_EQ(LogCapture::Texts()[0], "3 Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    std::vector<uint8_t> bytes(9600, 0x10);
    int32_t sound = -1;
    ASSERT_EQ(VQAL_BufferSoundCreate(bytes.data(), 0, 0, kRate, 0, 9600, 0, &sound), 0);
    AudioPlayParams params;
    params.sound = sound;
    params.loop = true;
    int32_t noise = -1;
    ASSERT_EQ(VQAL_AudioPlay(&params, &noise), 0);
    ASSERT_NE(noise, -1);
    VQAL_AudioPause(noise);

    DeviceChangeFlag_Signal();
    LogCapture::lines().clear();
    VQAL_Tick();
    EXPECT_NE(context->GetDevice(), nullptr);
    ASSERT_FALSE(LogCapture::lines().empty());
    EXPECT_EQ(LogCapture::Texts()[0], "3 Warning: Could not initialize audio output device. Falling back to dummy device.\n")
        << "the default device was opened again";
    bool paused = false;
    ASSERT_EQ(VQAL_AudioIsPaused(noise, &paused), 0);
    EXPECT_TRUE(paused) << "the voice keeps its state over the reopening";
    EXPECT_EQ(VQAL_Quit(), 0);
}

}  // namespace

namespace {

TEST_F(AudioLibrary, QueuesReportEachPlayedBufferAndTheirShutdown)
{
    LogCapture log;
    int32_t queue = -1;
    ASSERT_EQ(VQAL_QueueCreate(0, kRate, 0, true, &queue), 0);
    EXPECT_EQ(queue, 200000);
    EXPECT_EQ(Play(queue), -1);
    EXPECT_EQ(LogCapture::Texts().back(), "2 Error: Audio queue has no queued buffers\n");

    std::vector<uint8_t> pcm(4800, 0x20);  // 2400 frames each
    int32_t noiseId = 0;
    for (int32_t buffer : {11, 12, 13}) ASSERT_EQ(VQAL_QueueBuffer(queue, pcm.data(), buffer, 0, 4800, &noiseId), 0);
    EXPECT_EQ(VQAL_QueueBuffer(queue, pcm.data(), 14, 0, 4799, &noiseId), 1);
    EXPECT_STREQ(VQAL_GetLastError(), "Failed to create a buffer sound from a given buffer\n");
    int32_t count = 0;
    VQAL_QueueGetNumBuffers(queue, &count);
    EXPECT_EQ(count, 3);
    const int32_t playing = Play(queue);
    ASSERT_NE(playing, -1);
    EXPECT_EQ(AudioNoise_Find(playing), GetAudioAsset(queue)->queueNoise) << "the start reuses the queue's noise";
    EXPECT_EQ(Play(queue), -1);
    EXPECT_EQ(LogCapture::Texts().back(), "2 Error: Can only play one instance of each audio queue\n");

    Mix(2400 + 64);  // the first buffer ends
    VQAL_Tick();
    ASSERT_EQ(VQAL_QueueGetNumEvents(&count), 0);
    ASSERT_EQ(count, 1);
    std::vector<VQALQueueEvent> events(1);
    VQAL_QueueGetEvents(events.data());
    EXPECT_EQ(events[0].queueId, queue);
    EXPECT_EQ(events[0].bufferId, 11);
    EXPECT_EQ(events[0].shutdown, 0);

    ASSERT_EQ(VQAL_QueueFree(queue), 0);
    VQAL_QueueGetNumEvents(&count);
    ASSERT_EQ(count, 2);
    events.resize(2);
    VQAL_QueueGetEvents(events.data());
    EXPECT_EQ(events[0].bufferId, 12);
    EXPECT_EQ(events[1].bufferId, 13);
    EXPECT_EQ(events[1].shutdown, 1);
    EXPECT_EQ(VQAL_AudioGetCount(&count), 0);
    EXPECT_EQ(count, 0) << "every buffer sound of the queue was freed";
    EXPECT_EQ(VQAL_QueueFree(queue), 5);
}

TEST_F(AudioLibrary, EmittersBusesAndEffects)
{
    int32_t e[4] = {};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(VQAL_EmitterCreate(&e[i]), 0);
    VQAL_EmitterSetGain(1, 0.5f);
    ASSERT_EQ(VQAL_EmitterFree(1), 0);
    bool exists = true;
    VQAL_EmitterExists(1, &exists);
    EXPECT_FALSE(exists);
    float gain = 0;
    EXPECT_EQ(VQAL_EmitterGetGain(1, &gain), 5);
    EXPECT_STREQ(VQAL_GetLastError(), "Index did not map to an existing audio emitter\n");
    ASSERT_EQ(VQAL_EmitterCreate(&e[3]), 0);
    EXPECT_EQ(e[3], 1);
    VQAL_EmitterGetGain(1, &gain);
    EXPECT_EQ(gain, 1.0f) << "back to the values at creation";
    int32_t last = 0, size = 0, active = 0;
    VQAL_EngineGetNumEmitters(&last, &size, &active);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(active, 3);

    EXPECT_EQ(VQAL_EngineSetFalloffModel(9), 7);
    EXPECT_EQ(Audio_GetFalloffModelCode(), VQAL_INVERSE_DISTANCE);

    int32_t bus = -1;
    ASSERT_EQ(VQAL_BusCreate(&bus), 0);
    ASSERT_EQ(VQAL_EmitterSetBus(2, bus), 0);
    int32_t onBus = -1;
    VQAL_BusGetEmitterIds(bus, &onBus);
    EXPECT_EQ(onBus, 2);
    EXPECT_EQ(VQAL_BusDestroy(0), 4);
    EXPECT_EQ(VQAL_BusClearEffect(bus, 8), 7);
    EXPECT_EQ(VQAL_BusClearEffect(bus, 3), 4);
    EXPECT_STREQ(VQAL_GetLastError(), "Attempted to clear an empty bus slot\n");
    int32_t effect = -1;
    ASSERT_EQ(VQAL_EffectCreate(0, nullptr, &effect), 0);
    if (effect >= 0) {
        ASSERT_EQ(VQAL_BusSetEffect(bus, 3, effect), 0);
        int32_t inSlot = -2;
        VQAL_BusGetEffect(bus, 3, &inSlot);
        EXPECT_EQ(inSlot, effect);
        EXPECT_EQ(VQAL_BusClearEffect(bus, 3), 0);
    }
    EXPECT_EQ(VQAL_BusSetParameter(bus, 1, 0.25), 0);
    double value = 0;
    VQAL_BusGetParameter(bus, 1, &value);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(VQAL_BusGetParameter(bus, 2, &value), 4);
    ASSERT_EQ(VQAL_BusDestroy(bus), 0);
    int32_t handle = -1;
    VQAL_EmitterGetBus(2, &handle);
    EXPECT_EQ(handle, 0) << "back on the main bus";
    float data[12];
    EXPECT_EQ(VQAL_ListenerGetData(1, data), 2) << "no listener before VQAL_Init";
}

TEST_F(AudioLibraryLifecycle, InputsCaptureFromTheDiskDriver)
{
    // The disk driver's input reads the file the test wrote.
    char path[] = "/tmp/vqal-input-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<float> samples(48000, 0.5f);
    ASSERT_EQ(write(fd, samples.data(), samples.size() * sizeof(float)), static_cast<ssize_t>(samples.size() * 4));
    close(fd);
    EnvironmentScope environment;
    environment.Set("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILEIN", path);
    environment.Set("SDL_DISKAUDIOFILE", "/dev/null");
    ASSERT_EQ(VQAL_Init(), 0);

    int32_t count = 0;
    ASSERT_EQ(VQAL_InputGetCount(&count), 0);
    ASSERT_GE(count, 1);
    const char* name = nullptr;
    EXPECT_EQ(VQAL_InputGetInfo(count, &name), 5);
    EXPECT_STREQ(VQAL_GetLastError(), "Index did not map to an existing audio input device\n");
    int32_t handle = -1;
    EXPECT_EQ(VQAL_InputStart(count, &handle), 5);
    EXPECT_STREQ(VQAL_GetLastError(), "Index does not map to an existing audio input device\n");
    ASSERT_EQ(VQAL_InputStart(0, &handle), 0);
    EXPECT_EQ(handle, 0);
    int32_t again = -1;
    EXPECT_EQ(VQAL_InputStart(0, &again), 4);
    EXPECT_STREQ(VQAL_GetLastError(), "Audio input device is already active\n");

    std::vector<int16_t> read(64, 0);
    EXPECT_EQ(VQAL_InputRead(77, read.data(), 3), 7);
    EXPECT_STREQ(VQAL_GetLastError(), "Requested audio input data size must be a multiple of 2\n");
    EXPECT_EQ(VQAL_InputRead(77, read.data(), -2), 7);
    EXPECT_STREQ(VQAL_GetLastError(), "Requested audio input data size cannot be less than 0\n");
    EXPECT_EQ(VQAL_InputRead(77, read.data(), 2), 5);

    // Reads what waits until the file's samples arrive (silence comes first).
    int16_t heard = 0;
    for (int i = 0; i < 5000 && heard == 0; ++i) {
        int32_t bytes = 0;
        ASSERT_EQ(VQAL_InputGetAvailable(handle, &bytes), 0);
        bytes = std::min<int32_t>(bytes, static_cast<int32_t>(read.size() * 2));
        ASSERT_EQ(VQAL_InputRead(handle, read.data(), bytes), 0);
        for (int32_t k = 0; k < bytes / 2 && heard == 0; ++k) heard = read[static_cast<size_t>(k)];
        if (heard == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NEAR(heard, 16383, 2) << "the samples the file held";

    int32_t handles[1] = {-1};
    VQAL_InputGetNumOpen(&count);
    EXPECT_EQ(count, 1);
    VQAL_InputGetOpenHandles(handles);
    EXPECT_EQ(handles[0], 0);
    ASSERT_EQ(VQAL_InputStop(handle), 0);
    EXPECT_EQ(VQAL_InputStop(handle), 5);
    EXPECT_EQ(VQAL_InputStop(9), 5);
    ASSERT_EQ(VQAL_InputStart(0, &handle), 0);
    EXPECT_EQ(handle, 0) << "the handle given back is taken again";
    EXPECT_EQ(VQAL_Quit(), 0);
    unlink(path);
}

}  // namespace

namespace {

TEST_F(AudioLibrary, AnEngineErrorAfterAStepLogsOneBlockNamingItAndTheCallGoesOn)
{
    const int32_t id = Play(BufferSound());
    LogCapture log;
    AudioCore_SetError(VQAL_INVALID_VALUE);
    EXPECT_EQ(VQAL_AudioSetGain(id, 0.5f, 0), 0);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0].level, 2);
    EXPECT_EQ(LogCapture::lines()[0].text.rfind("OpenAL Error: 40963 (Invalid value)\n    After: Setting source gain\n"
                                                "    In file: VQAL/src/",
                                                0),
              0u)
        << LogCapture::lines()[0].text;
    EXPECT_NE(LogCapture::lines()[0].text.find("    On line: "), std::string::npos);
    LogCapture::lines().clear();
    EXPECT_EQ(VQAL_AudioSetGain(id, 0.25f, 0), 0);
    EXPECT_TRUE(LogCapture::lines().empty()) << "the check took and cleared the engine's error";
}

TEST_F(AudioLibrary, PauseAllAndResumeAllTakeTheSyncGroupsWithThem)
{
    const int32_t sound = BufferSound();
    int32_t playing = -1, stopped = -1, track = -1;
    ASSERT_EQ(VQAL_SyncGroupCreate(0, &playing), 0);
    ASSERT_EQ(VQAL_SyncGroupCreate(0, &stopped), 0);
    ASSERT_EQ(VQAL_SyncGroupAddSound(playing, sound, &track), 0);
    ASSERT_EQ(VQAL_SyncGroupAddSound(stopped, sound, &track), 0);
    ASSERT_EQ(VQAL_SyncGroupPlay(playing), 0);
    const int32_t alone = Play(sound);
    bool flag = false;
    VQAL_SyncGroupIsPlaying(playing, &flag);
    ASSERT_TRUE(flag);

    ASSERT_EQ(VQAL_AudioPauseAll(), 0);
    VQAL_SyncGroupIsPaused(playing, &flag);
    EXPECT_TRUE(flag);
    VQAL_SyncGroupIsPaused(stopped, &flag);
    EXPECT_FALSE(flag) << "a stopped group is not paused";
    VQAL_AudioIsPaused(alone, &flag);
    EXPECT_TRUE(flag);

    ASSERT_EQ(VQAL_AudioResumeAll(), 0);
    VQAL_SyncGroupIsPlaying(playing, &flag);
    EXPECT_TRUE(flag);
    VQAL_SyncGroupIsPlaying(stopped, &flag);
    EXPECT_FALSE(flag) << "resuming all does not start a stopped group";
    VQAL_AudioIsPaused(alone, &flag);
    EXPECT_FALSE(flag);
    VQAL_AudioIsPaused(sound, &flag);
    EXPECT_FALSE(flag) << "no voice of the group is left paused";
    VQAL_SyncGroupStop(playing);
}

TEST_F(AudioLibrary, DebugInfoHasOneEntryPerSource)
{
    EXPECT_EQ(VQAL_EngineGetDebugInfoCount(nullptr), 3);
    EXPECT_EQ(VQAL_EngineGetDebugInfo(nullptr), 3);
    const int32_t id = Play(BufferSound());
    AudioNoise* noise = AudioNoise_Find(id);
    ASSERT_NE(noise, nullptr);
    const int32_t source = AudioNoise_GetSource(noise);
    int32_t count = 0;
    ASSERT_EQ(VQAL_EngineGetDebugInfoCount(&count), 0);
    EXPECT_EQ(count, 128);
    std::vector<VQALDebugEntry> entries(static_cast<size_t>(count));
    ASSERT_EQ(VQAL_EngineGetDebugInfo(entries.data()), 0);
    int found = 0;
    for (const VQALDebugEntry& entry : entries) {
        if (entry.source != source) {
            EXPECT_EQ(entry.buffer, -1);
            EXPECT_STREQ(entry.label, "none");
            EXPECT_EQ(entry.state, 0) << "an unused voice is initial";
            continue;
        }
        ++found;
        EXPECT_NE(entry.buffer, -1);
        EXPECT_EQ(entry.bus, 0) << "on the main bus";
        EXPECT_EQ(entry.gain, 65535);
        EXPECT_EQ(entry.state, 1) << "starting until the mixer takes it";
    }
    EXPECT_EQ(found, 1);
    VQAL_AudioPause(id);
    Mix(256);
    ASSERT_EQ(VQAL_EngineGetDebugInfo(entries.data()), 0);
    for (const VQALDebugEntry& entry : entries)
        if (entry.source == source) EXPECT_EQ(entry.state, 3);
}

TEST_F(AudioLibraryLifecycle, TheListenerAnswersOnlyForIndexZero)
{
    float data[12] = {};
    EXPECT_EQ(VQAL_ListenerGetData(0, data), 2);
    EXPECT_STREQ(VQAL_GetLastError(), "Audio listener has not been initialised\n");
    ASSERT_EQ(VQAL_Init(), 0);
    int32_t count = 0;
    ASSERT_EQ(VQAL_ListenerGetCount(&count), 0);
    EXPECT_EQ(count, 1);
    VQALListenerInfo info{};
    ASSERT_EQ(VQAL_ListenerGetInfo(0, &info), 0);
    EXPECT_STREQ(info.name, "default");
    EXPECT_EQ(info.mask, 1u);
    EXPECT_EQ(info.index, 0);
    ASSERT_EQ(VQAL_ListenerGetData(0, data), 0);
    const float atStart[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], atStart[i]) << "place " << i;

    ASSERT_EQ(VQAL_ListenerSetPosition(0, 1, 2, 3), 0);
    ASSERT_EQ(VQAL_ListenerSetVelocity(0, 4, 5, 6), 0);
    ASSERT_EQ(VQAL_ListenerSetOrientation(0, 7, 8, 9, 10, 11, 12), 0);
    ASSERT_EQ(VQAL_ListenerGetData(0, data), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], static_cast<float>(i + 1)) << "place " << i;
    ASSERT_EQ(VQAL_Tick(), 0);
    AudioContext* context = vqalGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->listenerPosition[2], 3.0f) << "the tick handed the position to the engine";
    EXPECT_EQ(context->listenerAt[0], 7.0f);

    ASSERT_EQ(VQAL_ListenerSetGain(0, -2.0f), 0);
    float gain = 1;
    ASSERT_EQ(VQAL_ListenerGetGain(0, &gain), 0);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(context->listenerGain, 0.0f) << "given to the engine at once";

    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t code;
    };
    const Case refused[] = {
        {"GetInfo", [] { VQALListenerInfo i{}; return VQAL_ListenerGetInfo(1, &i); }, 5},
        {"GetData", [] { float d[12]; return VQAL_ListenerGetData(1, d); }, 5},
        {"GetGain", [] { float g; return VQAL_ListenerGetGain(-1, &g); }, 5},
        {"SetGain", [] { return VQAL_ListenerSetGain(1, 1.0f); }, 5},
        {"SetPosition", [] { return VQAL_ListenerSetPosition(1, 0, 0, 0); }, 5},
        {"SetOrientation", [] { return VQAL_ListenerSetOrientation(2, 0, 0, 1, 0, 1, 0); }, 5},
        {"GetCount", [] { return VQAL_ListenerGetCount(nullptr); }, 3},
        {"GetGlobalMask", [] { return VQAL_ListenerGetGlobalMask(nullptr); }, 3},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(c.call(), c.code) << c.name;
        if (c.code == 5) EXPECT_STREQ(VQAL_GetLastError(), "Index did not map to an existing audio listener\n") << c.name;
    }
    ASSERT_EQ(VQAL_ListenerSetGlobalMask(6), 0);
    uint32_t mask = 0;
    VQAL_ListenerGetGlobalMask(&mask);
    EXPECT_EQ(mask, 6u);
    int32_t emitter = -1;
    ASSERT_EQ(VQAL_EmitterCreate(&emitter), 0);
    VQAL_EmitterGetListenerMask(emitter, &mask);
    EXPECT_EQ(mask, 6u) << "new emitters take the global mask";
    VQAL_ListenerSetGlobalMask(1);
}

}  // namespace
