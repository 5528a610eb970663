// The script views of sequences, sequence instances, tracks, keyframe stores
// and evaluation nodes: one prototype per class, built once from a table of
// accessors that read and write the objects' own fields.
#include <algorithm>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sequence/ScriptViewSupport.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/SequenceViews.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Variable/BuiltinVariableHelpers.h"

using namespace script_view;

namespace {

// The limited setters: out-of-range values (as unsigned) are refused with a console line.
template <auto F, uint32_t Max>
RValue* SetLimited(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args, const char* message)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    const int32_t v = RValue_ToInt32(args[0]);
    if (uint32_t(v) > Max) {
        DebugConsole().Output(message, RValue_ToReal(args[0]));
        return result;
    }
    Self<ClassOf<F>>(self)->*F = v;
    return result;
}

// The indexed array getter over a list of objects.
template <typename Item>
void GetIndexed(RValue* result, const std::vector<Item*>& list, int64_t index)
{
    if (index == ARRAY_INDEX_NONE) {
        SetObjectArray(result, list);
        return;
    }
    if (index < 0 || index >= int64_t(list.size())) {
        RuntimeError("trying to access index %d from an array with %d elements", int32_t(index), int32_t(list.size()));
        return;
    }
    RValue_SetObject(result, list[size_t(index)]);
}

std::vector<CSequenceBaseTrack*> TrackList(CSequenceBaseTrack* head)
{
    std::vector<CSequenceBaseTrack*> list;
    for (CSequenceBaseTrack* t = head; t != nullptr; t = t->next) list.push_back(t);
    return list;
}

// Replaces a track list from an array of tracks. A track in the array twice
// is refused; a track still in another list is taken out of it first.
bool ReplaceTracks(VQObjectBase* owner, CSequenceBaseTrack*& head, CSequenceBaseTrack*& tail, const RValue* value,
                   int64_t index, CSequenceBaseTrack* parentTrack)
{
    if (index != ARRAY_INDEX_NONE) {
        RuntimeError("Can't currently set an individual element of the tracks property");
        return false;
    }
    ArrayRef* array = nullptr;
    int32_t length = 0;
    if (!ArrayItems(value, array, length)) return false;
    if (length > 0 && array->items == nullptr) {
        RuntimeError("Invalid array passed to tracks property");
        return false;
    }
    std::vector<CSequenceBaseTrack*> items;
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = ArrayRef_ItemAt(array, i);
        if (RValue_Kind(item) != VALUE_OBJECT || item->obj == nullptr || item->obj->m_kind != OBJECT_KIND_SEQUENCE_TRACK) {
            RuntimeError("Entry %d in array passed to tracks property is not a track", i);
            return false;
        }
        auto* track = static_cast<CSequenceBaseTrack*>(item->obj);
        if (std::find(items.begin(), items.end(), track) != items.end()) {
            RuntimeError("Entry %d in array passed to tracks property is already in the array", i);
            return false;
        }
        items.push_back(track);
    }
    const std::vector<CSequenceBaseTrack*> old = TrackList(head);
    for (CSequenceBaseTrack* t : items) {
        if (std::find(old.begin(), old.end(), t) != old.end()) continue;
        // Still in another list: unlink it there so both lists stay well formed.
        Sequence_UnlinkTrack(t);
    }
    if (!GC_IsEnabled())
        for (CSequenceBaseTrack* t : old)
            if (std::find(items.begin(), items.end(), t) == items.end()) {
                t->next = t->prev = nullptr;
                delete t;
            }
    head = tail = nullptr;
    // Each element goes to the head: a sequence's list ends up reversed, a
    // track's (filled from the last element) keeps the array's order.
    if (parentTrack == nullptr) {
        for (CSequenceBaseTrack* t : items) static_cast<CSequence*>(owner)->PushTrack(t);
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it) parentTrack->PushSubTrack(*it);
    }
    return true;
}

bool ReplaceKeyframes(IKeyframeStore* store, const RValue* value, int64_t index, const char* corrupted)
{
    if (index != ARRAY_INDEX_NONE) {
        RuntimeError("Can't currently set an individual element of the keyframes property");
        return false;
    }
    if (store == nullptr) {
        RuntimeError("%s", corrupted);
        return false;
    }
    ArrayRef* array = nullptr;
    int32_t length = 0;
    if (!ArrayItems(value, array, length)) return false;
    std::vector<KeyframeBase*> items;
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = ArrayRef_ItemAt(array, i);
        if (RValue_Kind(item) != VALUE_OBJECT || item->obj == nullptr || item->obj->m_kind != OBJECT_KIND_KEYFRAME) {
            RuntimeError("Invalid value found in keyframe array passed to keyframes property");
            return false;
        }
        items.push_back(static_cast<KeyframeBase*>(item->obj));
    }
    if (!GC_IsEnabled())
        for (KeyframeBase* k : store->keyframeList)
            if (std::find(items.begin(), items.end(), k) == items.end()) delete k;
    store->keyframeList = items;
    for (KeyframeBase* k : items) GC_WriteBarrier(store, k);
    return true;
}

