#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <thread>

#include "MixTestSupport.h"
#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/BufferQueue/BufferQueue.h"
#include "VQAL/src/SyncGroup.h"
#include "support/OggVorbis.h"
#include "support/TestFiles.h"

namespace {

// Threads the hand-run operations were asked for.
int& ThreadsMade()
{
    static int made = 0;
    return made;
}

// Thread operations that start nothing: the tests run the decode passes by hand.
const VQALThreadOps& HandRunThreads()
{
    static VQALThreadOps ops = [] {
        VQALThreadOps o = VQAL_DefaultThreadOps();
        o.create = [](void** handle, VQALThreadOps::Function, void*) {
            *handle = new int(0);
            ++ThreadsMade();
            return true;
        };
        o.joinAndDestroy = [](void* handle) { delete static_cast<int*>(handle); };
        o.stopRequested = [](void*) { return false; };
        return o;
    }();
    return ops;
}

constexpr int32_t kRate = 48000;

// The engine state, eight voices and sounds on them, with the mixer and the
// decode passes run by hand.
class EngineTest : public MixTest {
protected:
    void SetUp() override
    {
        MixTest::SetUp();
        if (handRun) VQAL_SetThreadOps(&HandRunThreads());
        AudioEngine_Create();
        Audio_CreateSources(8);
        Audio_ResetNoiseIds();
    }
    void TearDown() override
    {
        for (int32_t v = 0; v < Audio_GetVoiceCount(); ++v)
            if (AudioNoise* noise = Audio_GetNoise(v))
                vqalSourceStop(AudioNoise_GetSource(noise));  // lets go of any stream queue
        VQAL_Quit();
        VQAL_SetThreadOps(nullptr);
        MixTest::TearDown();
    }

    void Passes(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            for (size_t q = 0; q < AudioEngine_GetDecoder()->GetQueueCount(); ++q)
                AudioEngine_GetDecoder()->GetQueue(q)->RunPass();
    }

    AudioAsset* AddAsset(int32_t id)
    {
        // Sound assets take the table's slots in order: fillers up to the id.
        int32_t index = -1;
        while (index < id) {
            AudioAssetDesc desc;
            const std::string name = "snd" + std::to_string(index + 1);
            desc.name = name.c_str();
            EXPECT_EQ(VQAL_AudioCreate(&desc, &index), 0);
            if (index > id) break;
        }
        return GetAudioAsset(id);
    }
    AudioAsset* Compressed(int32_t id, const std::vector<uint8_t>& ogg)
    {
        AudioAsset* asset = AddAsset(id);
        asset->compressed = true;
        asset->compressedData = ogg.data();
        asset->compressedLength = static_cast<uint32_t>(ogg.size());
        ReadMemoryStreamInfo(ogg.data(), asset->compressedLength, &asset->info);
        return asset;
    }
    AudioAsset* Uncompressed(int32_t id, float value, int32_t frames)
    {
        AudioAsset* asset = AddAsset(id);
        asset->engineBuffer = ConstantBuffer(value, frames, 1, kRate);
        asset->info.duration = static_cast<double>(frames) / kRate;
        return asset;
    }

    // What the library's start does: a voice, the instance, a decode task for
    // a compressed sound, the end record, then the source starts.
    AudioNoise* Start(int32_t soundId, bool loop, float offset = -1.0f, float pitch = 1.0f)
    {
        NoiseStartRequest request;
        NoiseStartRequest_ForSound(&request, soundId, 1.0, loop);
        request.offset = offset;
        request.pitch = pitch;
        AudioNoise* noise = Audio_GetSoundSourceToPlay(soundId, request.priority);
        if (!noise) return nullptr;
        noise->Start(request);
        AudioAsset* asset = GetAudioAsset(soundId);
        if (asset->IsWorkerDecoded()) {
            noise->workerDecoded = true;
            AudioEngine_AddDecodeTask(new DecodeTask(asset, noise));
        }
        queue->Post(noise->voiceIndex, noise->noiseId, soundId);
        int32_t source = AudioNoise_GetSource(noise);
        vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
        vqalSourcePlay(source);
        noise->active = true;
        return noise;
    }

