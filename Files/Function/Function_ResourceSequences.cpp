// The sequence built-ins of the resource family: sequences made, fetched,
// tested and destroyed; empty tracks, keyframes and keyframe data of a
// numbered type for scripts to fill through their struct views; the objects a
// sequence animates; and a playing sequence instance made to drive a chosen
// instance for an object.
#include <cstdint>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_ResourceCurves.h"
#include "Files/Object/Object.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackPath.h"

namespace {

#define SEQ_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

constexpr uint32_t kSequenceRefTag = 0x1000009;

// Reports a wrong count; the caller decides whether to go on.
bool CountIs(int32_t argc, int32_t wanted, const char* message)
{
    if (argc == wanted) return true;
    RuntimeError("%s", message);
    return false;
}

// Calls make.template operator()<K>() for the key class of a keyframe type;
// false for a type that has no keys (track-only types and unknown numbers).
template <typename Make>
bool WithKeyClass(int32_t type, Make&& make)
{
    switch (type) {
        case KeyKind_Graphic: make.template operator()<CGraphicTrackKey>(); return true;
        case KeyKind_Audio: make.template operator()<CAudioTrackKey>(); return true;
        case KeyKind_Real: make.template operator()<CRealTrackKey>(); return true;
        case KeyKind_Colour: make.template operator()<CColorTrackKey>(); return true;
        case KeyKind_Bool: make.template operator()<CBoolTrackKey>(); return true;
        case KeyKind_String: make.template operator()<CStringTrackKey>(); return true;
        case KeyKind_Sequence: make.template operator()<CSequenceTrackKey>(); return true;
        case KeyKind_SpriteFrames: make.template operator()<CSpriteFramesTrackKey>(); return true;
        case KeyKind_Instance: make.template operator()<CInstanceTrackKey>(); return true;
        case KeyKind_Message: make.template operator()<CMessageEventKey>(); return true;
        case KeyKind_Moment: make.template operator()<CMomentEventKey>(); return true;
        case KeyKind_Text: make.template operator()<CTextTrackKey>(); return true;
        case KeyKind_Particle: make.template operator()<CParticleTrackKey>(); return true;
        default: return false;
    }
}

SEQ_BUILTIN(SequenceCreate)
{
    RValue_SetReal(&result, -1);
    CSequence* sequence = SequenceManager::CreateSequence();
    if (sequence == nullptr) {
        RuntimeError("sequence_create() - could not create new sequence");
        return;
    }
    RValue_SetObject(&result, sequence);
}

SEQ_BUILTIN(SequenceDestroy)
{
    RValue_SetReal(&result, -1);
    // A wrong count is reported; the call goes on with the first argument.
    CountIs(argc, 1, "sequence_destroy() - requires a sequence ID or object");
    CSequence* sequence = GetSequenceFromValue(&a[0]);
    if (sequence == nullptr) {
        RuntimeError("sequence_destroy() - specified sequence not valid");
        return;
    }
    if (sequence->fromDataFile) {
        RuntimeError("sequence_destroy() - can't delete a sequence created in the IDE");
        return;
    }
    SequenceManager::DestroySequence(sequence);
}

SEQ_BUILTIN(SequenceGet)
{
    RValue_SetReal(&result, -1);
    CountIs(argc, 1, "sequence_get() - requires a sequence ID");
    CSequence* sequence = GetSequenceFromValue(&a[0]);
    if (sequence == nullptr) {
        RuntimeError("sequence_get() - specified sequence not valid");
        return;
    }
    RValue_SetObject(&result, sequence);
}

SEQ_BUILTIN(SequenceExists)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "sequence_exists() - requires a sequence ID or struct")) return;
    bool exists = false;
    if (RValue_Kind(&a[0]) == VALUE_OBJECT) {
        const VQObjectBase* object = a[0].obj;
        exists = object != nullptr && object->m_kind == OBJECT_KIND_SEQUENCE &&
                 SequenceManager::Contains(static_cast<const CSequence*>(object));
    } else if (RValue_Kind(&a[0]) != VALUE_STRING) {
        // Read quietly: a number outside the table is simply no sequence.
        const int32_t index =
            ArgAsRefIndexBounded(a, 0, kSequenceRefTag, SequenceManager::SequenceCapacity(), nullptr, true, true);
        exists = SequenceManager::GetSequence(index) != nullptr;
    }
    RValue_SetReal(&result, exists ? 1 : 0);
}

