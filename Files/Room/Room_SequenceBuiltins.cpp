// The sequence element built-ins: sequence elements made, found, moved,
// scaled and turned on the layers of the layer target room, and the playback
// of their sequence instances (head, direction, speed, pause and play).
#include <cmath>
#include <cstdint>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/SequenceTracks.h"

namespace {

constexpr int32_t kSequenceEventDestroy = 1;

// Parameters a script changed since the element was last evaluated.
constexpr uint64_t kChangedAngle = 1ull << 8;
constexpr uint64_t kChangedPosition = 1ull << 14;
constexpr uint64_t kChangedScale = 1ull << 15;
constexpr uint64_t kChangedHead = 1ull << 48;

#define SEQ_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

bool CountIs(int32_t argc, int32_t wanted, const char* name) { return Layer_CountIs(argc, wanted, name); }
CLayer* LayerArg(const RValue* a, int32_t index) { return Layer_FindFromArgument(a, index); }

CLayerSequenceElement* ElementArg(const RValue* a)
{
    CLayerElement* e = CRoom_FindLayerElement(Layer_GetTargetRoom(), ArgAsInt32(a, 0));
    return e != nullptr && e->type == LAYER_ELEMENT_SEQUENCE ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}

CSequenceInstance* InstanceArg(const RValue* a, CLayerSequenceElement** elementOut = nullptr)
{
    CLayerSequenceElement* e = ElementArg(a);
    if (elementOut != nullptr) *elementOut = e;
    return e != nullptr ? SequenceManager::GetInstance(e->sequenceInstance) : nullptr;
}

// ---- Making, removing and testing.

SEQ_BUILTIN(LayerSequenceCreate)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 4, "layer_sequence_create")) return;
    CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) {
        RuntimeError("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    CSequence* sequence = GetSequenceFromValue(&a[3]);
    if (sequence == nullptr) {
        RuntimeError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* e = LayerElementPool_NewSequence();
    if (e == nullptr) return;
    e->x = float(ArgAsReal(a, 1));
    e->y = float(ArgAsReal(a, 2));
    e->seq_id = sequence->index;
    // Another room makes the instance when it is built.
    CRoom* room = Layer_GetTargetRoom();
    RValue_SetRealFromInt(&result, CRoom_AddLayerElement(room, layer, e, room == Room_Current()));
}

SEQ_BUILTIN(LayerSequenceDestroy)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_sequence_destroy")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    if (CSequenceInstance* instance = InstanceArg(a))
        SequenceManager::DispatchSequenceEvent(instance, kSequenceEventDestroy, 0);
    // Whatever its kind; its clean-up event runs with the removal.
    CRoom_RemoveLayerElement(room, ArgAsInt32(a, 0), true, false);
}

SEQ_BUILTIN(LayerSequenceExists)
{
    RValue_SetReal(&result, 0.0);
    if (!CountIs(argc, 2, "layer_sequence_exists")) return;
    CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr || RValue_Kind(&a[1]) == VALUE_UNDEFINED) return;
    const int32_t id = ArgAsInt32(a, 1);
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->id == id) {
            RValue_SetReal(&result, e->type == LAYER_ELEMENT_SEQUENCE ? 1.0 : 0.0);
            return;
        }
}

// ---- Element setters.

void SetField(RValue& result, int32_t argc, const RValue* a, const char* name, float CLayerSequenceElement::*field,
              uint64_t changed)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, name)) return;
    CLayerSequenceElement* e = ElementArg(a);
    if (e == nullptr) {
        DebugConsole().Output("%s() - invalid sequence element specified", name);
        return;
    }
    e->*field = ArgAsFloat(a, 1);
    e->changedParams |= changed;
}

SEQ_BUILTIN(LayerSequenceX) { SetField(result, argc, a, "layer_sequence_x", &CLayerSequenceElement::x, kChangedPosition); }
SEQ_BUILTIN(LayerSequenceY) { SetField(result, argc, a, "layer_sequence_y", &CLayerSequenceElement::y, kChangedPosition); }
SEQ_BUILTIN(LayerSequenceXScale)
{
    SetField(result, argc, a, "layer_sequence_xscale", &CLayerSequenceElement::image_xscale, kChangedScale);
}
SEQ_BUILTIN(LayerSequenceYScale)
{
    SetField(result, argc, a, "layer_sequence_yscale", &CLayerSequenceElement::image_yscale, kChangedScale);
}
SEQ_BUILTIN(LayerSequenceAngle)
{
    SetField(result, argc, a, "layer_sequence_angle", &CLayerSequenceElement::image_angle, kChangedAngle);
}