// ---- "Sequence".

RValue* SeqSetLoopmode(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    (void)other;
    (void)argc;
    return SetLimited<&CSequence::loopmode, 2>(self, nullptr, result, 1, args,
                                                "Trying to set loopmode property of sequence to out-of-bounds value %f\n");
}
RValue* SeqSetSpeedType(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return SetLimited<&CSequence::playbackSpeedType, 1>(
        self, nullptr, result, 1, args, "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n");
}
RValue* SeqSetLength(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[1]))) Self<CSequence>(self)->length = std::max(0.0f, float(RValue_ToReal(args[0])));
    return result;
}
RValue* SeqSetVolume(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    const float v = float(RValue_ToReal(args[0]));
    Self<CSequence>(self)->volume = v > 0.0f ? v : 0.0f;
    return result;
}
template <auto Store>
RValue* SeqGetEvents(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    IKeyframeStore* store = Self<CSequence>(self)->*Store;
    if (store == nullptr) RValue_SetReal(result, -1.0);
    else SetObjectArray(result, store->keyframeList);
    return result;
}
template <auto Store>
RValue* SeqSetEvents(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    ReplaceKeyframes(Self<CSequence>(self)->*Store, args[0], IndexOf(args[1]), "Sequence data is corrupted");
    return result;
}
RValue* SeqGetTracks(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    GetIndexed(result, TrackList(Self<CSequence>(self)->tracks), IndexOf(args[0]));
    return result;
}
RValue* SeqSetTracks(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* s = Self<CSequence>(self);
    ReplaceTracks(s, s->tracks, s->tracksTail, args[0], IndexOf(args[1]), nullptr);
    return result;
}

const PropertyAccessorEntry kSequenceProperties[] = {
    {"name", &GetText<&CSequence::name>, &SetTextCopy<&CSequence::name>},
    {"loopmode", &GetNumber<&CSequence::loopmode>, &SeqSetLoopmode},
    {"playbackSpeed", &GetNumber<&CSequence::playbackSpeed>, &SetFloat<&CSequence::playbackSpeed>},
    {"playbackSpeedType", &GetNumber<&CSequence::playbackSpeedType>, &SeqSetSpeedType},
    {"length", &GetNumber<&CSequence::length>, &SeqSetLength},
    {"xorigin", &GetNumber<&CSequence::xorigin>, &SetFloat<&CSequence::xorigin>},
    {"yorigin", &GetNumber<&CSequence::yorigin>, &SetFloat<&CSequence::yorigin>},
    {"volume", &GetNumber<&CSequence::volume>, &SeqSetVolume},
    {"messageEventKeyframes", &SeqGetEvents<&CSequence::messageEventKeyframes>,
     &SeqSetEvents<&CSequence::messageEventKeyframes>},
    {"momentKeyframes", &SeqGetEvents<&CSequence::momentKeyframes>, &SeqSetEvents<&CSequence::momentKeyframes>},
    {"tracks", &SeqGetTracks, &SeqSetTracks},
};

// ---- "SequenceInstance".

RValue* InstGetSequence(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* i = Self<CSequenceInstance>(self);
    if (CSequence* s = SequenceManager::GetSequence(i->sequenceIndex)) RValue_SetObject(result, s);
    else RValue_SetReal(result, i->sequenceIndex);
    return result;
}
RValue* InstSetSequence(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* i = Self<CSequenceInstance>(self);
    const RValue* v = args[0];
    CSequence* chosen = nullptr;
    if (RValue_Kind(v) == VALUE_OBJECT) {
        if (v->obj == nullptr) {
            DebugConsole().Output("sequence property - invalid sequence specified\n");
            return result;
        }
        if (v->obj->m_kind != OBJECT_KIND_SEQUENCE) {
            DebugConsole().Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        chosen = static_cast<CSequence*>(v->obj);
    } else {
        chosen = SequenceManager::GetSequence(RValue_ToInt32(v));
        if (chosen == nullptr) {
            DebugConsole().Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    }
    i->sequenceIndex = chosen->index;
    GC_WriteBarrier(i, chosen);
    DebugConsole().Output("setting sequence ID %d!!!\n", RValue_ToInt32(v));
    return result;
}
RValue* InstSetHead(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* i = Self<CSequenceInstance>(self);
    float v = float(RValue_ToReal(args[0]));
    if (!(v > 0.0f)) v = 0.0f;
    if (CSequence* s = SequenceManager::GetSequence(i->sequenceIndex))
        if (!(v < s->length)) v = s->length;
    i->headPosition = i->previousHeadPosition = v;
    return result;
}
RValue* InstSetDirection(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    const float v = float(RValue_ToReal(args[0]));
    if (v > 0.0f) Self<CSequenceInstance>(self)->headDirection = 1.0f;
    else if (v < 0.0f) Self<CSequenceInstance>(self)->headDirection = -1.0f;
    return result;
}
RValue* InstSetVolume(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    const float v = float(RValue_ToReal(args[0]));
    Self<CSequenceInstance>(self)->volume = v > 0.0f ? v : 0.0f;
    return result;
}
std::vector<TrackEvalNode*> NodeList(TrackEvalNode* head)
{
    std::vector<TrackEvalNode*> list;
    for (TrackEvalNode* n = head; n != nullptr; n = n->next) list.push_back(n);
    return list;
}
RValue* InstGetActiveTracks(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    GetIndexed(result, NodeList(Self<CSequenceInstance>(self)->evalRoot), IndexOf(args[0]));
    return result;
}
RValue* InstGetElementId(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    RValue_SetReal(result, -1.0);
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* i = Self<CSequenceInstance>(self);
    CRoom* room = Room_Current();
    if (room == nullptr) {
        i->cachedElementId = -1;
        return result;
    }
    auto playsThis = [&](const CLayerElement* e) {
        return e != nullptr && e->type == LAYER_ELEMENT_SEQUENCE &&
               static_cast<const CLayerSequenceElement*>(e)->sequenceInstance == i->index;
    };
    if (i->cachedElementId != -1 && playsThis(CRoom_FindLayerElement(room, i->cachedElementId))) {
        RValue_SetReal(result, i->cachedElementId);
        return result;
    }
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next)
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            if (playsThis(e)) {
                i->cachedElementId = e->id;
                RValue_SetReal(result, e->id);
                return result;
            }
    i->cachedElementId = -1;
    return result;
}
RValue* InstGetAsyncLoad(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, g_AsyncLoadMapIndex);
    return result;
}
RValue* InstGetEventData(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, g_AsyncEventMaps.eventData);
    return result;
}