SEQ_BUILTIN(SequenceTrackNew)
{
    RValue_SetReal(&result, -1);
    CountIs(argc, 1, "sequencetrack_new() - requires a type parameter");
    CSequenceBaseTrack* track = SequenceTrack_Create(ArgAsInt32(a, 0));
    if (track == nullptr) {
        RuntimeError("Unsupported track type");
        return;
    }
    RValue_SetObject(&result, track);
}

// A new keyframe of a key type (a keyframe data object when `data`).
void NewKeyObject(RValue& result, int32_t argc, RValue* a, bool data, const char* countMessage)
{
    RValue_SetReal(&result, -1);
    CountIs(argc, 1, countMessage);
    VQObjectBase* made = nullptr;
    WithKeyClass(ArgAsInt32(a, 0), [&]<typename K>() {
        if (data)
            made = new K();
        else
            made = new Keyframe<K>();
    });
    if (made == nullptr) {
        RuntimeError("Unsupported keyframe type");
        return;
    }
    RValue_SetObject(&result, made);
}

SEQ_BUILTIN(SequenceKeyframeNew)
{
    NewKeyObject(result, argc, a, false, "sequencekeyframe_new() - requires a type parameter");
}

SEQ_BUILTIN(SequenceKeyframeDataNew)
{
    NewKeyObject(result, argc, a, true, "sequencekeyframedata_new() - requires a type parameter");
}

SEQ_BUILTIN(SequenceGetObjects)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "sequence_get_objects() - wrong number of arguments")) return;
    CSequence* sequence = GetSequenceFromValue(&a[0]);
    if (sequence == nullptr) return;
    const std::vector<int32_t> objects = Sequence_GetInstanceTrackObjects(sequence);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitNewArray(&result, int32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        AssetRef_Make(ArrayRef_ItemAt(result.arr, int32_t(i)), ASSET_OBJECT, objects[i]);
}

SEQ_BUILTIN(SequenceInstanceOverrideObject)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 3, "sequence_instance_override_object() - wrong number of arguments")) return;
    CSequenceInstance* instance = nullptr;
    CSequence* sequence = nullptr;
    if (RValue_Kind(&a[0]) == VALUE_OBJECT && a[0].obj != nullptr && a[0].obj->m_kind == OBJECT_KIND_SEQUENCE_INSTANCE) {
        instance = static_cast<CSequenceInstance*>(a[0].obj);
        sequence = SequenceManager::GetSequence(instance->sequenceIndex);
    }
    if (sequence == nullptr) {
        RuntimeError("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    const int32_t object = ArgAsRefIndexBounded(a, 1, REFTYPE_TAG_OBJECT, Object_Count(), nullptr, false, false);
    const int32_t replacement = ArgAsInt32(a, 2);
    SequenceEvalStack_Push(sequence);
    instance->PrepareInstances(sequence->tracks, object, replacement, -1);
    SequenceEvalStack_Pop();
}

}  // namespace

void Sequence_RegisterBuiltins()
{
    Function_Register("sequence_create", &SequenceCreate, 0);
    Function_Register("sequence_destroy", &SequenceDestroy, 1);
    Function_Register("sequence_get", &SequenceGet, 1);
    Function_Register("sequence_exists", &SequenceExists, 1);
    Function_Register("sequence_track_new", &SequenceTrackNew, 1);
    Function_Register("sequence_keyframe_new", &SequenceKeyframeNew, 1);
    Function_Register("sequence_keyframedata_new", &SequenceKeyframeDataNew, 1);
    Function_Register("sequence_get_objects", &SequenceGetObjects, 1);
    Function_Register("sequence_instance_override_object", &SequenceInstanceOverrideObject, 3);
}
