#include "Files/Sequence/SequenceTracks.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Files/Code/ObjectContainer.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceViews.h"

namespace {

int32_t g_trackCounter = 0;
IntHashMapT<int32_t>* g_registry = nullptr;
// Raised whenever a track leaves the registry: link caches taken before are
// looked up again, so none keeps a track that is gone.
uint32_t g_registryEpoch = 1;

IntHashMapT<int32_t>& Registry()
{
    if (g_registry == nullptr) g_registry = new IntHashMapT<int32_t>(8);
    return *g_registry;
}

void Unregister(CSequenceBaseTrack* track)
{
    IntHashMapT<int32_t>& registry = Registry();
    if (registry.Get(track->id) != track) return;
    registry.Remove(track->id);
    ++g_registryEpoch;
}

}  // namespace

namespace TrackRegistry {
CSequenceBaseTrack* Find(int32_t id) { return Registry().GetAs<CSequenceBaseTrack>(id); }
int32_t Count() { return Registry().count; }
int32_t NextId() { return g_trackCounter; }
}  // namespace TrackRegistry

const char* const SequenceEventNames[7] = {"event_create",    "event_destroy",    "event_clean_up",    "event_step",
                                           "event_step_begin", "event_step_end", "event_async_system"};

// ---- The base track.

CSequenceBaseTrack::CSequenceBaseTrack() : id(g_trackCounter++)
{
    m_kind = OBJECT_KIND_SEQUENCE_TRACK;
    Registry().Insert(id, this);
}

CSequenceBaseTrack::~CSequenceBaseTrack()
{
    if (!GC_IsEnabled()) ReleaseOwnedCurves();
    ownedCurves.clear();
    if (tags != nullptr) {
        tags->ForEach([](int32_t, void* tag) { delete static_cast<TrackTag*>(tag); });
        delete tags;
        tags = nullptr;
    }
    if (!GC_IsEnabled()) {
        for (CSequenceBaseTrack* t = subTracks; t != nullptr;) {
            CSequenceBaseTrack* following = t->next;
            delete t;
            t = following;
        }
    }
    // Also under the collector: a track deleted by its owner must not stay
    // findable by id.
    Unregister(this);
    Sequence_FreeText(name);
}

void CSequenceBaseTrack::InitScriptProperties() { SequenceTrack_InitScriptProperties(this); }

void CSequenceBaseTrack::ReleaseOwnedCurves()
{
    for (CAnimCurve* curve : ownedCurves)
        if (curve != nullptr) AnimCurveManager::DestroyCurve(curve);
    ownedCurves.clear();
}

void CSequenceBaseTrack::PreFree()
{
    ReleaseOwnedCurves();
    Unregister(this);
    VQObjectBase::PreFree();
}

void CSequenceBaseTrack::Free(bool keepMap)
{
    ReleaseOwnedCurves();
    Unregister(this);
    CSequenceBaseClass::Free(keepMap);
}