const PropertyAccessorEntry kInstanceProperties[] = {
    {"sequence", &InstGetSequence, &InstSetSequence},
    {"headPosition", &GetNumber<&CSequenceInstance::headPosition>, &InstSetHead},
    {"headDirection", &GetNumber<&CSequenceInstance::headDirection>, &InstSetDirection},
    {"speedScale", &GetNumber<&CSequenceInstance::speedScale>, &SetFloat<&CSequenceInstance::speedScale>},
    {"volume", &GetNumber<&CSequenceInstance::volume>, &InstSetVolume},
    {"paused", &GetFlag<&CSequenceInstance::paused>, nullptr},
    {"finished", &GetFlag<&CSequenceInstance::finished>, nullptr},
    {"activeTracks", &InstGetActiveTracks, nullptr},
    {"elementID", &InstGetElementId, nullptr},
    {"async_load", &InstGetAsyncLoad, nullptr},
    {"event_data", &InstGetEventData, nullptr},
};

// ---- "SequenceTrack" and its variants.

RValue* TrackSetName(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    SetTextCopy<&CSequenceBaseTrack::name>(self, other, result, argc, args);
    if (IndexOf(args[1]) == ARRAY_INDEX_NONE) Track_SetSubTypeFromName(Self<CSequenceBaseTrack>(self));
    return result;
}
RValue* TrackGetTraits(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    SetInt32Value(result, Self<CSequenceBaseTrack>(self)->traits);
    return result;
}
RValue* TrackGetTracks(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    GetIndexed(result, TrackList(Self<CSequenceBaseTrack>(self)->subTracks), IndexOf(args[0]));
    return result;
}
RValue* TrackSetTracks(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* t = Self<CSequenceBaseTrack>(self);
    ReplaceTracks(t, t->subTracks, t->subTracksTail, args[0], IndexOf(args[1]), t);
    return result;
}
template <int32_t Kind>
RValue* TrackGetTagAbsent(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0])))
        RValue_SetReal(result, Self<CSequenceBaseTrack>(self)->GetTag(Kind) == nullptr ? 1.0 : 0.0);
    return result;
}
template <int32_t Kind>
RValue* TrackSetTagAbsent(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* t = Self<CSequenceBaseTrack>(self);
    const bool wanted = RValue_ToBool(args[0]);
    if (wanted == (t->GetTag(Kind) == nullptr)) return result;
    if (wanted) {
        delete t->tags->GetAs<TrackTag>(Kind);
        t->tags->Remove(Kind);
    } else if (Kind == TagKind_Invisible) {
        t->SetTag(new TagInvisible());
    } else {
        t->SetTag(new TagDisable());
    }
    return result;
}
RValue* TrackGetLinked(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0])))
        RValue_SetReal(result, Self<CSequenceBaseTrack>(self)->GetLinkedTrack() != nullptr ? 1.0 : 0.0);
    return result;
}
RValue* TrackGetLinkedTrack(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    if (CSequenceBaseTrack* linked = Self<CSequenceBaseTrack>(self)->GetLinkedTrack()) RValue_SetObject(result, linked);
    else RValue_SetReal(result, -1.0);
    return result;
}
IKeyframeStore* TargetStore(CSequenceBaseTrack* t)
{
    return t->GetLinkedTrack() != nullptr ? t->GetLinkedKeyframeStore() : t->GetKeyframeStore();
}
RValue* TrackGetKeyframes(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    IKeyframeStore* store = TargetStore(Self<CSequenceBaseTrack>(self));
    if (store == nullptr) RValue_SetReal(result, -1.0);
    else GetIndexed(result, store->keyframeList, IndexOf(args[0]));
    return result;
}
RValue* TrackSetKeyframes(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    ReplaceKeyframes(TargetStore(Self<CSequenceBaseTrack>(self)), args[0], IndexOf(args[1]), "Track data is corrupted");
    return result;
}
RValue* TrackSetInterpolation(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return SetLimited<&CSequenceParameterTrack::interpolation, 1>(
        self, nullptr, result, 1, args, "Trying to set interpolation property of track to out-of-bounds value %f\n");
}
template <int32_t Type>
RValue* ClipGetPart(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    for (CSequenceBaseTrack* t = Self<CSequenceBaseTrack>(self)->subTracks; t != nullptr; t = t->next)
        if (t->type == Type) {
            RValue_SetObject(result, t);
            return result;
        }
    RValue_SetReal(result, -1.0);
    return result;
}
template <int32_t Type>
RValue* ClipSetPart(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    const RValue* v = args[0];
    if (RValue_Kind(v) != VALUE_OBJECT || v->obj == nullptr || v->obj->m_kind != OBJECT_KIND_SEQUENCE_TRACK ||
        static_cast<CSequenceBaseTrack*>(v->obj)->type != Type) {
        RuntimeError(Type == TrackType_ClipMask_Mask ? "Attempting to set mask track to an invalid value"
                                                     : "Attempting to set subject track to an invalid value");
        return result;
    }
    SequenceTrack_ReplaceSubTrackOfType(Self<CSequenceBaseTrack>(self), static_cast<CSequenceBaseTrack*>(v->obj), Type);
    return result;
}

