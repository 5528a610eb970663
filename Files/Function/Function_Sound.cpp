// The audio built-ins: playback, emitters and the listener, groups, buffer
// sounds, queues, recording, sync groups, streams, buses and effects. Each
// reads its arguments and calls one guarded wrapper of the audio interface,
// whose guarded values are what scripts see when audio is off.
#include "Files/Function/Function_Sound.h"

#include <cfloat>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Run/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Structs.h"

namespace {

constexpr uint32_t kSoundTag = 0x1000002;
constexpr double kSmallestPitch = DBL_MIN;  // 2.2250738585072014e-308

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

void SetInt32(RValue& result, int32_t value)
{
    RValue_ReleaseIfRef(&result);
    result.v64 = 0;
    result.v32 = value;
    result.flags = 0;
    result.kind = VALUE_INT32;
}

void SetUndefined(RValue& result)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitUndefined(&result);
}

void SetStruct(RValue& result, VQObjectBase* object)
{
    if (object != nullptr)
        RValue_SetObject(&result, object);
    else
        SetUndefined(result);
}

void SetIntArray(RValue& result, const std::vector<int32_t>& ids, bool asReals)
{
    ArrayRef* array = ArrayRef_Create();
    RValueArray_Resize(array, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        RValue* item = ArrayRef_ItemAt(array, int32_t(i));
        if (asReals)
            RValue_SetReal(item, ids[i]);
        else
            SetInt32(*item, ids[i]);
    }
    RValue_ReleaseIfRef(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

int32_t SoundArg(const RValue* args, int32_t index, bool quiet = false)
{
    return int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(args, index, kSoundTag, nullptr, true, quiet))));
}

bool IsUndefined(const RValue* value) { return RValue_Kind(value) == VALUE_UNDEFINED; }

double ClampGain(double gain) { return gain > 0 ? gain : 0; }
double ClampOffset(double offset) { return offset == -1.0 ? offset : (offset > 0 ? offset : 0); }
double ClampPitch(double pitch) { return pitch > kSmallestPitch ? pitch : kSmallestPitch; }

// The optional tail of the play built-ins: gain, offset, pitch, listener mask.
void ReadOptional(AudioPlayParams& p, int32_t argc, RValue* args, int32_t fixed)
{
    const int32_t extra = argc - fixed;
    if (extra < 1 || extra > 4) return;
    if (extra >= 4 && !IsUndefined(&args[fixed + 3])) p.listenerMask = ArgAsUInt32(args, fixed + 3);
    if (extra >= 3 && !IsUndefined(&args[fixed + 2])) p.pitch = ClampPitch(ArgAsReal(args, fixed + 2));
    if (extra >= 2 && !IsUndefined(&args[fixed + 1])) p.offset = ClampOffset(ArgAsReal(args, fixed + 1));
    if (!IsUndefined(&args[fixed])) p.gain = ClampGain(ArgAsReal(args, fixed));
}

