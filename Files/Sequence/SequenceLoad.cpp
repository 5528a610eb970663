// Reading the "SEQN" chunk and binding its functions once the scripts exist.
#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceReader.h"
#include "Files/Sequence/SequenceTracks.h"

namespace {

// Sub-tracks nest by recursion; a damaged file must not exhaust the stack.
constexpr int32_t kMaxTrackDepth = 64;

// The map of a keyframe being read: discarded with its keys unless a store took it.
class PendingChannels {
public:
    PendingChannels() : m_map(KeyframeChannelMap_Create()) {}
    ~PendingChannels() { KeyframeChannelMap_Discard(m_map); }
    KeyframeChannelMap* Get() { return m_map; }
    void Add(CTrackKeyBase* key)
    {
        // A later record of the same channel replaces the earlier key.
        CTrackKeyBase* earlier = m_map->GetAs<CTrackKeyBase>(key->channel);
        if (earlier != nullptr && !GC_IsEnabled()) delete earlier;
        m_map->Insert(key->channel, key);
    }
    KeyframeChannelMap* Release()
    {
        KeyframeChannelMap* map = m_map;
        m_map = nullptr;
        return map;
    }

private:
    KeyframeChannelMap* m_map;
};

struct KeyframeHeader {
    float frame = 0.0f, length = 0.0f;
    uint32_t stretch = 0, disabled = 0;
    int32_t channels = 0;
};

bool ReadKeyframeHeader(SequenceCursor& c, KeyframeHeader& k)
{
    return c.F32(k.frame, "keyframe runs past the chunk") && c.F32(k.length, "keyframe runs past the chunk") &&
           c.U32(k.stretch, "keyframe runs past the chunk") && c.U32(k.disabled, "keyframe runs past the chunk") &&
           c.Count(k.channels, 8, "keyframe channel count runs past the chunk");
}

// Adds the keyframe; a store that has one at this frame keeps the first.
template <typename K>
void AddKeyframe(IKeyframeStore* store, const KeyframeHeader& k, float length, PendingChannels& pending)
{
    auto* typed = static_cast<CKeyFrameStore<K>*>(store);
    if (typed->AddKeyframe(k.frame, length, k.stretch != 0, k.disabled != 0, pending.Get())) pending.Release();
}

// The fields of one channel record after "channel".
bool ReadKeyFields(SequenceCursor& c, CGraphicTrackKey* k) { return c.I32(k->spriteIndex, "graphic key runs past the chunk"); }
bool ReadKeyFields(SequenceCursor& c, CAudioTrackKey* k)
{
    return c.I32(k->soundIndex, "audio key runs past the chunk") && c.I32(k->emitterIndex, "audio key runs past the chunk") &&
           c.I32(k->playbackMode, "audio key runs past the chunk");
}
bool ReadCurveFields(SequenceCursor& c, CCurveTrackKey* k)
{
    if (!c.I32(k->embedded, "curve key runs past the chunk") || !c.I32(k->curve, "curve key runs past the chunk"))
        return false;
    if (k->embedded == 0) return true;
    // Any non-zero flag carries an embedded curve; the key keeps it as 1.
    k->embedded = 1;
    k->embeddedCurve = AnimCurve_LoadEmbedded(c, false);
    if (k->embeddedCurve == nullptr) return false;
    GC_WriteBarrier(k, k->embeddedCurve);
    return true;
}
bool ReadKeyFields(SequenceCursor& c, CRealTrackKey* k) { return c.F32(k->value, "real key runs past the chunk") && ReadCurveFields(c, k); }
bool ReadKeyFields(SequenceCursor& c, CColorTrackKey* k) { return c.U32(k->colour, "colour key runs past the chunk") && ReadCurveFields(c, k); }
bool ReadKeyFields(SequenceCursor& c, CAudioEffectTrackKey* k)
{
    return c.F32(k->value, "audio effect key runs past the chunk") && ReadCurveFields(c, k);
}
bool ReadKeyFields(SequenceCursor& c, CBoolTrackKey* k)
{
    uint32_t v = 0;
    if (!c.U32(v, "bool key runs past the chunk")) return false;
    k->value = (v & 0xFFu) != 0;
    return true;
}
bool ReadKeyFields(SequenceCursor& c, CStringTrackKey* k) { return c.Text(k->value, "string key text lies outside the file"); }
bool ReadKeyFields(SequenceCursor& c, CSequenceTrackKey* k) { return c.I32(k->sequence, "sequence key runs past the chunk"); }
bool ReadKeyFields(SequenceCursor& c, CSpriteFramesTrackKey* k) { return c.I32(k->imageIndex, "sprite frames key runs past the chunk"); }
bool ReadKeyFields(SequenceCursor& c, CInstanceTrackKey* k) { return c.I32(k->objectIndex, "instance key runs past the chunk"); }
bool ReadKeyFields(SequenceCursor& c, CParticleTrackKey* k)
{
    return c.I32(k->particleSystemIndex, "particle key runs past the chunk");
}
bool ReadKeyFields(SequenceCursor& c, CTextTrackKey* k)
{
    int32_t wrap = 0;
    if (!c.Text(k->text, "text key text lies outside the file") || !c.I32(wrap, "text key runs past the chunk") ||
        !c.U32(k->alignment, "text key runs past the chunk") || !c.I32(k->fontIndex, "text key runs past the chunk"))
        return false;
    k->wrap = wrap == 1;
    return true;
}

bool ReadKeyFields(SequenceCursor& c, CMessageEventKey* k)
{
    int32_t messages = 0;
    if (!c.Count(messages, 4, "message count runs past the chunk")) return false;
    if (messages == 0) return true;
    auto** texts =
        static_cast<char**>(MemoryManager_Allocate(sizeof(char*) * size_t(messages), __FILE__, __LINE__, true));
    k->SetEvents(texts, messages);
    for (int32_t m = 0; m < messages; ++m)
        if (!c.Text(k->events[m], "message text lies outside the file")) return false;
    return true;
}
// A moment names one function whatever its count says.
bool ReadKeyFields(SequenceCursor& c, CMomentEventKey* k)
{
    int32_t names = 0;
    if (!c.I32(names, "moment key runs past the chunk")) return false;
    return names <= 0 || c.Text(k->event, "moment function name lies outside the file");
}

// A frame just below the sequence's end lands on it.
float SnapEventFrame(float frame, float length)
{
    return length - 0.0002f < frame && frame < length ? length : frame;
}

// A keyframe list into the store. The two event lists of a sequence
// (`eventList`) take no lengths and move frames just below the sequence's
// length onto it.
template <typename K>
bool ReadKeyframeList(SequenceCursor& c, IKeyframeStore* store, bool eventList, float sequenceLength)
{
    int32_t count = 0;
    if (!c.Count(count, 20, "keyframe count runs past the chunk")) return false;
    for (int32_t i = 0; i < count; ++i) {
        KeyframeHeader k;
        if (!ReadKeyframeHeader(c, k)) return false;
        if (eventList) {
            k.frame = SnapEventFrame(k.frame, sequenceLength);
            k.length = 0.0f;
        }
        PendingChannels pending;
        for (int32_t ch = 0; ch < k.channels; ++ch) {
            int32_t channel = 0;
            if (!c.I32(channel, "keyframe channel runs past the chunk")) return false;
            auto* key = new K();
            key->channel = channel;
            pending.Add(key);
            if (!ReadKeyFields(c, key)) return false;
        }
        AddKeyframe<K>(store, k, k.length, pending);
    }
    return true;
}

// One track's keyframe list into the store at the end of its link chain (its
// own store when the link does not resolve, ends at a track without a store
// or at one of another key class).
template <typename K>
bool ReadTrackKeyframes(SequenceCursor& c, CSequenceBaseTrack* track)
{
    if (!c.Align("track keyframes lie outside the chunk")) return false;
    IKeyframeStore* store = track->GetLinkedKeyframeStore();
    if (store == nullptr || store->KeyKind() != K::Kind) store = track->GetKeyframeStore();
    if constexpr (K::Kind == KeyKind_Real || K::Kind == KeyKind_Colour || K::Kind == KeyKind_AudioEffect) {
        if (!c.I32(static_cast<CSequenceParameterTrack*>(track)->interpolation, "track keyframes run past the chunk"))
            return false;
    }
    return ReadKeyframeList<K>(c, store, false, 0.0f);
}

bool ReadKeyframes(SequenceCursor& c, CSequenceBaseTrack* track)
{
    switch (track->type) {
        case TrackType_Graphic: return ReadTrackKeyframes<CGraphicTrackKey>(c, track);
        case TrackType_Audio: return ReadTrackKeyframes<CAudioTrackKey>(c, track);
        case TrackType_Real: return ReadTrackKeyframes<CRealTrackKey>(c, track);
        case TrackType_Color: return ReadTrackKeyframes<CColorTrackKey>(c, track);
        case TrackType_Bool: return ReadTrackKeyframes<CBoolTrackKey>(c, track);
        case TrackType_String: return ReadTrackKeyframes<CStringTrackKey>(c, track);
        case TrackType_Sequence: return ReadTrackKeyframes<CSequenceTrackKey>(c, track);
        case TrackType_SpriteFrames: return ReadTrackKeyframes<CSpriteFramesTrackKey>(c, track);
        case TrackType_Instance: return ReadTrackKeyframes<CInstanceTrackKey>(c, track);
        case TrackType_Text: return ReadTrackKeyframes<CTextTrackKey>(c, track);
        case TrackType_Particle: return ReadTrackKeyframes<CParticleTrackKey>(c, track);
        case TrackType_AudioEffect: return ReadTrackKeyframes<CAudioEffectTrackKey>(c, track);
        default: return true;  // clip masks and groups have none
    }
}

// One track record with its sub-tracks. The new track joins its list (the
// parent's sub-tracks, else the sequence's tracks) before anything else is
// read, so that a damaged record leaves nothing unowned behind.
bool ReadTrack(SequenceCursor& c, int32_t depth, CSequence* sequence, CSequenceBaseTrack* parent)
{
    if (depth > kMaxTrackDepth) return c.Fail("tracks nested too deeply");
    const char* model = nullptr;
    if (!c.TextView(model, "track model name lies outside the file")) return false;
    const int32_t type =
        model != nullptr && std::strlen(model) >= 2 ? SequenceTrack_TypeFromModelName(model + 2) : TrackType_None;
    if (type == TrackType_None) {
        c.Chunk().Fail("unknown track model \"%s\"", model != nullptr ? model : "");
        return c.Fail("unknown track model");
    }
    CSequenceBaseTrack* track = SequenceTrack_Create(type);
    if (parent != nullptr) parent->PushSubTrack(track);
    else sequence->PushTrack(track);
    uint32_t claims = 0;
    int32_t tagCount = 0, resourceCount = 0, subTrackCount = 0;
    if (!c.Text(track->name, "track name lies outside the file") || !c.I32(track->subType, "track runs past the chunk") ||
        !c.I32(track->traits, "track runs past the chunk") || !c.U32(claims, "track runs past the chunk") ||
        !c.Count(tagCount, 4, "track tag count runs past the chunk") ||
        !c.Count(resourceCount, 4, "track resource count runs past the chunk") ||
        !c.Count(subTrackCount, 32, "sub-track count runs past the chunk"))
        return false;
    track->claimsParameter = claims != 0;
    for (int32_t i = 0; i < tagCount; ++i) {
        int32_t kind = 0;
        if (!c.I32(kind, "track tag runs past the chunk")) return false;
        if (kind == TagKind_Link) {
            int32_t id = 0;
            if (!c.I32(id, "track link runs past the chunk")) return false;
            track->SetTag(new TagLink(id));
        } else if (kind == TagKind_Invisible) {
            track->SetTag(new TagInvisible());
        } else if (kind == TagKind_Disable) {
            track->SetTag(new TagDisable());
        }
    }
    for (int32_t i = 0; i < resourceCount; ++i) {
        const char* resource = nullptr;
        if (!c.TextView(resource, "track resource name lies outside the file")) return false;
        if (resource == nullptr || std::strcmp(resource, "BXAnimCurve") != 0) continue;
        CAnimCurve* curve = AnimCurve_LoadEmbedded(c, true);
        if (curve == nullptr) return false;
        track->AddOwnedCurve(curve);
    }
    for (int32_t i = 0; i < subTrackCount; ++i)
        if (!ReadTrack(c, depth + 1, sequence, track)) return false;
    return ReadKeyframes(c, track);
}

// The function a sequence names: as the function table knows it, else a
// script by its name without the compiled code's prefix.
bool LookupFunction(const char* name, int32_t* id)
{
    if (Function_Lookup(name, id)) return true;
    *id = Script_FindByName(name);
    return *id >= 0;
}


bool ReadSequenceRecord(SequenceCursor& c, CSequence* s)
{
    int32_t xorigin = 0, yorigin = 0;
    if (!c.Text(s->name, "sequence name lies outside the file") || !c.I32(s->loopmode, "sequence runs past the chunk") ||
        !c.F32(s->playbackSpeed, "sequence runs past the chunk") ||
        !c.I32(s->playbackSpeedType, "sequence runs past the chunk") || !c.F32(s->length, "sequence runs past the chunk") ||
        !c.I32(xorigin, "sequence runs past the chunk") || !c.I32(yorigin, "sequence runs past the chunk") ||
        !c.F32(s->volume, "sequence runs past the chunk") || !c.F32(s->width, "sequence runs past the chunk") ||
        !c.F32(s->height, "sequence runs past the chunk"))
        return false;
    s->xorigin = float(xorigin);
    s->yorigin = float(yorigin);
    if (!ReadKeyframeList<CMessageEventKey>(c, s->messageEventKeyframes, true, s->length)) return false;
    int32_t trackCount = 0;
    if (!c.Count(trackCount, 32, "track count runs past the chunk")) return false;
    for (int32_t i = 0; i < trackCount; ++i)
        if (!ReadTrack(c, 0, s, nullptr)) return false;
    int32_t functionCount = 0;
    if (!c.Count(functionCount, 8, "event function count runs past the chunk")) return false;
    s->eventFunctionCount = 0;
    for (int32_t i = 0; i < functionCount; ++i) {
        int32_t event = 0;
        const char* function = nullptr;
        if (!c.I32(event, "event function runs past the chunk") ||
            !c.TextView(function, "event function name lies outside the file"))
            return false;
        if (function == nullptr || function[0] == '\0') continue;
        ++s->eventFunctionCount;
        int32_t id = -1;
        if (event != -1 && LookupFunction(function, &id)) s->eventFunctions.Insert(event, reinterpret_cast<void*>(intptr_t(id)));
    }
    return ReadKeyframeList<CMomentEventKey>(c, s->momentKeyframes, true, s->length);
}

// A method value of a function index with no bound self; false for an index
// that names no function.
bool MakeMethod(int32_t function, RValue* out)
{
    if (function >= FUNCTION_ID_SCRIPT_BASE) {
        CScript* script = Script_GetByIndex(function - FUNCTION_ID_SCRIPT_BASE);
        if (script == nullptr) return false;
        Method_Create(out, script->Function(), nullptr);
        return true;
    }
    CScriptRef* builtin = Method_SharedBuiltin(function);
    if (builtin == nullptr) return false;
    RValue_SetObject(out, builtin);
    return true;
}

}  // namespace