#define PKX_TRACK_PROPERTIES                                                                                 \
    {"type", &GetNumber<&CSequenceBaseTrack::type>, nullptr},                                                \
        {"name", &GetText<&CSequenceBaseTrack::name>, &TrackSetName},                                    \
        {"subType", &GetNumber<&CSequenceBaseTrack::subType>, nullptr},                                       \
        {"traits", &TrackGetTraits, &SetInt<&CSequenceBaseTrack::traits>},                                    \
        {"tracks", &TrackGetTracks, &TrackSetTracks},                                                         \
        {"visible", &TrackGetTagAbsent<TagKind_Invisible>, &TrackSetTagAbsent<TagKind_Invisible>},             \
        {"enabled", &TrackGetTagAbsent<TagKind_Disable>, &TrackSetTagAbsent<TagKind_Disable>},                 \
        {"linked", &TrackGetLinked, nullptr}, {"linkedTrack", &TrackGetLinkedTrack, nullptr},                 \
    {                                                                                                        \
        "keyframes", &TrackGetKeyframes, &TrackSetKeyframes                                                  \
    }

const PropertyAccessorEntry kTrackProperties[] = {PKX_TRACK_PROPERTIES};
const PropertyAccessorEntry kParameterTrackProperties[] = {
    PKX_TRACK_PROPERTIES,
    {"interpolation", &GetNumber<&CSequenceParameterTrack::interpolation>, &TrackSetInterpolation},
};
const PropertyAccessorEntry kClipMaskTrackProperties[] = {
    PKX_TRACK_PROPERTIES,
    {"mask", &ClipGetPart<TrackType_ClipMask_Mask>, &ClipSetPart<TrackType_ClipMask_Mask>},
    {"subject", &ClipGetPart<TrackType_ClipMask_Subject>, &ClipSetPart<TrackType_ClipMask_Subject>},
};
#undef PKX_TRACK_PROPERTIES

// ---- "SequenceEvalNode".

void RebuildMatrix(TrackEvalNode* n)
{
    Matrix_SetIdentity(n->matrix);
    TrackEvalNode_BuildLocalMatrix(n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin,
                                   n->yorigin);
}

// A node field write: the value, the kind bit, the override bits, and the
// matrix rebuilt for the placement fields.
template <auto F, int32_t Kind, uint8_t Override = 0, bool Rebuild = false>
RValue* NodeSet(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    n->*F = float(RValue_ToReal(args[0]));
    n->setKinds |= 1ull << Kind;
    n->overrideBits |= Override;
    if (Rebuild) RebuildMatrix(n);
    return result;
}

bool IsKind(const TrackEvalNode* n, int32_t type) { return n->track != nullptr && n->track->type == type; }

template <auto F, int32_t Type, int32_t None>
RValue* NodeGetPayload(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    RValue_SetReal(result, IsKind(n, Type) ? double(n->*F) : double(None));
    return result;
}
RValue* NodeGetInstance(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    RValue_SetRef(result, REFTYPE_TAG_INSTANCE, IsKind(n, TrackType_Instance) ? n->instanceID : -4);
    return result;
}
RValue* NodeGetSequence(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    if (IsKind(n, TrackType_Sequence) && n->sequence != nullptr) RValue_SetObject(result, n->sequence);
    else RValue_SetReal(result, -1.0);
    return result;
}