void CSequenceBaseTrack::SetTag(TrackTag* tag)
{
    if (tags == nullptr) tags = new IntHashMapT<int32_t>(8);
    delete tags->GetAs<TrackTag>(tag->kind);
    tags->Insert(tag->kind, tag);
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack()
{
    auto* link = static_cast<TagLink*>(GetTag(TagKind_Link));
    if (link == nullptr) return nullptr;
    if (link->cached == nullptr || link->cachedEpoch != g_registryEpoch) {
        link->cached = TrackRegistry::Find(link->id);
        link->cachedEpoch = g_registryEpoch;
    }
    return link->cached;
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkEnd()
{
    // Chains are short; a small list of the tracks seen cuts a loop.
    CSequenceBaseTrack* seen[16];
    std::vector<CSequenceBaseTrack*> more;
    int32_t count = 0;
    auto visited = [&](CSequenceBaseTrack* t) {
        return std::find(seen, seen + count, t) != seen + count || std::find(more.begin(), more.end(), t) != more.end();
    };
    CSequenceBaseTrack* track = this;
    for (;;) {
        if (count < 16) seen[count++] = track;
        else more.push_back(track);
        CSequenceBaseTrack* linked = track->GetLinkedTrack();
        if (linked == nullptr || visited(linked)) return track;
        track = linked;
    }
}

void CSequenceBaseTrack::PushSubTrack(CSequenceBaseTrack* track)
{
    track->parent = this;
    track->next = subTracks;
    track->prev = nullptr;
    if (subTracks != nullptr) subTracks->prev = track;
    else subTracksTail = track;
    subTracks = track;
    GC_WriteBarrier(this, track);
}

void CSequenceBaseTrack::AddOwnedCurve(CAnimCurve* curve)
{
    ownedCurves.push_back(curve);
    GC_WriteBarrier(this, curve);
}

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (CAnimCurve* c : ownedCurves)
        if (c != nullptr) GC_QueueMark(c, false, this);
    if (parent != nullptr) GC_QueueMark(parent, false, this);
    for (CSequenceBaseTrack* t = subTracks; t != nullptr; t = t->next) GC_QueueMark(t, false, this);
    for (CSequenceBaseTrack* t = next; t != nullptr; t = t->next) GC_QueueMark(t, false, this);
    if (IKeyframeStore* store = GetLinkedKeyframeStore()) GC_QueueMark(store, false, this);
    if (CSequenceBaseTrack* linked = GetLinkedTrack()) GC_QueueMark(linked, false, this);
    return true;
}

CSequenceAudioTrack::~CSequenceAudioTrack()
{
    if (!GC_IsEnabled()) delete bus;
}

bool CSequenceAudioTrack::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!CSequenceBaseTrack::Mark(bitmap, bitCount)) return false;
    if (bus != nullptr) GC_QueueMark(bus, false, this);
    return true;
}

CSequenceAudioEffectTrack::~CSequenceAudioEffectTrack()
{
    if (!GC_IsEnabled()) delete effect;
}

bool CSequenceAudioEffectTrack::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!CSequenceBaseTrack::Mark(bitmap, bitCount)) return false;
    if (effect != nullptr) GC_QueueMark(effect, false, this);
    return true;
}

CSequenceClipMaskTrack::CSequenceClipMaskTrack()
{
    type = TrackType_ClipMask;
    InitScriptProperties();
}
CSequenceClipMask_MaskTrack::CSequenceClipMask_MaskTrack()
{
    type = TrackType_ClipMask_Mask;
    InitScriptProperties();
}
CSequenceClipMask_SubjectTrack::CSequenceClipMask_SubjectTrack()
{
    type = TrackType_ClipMask_Subject;
    InitScriptProperties();
}
CSequenceGroupTrack::CSequenceGroupTrack()
{
    type = TrackType_Group;
    InitScriptProperties();
}

// ---- Kinds and names.

namespace {

struct TrackModel {
    const char* model;
    int32_t type;
};
const TrackModel kModels[] = {
    {"GraphicTrack", TrackType_Graphic},         {"AudioTrack", TrackType_Audio},
    {"RealTrack", TrackType_Real},               {"ColourTrack", TrackType_Color},
    {"BoolTrack", TrackType_Bool},               {"StringTrack", TrackType_String},
    {"SequenceTrack", TrackType_Sequence},       {"ClipMaskTrack", TrackType_ClipMask},
    {"ClipMask_Mask", TrackType_ClipMask_Mask},  {"ClipMask_Subject", TrackType_ClipMask_Subject},
    {"GroupTrack", TrackType_Group},             {"SpriteFramesTrack", TrackType_SpriteFrames},
    {"InstanceTrack", TrackType_Instance},       {"TextTrack", TrackType_Text},
    {"ParticleTrack", TrackType_Particle},       {"AudioEffectTrack", TrackType_AudioEffect},
};

struct SubTypeName {
    const char* name;
    int32_t subType;
};
const SubTypeName kSubTypes[] = {
    {"gain", 5},
    {"pitch", 6},
    {"falloff", 7},
    {"rotation", 8},
    {"image_angle", 8},
    {"blend_add", 9},
    {"blend_multiply", 10},
    {"image_blend", 10},
    {"mask", 12},
    {"subject", 13},
    {"position", 14},
    {"scale", 15},
    {"origin", 16},
    {"image_speed", 17},
    {"image_index", 18},
    {"frameSize", 20},
    {"frame_size", 20},
    {"characterSpacing", 21},
    {"character_spacing", 21},
    {"lineSpacing", 22},
    {"line_spacing", 22},
    {"paragraphSpacing", 23},
    {"paragraph_spacing", 23},
    {"texteffect_thickness", 24},
    {"texteffect_coreColour", 25},
    {"texteffect_glowStart", 26},
    {"texteffect_glowEnd", 27},
    {"texteffect_glowColour", 28},
    {"texteffect_outlineDist", 29},
    {"texteffect_outlineColour", 30},
    {"textEffect_shadowSoftness", 31},
    {"textEffect_shadowOffset", 32},
    {"textEffect_shadowColour", 33},
    {"audioEffect_bus", 34},
    {"audioEffect_bitcrusher", 35},
    {"audioEffect_compressor", 36},
    {"audioEffect_delay", 37},
    {"audioEffect_gain", 38},
    {"audioEffect_hishelf", 39},
    {"audioEffect_hpf2", 40},
    {"audioEffect_loshelf", 41},
    {"audioEffect_lpf2", 42},
    {"audioEffect_peakeq", 43},
    {"audioEffect_reverb1", 44},
    {"audioEffect_tremolo", 45},
};

}  // namespace