// ---- Playback.

SEQ_BUILTIN(LayerSequenceHeadpos)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_sequence_headpos")) return;
    CLayerSequenceElement* e = nullptr;
    CSequenceInstance* instance = InstanceArg(a, &e);
    if (instance == nullptr) return;
    float v = ArgAsFloat(a, 1);
    if (!(v > 0.0f)) v = 0.0f;
    if (const CSequence* s = SequenceManager::GetSequence(instance->sequenceIndex))
        if (!(s->length > v)) v = s->length;
    if (instance->headPosition == v && instance->previousHeadPosition == v) return;
    instance->headPosition = v;
    instance->previousHeadPosition = v;
    e->changedParams |= kChangedHead;
}

SEQ_BUILTIN(LayerSequenceHeaddir)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_sequence_headdir")) return;
    CSequenceInstance* instance = InstanceArg(a);
    if (instance == nullptr) return;
    const float direction = ArgAsFloat(a, 1);
    if (direction > 0.0f) instance->headDirection = 1.0f;
    else if (direction < 0.0f) instance->headDirection = -1.0f;
}

SEQ_BUILTIN(LayerSequenceSpeedscale)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_sequence_speedscale")) return;
    if (CSequenceInstance* instance = InstanceArg(a)) instance->speedScale = ArgAsFloat(a, 1);
}

SEQ_BUILTIN(LayerSequencePause)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_sequence_pause")) return;
    if (CSequenceInstance* instance = InstanceArg(a)) instance->Pause();
}

SEQ_BUILTIN(LayerSequencePlay)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_sequence_play")) return;
    CSequenceInstance* instance = InstanceArg(a);
    if (instance == nullptr) return;
    instance->Play();
    if (!instance->finished) return;
    // A finished instance starts over from the end it plays away from.
    if (instance->headDirection < 0.0f) {
        if (const CSequence* s = SequenceManager::GetSequence(instance->sequenceIndex))
            instance->headPosition = instance->previousHeadPosition = s->length - 1.0f;
    } else {
        instance->headPosition = instance->previousHeadPosition = 0.0f;
    }
    instance->finished = false;
}

// ---- Getters.

void GetField(RValue& result, int32_t argc, const RValue* a, const char* name, float CLayerSequenceElement::*field)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, name)) return;
    if (CLayerSequenceElement* e = ElementArg(a))
        if (SequenceManager::GetInstance(e->sequenceInstance) != nullptr) RValue_SetRealFromFloat(&result, e->*field);
}

SEQ_BUILTIN(LayerSequenceGetX) { GetField(result, argc, a, "layer_sequence_get_x", &CLayerSequenceElement::x); }
SEQ_BUILTIN(LayerSequenceGetY) { GetField(result, argc, a, "layer_sequence_get_y", &CLayerSequenceElement::y); }
SEQ_BUILTIN(LayerSequenceGetXScale)
{
    GetField(result, argc, a, "layer_sequence_get_xscale", &CLayerSequenceElement::image_xscale);
}
SEQ_BUILTIN(LayerSequenceGetYScale)
{
    GetField(result, argc, a, "layer_sequence_get_yscale", &CLayerSequenceElement::image_yscale);
}
SEQ_BUILTIN(LayerSequenceGetAngle)
{
    GetField(result, argc, a, "layer_sequence_get_angle", &CLayerSequenceElement::image_angle);
}

template <typename Read>
void GetFromInstance(RValue& result, int32_t argc, const RValue* a, const char* name, double initial, Read read)
{
    RValue_SetReal(&result, initial);
    if (!CountIs(argc, 1, name)) return;
    if (CSequenceInstance* instance = InstanceArg(a)) read(instance);
}