// Text-node fields: the payload floats and the effect settings.
template <auto F>
float& TextField(TrackEvalNode* n)
{
    if constexpr (std::is_same_v<ClassOf<F>, TrackEvalNode>) return n->*F;
    else return n->textEffects->*F;
}
template <auto F, int32_t Default>
RValue* NodeGetText(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    RValue_SetReal(result, IsKind(n, TrackType_Text) ? double(TextField<F>(n)) : double(Default));
    return result;
}
template <auto F, int32_t Kind>
RValue* NodeSetText(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    if (!IsKind(n, TrackType_Text)) return result;
    TextField<F>(n) = float(RValue_ToReal(args[0]));
    n->setKinds |= 1ull << Kind;
    return result;
}
template <auto F>
RValue* NodeGetTextFlag(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    RValue_SetReal(result, IsKind(n, TrackType_Text) && n->textEffects->*F ? 1.0 : 0.0);
    return result;
}
template <auto F>
RValue* NodeSetTextFlag(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    if (IsKind(n, TrackType_Text)) n->textEffects->*F = RValue_ToBool(args[0]);
    return result;
}

RValue* NodeGetMatrix(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* n = Self<TrackEvalNode>(self);
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        SetNewArray(result, 16, [&](RValue* item, int32_t i) { RValue_SetReal(item, n->matrix[i]); });
    } else if (index < 0 || index > 15) {
        RuntimeError("trying to access index %d from an array with 16 elements", int32_t(index));
    } else {
        RValue_SetReal(result, n->matrix[index]);
    }
    return result;
}
RValue* NodeSetMatrix(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* n = Self<TrackEvalNode>(self);
    const int64_t index = IndexOf(args[1]);
    if (index != ARRAY_INDEX_NONE) {
        if (index < 0 || index > 15) {
            RuntimeError("Trying to access index %d from an array with 16 elements", int32_t(index));
            return result;
        }
        n->matrix[index] = float(RValue_ToReal(args[0]));
    } else {
        ArrayRef* array = nullptr;
        int32_t length = 0;
        if (!ArrayItems(args[0], array, length) || array->items == nullptr || length != 16) {
            RuntimeError("Invalid array passed to matrix property");
            return result;
        }
        for (int32_t i = 0; i < 16; ++i) n->matrix[i] = float(RValue_ToReal(ArrayRef_ItemAt(array, i)));
    }
    n->setKinds |= 0xC100;
    return result;
}

// "colormultiply" / "coloradd": [alpha, red, green, blue] over a red-first array.
template <auto F, int32_t Kind>
RValue* NodeGetColour(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    const float* c = Self<TrackEvalNode>(self)->*F;
    const float ordered[4] = {c[3], c[0], c[1], c[2]};
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE)
        SetNewArray(result, 4, [&](RValue* item, int32_t i) { RValue_SetReal(item, ordered[i]); });
    else if (index < 0 || index > 3)
        RuntimeError("trying to access index %d from an array with 4 elements", int32_t(index));
    else
        RValue_SetReal(result, ordered[index]);
    return result;
}
template <auto F, int32_t Kind>
RValue* NodeSetColour(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* n = Self<TrackEvalNode>(self);
    float* c = n->*F;
    float* slots[4] = {&c[3], &c[0], &c[1], &c[2]};
    const int64_t index = IndexOf(args[1]);
    if (index != ARRAY_INDEX_NONE) {
        const int32_t i = RValue_ToInt32(args[1]);
        if (i < 0 || i > 3) {
            RuntimeError("Trying to access index %d from an array with 4 elements", i);
            return result;
        }
        *slots[i] = float(RValue_ToReal(args[0]));
        return result;
    }
    if (RValue_Kind(args[0]) == VALUE_ARRAY) {
        ArrayRef* array = nullptr;
        int32_t length = 0;
        if (!ArrayItems(args[0], array, length) || array->items == nullptr || length != 4) {
            RuntimeError(Kind == 10 ? "Invalid array passed to colorMultiply property" : "Invalid array passed to colorAdd property");
            return result;
        }
        for (int32_t i = 0; i < 4; ++i) *slots[i] = float(RValue_ToReal(ArrayRef_ItemAt(array, i)));
    } else {
        // All 32 bits of the number: an alpha of 128 or more is above the int32 range.
        const uint32_t w = ArgAsUInt32(args[0], 0);
        *slots[0] = float(w >> 24 & 0xFFu) / 255.0f;
        *slots[1] = float(w >> 16 & 0xFFu) / 255.0f;
        *slots[2] = float(w >> 8 & 0xFFu) / 255.0f;
        *slots[3] = float(w & 0xFFu) / 255.0f;
    }
    n->setKinds |= 1ull << Kind;
    return result;
}

