// Buses and effects as script structs, their member accessors, the bus
// registry and the main bus.
#include "Files/Sound/Audio_Structs.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Variables.h"

namespace {

constexpr double kMax = DBL_MAX;
constexpr int32_t kTypeCount = 12;
constexpr int32_t kEQ = 10;

const AudioParamDesc kBusParams[] = {{"bypass", 0, 1, 0, true}, {"gain", 0, kMax, 1, false}};

#define BYPASS {"bypass", 0, 1, 0, true}
const AudioParamDesc kBitcrusher[] = {BYPASS, {"gain", 0, kMax, 1, false}, {"factor", 1, 100, 20, true},
                                      {"resolution", 2, 16, 8, true}, {"mix", 0, 1, 0.8, false}};
const AudioParamDesc kDelay[] = {BYPASS, {"time", 0, 5, 0.2, false}, {"feedback", 0, 1, 0.5, false},
                                 {"mix", 0, 1, 0.35, false}};
const AudioParamDesc kGain[] = {BYPASS, {"gain", 0, kMax, 0.5, false}};
const AudioParamDesc kHPF2[] = {BYPASS, {"cutoff", 10, 21600, 1500, false}, {"q", 1, 100, 1.5, false}};
const AudioParamDesc kLPF2[] = {BYPASS, {"cutoff", 10, 21600, 500, false}, {"q", 1, 100, 1.5, false}};
const AudioParamDesc kReverb1[] = {BYPASS, {"size", 0, 1, 0.7, false}, {"damp", 0, 1, 0.1, false},
                                   {"mix", 0, 1, 0.35, false}};
const AudioParamDesc kTremolo[] = {BYPASS, {"rate", 0, 20, 5, false}, {"intensity", 0, 1, 1, false},
                                   {"offset", 0, 1, 0, false}, {"shape", 0, 4, 0, true}};
const AudioParamDesc kPeakEQ[] = {BYPASS, {"freq", 10, 21600, 1500, false}, {"q", 1, 100, 1, false},
                                  {"gain", 0.000001, kMax, 0.01, false}};
const AudioParamDesc kHiShelf[] = {BYPASS, {"freq", 10, 21600, 5000, false}, {"q", 1, 100, 1, false},
                                   {"gain", 0.000001, kMax, 0.01, false}};
const AudioParamDesc kLoShelf[] = {BYPASS, {"freq", 10, 21600, 500, false}, {"q", 1, 100, 1, false},
                                   {"gain", 0.000001, kMax, 0.01, false}};
const AudioParamDesc kEQParams[] = {BYPASS};
const AudioParamDesc kCompressor[] = {BYPASS,
                                      {"ingain", 0, kMax, 1, false},
                                      {"threshold", 0.001, 1, 0.125, false},
                                      {"ratio", 1, kMax, 4, false},
                                      {"attack", 0.001, 0.1, 0.05, false},
                                      {"release", 0.01, 1, 0.25, false},
                                      {"outgain", 0, kMax, 1, false}};
#undef BYPASS

struct EffectClass {
    const char* className;
    const char* prototypeName;
    const AudioParamDesc* params;
    int32_t count;
};
#define CLASS(name, table) {name, name "Prototype", table, int32_t(sizeof table / sizeof table[0])}
const EffectClass kClasses[kTypeCount] = {
    CLASS("BitcrusherEffect", kBitcrusher), CLASS("DelayEffect", kDelay),     CLASS("GainEffect", kGain),
    CLASS("HPF2Effect", kHPF2),             CLASS("LPF2Effect", kLPF2),       CLASS("Reverb1Effect", kReverb1),
    CLASS("TremoloEffect", kTremolo),       CLASS("PeakEQEffect", kPeakEQ),   CLASS("HiShelfEffect", kHiShelf),
    CLASS("LoShelfEffect", kLoShelf),       CLASS("EQEffect", kEQParams),     CLASS("CompressorEffect", kCompressor),
};
#undef CLASS

// The EQ's bands: member name and effect type.
struct Band {
    const char* name;
    int32_t type;
};
const Band kBands[8] = {{"locut", 3},   {"loshelf", 9}, {"eq1", 7},     {"eq2", 7},
                        {"eq3", 7},     {"eq4", 7},     {"hishelf", 8}, {"hicut", 4}};

bool IsFilter(int32_t type) { return type == 3 || type == 4 || type == 7 || type == 8 || type == 9; }

double Clamp(const AudioParamDesc& d, double value)
{
    if (value > d.maximum) value = d.maximum;
    if (!(value > d.minimum)) value = d.minimum;
    return value;
}

int32_t DeviceRate()
{
    int32_t rate = 48000;
    if (Audio_CheckResult(VQAL_EngineGetSampleRate(&rate)) != 0) rate = 48000;
    return rate;
}

AudioBusStruct* g_mainBus = nullptr;
std::unordered_map<int32_t, AudioBusStruct*> g_buses;
VQObjectBase* g_busPrototype = nullptr;
VQObjectBase* g_effectPrototypes[kTypeCount] = {};

template <typename T>
T* Self(CInstance* self)
{
    return static_cast<T*>(AsObject(self));
}
int64_t IndexOf(const RValue* index) { return index != nullptr ? index->v64 : ARRAY_INDEX_NONE; }

void SetStruct(RValue* result, VQObjectBase* object)
{
    if (object != nullptr)
        RValue_SetObject(result, object);
    else {
        RValue_ReleaseIfRef(result);
        RValue_InitUndefined(result);
    }
}

// ---- bus members

RValue* BusGetBypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_SetBool(result, Audio_BusGetParameter(Self<AudioBusStruct>(self), 0) != 0);
    return result;
}
RValue* BusSetBypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    Self<AudioBusStruct>(self)->SetParameter(0, RValue_ToBool(args[0]) ? 1 : 0);
    return result;
}
RValue* BusGetGain(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, Audio_BusGetParameter(Self<AudioBusStruct>(self), 1));
    return result;
}
RValue* BusSetGain(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    Self<AudioBusStruct>(self)->SetParameter(1, RValue_ToReal(args[0]));
    return result;
}
RValue* BusGetEffects(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* bus = Self<AudioBusStruct>(self);
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        ArrayRef* array = ArrayRef_Create();
        RValueArray_Resize(array, AudioBusStruct::kSlots);
        for (int32_t i = 0; i < AudioBusStruct::kSlots; ++i) SetStruct(ArrayRef_ItemAt(array, i), bus->GetEffect(i));
        RValue_ReleaseIfRef(result);
        result->arr = array;
        result->flags = 0;
        result->kind = VALUE_ARRAY;
        return result;
    }
    if (index > 7) {
        RuntimeError("Invalid index %d for array of size %d.", int32_t(index), 8);
        return result;
    }
    SetStruct(result, index < 0 ? nullptr : bus->GetEffect(int32_t(index)));
    return result;
}
RValue* BusSetEffects(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* bus = Self<AudioBusStruct>(self);
    const int64_t index = IndexOf(args[1]);
    if (index == ARRAY_INDEX_NONE) {
        RuntimeError("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (index > 7) {
        RuntimeError("Invalid index %d for array of size %d.", int32_t(index), 8);
        return result;
    }
    const RValue* value = args[0];
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_AUDIO_EFFECT)
        bus->SetEffect(int32_t(index), static_cast<AudioEffectStruct*>(value->obj));
    else if (RValue_Kind(value) == VALUE_UNDEFINED)
        bus->SetEffect(int32_t(index), nullptr);
    else
        RuntimeError("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    return result;
}
const PropertyAccessorEntry kBusAccessors[] = {
    {"bypass", &BusGetBypass, &BusSetBypass},
    {"gain", &BusGetGain, &BusSetGain},
    {"effects", &BusGetEffects, &BusSetEffects},
};

// ---- effect members

RValue* EffectGetType(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_ReleaseIfRef(result);
    result->v64 = 0;
    result->v32 = Self<AudioEffectStruct>(self)->type;
    result->flags = 0;
    result->kind = VALUE_INT32;
    return result;
}
RValue* EffectGetBypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_SetBool(result, Self<AudioEffectStruct>(self)->GetValues()[0] != 0);
    return result;
}
RValue* EffectSetBypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    Self<AudioEffectStruct>(self)->SetParameter(0, RValue_ToBool(args[0]) ? 1 : 0);
    return result;
}
template <int I>
RValue* EffectGetParam(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    const auto& values = Self<AudioEffectStruct>(self)->GetValues();
    RValue_SetReal(result, I < int(values.size()) ? values[I] : 0.0);
    return result;
}
template <int I>
RValue* EffectSetParam(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    Self<AudioEffectStruct>(self)->SetParameter(I, double(float(RValue_ToReal(args[0]))));
    return result;
}
template <int B>
RValue* EffectGetBand(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    SetStruct(result, Self<AudioEffectStruct>(self)->GetSubEffect(B));
    return result;
}
const ScriptFunction kParamGetters[] = {nullptr, &EffectGetParam<1>, &EffectGetParam<2>, &EffectGetParam<3>,
                                        &EffectGetParam<4>, &EffectGetParam<5>, &EffectGetParam<6>};
