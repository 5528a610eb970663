#include <fstream>
#include <iterator>
#include <unistd.h>
#include <cmath>
#include <functional>
#include <limits>

#include "AudioTestSupport.h"
#include "Files/Code/Collector.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "Files/Option/Options.h"
#include "VQAL/src/AudioResult.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorDialog.h"
#include <SDL2/SDL.h>
#include <cfloat>

namespace {

TEST_F(AudioRunnerTest, WithNoAudioTheWrappersAnswerTheirGuardedValuesSilently)
{
    g_RunOptions.noAudio = true;
    ConsoleCapture console;
    Audio_Init();
    EXPECT_EQ(Audio_GetState(), 0);
    AudioPlayParams params;
    params.sound = 0;
    EXPECT_EQ(Audio_SoundPlay(&params), -1);
    EXPECT_EQ(Audio_EmitterGetPitch(0), 1.0f);
    EXPECT_EQ(Audio_EmitterGetListenerMask(0), 1u);
    EXPECT_EQ(Audio_SoundGetDuration(0), -1.0f);
    EXPECT_EQ(Audio_LinToDb(1.0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Audio_DbToLin(0.0), 0.0);
    EXPECT_EQ(Audio_SoundGetName(0), "<undefined>");
    EXPECT_EQ(Audio_SoundGetPitch(0), 1.0f);
    EXPECT_EQ(Audio_ListenerGetData(0), -1);
    EXPECT_FALSE(Audio_GroupLoad(1));
    EXPECT_EQ(Audio_BufferSoundCreate(0, 4, 44100, 0, 10, 0), -1);
    Audio_SoundStop(400001);
    Audio_Tick();
    Audio_Quit();
    EXPECT_EQ(CallReal("audio_play_sound", {Real(0), Real(0), Real(0)}), -1);
    EXPECT_EQ(CallReal("audio_is_playing", {Real(400001)}), 0);
    TestValue asset;
    Call(asset, "audio_sound_get_asset", {Real(400001)});
    EXPECT_EQ(RValue_Kind(&asset.v), VALUE_UNDEFINED);
    TestValue bus;
    Call(bus, "audio_bus_create", {});
    EXPECT_EQ(RValue_Kind(&bus.v), VALUE_UNDEFINED);
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(TakeError(), "");
    Audio_PostSystemStatusEvent();
    const std::vector<PostedEvent> events = PostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subType, 75);
    EXPECT_EQ(events[0].values.at("status"), "unavailable");
}

TEST_F(AudioRunnerTest, BeforeStartUpAndAfterShutdownEveryWrapperWarns)
{
    ConsoleCapture console;
    Audio_SoundStop(5);
    EXPECT_EQ(console.text(), "Warning: Prevented call into an uninitialised vqal from Audio_SoundStop\n");
    console.clear();
    Audio_Tick();
    EXPECT_EQ(console.text(), "Warning: Prevented call into an uninitialised vqal from Audio_Tick\n");
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), 1);
    AudioBusStruct* bus = Audio_BusCreate();
    ASSERT_NE(bus, nullptr);
    Audio_Quit();
    EXPECT_EQ(Audio_GetState(), 2);
    console.clear();
    EXPECT_FALSE(Audio_SoundIsPlaying(400001));
    EXPECT_EQ(console.text(), "Warning: Prevented call into an uninitialised vqal from Audio_SoundIsPlaying\n");
    console.clear();
    bus->Free(false);
    EXPECT_EQ(console.text(), "") << "destroying a bus after shutdown is silent";
}

TEST_F(AudioRunnerTest, ResultCodesPrintOrRaiseByTheThrowFlag)
{
    struct Case {
        int32_t code;
        bool raisesWhenThrowing;
        bool unknown;
    };
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, false}, {3, false, false},
                          {4, true, false},  {5, true, false},  {6, false, false}, {7, true, false},
                          {8, false, false}, {9, true, true}};
    for (bool throwing : {false, true}) {
        Audio_SetThrowOnError(throwing);
        for (const Case& c : cases) {
            VQAL_ReportError(c.code, "text of %d\n", c.code);
            ConsoleCapture console;
            EXPECT_EQ(Audio_CheckResult(c.code), c.code);
            const std::string expected = c.unknown ? "Unknown vqal error - please report this as a bug!\n"
                                                   : "text of " + std::to_string(c.code) + "\n";
            const std::string error = TakeError();
            if (c.code == 0 || c.code == 8) {
                EXPECT_EQ(console.text(), "") << c.code;
                EXPECT_EQ(error, "") << c.code;
            } else if (throwing && c.raisesWhenThrowing) {
                EXPECT_EQ(error, expected) << c.code;
                EXPECT_EQ(console.text().find("Error: "), std::string::npos) << c.code;
            } else {
                EXPECT_EQ(error, "") << c.code << (throwing ? " throwing" : "");
                EXPECT_EQ(console.text(), "Error: " + expected) << c.code;
            }
        }
    }
}