int32_t SequenceTrack_TypeFromModelName(const char* model)
{
    if (model == nullptr) return TrackType_None;
    for (const TrackModel& m : kModels)
        if (std::strcmp(m.model, model) == 0) return m.type;
    return TrackType_None;
}

CSequenceBaseTrack* SequenceTrack_Create(int32_t trackType)
{
    switch (trackType) {
        case TrackType_Graphic: return new CSequenceGraphicTrack();
        case TrackType_Audio: return new CSequenceAudioTrack();
        case TrackType_Real: return new CSequenceRealTrack();
        case TrackType_Color: return new CSequenceColorTrack();
        case TrackType_Bool: return new CSequenceBoolTrack();
        case TrackType_String: return new CSequenceStringTrack();
        case TrackType_Sequence: return new CSequenceSequenceTrack();
        case TrackType_ClipMask: return new CSequenceClipMaskTrack();
        case TrackType_ClipMask_Mask: return new CSequenceClipMask_MaskTrack();
        case TrackType_ClipMask_Subject: return new CSequenceClipMask_SubjectTrack();
        case TrackType_Group: return new CSequenceGroupTrack();
        case TrackType_SpriteFrames: return new CSequenceSpriteFramesTrack();
        case TrackType_Instance: return new CSequenceInstanceTrack();
        case TrackType_Text: return new CSequenceTextTrack();
        case TrackType_Particle: return new CSequenceParticleTrack();
        case TrackType_AudioEffect: return new CSequenceAudioEffectTrack();
        default: return nullptr;
    }
}

int32_t Track_SubTypeFromName(const char* name)
{
    if (name == nullptr) return 0;
    for (const SubTypeName& s : kSubTypes)
        if (strcasecmp(s.name, name) == 0) return s.subType;
    return 0;
}

void Track_SetSubTypeFromName(CSequenceBaseTrack* track)
{
    if (track != nullptr) track->subType = Track_SubTypeFromName(track->name);
}

// ---- Sequences and instances.

CSequence::CSequence() : eventFunctions(8)
{
    m_kind = OBJECT_KIND_SEQUENCE;
    Sequence_InitScriptProperties(this);
    for (const char* event : SequenceEventNames) SetPropertyReal(event, -1.0, 0);
    SetPropertyReal("event_broadcast_message", -1.0, 0);
    messageEventKeyframes = new CKeyFrameStore<CMessageEventKey>();
    GC_WriteBarrier(this, messageEventKeyframes);
    momentKeyframes = new CKeyFrameStore<CMomentEventKey>();
    GC_WriteBarrier(this, momentKeyframes);
}

CSequence::~CSequence()
{
    if (!GC_IsEnabled()) {
        delete messageEventKeyframes;
        delete momentKeyframes;
    }
    Sequence_FreeText(name);
}

bool CSequence::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    GC_QueueMark(messageEventKeyframes, false, this);
    GC_QueueMark(momentKeyframes, false, this);
    for (CSequenceBaseTrack* t = tracks; t != nullptr; t = t->next) GC_QueueMark(t, false, this);
    return true;
}

void CSequence::PushTrack(CSequenceBaseTrack* track)
{
    track->next = tracks;
    track->prev = nullptr;
    if (tracks != nullptr) tracks->prev = track;
    else tracksTail = track;
    tracks = track;
    GC_WriteBarrier(this, track);
}
