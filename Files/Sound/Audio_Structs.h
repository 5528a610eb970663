#pragma once
// Audio buses and effects as script structs: an AudioBusStruct per mixer bus
// (members bypass, gain and effects) and an AudioEffectStruct per effect (one
// member per parameter). An effect struct may sit in several bus slots; each
// slot runs its own engine instance and a member write reaches all of them.
#include <cstdint>
#include <vector>

#include "Files/Code/ObjectBase.h"

struct RValue;
class AudioEffectStruct;

// One bus or effect parameter.
struct AudioParamDesc {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool integer;
};

// What buses and effects share: registered at birth, deleted (not pooled)
// when freed, and out of the object table when deleted by an owner.
class AudioScriptStruct : public VQSelfDeletingObject {
public:
    AudioScriptStruct();
    ~AudioScriptStruct() override;
};

class AudioBusStruct : public AudioScriptStruct {
public:
    static constexpr int32_t kSlots = 8;
    explicit AudioBusStruct(int32_t handle);
    ~AudioBusStruct() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    // Clamped (integer parameters floored), stored and handed to the library.
    void SetParameter(int32_t index, double value);
    // A slot outside 0..7 does nothing; the old slot's engine instance is
    // destroyed, the new struct gets a fresh one.
    void SetEffect(int32_t slot, AudioEffectStruct* effect);
    AudioEffectStruct* GetEffect(int32_t slot) const;
    const double* GetValues() const { return m_values; }

    int32_t handle;

private:
    double m_values[2] = {0, 1};
    AudioEffectStruct* m_slots[kSlots] = {};
};

class AudioEffectStruct : public AudioScriptStruct {
public:
    explicit AudioEffectStruct(int32_t type);
    ~AudioEffectStruct() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    // A new engine instance of the struct's current values (the EQ also makes
    // its eight bands); -1 on failure.
    int32_t CreateInstance();
    void RemoveInstance(int32_t handle);
    // Clamped (the filters' frequency by the device rate), stored, integer
    // parameters floored, and sent to every engine instance.
    void SetParameter(int32_t index, double value);
    const AudioParamDesc* GetParameterTable(int32_t* count) const;
    const std::vector<double>& GetValues() const { return m_values; }
    AudioEffectStruct* GetSubEffect(int32_t band) const { return m_bands[band]; }
    const std::vector<int32_t>& GetInstances() const { return m_instances; }

    int32_t type;

private:
    friend AudioEffectStruct* AudioEffectStruct_Make(int32_t type, VQObjectBase* init);
    std::vector<double> m_values;
    std::vector<int32_t> m_instances;
    AudioEffectStruct* m_bands[8] = {};
};

const AudioParamDesc* AudioBusStruct_GetParameterTable(int32_t* count);
// A new bus of the library as a struct (entered in the bus registry); null on
// failure or without audio.
AudioBusStruct* AudioBusStruct_Create();
AudioBusStruct* AudioBusStruct_FindByHandle(int32_t handle);
void AudioBusStruct_Forget(int32_t handle);
// An effect struct of type 0..11 with values from the init struct (or the
// defaults); null for any other type or without audio.
AudioEffectStruct* AudioEffectStruct_Make(int32_t type, VQObjectBase* init);

// The main bus (handle 0), made at the end of Audio_Init and kept as a root.
void Audio_CreateMainBus();
AudioBusStruct* Audio_GetMainBusStruct();
// Shutdown: the main bus is let go and the registry emptied.
void Audio_ForgetBuses();
// Tests: every object was destroyed; the prototypes and buses are forgotten.
void AudioStructs_DropPrototypeHolders();

// The wrappers of the bus and effect calls (guarded as every audio wrapper).
AudioBusStruct* Audio_BusCreate();
void Audio_BusDestroy(AudioBusStruct* bus);
void Audio_BusClearEmitters(AudioBusStruct* bus);
std::vector<int32_t> Audio_BusGetEmitterIds(AudioBusStruct* bus);
double Audio_BusGetParameter(AudioBusStruct* bus, int32_t index);
void Audio_BusSetParameter(AudioBusStruct* bus, int32_t index, double value);
AudioEffectStruct* Audio_EffectStructCreate(int32_t type, VQObjectBase* init);
AudioBusStruct* Audio_EmitterGetBus(int32_t emitter);
void Audio_EmitterSetBus(int32_t emitter, AudioBusStruct* bus);