TEST_F(AudioRunnerTest, TheThrowFlagStartsFromTheOptionBit)
{
    g_GameOptions.audioErrorsAreRuntimeErrors = false;
    EXPECT_FALSE(Audio_GetThrowOnError());
    g_GameOptions.audioErrorsAreRuntimeErrors = true;
    EXPECT_TRUE(Audio_GetThrowOnError());
    Call(*std::make_unique<TestValue>(), "audio_throw_on_error", {Real(0)});
    EXPECT_FALSE(Audio_GetThrowOnError());
}

TEST_F(AudioRunnerTest, TheRegistrarEntersEveryAudioBuiltinOnce)
{
    EXPECT_EQ(Sound_BuiltinCount(), 117);
    EXPECT_EQ(Function_Count(), 117);
    struct Count {
        const char* name;
        int32_t count;
    };
    const Count counts[] = {{"audio_play_sound", -1}, {"audio_play_sound_ext", 1}, {"audio_free_play_queue", 0},
                            {"audio_get_listener_info", 0}, {"audio_effect_create", -1}, {"audio_play_in_sync_group", 4},
                            {"audio_listener_set_orientation", 7}, {"audio_music_gain", 2}};
    for (const Count& c : counts) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(c.name, &id)) << c.name;
        EXPECT_EQ(Function_Entry(id)->argCount, c.count) << c.name;
    }
}

// ---- with the library running

class AudioRunning : public AudioRunnerTest {
protected:
    void SetUp() override
    {
        AudioRunnerTest::SetUp();
        Audio_SetThrowOnError(false);
        Audio_Init();
        ASSERT_EQ(Audio_GetState(), 1);
        sound = BufferSoundOf(9600);
    }
    // A mono 16-bit buffer sound of `frames` frames at 48000 Hz.
    int32_t BufferSoundOf(int32_t frames)
    {
        buffer = BufferOf(std::vector<uint8_t>(size_t(frames) * 2, 0x20));
        return Audio_BufferSoundCreate(buffer, buffer_s16, 48000, 0, frames * 2, 0);
    }
    int32_t buffer = -1;
    int32_t sound = -1;
};

TEST_F(AudioRunning, PlayClampsItsOptionalArgumentsByCount)
{
    ASSERT_GE(sound, 100000);
    const double id = CallReal("audio_play_sound", {Real(sound), Real(0), Real(0), Real(0.5), Real(-1), Real(2)});
    ASSERT_GE(id, 400001);
    EXPECT_FLOAT_EQ(CallReal("audio_sound_get_gain", {Real(id)}), 0.5f);
    EXPECT_FLOAT_EQ(CallReal("audio_sound_get_pitch", {Real(id)}), 2.0f);
    const double quiet = CallReal("audio_play_sound", {Real(sound), Real(0), Real(0), Real(-3)});
    EXPECT_EQ(CallReal("audio_sound_get_gain", {Real(quiet)}), 0.0);
    const double extra = CallReal("audio_play_sound", {Real(sound), Real(0), Real(0), Real(0.25), Real(1), Real(3),
                                                       Real(4), Real(9)});
    EXPECT_EQ(CallReal("audio_sound_get_gain", {Real(extra)}), 1.0) << "more than four optional arguments: defaults";
    EXPECT_EQ(CallReal("audio_sound_get_pitch", {Real(extra)}), 1.0);
    const double skipped = CallReal("audio_play_sound", {Real(sound), Real(0), Real(0), Undefined(), Undefined(), Real(0)});
    EXPECT_EQ(CallReal("audio_sound_get_gain", {Real(skipped)}), 1.0) << "undefined keeps the default";
    EXPECT_FLOAT_EQ(CallReal("audio_sound_get_pitch", {Real(skipped)}), float(DBL_MIN)) << "pitch 0 is clamped up";

    struct Short {
        const char* name;
        int32_t given;
        const char* message;
    };
    const Short shorts[] = {{"audio_play_sound", 2, "audio_play_sound requires at least 3 arguments"},
                            {"audio_play_sound_on", 3, "audio_play_sound_on requires at least 4 arguments"},
                            {"audio_play_sound_at", 8, "audio_play_sound_at requires at least 9 arguments"}};
    for (const Short& s : shorts) {
        Args args;
        for (int32_t i = 0; i < s.given; ++i) args.Add(Real(0));
        TestValue result;
        Call(result, s.name, args);
        EXPECT_EQ(TakeError(), s.message);
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    }
}