    // The tick's release of sounds whose source stopped, then the groups.
    void Tick()
    {
        queue->Drain();
        for (int32_t v = 0; v < Audio_GetVoiceCount(); ++v) {
            AudioNoise* noise = Audio_GetNoise(v);
            if (noise && noise->active && Geti(AudioNoise_GetSource(noise), VQAL_SOURCE_STATE) == VQAL_STOPPED)
                AudioNoise_Release(noise);
        }
        SyncGroup_UpdateAll();
        Audio_HandleFinishedDecodeTasks();
    }

    uint64_t TotalLoad()
    {
        uint64_t load = 0;
        for (size_t q = 0; q < AudioEngine_GetDecoder()->GetQueueCount(); ++q)
            load += AudioEngine_GetDecoder()->GetQueue(q)->GetLoad();
        return load;
    }

    bool handRun = true;
};

// Output samples against 16-bit PCM, frame for frame, from a start frame.
void ExpectMixEqualsPcm(const std::vector<float>& out, const std::vector<int16_t>& pcm, size_t pcmFrom = 0)
{
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], pcm[(pcmFrom * 2 + i) % pcm.size()] / 32768.0f, 1e-6) << "sample " << i;
}

const std::vector<uint8_t>& StereoTone()
{
    static const std::vector<uint8_t> bytes = EncodeOgg(TonePcm(10000, 2, kRate), 2, kRate);
    return bytes;
}

TEST_F(EngineTest, CompressedSoundMixesItsPcmLoopsWithoutAGapAndEndsOnAFadedStop)
{
    LogCapture log;
    Compressed(3, StereoTone());
    const std::vector<int16_t> pcm = ReferenceDecode(StereoTone());
    ASSERT_EQ(pcm.size(), 20000u);
    AudioNoise* noise = Start(3, true);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->noiseId, 400001);
    EXPECT_EQ(TotalLoad(), 1u);
    Passes();  // opens, applies the loop commands and fills both blocks

    std::vector<float> out;
    for (int block = 0; block < 30; ++block) {  // 30 x 1024 frames: three times round the loop
        std::vector<float> part = Mix(1024);
        out.insert(out.end(), part.begin(), part.end());
        Passes();
    }
    ExpectMixEqualsPcm(out, pcm);

    // A faded stop: the task is told to stop and ends as done; the source fades.
    AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Stop());
    bool stoppedNow = true;
    vqalSourceFadeStop(AudioNoise_GetSource(noise), &stoppedNow);
    EXPECT_FALSE(stoppedNow);
    Passes();
    EXPECT_EQ(TotalLoad(), 0u) << "the task moved to finished";
    Tick();
    EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::Texts()[0];
    AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Loop(false));
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"2 Error: Could not find decoding task for sound with id 400001\n"}))
        << "collected and destroyed";
}

TEST_F(EngineTest, StartOffsetSeeksAndAStreamEndingWithoutLoopIdlesUntilTheSourceLetsGo)
{
    AudioAsset* asset = Compressed(3, StereoTone());
    asset->startPosition = 0.1f;  // the sound's own start, used when a play gives none
    const std::vector<int16_t> pcm = ReferenceDecode(StereoTone());
    AudioNoise* noise = Start(3, false);
    Passes();
    std::vector<float> out = Mix(1024);
    ExpectMixEqualsPcm(out, pcm, 4800);

    for (int i = 0; i < 8; ++i) {
        Mix(1024);
        Passes();
    }
    EXPECT_EQ(Geti(AudioNoise_GetSource(noise), VQAL_SOURCE_STATE), VQAL_STOPPED) << "ran out";
    EXPECT_EQ(TotalLoad(), 0u) << "the task saw its source let go and closed";
    Tick();
    EXPECT_FALSE(noise->active);
    PlaybackEndRecord record;
    ASSERT_EQ(queue->PopReady(&record), 0);
    EXPECT_EQ(record.soundId, 400001);
    EXPECT_FALSE(record.wasStopped);
}

// File operations whose open reports back only when the test says so.
struct DeferredOpen {
    static DeferredOpen*& Current()
    {
        static DeferredOpen* current = nullptr;
        return current;
    }
    std::string path;
    void* userData = nullptr;
    VQALFileOps::OnOpened onOpened = nullptr;
    void Complete()
    {
        VQAL_DefaultFileOps().open(path.c_str(), userData, onOpened, [](void*) { return 0; });
    }
};