SEQ_BUILTIN(LayerSequenceGetHeadpos)
{
    GetFromInstance(result, argc, a, "layer_sequence_get_headpos", -1.0,
                    [&](CSequenceInstance* i) { RValue_SetRealFromFloat(&result, i->headPosition); });
}
SEQ_BUILTIN(LayerSequenceGetHeaddir)
{
    GetFromInstance(result, argc, a, "layer_sequence_get_headdir", 1.0,
                    [&](CSequenceInstance* i) { RValue_SetRealFromFloat(&result, i->headDirection); });
}
SEQ_BUILTIN(LayerSequenceGetSpeedscale)
{
    GetFromInstance(result, argc, a, "layer_sequence_get_speedscale", -1.0,
                    [&](CSequenceInstance* i) { RValue_SetRealFromFloat(&result, i->speedScale); });
}
SEQ_BUILTIN(LayerSequenceGetLength)
{
    GetFromInstance(result, argc, a, "layer_sequence_get_length", -1.0, [&](CSequenceInstance* i) {
        if (const CSequence* s = SequenceManager::GetSequence(i->sequenceIndex)) RValue_SetRealFromFloat(&result, s->length);
    });
}
SEQ_BUILTIN(LayerSequenceIsPaused)
{
    GetFromInstance(result, argc, a, "layer_sequence_is_paused", -1.0,
                    [&](CSequenceInstance* i) { RValue_SetReal(&result, i->paused ? 1.0 : 0.0); });
}
SEQ_BUILTIN(LayerSequenceIsFinished)
{
    GetFromInstance(result, argc, a, "layer_sequence_is_finished", -1.0,
                    [&](CSequenceInstance* i) { RValue_SetReal(&result, i->finished ? 1.0 : 0.0); });
}
SEQ_BUILTIN(LayerSequenceGetInstance)
{
    // Its count error names layer_sequence_get_sequence.
    GetFromInstance(result, argc, a, "layer_sequence_get_sequence", -1.0,
                    [&](CSequenceInstance* i) { RValue_SetObject(&result, i); });
}
SEQ_BUILTIN(LayerSequenceGetSequence)
{
    GetFromInstance(result, argc, a, "layer_sequence_get_sequence", -1.0, [&](CSequenceInstance* i) {
        if (CSequence* s = SequenceManager::GetSequence(i->sequenceIndex)) RValue_SetObject(&result, s);
    });
}

#undef SEQ_BUILTIN

}  // namespace

void Layer_RegisterSequenceElementBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_sequence_create", LayerSequenceCreate, 4},
        {"layer_sequence_destroy", LayerSequenceDestroy, 1},
        {"layer_sequence_exists", LayerSequenceExists, 2},
        {"layer_sequence_x", LayerSequenceX, 2},
        {"layer_sequence_y", LayerSequenceY, 2},
        {"layer_sequence_angle", LayerSequenceAngle, 2},
        {"layer_sequence_xscale", LayerSequenceXScale, 2},
        {"layer_sequence_yscale", LayerSequenceYScale, 2},
        {"layer_sequence_headpos", LayerSequenceHeadpos, 2},
        {"layer_sequence_headdir", LayerSequenceHeaddir, 2},
        {"layer_sequence_pause", LayerSequencePause, 1},
        {"layer_sequence_play", LayerSequencePlay, 1},
        {"layer_sequence_speedscale", LayerSequenceSpeedscale, 2},
        {"layer_sequence_get_x", LayerSequenceGetX, 1},
        {"layer_sequence_get_y", LayerSequenceGetY, 1},
        {"layer_sequence_get_angle", LayerSequenceGetAngle, 1},
        {"layer_sequence_get_xscale", LayerSequenceGetXScale, 1},
        {"layer_sequence_get_yscale", LayerSequenceGetYScale, 1},
        {"layer_sequence_get_headpos", LayerSequenceGetHeadpos, 1},
        {"layer_sequence_get_headdir", LayerSequenceGetHeaddir, 1},
        {"layer_sequence_get_sequence", LayerSequenceGetSequence, 1},
        {"layer_sequence_get_instance", LayerSequenceGetInstance, 1},
        {"layer_sequence_is_paused", LayerSequenceIsPaused, 1},
        {"layer_sequence_is_finished", LayerSequenceIsFinished, 1},
        {"layer_sequence_get_speedscale", LayerSequenceGetSpeedscale, 1},
        {"layer_sequence_get_length", LayerSequenceGetLength, 1},
    };
    Layer_RegisterTable(kTable);
}