const ScriptFunction kParamSetters[] = {nullptr, &EffectSetParam<1>, &EffectSetParam<2>, &EffectSetParam<3>,
                                        &EffectSetParam<4>, &EffectSetParam<5>, &EffectSetParam<6>};
const ScriptFunction kBandGetters[] = {&EffectGetBand<0>, &EffectGetBand<1>, &EffectGetBand<2>, &EffectGetBand<3>,
                                       &EffectGetBand<4>, &EffectGetBand<5>, &EffectGetBand<6>, &EffectGetBand<7>};

// The accessor table of a type: type, bypass, then the parameters (the EQ's
// bands instead).
const std::vector<PropertyAccessorEntry>& EffectAccessors(int32_t type)
{
    static std::array<std::vector<PropertyAccessorEntry>, kTypeCount> tables;
    std::vector<PropertyAccessorEntry>& table = tables[size_t(type)];
    if (table.empty()) {
        table.push_back({"type", &EffectGetType, nullptr});
        table.push_back({"bypass", &EffectGetBypass, &EffectSetBypass});
        if (type == kEQ) {
            for (int32_t b = 0; b < 8; ++b) table.push_back({kBands[b].name, kBandGetters[b], nullptr});
        } else {
            const EffectClass& c = kClasses[type];
            for (int32_t i = 1; i < c.count; ++i) table.push_back({c.params[i].name, kParamGetters[i], kParamSetters[i]});
        }
    }
    return table;
}