TEST_F(EngineTest, SeekSentWhileTheFileIsOpeningAppliesOnceOpenAndAMissingFileFailsTheTask)
{
    std::string path = TempPath("engine_tone.ogg");
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(StereoTone().data(), 1, StereoTone().size(), file);
        std::fclose(file);
    }
    AudioAsset* asset = AddAsset(4);
    asset->streamedFromFile = true;
    asset->filePath = path;
    DeferredOpen deferred;
    DeferredOpen::Current() = &deferred;
    VQALFileOps ops = VQAL_DefaultFileOps();
    ops.open = [](const char* p, void* user, VQALFileOps::OnOpened opened, VQALFileOps::OnFailed) {
        DeferredOpen* d = DeferredOpen::Current();
        d->path = p;
        d->userData = user;
        d->onOpened = opened;
        return 0;
    };
    VQAL_SetFileOps(&ops);

    AudioNoise* noise = Start(4, false);
    Passes();
    AudioEngine_PostDecodeMessage(noise->noiseId, DecodeCommand::Seconds(DecodeCommand::kSeek, 0.05));
    Passes();
    EXPECT_EQ(AudioEngine_GetDecoder()->GetQueue(0)->GetLoad(), 1u) << "still opening";
    deferred.Complete();
    Passes();
    VQAL_SetFileOps(nullptr);
    ExpectMixEqualsPcm(Mix(512), ReferenceDecode(StereoTone()), 2400);

    // A file that is not there: the task fails in its first pass, the tick reports it.
    LogCapture log;
    AudioAsset* missing = AddAsset(5);
    missing->streamedFromFile = true;
    missing->filePath = TempPath("engine_missing.ogg");
    AudioNoise* lost = Start(5, false);
    Passes();
    Tick();
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"2 Error: Failed to open file stream"}));
    EXPECT_FALSE(lost->active);
    EXPECT_EQ(Geti(AudioNoise_GetSource(lost), VQAL_SOURCE_STATE), VQAL_STOPPED);
    queue->Drain();
    PlaybackEndRecord record;
    ASSERT_EQ(queue->PopReady(&record), 0);
    EXPECT_EQ(record.soundId, lost->noiseId);
    EXPECT_TRUE(record.wasStopped);
    std::remove(path.c_str());
}

TEST_F(EngineTest, TasksSpreadByLoadAndLateMessagesAreRejected)
{
    LogCapture log;
    Compressed(3, StereoTone());
    AudioNoise* first = Start(3, false);
    AudioNoise* second = Start(3, false);
    EXPECT_EQ(AudioEngine_GetDecoder()->GetQueue(0)->GetLoad(), 1u);
    EXPECT_EQ(AudioEngine_GetDecoder()->GetQueue(1)->GetLoad(), 1u);
    AudioEngine_PostDecodeMessage(first->noiseId, DecodeCommand::Stop());
    Passes();
    AudioEngine_PostDecodeMessage(first->noiseId, DecodeCommand::Loop(true));
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"3 Warning: Message for sound with id 400001 was rejected as it has "
                                                 "finished and is waiting to deinitialise\n"}));
    // Clearing destroys running tasks without reporting them.
    AudioEngine_GetDecoder()->Clear();
    AudioEngine_GetDecoder()->Refill();
    Tick();
    EXPECT_EQ(LogCapture::lines().size(), 1u);
    (void)second;
}