BUILTIN(F_AudioPlaySound)
{
    if (argc < 3) {
        RuntimeError("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayParams p;
    AudioPlayParams_Init(&p);
    p.kind = 0;
    p.sound = SoundArg(args, 0);
    p.priority = ArgAsReal(args, 1);
    p.loop = ArgAsBool(args, 2);
    ReadOptional(p, argc, args, 3);
    RValue_SetReal(&result, Audio_SoundPlay(&p));
}

BUILTIN(F_AudioPlaySoundOn)
{
    if (argc < 4) {
        RuntimeError("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayParams p;
    AudioPlayParams_Init(&p);
    p.kind = 2;
    p.emitter = ArgAsInt32(args, 0);
    p.sound = SoundArg(args, 1);
    p.loop = ArgAsBool(args, 2);
    p.priority = ArgAsReal(args, 3);
    if (Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
    ReadOptional(p, argc, args, 4);
    RValue_SetReal(&result, Audio_SoundPlay(&p));
}

BUILTIN(F_AudioPlaySoundAt)
{
    if (argc < 9) {
        RuntimeError("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    AudioPlayParams p;
    AudioPlayParams_Init(&p);
    p.kind = 1;
    p.sound = SoundArg(args, 0);
    p.x = float(ArgAsReal(args, 1));
    p.y = float(ArgAsReal(args, 2));
    p.z = float(ArgAsReal(args, 3));
    p.falloffReference = float(ArgAsReal(args, 4));
    p.falloffMax = float(ArgAsReal(args, 5));
    p.falloffFactor = float(ArgAsReal(args, 6));
    p.loop = ArgAsBool(args, 7);
    p.priority = ArgAsReal(args, 8);
    ReadOptional(p, argc, args, 9);
    RValue_SetReal(&result, Audio_SoundPlay(&p));
}

const RValue* MemberOf(VQObjectBase* object, const char* name)
{
    const RValue* value = object->FindProperty(name);
    if (value == nullptr || RValue_Kind(value) == VALUE_UNSET) return nullptr;
    return value;
}

bool IsPlainStruct(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_STRUCT;
}

BUILTIN(F_AudioPlaySoundExt)
{
    if (argc < 1 || !IsPlainStruct(&args[0])) {
        RuntimeError("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    VQObjectBase* s = args[0].obj;
    AudioPlayParams p;
    AudioPlayParams_Init(&p);
    if (const RValue* v = MemberOf(s, "sound")) p.sound = RValue_ToInt32(v);
    if (const RValue* v = MemberOf(s, "priority")) p.priority = RValue_ToReal(v);
    if (const RValue* v = MemberOf(s, "loop")) p.loop = RValue_ToBool(v);
    if (const RValue* v = MemberOf(s, "gain")) p.gain = ClampGain(RValue_ToReal(v));
    if (const RValue* v = MemberOf(s, "offset")) p.offset = ClampOffset(RValue_ToReal(v));
    if (const RValue* v = MemberOf(s, "pitch")) p.pitch = ClampPitch(RValue_ToReal(v));
    if (const RValue* v = MemberOf(s, "emitter")) {
        p.kind = 2;
        p.emitter = RValue_ToInt32(v);
        if (Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
    } else if (const RValue* v = MemberOf(s, "position")) {
        // Only a struct is read as a position; anything else counts as absent.
        if (IsPlainStruct(v)) {
            p.kind = 1;
            VQObjectBase* pos = v->obj;
            auto read = [&](const char* name, float& out) {
                if (const RValue* m = MemberOf(pos, name)) out = float(RValue_ToReal(m));
            };
            read("x", p.x);
            read("y", p.y);
            read("z", p.z);
            read("falloff_ref", p.falloffReference);
            read("falloff_max", p.falloffMax);
            read("falloff_fac", p.falloffFactor);
        }
    }
    if (const RValue* v = MemberOf(s, "listener_mask")) p.listenerMask = uint32_t(RValue_ToInt32(v));
    RValue_SetReal(&result, Audio_SoundPlay(&p));
}

// ---- the one-argument forms

template <void (*Call)(int32_t)>
BUILTIN(F_IdAction)
{
    Call(ArgAsInt32(args, 0));
}

template <void (*Call)()>
BUILTIN(F_Action)
{
    Call();
}

template <bool (*Call)(int32_t)>
BUILTIN(F_IdFlag)
{
    RValue_SetReal(&result, Call(ArgAsInt32(args, 0)) ? 1.0 : 0.0);
}

template <bool (*Call)(int32_t)>
BUILTIN(F_IdBool)
{
    RValue_SetBool(&result, Call(ArgAsInt32(args, 0)));
}

template <float (*Call)(int32_t)>
BUILTIN(F_IdFloat)
{
    RValue_SetReal(&result, double(Call(ArgAsInt32(args, 0))));
}

BUILTIN(F_AudioStopAll) { Audio_SoundStopAll(false); }
BUILTIN(F_AudioExists) { RValue_SetReal(&result, Audio_SoundExists(SoundArg(args, 0, true)) ? 1.0 : 0.0); }
BUILTIN(F_AudioGetName) { SetResultText(&result, Audio_SoundGetName(ArgAsInt32(args, 0)).c_str()); }
BUILTIN(F_AudioGetType)
{
    const int32_t type = Audio_SoundGetType(ArgAsInt32(args, 0));
    RValue_SetReal(&result, type < 0 ? -1.0 : (type == 1 ? 1.0 : 0.0));
}
BUILTIN(F_AudioSoundGetAsset)
{
    const int32_t sound = Audio_SoundGetIdFromVoice(ArgAsInt32(args, 0));
    if (sound == -1)
        SetUndefined(result);
    else
        RValue_SetRef(&result, kSoundTag, sound);
}
BUILTIN(F_AudioSoundGetAudioGroup) { SetInt32(result, Audio_SoundGetGroupId(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioSoundGain) { Audio_SoundSetGain(ArgAsInt32(args, 0), ArgAsFloat(args, 1), ArgAsInt32(args, 2)); }
BUILTIN(F_AudioSoundPitch) { Audio_SoundSetPitch(ArgAsInt32(args, 0), ArgAsFloat(args, 1)); }
BUILTIN(F_AudioSoundSetTrackPosition)
{
    Audio_SoundSetPlaybackPosition(ArgAsInt32(args, 0), ArgAsFloat(args, 1));
}
BUILTIN(F_AudioSoundLoop) { Audio_LoopSetState(ArgAsInt32(args, 0), ArgAsBool(args, 1)); }
BUILTIN(F_AudioSoundGetLoop) { RValue_SetBool(&result, Audio_LoopGetState(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioSoundLoopStart) { Audio_LoopSetStart(ArgAsInt32(args, 0), ArgAsReal(args, 1)); }
BUILTIN(F_AudioSoundLoopEnd) { Audio_LoopSetEnd(ArgAsInt32(args, 0), ArgAsReal(args, 1)); }
BUILTIN(F_AudioSoundGetLoopStart) { RValue_SetReal(&result, Audio_LoopGetStart(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioSoundGetLoopEnd) { RValue_SetReal(&result, Audio_LoopGetEnd(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioSoundSetListenerMask) { Audio_SoundSetListenerMask(ArgAsInt32(args, 0), ArgAsUInt32(args, 1)); }
BUILTIN(F_AudioSoundGetListenerMask)
{
    SetInt32(result, int32_t(Audio_SoundGetListenerMask(ArgAsInt32(args, 0))));
}
BUILTIN(F_AudioMasterGain) { Audio_ListenerSetGain(0, float(ArgAsReal(args, 0))); }
BUILTIN(F_AudioSetMasterGain) { Audio_ListenerSetGain(ArgAsInt32(args, 0), float(ArgAsReal(args, 1))); }
BUILTIN(F_AudioGetMasterGain) { RValue_SetReal(&result, Audio_ListenerGetGain(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioChannelNum) { Audio_EngineSetNumVoices(ArgAsInt32(args, 0)); }
BUILTIN(F_AudioFalloffSetModel) { Audio_EngineSetFalloffModel(ArgAsInt32(args, 0)); }
BUILTIN(F_AudioSystem) { SetInt32(result, 1); }
BUILTIN(F_AudioSystemIsAvailable) { RValue_SetBool(&result, Audio_EngineIsAvailable()); }
BUILTIN(F_AudioSystemIsInitialised) { RValue_SetBool(&result, true); }
BUILTIN(F_AudioDebug) { Audio_EngineSetDebugMode(ArgAsBool(args, 0)); }
BUILTIN(F_AudioThrowOnError) { Audio_SetThrowOnError(ArgAsBool(args, 0)); }
BUILTIN(F_LinToDb) { RValue_SetReal(&result, Audio_LinToDb(ArgAsReal(args, 0))); }
BUILTIN(F_DbToLin) { RValue_SetReal(&result, Audio_DbToLin(ArgAsReal(args, 0))); }

BUILTIN(F_AudioPlayMusic) { DebugConsole_Printf("audio_play_music :: deprecated function\n"); }
BUILTIN(F_AudioStopMusic) { DebugConsole_Printf("audio_stop_music :: deprecated function\n"); }
BUILTIN(F_AudioPauseMusic) { DebugConsole_Printf("audio_pause_music :: deprecated function\n"); }
BUILTIN(F_AudioResumeMusic) { DebugConsole_Printf("audio_resume_music :: deprecated function\n"); }
BUILTIN(F_AudioMusicGain) { DebugConsole_Printf("audio_music_gain :: deprecated function\n"); }
BUILTIN(F_AudioMusicIsPlaying)
{
    DebugConsole_Printf("audio_music_is_playing :: deprecated function\n");
    RValue_SetBool(&result, false);
}

// ---- emitters and the listener

BUILTIN(F_AudioEmitterCreate) { SetInt32(result, Audio_EmitterCreate()); }
BUILTIN(F_AudioEmitterExists) { RValue_SetBool(&result, Audio_EmitterExists(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioEmitterPosition)
{
    Audio_EmitterSetPosition(ArgAsInt32(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3));
}
BUILTIN(F_AudioEmitterVelocity)
{
    Audio_EmitterSetVelocity(ArgAsInt32(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3));
}
BUILTIN(F_AudioEmitterFalloff)
{
    Audio_EmitterSetFalloff(ArgAsInt32(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3));
}
BUILTIN(F_AudioEmitterGain) { Audio_EmitterSetGain(ArgAsInt32(args, 0), ArgAsReal(args, 1)); }
BUILTIN(F_AudioEmitterPitch) { Audio_EmitterSetPitch(ArgAsInt32(args, 0), ArgAsReal(args, 1)); }
BUILTIN(F_AudioEmitterSetListenerMask) { Audio_EmitterSetListenerMask(ArgAsInt32(args, 0), ArgAsUInt32(args, 1)); }

AudioBusStruct* BusArg(const RValue* args, int32_t index)
{
    const RValue& v = args[index];
    if (RValue_Kind(&v) == VALUE_OBJECT && v.obj != nullptr && v.obj->m_kind == OBJECT_KIND_AUDIO_BUS)
        return static_cast<AudioBusStruct*>(v.obj);
    RuntimeError("%s argument %d must be an audio bus struct", Builtin_CurrentName(), index + 1);
    return nullptr;
}

BUILTIN(F_AudioEmitterBus)
{
    const int32_t emitter = ArgAsInt32(args, 0);
    if (AudioBusStruct* bus = BusArg(args, 1)) Audio_EmitterSetBus(emitter, bus);
}

template <int Axis, bool Velocity>
BUILTIN(F_AudioEmitterGetAxis)
{
    float v[3] = {};
    if (Velocity)
        Audio_EmitterGetVelocity(ArgAsInt32(args, 0), &v[0], &v[1], &v[2]);
    else
        Audio_EmitterGetPosition(ArgAsInt32(args, 0), &v[0], &v[1], &v[2]);
    RValue_SetReal(&result, double(v[Axis]));
}
BUILTIN(F_AudioEmitterGetGain) { RValue_SetReal(&result, Audio_EmitterGetGain(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioEmitterGetPitch) { RValue_SetReal(&result, Audio_EmitterGetPitch(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioEmitterGetListenerMask)
{
    SetInt32(result, int32_t(Audio_EmitterGetListenerMask(ArgAsInt32(args, 0))));
}
BUILTIN(F_AudioEmitterGetBus) { SetStruct(result, Audio_EmitterGetBus(ArgAsInt32(args, 0))); }

BUILTIN(F_AudioListenerPosition)
{
    Audio_ListenerSetPosition(0, ArgAsReal(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2));
}
BUILTIN(F_AudioListenerVelocity)
{
    Audio_ListenerSetVelocity(0, ArgAsReal(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2));
}
BUILTIN(F_AudioListenerOrientation)
{
    Audio_ListenerSetOrientation(0, ArgAsReal(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3),
                                 ArgAsReal(args, 4), ArgAsReal(args, 5));
}
BUILTIN(F_AudioListenerSetPosition)
{
    Audio_ListenerSetPosition(ArgAsInt32(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3));
}
BUILTIN(F_AudioListenerSetVelocity)
{
    Audio_ListenerSetVelocity(ArgAsInt32(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3));
}
BUILTIN(F_AudioListenerSetOrientation)
{
    Audio_ListenerSetOrientation(ArgAsInt32(args, 0), ArgAsReal(args, 1), ArgAsReal(args, 2), ArgAsReal(args, 3),
                                 ArgAsReal(args, 4), ArgAsReal(args, 5), ArgAsReal(args, 6));
}
BUILTIN(F_AudioListenerGetData) { SetInt32(result, Audio_ListenerGetData(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioGetListenerCount) { RValue_SetReal(&result, Audio_ListenerGetCount()); }
BUILTIN(F_AudioGetListenerInfo)
{
    RValue_SetReal(&result, argc >= 1 ? Audio_ListenerGetInfo(ArgAsInt32(args, 0)) : Audio_ListenerGetInfo(0));
}
BUILTIN(F_AudioGetListenerMask) { SetInt32(result, int32_t(Audio_ListenerGetGlobalMask())); }
BUILTIN(F_AudioSetListenerMask) { Audio_ListenerSetGlobalMask(ArgAsUInt32(args, 0)); }

// ---- groups, buffer sounds, queues, recording, sync groups and streams

BUILTIN(F_AudioGroupLoad) { RValue_SetBool(&result, Audio_GroupLoad(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioGroupUnload) { RValue_SetBool(&result, Audio_GroupUnload(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioGroupIsLoaded) { RValue_SetBool(&result, Audio_GroupIsLoaded(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioGroupLoadProgress) { RValue_SetReal(&result, Audio_GroupGetLoadProgress(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioGroupName) { SetResultText(&result, Audio_GroupGetName(ArgAsInt32(args, 0)).c_str()); }
BUILTIN(F_AudioGroupSetGain) { Audio_GroupSetGain(ArgAsInt32(args, 0), ArgAsFloat(args, 1), ArgAsInt32(args, 2)); }
BUILTIN(F_AudioGroupGetGain) { RValue_SetReal(&result, Audio_GroupGetGain(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioGroupGetAssets) { SetIntArray(result, Audio_GroupGetAssetIds(ArgAsInt32(args, 0)), false); }

BUILTIN(F_AudioCreateBufferSound)
{
    RValue_SetRef(&result, kSoundTag,
           Audio_BufferSoundCreate(ArgAsInt32(args, 0), ArgAsInt32(args, 1), ArgAsInt32(args, 2), ArgAsInt32(args, 3),
                                   ArgAsInt32(args, 4), ArgAsInt32(args, 5)));
}
BUILTIN(F_AudioFreeBufferSound) { RValue_SetBool(&result, Audio_BufferSoundFree(ArgAsInt32(args, 0))); }
BUILTIN(F_AudioCreatePlayQueue)
{
    SetInt32(result, Audio_QueueCreate(ArgAsInt32(args, 0), ArgAsInt32(args, 1), ArgAsInt32(args, 2), true));
}
BUILTIN(F_AudioQueueSound)
{
    SetInt32(result,
             Audio_QueueBuffer(ArgAsInt32(args, 0), ArgAsInt32(args, 1), ArgAsInt32(args, 2), ArgAsInt32(args, 3)));
}
BUILTIN(F_AudioFreePlayQueue) { RValue_SetBool(&result, argc >= 1 && Audio_QueueFree(ArgAsInt32(args, 0))); }

bool RefusedInWallpaper(const char* name)
{
    if (!g_RunOptions.wallpaper) return false;
    RuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
    return false;
}
BUILTIN(F_AudioGetRecorderCount) { SetInt32(result, g_RunOptions.wallpaper ? 0 : Audio_InputGetCount()); }
BUILTIN(F_AudioGetRecorderInfo)
{
    RefusedInWallpaper("audio_get_recorder_info");
    RValue_SetRef(&result, REFTYPE_TAG_DS_MAP, Audio_InputGetInfo(ArgAsInt32(args, 0)));
}
BUILTIN(F_AudioStartRecording)
{
    RefusedInWallpaper("audio_start_recording");
    SetInt32(result, Audio_InputStart(ArgAsInt32(args, 0)));
}
BUILTIN(F_AudioStopRecording)
{
    RefusedInWallpaper("audio_stop_recording");
    SetInt32(result, Audio_InputStop(ArgAsInt32(args, 0)));
}

BUILTIN(F_AudioCreateSyncGroup) { SetInt32(result, Audio_SyncGroupCreate(ArgAsInt32(args, 0) > 0)); }
BUILTIN(F_AudioPlayInSyncGroup) { SetInt32(result, Audio_SyncGroupAddSound(ArgAsInt32(args, 0), SoundArg(args, 1))); }
BUILTIN(F_AudioSyncGroupGetTrackPos)
{
    RValue_SetReal(&result, Audio_SyncGroupGetPlaybackPosition(ArgAsInt32(args, 0)));
}
BUILTIN(F_AudioSyncGroupDebug) {}
BUILTIN(F_AudioCreateStream) { RValue_SetRef(&result, kSoundTag, Audio_StreamCreate(ArgAsString(args, 0))); }
BUILTIN(F_AudioDestroyStream) { RValue_SetReal(&result, Audio_StreamFree(ArgAsInt32(args, 0))); }

// ---- buses and effects

BUILTIN(F_AudioBusCreate) { SetStruct(result, Audio_BusCreate()); }
BUILTIN(F_AudioBusGetEmitters)
{
    AudioBusStruct* bus = BusArg(args, 0);
    SetIntArray(result, bus != nullptr ? Audio_BusGetEmitterIds(bus) : std::vector<int32_t>{}, true);
}
BUILTIN(F_AudioBusClearEmitters)
{
    if (AudioBusStruct* bus = BusArg(args, 0)) Audio_BusClearEmitters(bus);
}
BUILTIN(F_AudioEffectCreate)
{
    if (argc < 1) {
        RuntimeError("audio_effect_create requires at least 1 argument");
        return;
    }
    const int32_t type = ArgAsInt32(args, 0);
    VQObjectBase* init = nullptr;
    if (argc >= 2 && !IsUndefined(&args[1])) {
        if (!IsPlainStruct(&args[1])) {
            RuntimeError("audio_effect_create argument 2 must be a struct or undefined");
            return;
        }
        init = args[1].obj;
    }
    SetStruct(result, Audio_EffectStructCreate(type, init));
}

struct Entry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

const Entry kEntries[] = {
    // Playback.
    {"audio_play_sound", &F_AudioPlaySound, -1},
    {"audio_play_sound_on", &F_AudioPlaySoundOn, -1},
    {"audio_play_sound_at", &F_AudioPlaySoundAt, -1},
    {"audio_play_sound_ext", &F_AudioPlaySoundExt, 1},
    {"audio_stop_sound", &F_IdAction<&Audio_SoundStop>, 1},
    {"audio_stop_all", &F_AudioStopAll, 0},
    {"audio_pause_sound", &F_IdAction<&Audio_SoundPause>, 1},
    {"audio_resume_sound", &F_IdAction<&Audio_SoundResume>, 1},
    {"audio_pause_all", &F_Action<&Audio_SoundPauseAll>, 0},
    {"audio_resume_all", &F_Action<&Audio_SoundResumeAll>, 0},
    {"audio_is_playing", &F_IdFlag<&Audio_SoundIsPlaying>, 1},
    {"audio_is_paused", &F_IdFlag<&Audio_SoundIsPaused>, 1},
    {"audio_exists", &F_AudioExists, 1},
    {"audio_sound_is_playable", &F_IdFlag<&Audio_SoundExists>, 1},
    {"audio_get_name", &F_AudioGetName, 1},
    {"audio_get_type", &F_AudioGetType, 1},
    {"audio_sound_get_asset", &F_AudioSoundGetAsset, 1},
    {"audio_sound_get_audio_group", &F_AudioSoundGetAudioGroup, 1},
    {"audio_sound_gain", &F_AudioSoundGain, 3},
    {"audio_sound_get_gain", &F_IdFloat<&Audio_SoundGetGain>, 1},
    {"audio_sound_pitch", &F_AudioSoundPitch, 2},
    {"audio_sound_get_pitch", &F_IdFloat<&Audio_SoundGetPitch>, 1},
    {"audio_sound_length", &F_IdFloat<&Audio_SoundGetDuration>, 1},
    {"audio_sound_set_track_position", &F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", &F_IdFloat<&Audio_SoundGetPlaybackPosition>, 1},
    {"audio_sound_loop", &F_AudioSoundLoop, 2},
    {"audio_sound_get_loop", &F_AudioSoundGetLoop, 1},
    {"audio_sound_loop_start", &F_AudioSoundLoopStart, 2},
    {"audio_sound_loop_end", &F_AudioSoundLoopEnd, 2},
    {"audio_sound_get_loop_start", &F_AudioSoundGetLoopStart, 1},
    {"audio_sound_get_loop_end", &F_AudioSoundGetLoopEnd, 1},
    {"audio_sound_set_listener_mask", &F_AudioSoundSetListenerMask, 2},
    {"audio_sound_get_listener_mask", &F_AudioSoundGetListenerMask, 1},
    {"audio_master_gain", &F_AudioMasterGain, 1},
    {"audio_set_master_gain", &F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", &F_AudioGetMasterGain, 1},
    {"audio_channel_num", &F_AudioChannelNum, 1},
    {"audio_falloff_set_model", &F_AudioFalloffSetModel, 1},
    {"audio_system", &F_AudioSystem, 0},
    {"audio_system_is_available", &F_AudioSystemIsAvailable, 0},
    {"audio_system_is_initialised", &F_AudioSystemIsInitialised, 0},
    {"audio_debug", &F_AudioDebug, 1},
    {"audio_throw_on_error", &F_AudioThrowOnError, 1},
    {"lin_to_db", &F_LinToDb, 1},
    {"db_to_lin", &F_DbToLin, 1},
    {"audio_play_music", &F_AudioPlayMusic, 2},
    {"audio_stop_music", &F_AudioStopMusic, 0},
    {"audio_pause_music", &F_AudioPauseMusic, 0},
    {"audio_resume_music", &F_AudioResumeMusic, 0},
    {"audio_music_gain", &F_AudioMusicGain, 2},
    {"audio_music_is_playing", &F_AudioMusicIsPlaying, 0},
    // Emitters and the listener.
    {"audio_emitter_create", &F_AudioEmitterCreate, 0},
    {"audio_emitter_free", &F_IdAction<&Audio_EmitterFree>, 1},
    {"audio_emitter_exists", &F_AudioEmitterExists, 1},
    {"audio_emitter_position", &F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", &F_AudioEmitterVelocity, 4},
    {"audio_emitter_falloff", &F_AudioEmitterFalloff, 4},
    {"audio_emitter_gain", &F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", &F_AudioEmitterPitch, 2},
    {"audio_emitter_set_listener_mask", &F_AudioEmitterSetListenerMask, 2},
    {"audio_emitter_bus", &F_AudioEmitterBus, 2},
    {"audio_emitter_get_x", &F_AudioEmitterGetAxis<0, false>, 1},
    {"audio_emitter_get_y", &F_AudioEmitterGetAxis<1, false>, 1},
    {"audio_emitter_get_z", &F_AudioEmitterGetAxis<2, false>, 1},
    {"audio_emitter_get_vx", &F_AudioEmitterGetAxis<0, true>, 1},
    {"audio_emitter_get_vy", &F_AudioEmitterGetAxis<1, true>, 1},
    {"audio_emitter_get_vz", &F_AudioEmitterGetAxis<2, true>, 1},
    {"audio_emitter_get_gain", &F_AudioEmitterGetGain, 1},
    {"audio_emitter_get_pitch", &F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_listener_mask", &F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_get_bus", &F_AudioEmitterGetBus, 1},
    {"audio_listener_position", &F_AudioListenerPosition, 3},
    {"audio_listener_velocity", &F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", &F_AudioListenerOrientation, 6},
    {"audio_listener_set_position", &F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", &F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", &F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", &F_AudioListenerGetData, 1},
    {"audio_get_listener_count", &F_AudioGetListenerCount, 0},
    {"audio_get_listener_info", &F_AudioGetListenerInfo, 0},
    {"audio_get_listener_mask", &F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", &F_AudioSetListenerMask, 1},
    // Groups, buffer sounds, queues, recording, sync groups and streams.
    {"audio_group_load", &F_AudioGroupLoad, 1},
    {"audio_group_unload", &F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", &F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", &F_AudioGroupLoadProgress, 1},
    {"audio_group_name", &F_AudioGroupName, 1},
    {"audio_group_stop_all", &F_IdAction<&Audio_GroupStopAll>, 1},
    {"audio_group_set_gain", &F_AudioGroupSetGain, 3},
    {"audio_group_get_gain", &F_AudioGroupGetGain, 1},
    {"audio_group_get_assets", &F_AudioGroupGetAssets, 1},
    {"audio_create_buffer_sound", &F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", &F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", &F_AudioCreatePlayQueue, 3},
    {"audio_queue_sound", &F_AudioQueueSound, 4},
    {"audio_free_play_queue", &F_AudioFreePlayQueue, 0},
    {"audio_get_recorder_count", &F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", &F_AudioGetRecorderInfo, 1},
    {"audio_start_recording", &F_AudioStartRecording, 1},
    {"audio_stop_recording", &F_AudioStopRecording, 1},
    {"audio_create_sync_group", &F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", &F_IdAction<&Audio_SyncGroupFree>, 1},
    {"audio_play_in_sync_group", &F_AudioPlayInSyncGroup, 4},
    {"audio_start_sync_group", &F_IdAction<&Audio_SyncGroupPlay>, 1},
    {"audio_pause_sync_group", &F_IdAction<&Audio_SyncGroupPause>, 1},
    {"audio_resume_sync_group", &F_IdAction<&Audio_SyncGroupResume>, 1},
    {"audio_stop_sync_group", &F_IdAction<&Audio_SyncGroupStop>, 1},
    {"audio_sync_group_get_track_pos", &F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_is_playing", &F_IdBool<&Audio_SyncGroupIsPlaying>, 1},
    {"audio_sync_group_is_paused", &F_IdBool<&Audio_SyncGroupIsPaused>, 1},
    {"audio_sync_group_debug", &F_AudioSyncGroupDebug, 1},
    {"audio_create_stream", &F_AudioCreateStream, 1},
    {"audio_destroy_stream", &F_AudioDestroyStream, 1},
    // Buses and effects.
    {"audio_bus_create", &F_AudioBusCreate, 0},
    {"audio_bus_get_emitters", &F_AudioBusGetEmitters, 1},
    {"audio_bus_clear_emitters", &F_AudioBusClearEmitters, 1},
    {"audio_effect_create", &F_AudioEffectCreate, -1},
};

}  // namespace

int32_t Sound_BuiltinCount() { return int32_t(sizeof kEntries / sizeof kEntries[0]); }

void Sound_RegisterBuiltins()
{
    for (const Entry& e : kEntries) Function_Register(e.name, e.function, e.count);
}