// The init struct's member of that name when present.
const RValue* Member(VQObjectBase* init, const char* name)
{
    if (init == nullptr) return nullptr;
    const RValue* value = init->FindProperty(name);
    if (value == nullptr || RValue_Kind(value) == VALUE_UNSET) return nullptr;
    return value;
}

VQObjectBase* StructMember(VQObjectBase* init, const char* name)
{
    const RValue* value = Member(init, name);
    if (value == nullptr || RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
    if (value->obj->m_kind != OBJECT_KIND_STRUCT) return nullptr;
    return value->obj;
}

}  // namespace

// ---- AudioScriptStruct

AudioScriptStruct::AudioScriptStruct() : VQSelfDeletingObject(0, OBJECT_DEFAULT_SLOT_KIND) { Register(); }

AudioScriptStruct::~AudioScriptStruct()
{
    if (m_tableIndex >= 0) {
        GC_NoteObjectFreed(this);
        g_GCObjectTable.Recycle(m_tableIndex);
        m_tableIndex = -1;
    }
}

// ---- AudioBusStruct

AudioBusStruct::AudioBusStruct(int32_t busHandle) : handle(busHandle)
{
    m_kind = OBJECT_KIND_AUDIO_BUS;
    InitPrototype(&g_busPrototype, "AudioBus", "AudioBusPrototype", kBusAccessors, 3);
}

AudioBusStruct::~AudioBusStruct() { Audio_BusDestroy(this); }

bool AudioBusStruct::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (AudioEffectStruct* e : m_slots)
        if (e != nullptr) GC_QueueMark(e, false, this);
    return true;
}

void AudioBusStruct::SetParameter(int32_t index, double value)
{
    if (index < 0 || index > 1) return;
    const AudioParamDesc& d = kBusParams[index];
    value = Clamp(d, value);
    if (d.integer) value = std::floor(value);
    m_values[index] = value;
    Audio_BusSetParameter(this, index, value);
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t slot) const
{
    return slot >= 0 && slot < kSlots ? m_slots[slot] : nullptr;
}

void AudioBusStruct::SetEffect(int32_t slot, AudioEffectStruct* effect)
{
    if (slot < 0 || slot >= kSlots) return;
    const bool live = !Audio_NoAudio() && Audio_GetState() == 1;
    int32_t old = -1;
    if (live && Audio_CheckResult(VQAL_BusGetEffect(handle, slot, &old)) == 0 && old >= 0) {
        Audio_CheckResult(VQAL_BusClearEffect(handle, slot));
        if (m_slots[slot] != nullptr) m_slots[slot]->RemoveInstance(old);
    }
    m_slots[slot] = effect;
    if (effect == nullptr) return;
    GC_WriteBarrier(this, effect);
    if (!live) return;
    const int32_t instance = effect->CreateInstance();
    if (instance >= 0) Audio_CheckResult(VQAL_BusSetEffect(handle, slot, instance));
}

const AudioParamDesc* AudioBusStruct_GetParameterTable(int32_t* count)
{
    if (count != nullptr) *count = 2;
    return kBusParams;
}