TEST_F(AudioRunning, PlaySoundExtReadsItsStructAndNeverAnotherKindAsAPosition)
{
    const int32_t emitter = Audio_EmitterCreate();
    Audio_EmitterSetListenerMask(emitter, 6);
    VQObjectBase* request = NewStruct();
    request->SetPropertyReal("sound", sound, 0);
    request->SetPropertyReal("emitter", emitter, 0);
    request->SetPropertyReal("listener_mask", 4, 0);
    request->SetPropertyReal("position", 7, 0);
    const double id = CallReal("audio_play_sound_ext", {Object(request)});
    ASSERT_GE(id, 400001);
    EXPECT_EQ(Audio_SoundGetListenerMask(int32_t(id)), 4u);

    VQObjectBase* withNumber = NewStruct();
    withNumber->SetPropertyReal("sound", sound, 0);
    withNumber->SetPropertyReal("position", 3, 0);
    EXPECT_GE(CallReal("audio_play_sound_ext", {Object(withNumber)}), 400001) << "a number position counts as absent";
    TestValue result;
    Call(result, "audio_play_sound_ext", {Real(3)});
    EXPECT_EQ(TakeError(), "Error: audio_play_sound_ext -> argument must be a struct");
}

TEST_F(AudioRunning, BufferSoundValidationsRunInTheirOrder)
{
    const int32_t grow = BufferOf({}, buffer_grow);
    const int32_t small = BufferOf(std::vector<uint8_t>(100, 1));
    struct Case {
        int32_t buffer, format, rate, offset, length, channels;
        std::string message;
    };
    const Case cases[] = {
        {99, 4, 44100, 0, 10, 0, "audio_create_buffer_sound: invalid buffer id: 99\n"},
        {grow, 9, 1, -1, 0, 7, "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
        {small, 2, 44100, 0, 10, 0, "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n"},
        {small, 4, 7999, 0, 10, 0,
         "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {small, 4, 48001, -1, 10, 0,
         "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {small, 4, 44100, -1, 10, 9, "audio_create_buffer_sound: offset cannot be a negative value\n"},
        {small, 4, 44100, 10, 100, 9,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 10 length 100"},
        {small, 4, 44100, 0, 100, 3, "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d"},
        {small, 4, 44100, 0, 0, 1, "audio_create_buffer_sound: length must be greater than zero"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Audio_BufferSoundCreate(c.buffer, c.format, c.rate, c.offset, c.length, c.channels), -1);
        EXPECT_EQ(TakeError(), c.message);
    }
    EXPECT_EQ(GetIBuffer(small)->audioUseCount, 0);
    const int32_t made = Audio_BufferSoundCreate(small, buffer_s16, 44100, 0, 100, 1);
    EXPECT_GE(made, 100000);
    EXPECT_EQ(GetIBuffer(small)->audioUseCount, 1);
    Buffer_Delete(small);
    EXPECT_EQ(TakeError(), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_TRUE(Audio_BufferSoundFree(made));
    EXPECT_EQ(GetIBuffer(small)->audioUseCount, 0);
    Buffer_Delete(small);
    EXPECT_EQ(GetIBuffer(small), nullptr);

    struct QueueCase {
        int32_t format, rate, channels;
        std::string message;
    };
    const QueueCase queues[] = {
        {2, 1, 5, "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d"},
        {2, 1, 0, "audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {2, 8000, 0, "audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)"},
    };
    for (const QueueCase& q : queues) {
        EXPECT_EQ(Audio_QueueCreate(q.format, q.rate, q.channels, true), -1);
        EXPECT_EQ(TakeError(), q.message);
    }
    EXPECT_EQ(Audio_QueueBuffer(0, grow, 0, 0), -1);
    EXPECT_EQ(TakeError(), "audio_queue_sound: unsupported buffer type (buffer_grow)\n");
}

TEST_F(AudioRunning, FreeingAPlayQueuePostsItsShutdownEventsBeforeItReturns)
{
    const double queue = CallNumber("audio_create_play_queue", {Real(buffer_s16), Real(48000), Real(0)});
    ASSERT_GE(queue, 200000);
    const int32_t piece = BufferOf(std::vector<uint8_t>(4800, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(CallNumber("audio_queue_sound", {Real(queue), Real(piece), Real(0), Real(4800)}), 400001);
    EXPECT_EQ(GetIBuffer(piece)->audioUseCount, 3);
    HTTP_ResetForTests();
    EXPECT_EQ(CallReal("audio_free_play_queue", {Real(queue)}), 1.0);
    const std::vector<PostedEvent> events = PostedEvents();
    ASSERT_EQ(events.size(), 3u);
    for (const PostedEvent& e : events) {
        EXPECT_EQ(e.subType, 74);
        EXPECT_EQ(e.Number("queue_id"), queue);
        EXPECT_EQ(e.Number("buffer_id"), piece);
        EXPECT_EQ(e.Number("queue_shutdown"), 1);
    }
    EXPECT_EQ(GetIBuffer(piece)->audioUseCount, 0) << "every queued piece was given back";
}

TEST_F(AudioRunning, EndedAndStoppedSoundsPostEvent80)
{
    AudioPlayParams plain;
    plain.sound = sound;
    const int32_t once = Audio_SoundPlay(&plain);
    AudioPlayParams looping;
    looping.sound = sound;
    looping.loop = true;
    const int32_t loop = Audio_SoundPlay(&looping);
    ASSERT_GE(once, 400001);
    Audio_SoundStop(loop);
    HTTP_ResetForTests();
    for (int i = 0; i < 400 && PostedEvents().size() < 2; ++i) {
        Audio_Tick();
        SDL_Delay(5);
    }
    const std::vector<PostedEvent> events = PostedEvents();
    ASSERT_EQ(events.size(), 2u);
    std::map<double, double> stopped;
    for (const PostedEvent& e : events) {
        EXPECT_EQ(e.subType, 80);
        EXPECT_EQ(e.Number("asset_id"), sound);
        stopped[e.Number("sound_id")] = e.Number("was_stopped");
    }
    EXPECT_EQ(stopped[loop], 1);
    EXPECT_EQ(stopped[once], 0);
}

TEST_F(AudioRunning, EmittersAndTheListenerThroughTheBuiltins)
{
    const double emitter = CallNumber("audio_emitter_create", {});
    TestValue bus;
    Call(bus, "audio_emitter_get_bus", {Real(emitter)});
    ASSERT_EQ(RValue_Kind(&bus.v), VALUE_OBJECT);
    EXPECT_EQ(bus.v.obj, Audio_GetMainBusStruct());
    Call(*std::make_unique<TestValue>(), "audio_emitter_position", {Real(emitter), Real(1), Real(2), Real(3)});
    EXPECT_EQ(CallReal("audio_emitter_get_y", {Real(emitter)}), 2.0);
    Call(*std::make_unique<TestValue>(), "audio_emitter_free", {Real(emitter)});
    ConsoleCapture console;
    EXPECT_EQ(CallReal("audio_emitter_get_x", {Real(emitter)}), 0.0);
    EXPECT_EQ(console.text(), "Error: Index did not map to an existing audio emitter\n");

    TestValue map;
    Call(map, "audio_listener_get_data", {Real(0)});
    ASSERT_EQ(RValue_Kind(&map.v), VALUE_INT32);
    CDS_Map* data = DS_GetMap(map.v.v32);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Size(), 12);
    Call(map, "audio_listener_get_data", {Real(1)});
    EXPECT_EQ(map.v.v32, -1);
    const double info = CallReal("audio_get_listener_info", {Real(0)});
    CDS_Map* infoMap = DS_GetMap(int32_t(info));
    ASSERT_NE(infoMap, nullptr);
    EXPECT_EQ(infoMap->Size(), 3);

    TestValue notBus;
    Call(notBus, "audio_emitter_bus", {Real(0), Real(4)});
    EXPECT_NE(TakeError(), "") << "a number is never read as a bus struct";
}

TEST_F(AudioRunning, BusMembersAndSharedEffectInstances)
{
    AudioBusStruct* a = Audio_BusCreate();
    AudioBusStruct* b = Audio_BusCreate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->SetParameter(1, -1);
    EXPECT_EQ(Audio_BusGetParameter(a, 1), 0.0);
    a->SetParameter(0, 0.7);
    EXPECT_EQ(Audio_BusGetParameter(a, 0), 0.0) << "bypass is floored";

    AudioEffectStruct* gain = Audio_EffectStructCreate(2, nullptr);
    ASSERT_NE(gain, nullptr);
    a->SetEffect(0, gain);
    b->SetEffect(0, gain);
    ASSERT_EQ(gain->GetInstances().size(), 2u);
    ConsoleCapture console;
    gain->SetParameter(1, 0.75);
    EXPECT_EQ(console.text(), "") << "the write reached both engine instances";
    for (int32_t instance : gain->GetInstances()) EXPECT_EQ(VQAL_EffectSetParameter(instance, 1, 0.75), 0);
    a->SetEffect(0, nullptr);
    EXPECT_EQ(gain->GetInstances().size(), 1u) << "only that slot's instance went";
    int32_t inSlot = -1;
    VQAL_BusGetEffect(b->handle, 0, &inSlot);
    EXPECT_EQ(inSlot, gain->GetInstances()[0]);

    Audio_SetThrowOnError(true);
    Audio_BusClearEmitters(Audio_GetMainBusStruct());
    EXPECT_EQ(TakeError(), "Cannot clear emitters on the main audio bus\n");
    Audio_SetThrowOnError(false);
}

TEST_F(AudioRunning, EffectStructsClampAndTheEqualiserFillsItsBands)
{
    AudioEffectStruct* crusher = Audio_EffectStructCreate(0, nullptr);
    ASSERT_NE(crusher, nullptr);
    EXPECT_EQ(crusher->GetValues()[2], 20);
    EXPECT_EQ(crusher->GetValues()[3], 8);
    EXPECT_EQ(crusher->GetValues()[4], double(float(0.8)));
    crusher->SetParameter(2, 7.9);
    EXPECT_EQ(crusher->GetValues()[2], 7);
    crusher->SetParameter(2, 1000);
    EXPECT_EQ(crusher->GetValues()[2], 100);
    EXPECT_EQ(Audio_EffectStructCreate(12, nullptr), nullptr);

    int32_t rate = 0;
    ASSERT_EQ(VQAL_EngineGetSampleRate(&rate), 0);
    AudioEffectStruct* hpf = Audio_EffectStructCreate(3, nullptr);
    hpf->SetParameter(1, 30000);
    EXPECT_DOUBLE_EQ(hpf->GetValues()[1], std::min(30000.0, 0.45 * rate));

    VQObjectBase* init = NewStruct();
    init->SetPropertyReal("time", 9, 0);
    AudioEffectStruct* delay = Audio_EffectStructCreate(1, init);
    EXPECT_EQ(delay->GetValues()[1], 5);

    AudioEffectStruct* plain = Audio_EffectStructCreate(10, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(float(plain->GetSubEffect(1)->GetValues()[3]), std::pow(10.0f, 12.0f / 20.0f));
    EXPECT_FLOAT_EQ(float(plain->GetSubEffect(2)->GetValues()[3]), std::pow(10.0f, -24.0f / 20.0f));
    EXPECT_FLOAT_EQ(float(plain->GetSubEffect(6)->GetValues()[3]), std::pow(10.0f, 18.0f / 20.0f));
    EXPECT_EQ(plain->GetSubEffect(0)->GetValues()[1], 10);
    VQObjectBase* empty = NewStruct();
    empty->SetPropertyReal("eq3", 5, 0);
    AudioEffectStruct* withInit = Audio_EffectStructCreate(10, empty);
    for (int32_t band : {1, 2, 6}) EXPECT_FLOAT_EQ(float(withInit->GetSubEffect(band)->GetValues()[3]), 1.0f);
    EXPECT_EQ(withInit->GetSubEffect(4)->GetValues()[1], 2000) << "a number member gives the band its defaults";

    AudioBusStruct* bus = Audio_BusCreate();
    bus->SetEffect(2, plain);
    EXPECT_EQ(plain->GetInstances().size(), 1u);
    EXPECT_EQ(plain->GetSubEffect(5)->GetInstances().size(), 1u) << "each band made its own engine instance";
}

TEST_F(AudioRunning, TheEffectsMemberRefusesWholeWritesAndOtherKinds)
{
    ErrorDialog_SetFunction([](const char*, bool) { return true; });
    AudioBusStruct* bus = Audio_BusCreate();
    ASSERT_NE(bus, nullptr);
    EXPECT_STREQ(bus->m_className, "AudioBus");
    AudioEffectStruct* reverb = Audio_EffectStructCreate(5, nullptr);
    RValue effect = Object(reverb);
    RValue number = Real(3);
    RValue undefined = Undefined();
    EXPECT_EQ(ErrorOf([&] { MemberSet(bus, "effects", &effect); }),
              "Cannot overwrite Struct.AudioBus.effects - access elements by index.");
    EXPECT_EQ(ErrorOf([&] { MemberSet(bus, "effects", &number, 3); }),
              "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    EXPECT_EQ(ErrorOf([&] { MemberSet(bus, "effects", &effect, 8); }), "Invalid index 8 for array of size 8.");
    EXPECT_EQ(ErrorOf([&] { MemberGet(bus, "effects", 8); }), "Invalid index 8 for array of size 8.");
    EXPECT_EQ(ErrorOf([&] { MemberSet(bus, "effects", &effect, 3); }), "");
    EXPECT_EQ(bus->GetEffect(3), reverb);
    RValue slot = MemberGet(bus, "effects", 3);
    EXPECT_EQ(slot.obj, static_cast<VQObjectBase*>(reverb));
    RValue before = MemberGet(bus, "effects", -1);
    EXPECT_EQ(RValue_Kind(&before), VALUE_UNDEFINED);
    RValue all = MemberGet(bus, "effects");
    ASSERT_EQ(RValue_Kind(&all), VALUE_ARRAY);
    EXPECT_EQ(ArrayRef_Length(all.arr), 8);
    RValue_Release(&all);
    MemberSet(bus, "effects", &undefined, 3);
    EXPECT_EQ(bus->GetEffect(3), nullptr);

    RValue gain = Real(2);
    MemberSet(bus, "gain", &gain);
    RValue readBack = MemberGet(bus, "gain");
    EXPECT_EQ(readBack.real, 2.0) << "read from the library";
    RValue mix = Real(0.1);
    MemberSet(reverb, "mix", &mix);
    RValue mixBack = MemberGet(reverb, "mix");
    EXPECT_EQ(mixBack.real, 0.10000000149011612);
    RValue type = MemberGet(reverb, "type");
    EXPECT_EQ(type.v32, 5);
    EXPECT_STREQ(reverb->m_className, "Reverb1Effect");
}

}  // namespace

namespace {

// The whole road of one sound on SDL's "disk" driver: the mixed samples land
// in the driver's output file, and the end of the sound posts event 80.
TEST_F(AudioRunnerTest, APlayedSoundReachesTheDiskDriversFile)
{
    const std::string file = ::testing::TempDir() + "pkx_disk_audio_" + std::to_string(getpid()) + ".raw";
    std::remove(file.c_str());
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string savedDriver = oldDriver != nullptr ? oldDriver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), 1);
    const int32_t buffer = BufferOf(std::vector<uint8_t>(9600, 0x40));
    const int32_t sound = Audio_BufferSoundCreate(buffer, buffer_s16, 48000, 0, 9600, 0);
    AudioPlayParams params;
    params.sound = sound;
    const int32_t id = Audio_SoundPlay(&params);
    ASSERT_GE(id, 400001);
    HTTP_ResetForTests();
    for (int i = 0; i < 1000 && PostedEvents().empty(); ++i) {
        Audio_Tick();
        SDL_Delay(2);
    }
    Audio_Quit();
    if (oldDriver != nullptr)
        setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    const std::vector<PostedEvent> events = PostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subType, 80);
    EXPECT_EQ(events[0].Number("sound_id"), id);
    EXPECT_EQ(events[0].Number("was_stopped"), 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t nonZero = 0;
    for (char b : bytes) nonZero += b != 0;
    EXPECT_GT(nonZero, 1000u) << "the sound's samples were written (" << bytes.size() << " bytes)";
    std::remove(file.c_str());
}

}  // namespace