bool Sequence_LoadRecord(CSequence* sequence, ChunkReader& chunk, uint32_t record)
{
    if (sequence == nullptr) return true;
    SequenceCursor c(chunk);
    return c.Seek(record, "sequence record lies outside the chunk") && ReadSequenceRecord(c, sequence);
}

bool SequenceChunk_Load(ChunkReader& chunk)
{
    SequenceCursor c(chunk);
    uint32_t version = 0;
    int32_t n = 0;
    if (!c.U32(version, "sequence list runs past the chunk") || !c.Count(n, 4, "sequence count runs past the chunk"))
        return false;
    const uint32_t list = c.Position();
    for (int32_t i = 0; i < n; ++i) {
        SequenceCursor entry(chunk);
        uint32_t offset = 0;
        if (!entry.Seek(list + uint32_t(i) * 4, "sequence list runs past the chunk") ||
            !entry.U32(offset, "sequence list runs past the chunk"))
            return false;
        CSequence* sequence = SequenceManager::CreateSequence();
        if (sequence == nullptr) return chunk.Fail("no slot for sequence %d", i);
        sequence->index = i;
        sequence->fromDataFile = true;
        if (offset != 0 && !Sequence_LoadRecord(sequence, chunk, offset)) return false;
    }
    return true;
}