TEST_F(EngineTest, VoiceCountSizesThePoolAndRestartsTheWorkers)
{
    AudioEngine* engine = AudioEngine_Get();
    EXPECT_EQ(AudioEngine_GetNumVoices(), 128u);
    EXPECT_EQ(engine->pool->GetQueueCount(), 64u);
    for (auto [voices, queues] : std::vector<std::pair<uint64_t, uint64_t>>{
             {128, 64}, {64, 32}, {48, 32}, {32, 32}, {16, 16}, {0, 0}, {100, 50}}) {
        int made = ThreadsMade();
        AudioEngine_SetNumVoices(voices);
        EXPECT_EQ(ThreadsMade(), made + 4) << "four fresh workers";
        EXPECT_EQ(AudioEngine_GetNumVoices(), voices);
        EXPECT_EQ(engine->pool->GetQueueCount(), queues) << voices;
        EXPECT_EQ(engine->pool->GetFreeCount(), queues) << voices;
        ASSERT_EQ(AudioEngine_GetDecoder()->GetQueueCount(), 4u);
        for (size_t q = 0; q < 4; ++q) EXPECT_NE(AudioEngine_GetDecoder()->GetQueue(q)->GetWorker().handle.load(), nullptr);
    }
    // With no pooled queue a streamed sound makes its own (on a voice whose
    // record was made while the engine still had voices).
    Compressed(3, StereoTone());
    ASSERT_NE(Audio_GetSoundSourceToPlay(3, 1.0f), nullptr);
    AudioEngine_SetNumVoices(0);
    ASSERT_NE(Start(3, false), nullptr);
    EXPECT_EQ(engine->pool->GetQueueCount(), 1u);
}

TEST_F(EngineTest, SyncGroupTableReusesFreedSlots)
{
    EXPECT_EQ(SyncGroup_Create(false), 0);
    EXPECT_EQ(SyncGroup_Create(true), 1);
    EXPECT_FALSE(SyncGroup_Free(-1));
    EXPECT_FALSE(SyncGroup_Free(2));
    EXPECT_TRUE(SyncGroup_Free(0));
    EXPECT_FALSE(SyncGroup_Free(0));
    EXPECT_EQ(SyncGroup_GetByIndex(0), nullptr);
    EXPECT_EQ(SyncGroup_GetByIndex(7), nullptr);
    EXPECT_EQ(SyncGroup_Create(false), 0);
    EXPECT_EQ(AudioEngine_Get()->syncGroups.size(), 2u);
    EXPECT_TRUE(SyncGroup_GetByIndex(1)->IsLooping());
}

TEST_F(EngineTest, LoopPointsOfAPlayingSoundAreClippedWithWarnings)
{
    Uncompressed(1, 0.25f, kRate * 10);  // ten seconds
    AudioNoise* noise = Start(1, true);
    LogCapture log;
    struct Step {
        bool end;
        double seconds;
        double start, endValue;
        const char* warning;
    } steps[] = {
        {false, -2, 0, 0, "3 Warning: Loop start was clipped to 0.000000 as it cannot be negative (-2.000000)\n"},
        {true, 3, 0, 3, nullptr},
        {false, 5, 3, 3,
         "3 Warning: Loop start (5.000000) was clipped to 3.000000 as it cannot be greater than the loop end (3.000000)\n"},
        {true, 0, 3, 0, nullptr},
        {false, 0, 0, 0, nullptr},
        {true, -1, 0, 0,
         "3 Warning: Loop end (-1.000000) was clipped to 0.000000 as it cannot be less than the loop start (0.000000)\n"},
        {true, 12, 0, 10,
         "3 Warning: Loop end (12.000000) was clipped to 10.000000 as it cannot be greater than the duration\n"},
    };
    for (const Step& s : steps) {
        LogCapture::lines().clear();
        if (s.end)
            SetLoopEnd(noise, s.seconds);
        else
            SetLoopStart(noise, s.seconds);
        EXPECT_DOUBLE_EQ(noise->GetLoopStart(), s.start) << s.seconds;
        EXPECT_DOUBLE_EQ(noise->GetLoopEnd(), s.endValue) << s.seconds;
        EXPECT_EQ(LogCapture::Texts(), s.warning ? std::vector<std::string>{s.warning} : std::vector<std::string>{}) << s.seconds;
    }
    BufferObject* buffer = context->FindBuffer(GetAudioAsset(1)->engineBuffer);
    EXPECT_EQ(buffer->loopEnd, static_cast<uint32_t>(kRate * 10)) << "loop points went to the buffer";
    SetLoopState(noise, false);
    EXPECT_EQ(Geti(AudioNoise_GetSource(noise), VQAL_LOOPING), 0);
    noise->stopping = true;
    EXPECT_EQ(noise->GetLoopEnd(), 0.0) << "a stopping sound reads as no loop";
}