// ---- AudioEffectStruct

AudioEffectStruct::AudioEffectStruct(int32_t effectType) : type(effectType)
{
    m_kind = OBJECT_KIND_AUDIO_EFFECT;
    const std::vector<PropertyAccessorEntry>& accessors = EffectAccessors(type);
    InitPrototype(&g_effectPrototypes[type], kClasses[type].className, kClasses[type].prototypeName,
                  accessors.data(), int32_t(accessors.size()));
    m_values.assign(size_t(kClasses[type].count), 0.0);
}

AudioEffectStruct::~AudioEffectStruct()
{
    if (!Audio_NoAudio() && Audio_GetState() == 1)
        for (int32_t instance : m_instances) VQAL_EffectFree(instance);
    m_instances.clear();
    if (!GC_IsEnabled())
        for (AudioEffectStruct*& band : m_bands) {
            delete band;
            band = nullptr;
        }
}

bool AudioEffectStruct::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (AudioEffectStruct* band : m_bands)
        if (band != nullptr) GC_QueueMark(band, false, this);
    return true;
}

const AudioParamDesc* AudioEffectStruct::GetParameterTable(int32_t* count) const
{
    if (count != nullptr) *count = kClasses[type].count;
    return kClasses[type].params;
}

int32_t AudioEffectStruct::CreateInstance()
{
    int32_t handle = -1;
    if (Audio_CheckResult(VQAL_EffectCreate(type, m_values.data(), &handle)) != 0 || handle < 0) return -1;
    m_instances.push_back(handle);
    if (type == kEQ)
        for (int32_t b = 0; b < 8; ++b) {
            if (m_bands[b] == nullptr) continue;
            const int32_t band = m_bands[b]->CreateInstance();
            if (band >= 0) Audio_CheckResult(VQAL_EQEffectSetBand(handle, b, band));
        }
    return handle;
}

void AudioEffectStruct::RemoveInstance(int32_t handle)
{
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (*it != handle) continue;
        VQAL_EffectFree(handle);
        m_instances.erase(it);
        return;
    }
}

void AudioEffectStruct::SetParameter(int32_t index, double value)
{
    const AudioParamDesc* table = kClasses[type].params;
    if (index < 0 || index >= kClasses[type].count) return;
    const AudioParamDesc& d = table[index];
    if (IsFilter(type) && index == 1) {
        const double limit = 0.45 * DeviceRate();
        if (value > limit) value = limit;
        if (!(value > d.minimum)) value = d.minimum;
    } else {
        value = Clamp(d, value);
    }
    if (d.integer) value = std::floor(value);
    m_values[size_t(index)] = value;
    for (int32_t instance : m_instances) Audio_CheckResult(VQAL_EffectSetParameter(instance, index, value));
}

AudioEffectStruct* AudioEffectStruct_Make(int32_t type, VQObjectBase* init)
{
    if (type < 0 || type >= kTypeCount) return nullptr;
    auto* effect = new AudioEffectStruct(type);
    const EffectClass& c = kClasses[type];
    for (int32_t i = 0; i < c.count; ++i) {
        const RValue* member = Member(init, c.params[i].name);
        const double value = member != nullptr ? RValue_ToReal(member) : c.params[i].defaultValue;
        effect->SetParameter(i, double(float(value)));
    }
    if (type != kEQ) return effect;
    const bool withInit = init != nullptr;
    for (int32_t b = 0; b < 8; ++b) {
        VQObjectBase* bandInit = StructMember(init, kBands[b].name);
        AudioEffectStruct* band = AudioEffectStruct_Make(kBands[b].type, bandInit);
        effect->m_bands[b] = band;
        if (bandInit == nullptr) {
            static const double kFrequencies[8] = {10, 200, 500, 1000, 2000, 3000, 5000, 21600};
            band->SetParameter(1, kFrequencies[b]);
            switch (b) {
            case 0:
            case 7: band->SetParameter(2, 1); break;
            case 1: band->SetParameter(3, Audio_DbToLin(withInit ? 0 : 12)); break;
            case 2: band->SetParameter(3, Audio_DbToLin(withInit ? 0 : -24)); break;
            case 6: band->SetParameter(3, Audio_DbToLin(withInit ? 0 : 18)); break;
            default: band->SetParameter(3, Audio_DbToLin(0)); break;
            }
        }
        GC_WriteBarrier(effect, band);
    }
    return effect;
}

// ---- the registry and the main bus