// Text colours: a colour word (red in the low byte) and an alpha.
template <auto Word, auto Alpha, int32_t Kind>
RValue* NodeGetTextColour(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* n = Self<TrackEvalNode>(self);
    float values[4] = {0, 0, 0, 0};
    if (IsKind(n, TrackType_Text)) {
        const uint32_t w = n->textEffects->*Word;
        values[0] = n->textEffects->*Alpha;
        for (int32_t i = 0; i < 3; ++i) values[i + 1] = float(w >> (8 * i) & 0xFFu) / 255.0f;
    }
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE)
        SetNewArray(result, 4, [&](RValue* item, int32_t i) { RValue_SetReal(item, values[i]); });
    else if (!IsKind(n, TrackType_Text))
        RValue_SetReal(result, 0.0);
    else if (index < 0 || index > 3)
        RuntimeError("trying to access index %d from an array with 4 elements", int32_t(index));
    else
        RValue_SetReal(result, values[index]);
    return result;
}
template <auto Word, auto Alpha, int32_t Kind>
RValue* NodeSetTextColour(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* n = Self<TrackEvalNode>(self);
    if (!IsKind(n, TrackType_Text)) return result;
    uint32_t& word = n->textEffects->*Word;
    float& alpha = n->textEffects->*Alpha;
    const int64_t index = IndexOf(args[1]);
    if (index != ARRAY_INDEX_NONE) {
        const int32_t i = RValue_ToInt32(args[1]);
        const double v = RValue_ToReal(args[0]);
        if (i == 0) {
            alpha = float(v);
        } else if (i >= 1 && i <= 3) {
            const int32_t shift = 8 * (i - 1);
            word = (word & ~(0xFFu << shift)) | (uint32_t(int32_t(v * 255.0)) & 0xFFu) << shift;
        } else {
            RuntimeError("Trying to access index %d from an array with 4 elements", i);
            return result;
        }
    } else if (RValue_Kind(args[0]) == VALUE_ARRAY) {
        ArrayRef* array = nullptr;
        int32_t length = 0;
        if (!ArrayItems(args[0], array, length) || array->items == nullptr || length != 4) {
            RuntimeError("Invalid array passed to text colour property");
            return result;
        }
        auto byte = [&](int32_t i) { return uint32_t(int32_t(RValue_ToReal(ArrayRef_ItemAt(array, i)) * 255.0)) & 0xFFu; };
        alpha = float(RValue_ToReal(ArrayRef_ItemAt(array, 0)));
        word = byte(3) << 16 | byte(2) << 8 | byte(1);
    } else {
        const uint32_t c = ArgAsUInt32(args[0], 0);
        alpha = float(c >> 24) / 255.0f;
        word = (c >> 16 & 0xFFu) | (c >> 8 & 0xFFu) << 8 | (c & 0xFFu) << 16;
    }
    n->setKinds |= 1ull << Kind;
    return result;
}

RValue* NodeGetTrack(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    if (n->track != nullptr) RValue_SetObject(result, n->track);
    else RValue_SetReal(result, -1.0);
    return result;
}
RValue* NodeGetParent(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* n = Self<TrackEvalNode>(self);
    if (n->parent != nullptr) RValue_SetObject(result, n->parent);
    else RValue_SetReal(result, -1.0);
    return result;
}
RValue* NodeGetChildren(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    GetIndexed(result, NodeList(Self<TrackEvalNode>(self)->firstChild), IndexOf(args[0]));
    return result;
}

using N = TrackEvalNode;
using T = TextEffectSettings;
#define PKX_TEXT_COLOUR(name, word, alpha, kind) \
    {name, &NodeGetTextColour<&T::word, &T::alpha, kind>, &NodeSetTextColour<&T::word, &T::alpha, kind>}