TEST_F(EngineTest, PitchIsClippedToTheLimitsOfItsKind)
{
    Uncompressed(1, 0.25f, 1000);
    Compressed(3, StereoTone());
    struct Case {
        int32_t sound;
        float pitch;
        float played;
        std::vector<std::string> log;
    } cases[] = {
        {3, 5.0f, 4.0f,
         {"3 Warning: Source pitch was clipped to 4.000000\n",
          "4 Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n"}},
        {1, 300.0f, 256.0f, {"3 Warning: Source pitch was clipped to 256.000000\n"}},
        {1, 0.0f, 1.0f / 256, {"3 Warning: Source pitch was clipped to 0.003906\n"}},
        {1, 2.0f, 2.0f, {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        AudioNoise* noise = Start(c.sound, false, -1.0f, c.pitch);
        float pitch = 0;
        vqalGetSourcef(AudioNoise_GetSource(noise), VQAL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, c.played) << c.pitch;
        EXPECT_EQ(LogCapture::Texts(), c.log) << c.pitch;
    }
}

TEST_F(EngineTest, EffectiveGainMultipliesSoundGroupAndEmitter)
{
    AudioAsset* asset = Uncompressed(1, 0.25f, 1000);
    int32_t id = -1;
    while (id < 1) ASSERT_EQ(VQAL_GroupCreate("g", &id), 0);
    AudioGroup& group = *AudioGroup_Find(1);
    GainFader_Init(&group.gain, 0.5f);
    group.state = 2;
    asset->groupId = 1;
    GainFader_Init(&asset->gain, 0.8f);
    AudioNoise* noise = Start(1, false);
    GainFader_Init(&noise->gain, 0.5f);
    EXPECT_FLOAT_EQ(noise->GetEffectiveGain(), 0.5f * 0.8f * 0.5f);
    group.state = 0;
    LogCapture log;
    NoiseStartRequest request;
    NoiseStartRequest_ForSound(&request, 1, 1.0, false);
    EXPECT_TRUE(request.CheckPlayable());
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"2 Error: Audio group for snd1 (1) is not loaded\n"}));
}

TEST_F(EngineTest, LoopChangesAndTheStartOffsetOfACompressedSoundGoToItsDecodeTask)
{
    Compressed(3, StereoTone());
    AudioNoise* noise = Start(3, false, 0.03125f);  // 1500 frames in
    Passes();
    std::vector<DecodeTask*> tasks = AudioEngine_GetDecoder()->GetQueue(0)->GetActive();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->GetSoundId(), noise->noiseId);
    EXPECT_EQ(tasks[0]->GetState(), DecodeTask::kDecoding);
    std::vector<DataBlock*> filled = tasks[0]->GetQueue()->GetFilledBlocks();
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0]->GetMarkers()[0].streamPosition, 1500u);

    SetLoopState(noise, true);
    SetLoopEnd(noise, 0.125);
    SetLoopStart(noise, 0.0625);
    Passes();
    const CompressedAudioStream* stream = tasks[0]->GetStream();
    EXPECT_TRUE(stream->loop);
    EXPECT_EQ(stream->loopEnd, 6000);
    EXPECT_EQ(stream->loopStart, 3000);
    EXPECT_EQ(Geti(AudioNoise_GetSource(noise), VQAL_LOOPING), 0) << "the source itself never loops a stream";
}