AudioBusStruct* AudioBusStruct_Create()
{
    int32_t handle = -1;
    if (Audio_CheckResult(VQAL_BusCreate(&handle)) != 0) return nullptr;
    auto* bus = new AudioBusStruct(handle);
    g_buses[handle] = bus;
    return bus;
}

AudioBusStruct* AudioBusStruct_FindByHandle(int32_t handle)
{
    if (g_mainBus != nullptr && g_mainBus->handle == handle) return g_mainBus;
    const auto it = g_buses.find(handle);
    return it != g_buses.end() ? it->second : nullptr;
}

void AudioBusStruct_Forget(int32_t handle)
{
    const auto it = g_buses.find(handle);
    if (it != g_buses.end()) g_buses.erase(it);
}

void Audio_CreateMainBus()
{
    if (g_mainBus != nullptr) return;
    g_mainBus = new AudioBusStruct(0);
    if (GC_IsEnabled()) GC_AddToRootContainer(g_mainBus);
}

AudioBusStruct* Audio_GetMainBusStruct() { return g_mainBus; }

void AudioStructs_DropPrototypeHolders()
{
    g_busPrototype = nullptr;
    for (VQObjectBase*& holder : g_effectPrototypes) holder = nullptr;
    g_mainBus = nullptr;
    g_buses.clear();
}

void Audio_GetMainBus(RValue* out) { SetStruct(out, g_mainBus); }

void Audio_ForgetBuses()
{
    AudioBusStruct* main = g_mainBus;
    g_mainBus = nullptr;
    g_buses.clear();
    if (main == nullptr) return;
    if (GC_IsEnabled())
        GC_RemoveFromRootContainer(main);
    else
        main->Free(false);
}

// ---- wrappers

namespace {

bool Guard(const char* name, bool silentWhenShutDown = false)
{
    if (Audio_NoAudio()) return false;
    if (Audio_GetState() != 1) {
        if (!(silentWhenShutDown && Audio_GetState() == 2))
            DebugConsole_Printf("Warning: Prevented call into an uninitialised vqal from %s\n", name);
        return false;
    }
    return true;
}

}  // namespace

AudioBusStruct* Audio_BusCreate() { return Guard("Audio_BusCreate") ? AudioBusStruct_Create() : nullptr; }

void Audio_BusDestroy(AudioBusStruct* bus)
{
    if (bus == nullptr || !Guard("Audio_BusDestroy", true)) return;
    if (bus->handle != 0) Audio_CheckResult(VQAL_BusDestroy(bus->handle));
    AudioBusStruct_Forget(bus->handle);
}

void Audio_BusClearEmitters(AudioBusStruct* bus)
{
    if (bus != nullptr && Guard("Audio_BusClearEmitters")) Audio_CheckResult(VQAL_BusClearEmitters(bus->handle));
}

std::vector<int32_t> Audio_BusGetEmitterIds(AudioBusStruct* bus)
{
    std::vector<int32_t> ids;
    if (bus == nullptr || !Guard("Audio_BusGetEmitterIds")) return ids;
    int32_t count = 0;
    if (Audio_CheckResult(VQAL_BusGetNumEmitters(bus->handle, &count)) != 0 || count <= 0) return ids;
    ids.resize(size_t(count));
    if (Audio_CheckResult(VQAL_BusGetEmitterIds(bus->handle, ids.data())) != 0) ids.clear();
    return ids;
}

double Audio_BusGetParameter(AudioBusStruct* bus, int32_t index)
{
    if (bus == nullptr || !Guard("Audio_BusGetParameter")) return 0;
    double value = 0;
    return Audio_CheckResult(VQAL_BusGetParameter(bus->handle, index, &value)) == 0 ? value : 0;
}

void Audio_BusSetParameter(AudioBusStruct* bus, int32_t index, double value)
{
    if (bus != nullptr && Guard("Audio_BusSetParameter"))
        Audio_CheckResult(VQAL_BusSetParameter(bus->handle, index, value));
}

AudioEffectStruct* Audio_EffectStructCreate(int32_t type, VQObjectBase* init)
{
    return Guard("Audio_EffectStructCreate") ? AudioEffectStruct_Make(type, init) : nullptr;
}

AudioBusStruct* Audio_EmitterGetBus(int32_t emitter)
{
    const int32_t handle = Audio_EmitterGetBusHandle(emitter);
    return handle >= 0 ? AudioBusStruct_FindByHandle(handle) : nullptr;
}

void Audio_EmitterSetBus(int32_t emitter, AudioBusStruct* bus)
{
    if (bus != nullptr) Audio_EmitterSetBusHandle(emitter, bus->handle);
}