const PropertyAccessorEntry kNodeProperties[] = {
    {"posx", &GetNumber<&N::posx>, &NodeSet<&N::posx, 14, 0, true>},
    {"posy", &GetNumber<&N::posy>, &NodeSet<&N::posy, 14, 0, true>},
    {"rotation", &GetNumber<&N::rotation>, &NodeSet<&N::rotation, 8, 0, true>},
    {"scalex", &GetNumber<&N::scalex>, &NodeSet<&N::scalex, 15, 0, true>},
    {"scaley", &GetNumber<&N::scaley>, &NodeSet<&N::scaley, 15, 0, true>},
    {"xorigin", &GetNumber<&N::xorigin>, &NodeSet<&N::xorigin, 16, NODE_OVERRIDE_XORIGIN, true>},
    {"yorigin", &GetNumber<&N::yorigin>, &NodeSet<&N::yorigin, 16, NODE_OVERRIDE_YORIGIN, true>},
    {"gain", &GetNumber<&N::gain>, &NodeSet<&N::gain, 5>},
    {"pitch", &GetNumber<&N::pitch>, &NodeSet<&N::pitch, 6>},
    {"falloffRef", &GetNumber<&N::falloffRef>, &NodeSet<&N::falloffRef, 7>},
    {"falloffMax", &GetNumber<&N::falloffMax>, &NodeSet<&N::falloffMax, 7>},
    {"falloffFactor", &GetNumber<&N::falloffFactor>, &NodeSet<&N::falloffFactor, 7>},
    {"imageindex", &GetNumber<&N::imageindex>, &NodeSet<&N::imageindex, 18, NODE_HAS_IMAGE_INDEX>},
    {"imagespeed", &GetNumber<&N::imagespeed>, &NodeSet<&N::imagespeed, 17, NODE_HAS_IMAGE_SPEED>},
    {"matrix", &NodeGetMatrix, &NodeSetMatrix},
    {"colormultiply", &NodeGetColour<&N::colormultiply, 10>, &NodeSetColour<&N::colormultiply, 10>},
    {"colourmultiply", &NodeGetColour<&N::colormultiply, 10>, &NodeSetColour<&N::colormultiply, 10>},
    {"coloradd", &NodeGetColour<&N::coloradd, 9>, &NodeSetColour<&N::coloradd, 9>},
    {"colouradd", &NodeGetColour<&N::coloradd, 9>, &NodeSetColour<&N::coloradd, 9>},
    {"spriteIndex", &NodeGetPayload<&N::spriteIndex, TrackType_Graphic, -1>, nullptr},
    {"emitterIndex", &NodeGetPayload<&N::emitterIndex, TrackType_Audio, -1>, nullptr},
    {"soundIndex", &NodeGetPayload<&N::soundIndex, TrackType_Audio, -1>, nullptr},
    {"instanceID", &NodeGetInstance, nullptr},
    {"particleSystemID", &NodeGetPayload<&N::particleSystemID, TrackType_Particle, -1>, nullptr},
    {"sequenceID", &NodeGetPayload<&N::sequenceID, TrackType_Sequence, -1>, nullptr},
    {"sequence", &NodeGetSequence, nullptr},
    {"frameSizeX", &NodeGetText<&N::frameSizeX, -1>, &NodeSetText<&N::frameSizeX, 20>},
    {"frameSizeY", &NodeGetText<&N::frameSizeY, -1>, &NodeSetText<&N::frameSizeY, 20>},
    {"characterSpacing", &NodeGetText<&N::characterSpacing, -1>, &NodeSetText<&N::characterSpacing, 21>},
    {"lineSpacing", &NodeGetText<&N::lineSpacing, -1>, &NodeSetText<&N::lineSpacing, 22>},
    {"paragraphSpacing", &NodeGetText<&N::paragraphSpacing, -1>, &NodeSetText<&N::paragraphSpacing, 23>},
    {"thickness", &NodeGetText<&T::thickness, 0>, &NodeSetText<&T::thickness, 24>},
    PKX_TEXT_COLOUR("coreColor", coreColour, coreAlpha, 25),
    PKX_TEXT_COLOUR("coreColour", coreColour, coreAlpha, 25),
    {"glowStart", &NodeGetText<&T::glowStart, 0>, &NodeSetText<&T::glowStart, 26>},
    {"glowEnd", &NodeGetText<&T::glowEnd, 0>, &NodeSetText<&T::glowEnd, 27>},
    PKX_TEXT_COLOUR("glowColor", glowColour, glowAlpha, 28),
    PKX_TEXT_COLOUR("glowColour", glowColour, glowAlpha, 28),
    {"outlineDist", &NodeGetText<&T::outlineDist, 0>, &NodeSetText<&T::outlineDist, 29>},
    PKX_TEXT_COLOUR("outlineColor", outlineColour, outlineAlpha, 30),
    PKX_TEXT_COLOUR("outlineColour", outlineColour, outlineAlpha, 30),
    {"shadowSoftness", &NodeGetText<&T::shadowSoftness, 0>, &NodeSetText<&T::shadowSoftness, 31>},
    {"shadowOffsetX", &NodeGetText<&T::shadowOffsetX, 0>, &NodeSetText<&T::shadowOffsetX, 32>},
    {"shadowOffsetY", &NodeGetText<&T::shadowOffsetY, 0>, &NodeSetText<&T::shadowOffsetY, 32>},
    PKX_TEXT_COLOUR("shadowColor", shadowColour, shadowAlpha, 33),
    PKX_TEXT_COLOUR("shadowColour", shadowColour, shadowAlpha, 33),
    {"effectsEnabled", &NodeGetTextFlag<&T::effectsEnabled>, &NodeSetTextFlag<&T::effectsEnabled>},
    {"glowEnabled", &NodeGetTextFlag<&T::glowEnabled>, &NodeSetTextFlag<&T::glowEnabled>},
    {"outlineEnabled", &NodeGetTextFlag<&T::outlineEnabled>, &NodeSetTextFlag<&T::outlineEnabled>},
    {"dropShadowEnabled", &NodeGetTextFlag<&T::dropShadowEnabled>, &NodeSetTextFlag<&T::dropShadowEnabled>},
    {"track", &NodeGetTrack, nullptr},
    {"parent", &NodeGetParent, nullptr},
    {"activeTracks", &NodeGetChildren, nullptr},
};
#undef PKX_TEXT_COLOUR