TEST_F(EngineTest, SourceIsConfiguredByTheKindOfRequest)
{
    Uncompressed(1, 0.5f, 1000);
    int32_t emitterIndex = -1;
    ASSERT_EQ(VQAL_EmitterCreate(&emitterIndex), 0);
    ASSERT_EQ(emitterIndex, 0);
    AudioEmitter& emitter = *Audio_GetEmitter(0);
    const float where[3] = {1, 2, 3}, moving[3] = {4, 5, 6};
    std::copy(where, where + 3, emitter.position);
    std::copy(moving, moving + 3, emitter.velocity);
    emitter.falloffReference = 7;
    emitter.falloffMax = 8;
    emitter.falloffFactor = 9;
    emitter.listenerMask = 6;
    ASSERT_EQ(VQAL_EngineSetFalloffModel(3), 0);

    AudioPlayParams params;
    params.kind = 1;
    params.sound = 1;
    params.x = 10;
    params.y = 20;
    params.z = 30;
    params.falloffReference = 2;
    params.falloffMax = 50;
    params.falloffFactor = 0.5f;
    params.offset = 0.0125;
    NoiseStartRequest request;
    NoiseStartRequest_FromParams(&request, params);
    ASSERT_FALSE(request.CheckPlayable());
    AudioNoise* noise = Audio_GetSoundSourceToPlay(1, request.priority);
    noise->Start(request);
    SourceObject* source = Source(AudioNoise_GetSource(noise));
    EXPECT_EQ(source->sourceType, VQAL_STATIC);
    EXPECT_EQ(source->currentBuffer->id, GetAudioAsset(1)->engineBuffer);
    EXPECT_EQ(source->framePosition, 600u) << "the start offset";
    EXPECT_FALSE(source->relative);
    EXPECT_EQ(source->position[0], 10);
    EXPECT_EQ(source->position[2], 30);
    EXPECT_EQ(source->maxDistance, 50);
    EXPECT_EQ(source->referenceDistance, 2);
    EXPECT_EQ(source->rolloffFactor, 0.5f);
    EXPECT_EQ(source->distanceModel, 0xD003);
    EXPECT_EQ(source->bus, mixer->GetMainBus());

    // A plain sound on the same voice keeps the distance model and falloff.
    NoiseStartRequest_ForSound(&request, 1, 1.0, false);
    noise->Start(request);
    EXPECT_TRUE(source->relative);
    EXPECT_EQ(source->position[0], 0);
    EXPECT_EQ(source->maxDistance, 100000.0f);
    EXPECT_EQ(source->distanceModel, 0xD003);
    EXPECT_EQ(source->referenceDistance, 2);
    EXPECT_EQ(source->rolloffFactor, 0.5f);

    // On an emitter: its place, motion and falloff; the sound joins it.
    params.kind = 2;
    params.emitter = 0;
    NoiseStartRequest_FromParams(&request, params);
    EXPECT_EQ(request.listenerMask, params.listenerMask);
    noise->Start(request);
    EXPECT_EQ(std::vector<float>(source->position, source->position + 3), std::vector<float>(where, where + 3));
    EXPECT_EQ(std::vector<float>(source->velocity, source->velocity + 3), std::vector<float>(moving, moving + 3));
    EXPECT_EQ(source->referenceDistance, 7);
    EXPECT_EQ(source->maxDistance, 8);
    EXPECT_EQ(source->rolloffFactor, 9);
    EXPECT_EQ(noise->emitter, &emitter);
    EXPECT_EQ(std::count(emitter.noises.begin(), emitter.noises.end(), noise), 1);
    AudioNoise_Release(noise);
    EXPECT_EQ(noise->emitter, nullptr);
    EXPECT_EQ(std::count(emitter.noises.begin(), emitter.noises.end(), noise), 0);

    LogCapture log;
    params.emitter = 5;
    NoiseStartRequest_FromParams(&request, params);
    EXPECT_TRUE(request.CheckPlayable());
    emitter.active = false;
    params.emitter = 0;
    NoiseStartRequest_FromParams(&request, params);
    EXPECT_TRUE(request.CheckPlayable());
    params.sound = 77;
    NoiseStartRequest_FromParams(&request, params);
    EXPECT_TRUE(request.CheckPlayable()) << "no such sound";
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"2 Error: No emitter found for index 5\n",
                                                 "2 Error: Emitter 0 is inactive\n"}));
    VQAL_EngineSetFalloffModel(1);
}