bool Sequence_Prepare()
{
    for (int32_t i = 0; i < SequenceManager::SequenceCapacity(); ++i) {
        CSequence* s = SequenceManager::GetSequence(i);
        if (s == nullptr) continue;
        s->eventFunctions.ForEach([s](int32_t event, void* value) {
            if (event < 0 || event > 6) return;
            RValue method;
            RValue_InitUnset(&method);
            if (MakeMethod(int32_t(intptr_t(value)), &method)) s->SetPropertyValue(SequenceEventNames[event], &method, 0);
            RValue_Release(&method);
        });
        CKeyFrameStore<CMomentEventKey>* moments = s->momentKeyframes;
        for (int32_t k = 0; k < moments->GetKeyframeCount(); ++k) {
            auto* key = static_cast<CMomentEventKey*>(moments->At(k)->FirstKey());
            if (key == nullptr || key->event == nullptr) continue;
            int32_t function = -1;
            if (LookupFunction(key->event, &function)) {
                RValue* property = key->GetOrCreateProperty("event");
                RValue_Release(property);
                RValue_InitReal(property, -1.0);
                if (MakeMethod(function, property) && RValue_Kind(property) == VALUE_OBJECT)
                    GC_WriteBarrier(key, property->obj);
            }
            Sequence_FreeText(key->event);
        }
    }
    return true;
}