VQObjectBase* g_sequencePrototype = nullptr;
VQObjectBase* g_instancePrototype = nullptr;
VQObjectBase* g_trackPrototype = nullptr;
VQObjectBase* g_realTrackPrototype = nullptr;
VQObjectBase* g_colourTrackPrototype = nullptr;
VQObjectBase* g_effectTrackPrototype = nullptr;
VQObjectBase* g_clipMaskTrackPrototype = nullptr;
VQObjectBase* g_nodePrototype = nullptr;

}  // namespace

void Sequence_InitScriptProperties(CSequence* sequence)
{
    sequence->InitPrototype(&g_sequencePrototype, "Sequence", "SequencePrototype", kSequenceProperties,
                            CountOf(kSequenceProperties));
}

void CSequenceInstance_InitScriptProperties(CSequenceInstance* instance)
{
    instance->InitPrototype(&g_instancePrototype, "SequenceInstance", "SequenceInstancePrototype", kInstanceProperties,
                            CountOf(kInstanceProperties));
}

void SequenceTrack_InitScriptProperties(CSequenceBaseTrack* track)
{
    track->InitPrototype(&g_trackPrototype, "SequenceTrack", "SequenceTrackPrototype", kTrackProperties,
                         CountOf(kTrackProperties));
    switch (track->type) {
        case TrackType_Real:
            track->InitPrototype(&g_realTrackPrototype, "SequenceRealTrack", "SequenceRealTrackPrototype",
                                 kParameterTrackProperties, CountOf(kParameterTrackProperties));
            break;
        case TrackType_Color:
            track->InitPrototype(&g_colourTrackPrototype, "SequenceColourTrack", "SequenceColourPrototype",
                                 kParameterTrackProperties, CountOf(kParameterTrackProperties));
            break;
        case TrackType_AudioEffect:
            track->InitPrototype(&g_effectTrackPrototype, "SequenceAudioEffectTrack",
                                 "SequenceAudioEffectTrackPrototype", kParameterTrackProperties,
                                 CountOf(kParameterTrackProperties));
            break;
        case TrackType_ClipMask:
            track->InitPrototype(&g_clipMaskTrackPrototype, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                                 kClipMaskTrackProperties, CountOf(kClipMaskTrackProperties));
            break;
        default:
            break;
    }
}

void TrackEvalNode_InitScriptProperties(TrackEvalNode* node)
{
    node->InitPrototype(&g_nodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype", kNodeProperties,
                        CountOf(kNodeProperties));
}

void SequenceTrack_ReplaceSubTrackOfType(CSequenceBaseTrack* track, CSequenceBaseTrack* replacement, int32_t type)
{
    CSequenceBaseTrack* old = track->subTracks;
    while (old != nullptr && old->type != type) old = old->next;
    if (old == replacement) return;
    Sequence_UnlinkTrack(replacement);
    replacement->parent = track;
    if (old == nullptr) {
        track->PushSubTrack(replacement);
        return;
    }
    replacement->prev = old->prev;
    replacement->next = old->next;
    if (old->prev != nullptr) old->prev->next = replacement;
    else track->subTracks = replacement;
    if (old->next != nullptr) old->next->prev = replacement;
    else track->subTracksTail = replacement;
    old->prev = old->next = nullptr;
    GC_WriteBarrier(track, replacement);
}

void Sequence_UnlinkTrack(CSequenceBaseTrack* track)
{
    auto unlinkFrom = [track](CSequenceBaseTrack*& head, CSequenceBaseTrack*& tail) {
        for (CSequenceBaseTrack* t = head; t != nullptr; t = t->next) {
            if (t != track) continue;
            if (t->prev != nullptr) t->prev->next = t->next;
            else head = t->next;
            if (t->next != nullptr) t->next->prev = t->prev;
            else tail = t->prev;
            t->next = t->prev = nullptr;
            return true;
        }
        return false;
    };
    if (track->parent != nullptr && unlinkFrom(track->parent->subTracks, track->parent->subTracksTail)) return;
    for (int32_t i = 0; i < SequenceManager::SequenceCapacity(); ++i)
        if (CSequence* s = SequenceManager::GetSequence(i))
            if (unlinkFrom(s->tracks, s->tracksTail)) return;
}

RValue* KeyframeStore_SetKeyframesProperty(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    ReplaceKeyframes(Self<IKeyframeStore>(self), args[0], IndexOf(args[1]), "Track data is corrupted");
    return result;
}

void KeyViews_DropPrototypeHolders();

void SequenceViews_DropPrototypeHolders()
{
    KeyViews_DropPrototypeHolders();
    g_sequencePrototype = g_instancePrototype = g_trackPrototype = g_realTrackPrototype = nullptr;
    g_colourTrackPrototype = g_effectTrackPrototype = g_clipMaskTrackPrototype = g_nodePrototype = nullptr;
}