TEST_F(EngineTest, ConfigurationStepsAreCheckedInOrderAndRefusalsDoNotStopIt)
{
    Uncompressed(1, 0.5f, 1000);
    AudioNoise* noise = Start(1, false);  // its source now plays: the buffer cannot change
    NoiseStartRequest request;
    NoiseStartRequest_ForSound(&request, 1, 1.0, false);
    request.kind = NoiseStartRequest::kPositioned;
    request.offset = -2.0f;
    request.gain = -1.0f;
    request.falloffMax = -1.0f;
    request.falloffReference = -1.0f;
    request.falloffFactor = -1.0f;
    LogCapture log;
    noise->Start(request);
    std::vector<std::string> steps;
    for (const auto& line : LogCapture::lines()) {
        EXPECT_EQ(line.level, 2);
        EXPECT_NE(line.text.find("    In file: VQAL/src/Audio_Noise\n    In function: ConfigureSource\n"),
                  std::string::npos);
        size_t at = line.text.find("After: ");
        steps.push_back(line.text.substr(at + 7, line.text.find('\n', at) - at - 7));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Setting source buffer", "Setting source offset", "Setting source gain",
                                               "Setting source max distance", "Setting source reference distance",
                                               "Setting source rolloff factor"}));
    EXPECT_EQ(Source(AudioNoise_GetSource(noise))->distanceModel, VQAL_INVERSE_DISTANCE) << "the last step still ran";
}

// ---- sync groups -----------------------------------------------------------

class SyncGroups : public EngineTest {
protected:
    SyncGroup* Group(bool loop)
    {
        index = SyncGroup_Create(loop);
        return SyncGroup_GetByIndex(index);
    }
    int32_t index = -1;
};

TEST_F(SyncGroups, ThreeTracksStartOnTheSameOutputFrame)
{
    Uncompressed(1, 0.125f, 3000);
    Uncompressed(2, 0.25f, 3000);
    Compressed(3, StereoTone());
    SyncGroup* group = Group(false);
    for (int32_t id : {1, 2, 3}) group->AddTrack(id);
    group->Play();
    ASSERT_EQ(group->GetState(), SyncGroup::kPlaying);
    ASSERT_EQ(group->GetSources().size(), 3u);
    for (int32_t source : group->GetSources()) vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    Mix(256);  // the compressed track has no data yet: nobody starts
    for (int32_t source : group->GetSources()) EXPECT_EQ(Source(source)->framePosition, 0u);
    Passes();
    std::vector<float> out = Mix(256);
    const std::vector<int16_t> pcm = ReferenceDecode(StereoTone());
    for (size_t f = 0; f < 256; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(out[f * 2 + c], 0.375f + pcm[f * 2 + c] / 32768.0f, 1e-6) << f;
    for (int32_t source : group->GetSources()) EXPECT_EQ(Source(source)->framePosition, 256u);
    EXPECT_NEAR(group->GetPlaybackPosition(), 256.0f / kRate, 1e-6);

    // Not looping: back to stopped at the first tick after the tracks end.
    for (int i = 0; i < 12; ++i) {
        Mix(1024);
        Passes();
    }
    EXPECT_EQ(group->GetState(), SyncGroup::kPlaying);
    Tick();
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped);
}

TEST_F(SyncGroups, StateTableAndWrongStateMessages)
{
    Uncompressed(1, 0.5f, kRate * 2);
    Uncompressed(2, 0.5f, kRate * 2);
    SyncGroup* group = Group(true);
    LogCapture log;
    group->Play();
    group->Pause();
    group->Resume();
    group->Stop();
    group->ForceStop();
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"2 Error: Cannot play a sync group that contains no tracks\n",
                                                 "2 Error: Cannot pause a sync group that isn't playing\n",
                                                 "2 Error: Cannot resume a sync group that isn't paused\n",
                                                 "2 Error: Cannot stop a sync group that isn't playing\n",
                                                 "2 Error: Cannot force stop a sync group that is already stopped\n"}));
    group->AddTrack(1);
    group->AddTrack(2);
    group->Play();
    Mix(64);
    LogCapture::lines().clear();
    group->Play();
    group->AddTrack(1);
    group->Resume();
    EXPECT_EQ(LogCapture::Texts(), (std::vector<std::string>{"2 Error: Cannot play a sync group that isn't stopped\n",
                                                 "2 Error: Cannot add assets to a sync group that isn't stopped\n",
                                                 "2 Error: Cannot resume a sync group that isn't paused\n"}));
    EXPECT_EQ(group->GetTrackCount(), 2u);

    group->Pause();
    EXPECT_EQ(group->GetState(), SyncGroup::kPaused);
    group->Stop();  // paused sources stop at once
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped);
    EXPECT_EQ(group->GetPlaybackPosition(), 0.0f);

    group->Play();
    Mix(64);
    group->Stop();  // audible sources fade
    EXPECT_EQ(group->GetState(), SyncGroup::kStopping);
    EXPECT_EQ(group->GetPlaybackPosition(), 0.0f);
    group->AddTrack(1);
    EXPECT_EQ(group->GetTrackCount(), 3u) << "accepted while stopping";
    for (int i = 0; i < 20 && group->GetState() != SyncGroup::kStopped; ++i) {
        Mix(1024);
        Tick();
    }
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped) << "once the fades ended";

    // A looping group never stops by itself.
    group->Play();
    for (int i = 0; i < 200; ++i) {
        Mix(1024);
        Tick();
    }
    EXPECT_EQ(group->GetState(), SyncGroup::kPlaying);
    // Playing a stopping group force-stops it first.
    group->Stop();
    ASSERT_EQ(group->GetState(), SyncGroup::kStopping);
    group->Play();
    EXPECT_EQ(group->GetState(), SyncGroup::kPlaying);

    // Destroying a playing group force-stops it: its sounds end as stopped.
    queue->Drain();
    PlaybackEndRecord record;
    while (queue->PopReady(&record) == 0) {
    }
    EXPECT_TRUE(SyncGroup_Free(index));
    queue->Drain();
    int ended = 0;
    while (queue->PopReady(&record) == 0) {
        EXPECT_TRUE(record.wasStopped);
        ++ended;
    }
    EXPECT_EQ(ended, 3);
}

TEST_F(SyncGroups, PlayRefusedPartWayHoldsNoVoice)
{
    Uncompressed(1, 0.5f, 1000);
    Compressed(3, StereoTone());
    for (int32_t v = 0; v < 6; ++v) {  // two voices left, none worth stealing
        AudioNoise* busy = Audio_GetSoundSourceToPlay(1, 0);
        busy->active = true;
        busy->priority = FLT_MAX;
    }
    SyncGroup* group = Group(false);
    for (int32_t id : {3, 1, 1}) group->AddTrack(id);
    LogCapture log;
    group->Play();
    EXPECT_EQ(LogCapture::Texts(),
              (std::vector<std::string>{"2 Error: Failed to play sync group - could not acquire voice for channel\n"}));
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped);
    for (int32_t v = 6; v < 8; ++v) {
        EXPECT_FALSE(Audio_GetNoise(v)->active) << v;
        SourceObject* source = Source(AudioNoise_GetSource(Audio_GetNoise(v)));
        EXPECT_EQ(source->syncMaster, nullptr);
        EXPECT_TRUE(source->syncFollowers.empty());
        EXPECT_EQ(source->bufferQueue, nullptr) << "no decode task attached a stream";
    }
    EXPECT_EQ(TotalLoad(), 0u);
    queue->FlushAll();
    PlaybackEndRecord record;
    EXPECT_EQ(queue->PopReady(&record), PlaybackEndQueue::kNoRecord) << "no end record was posted";
    for (int32_t v = 0; v < 6; ++v) Audio_GetNoise(v)->active = false;
}

// One stream through the real workers (also run under ThreadSanitizer).
class ThreadedEngineTest : public EngineTest {
protected:
    void SetUp() override
    {
        handRun = false;
        EngineTest::SetUp();
    }
};

TEST_F(ThreadedEngineTest, ThreadedWorkersFeedAStreamedSound)
{
    Compressed(3, StereoTone());
    const std::vector<int16_t> pcm = ReferenceDecode(StereoTone());
    AudioNoise* noise = Start(3, true);
    std::vector<float> out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < pcm.size() * 2 && std::chrono::steady_clock::now() < deadline) {
        // Mix only once the workers have something queued, so no gap is mixed.
        if (Source(AudioNoise_GetSource(noise))->bufferQueue->GetFilledBlocks().empty() &&
            Geti(AudioNoise_GetSource(noise), VQAL_BUFFERS_QUEUED) - Geti(AudioNoise_GetSource(noise), VQAL_BUFFERS_PROCESSED) < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::vector<float> part = Mix(512);
        out.insert(out.end(), part.begin(), part.end());
    }
    ASSERT_GE(out.size(), pcm.size() * 2);
    ExpectMixEqualsPcm(out, pcm);
}

}  // namespace
