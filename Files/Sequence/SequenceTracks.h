#pragma once
// Sequences and their tracks. A sequence is a timeline with a list of
// top-level tracks, each of which may have sub-tracks; most track kinds own a
// keyframe store of their key class. Every track gets an id from one counter
// that is never reset and is registered under it, so that a track's link tag
// can find the track whose keyframes it shares.
#include <cstdint>
#include <vector>

#include "Files/Code/Collector.h"
#include "Files/Room/IntHashMap.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceKeys.h"
#include "Files/Sequence/TrackPath.h"

class CAnimCurve;

enum TrackType : int32_t {
    TrackType_None = 0,
    TrackType_Graphic = 1,
    TrackType_Audio = 2,
    TrackType_Real = 3,
    TrackType_Color = 4,
    TrackType_Bool = 5,
    TrackType_String = 6,
    TrackType_Sequence = 7,
    TrackType_ClipMask = 8,
    TrackType_ClipMask_Mask = 9,
    TrackType_ClipMask_Subject = 10,
    TrackType_Group = 11,
    TrackType_SpriteFrames = 13,
    TrackType_Instance = 14,
    TrackType_Text = 17,
    TrackType_Particle = 18,
    TrackType_AudioEffect = 19,
};

enum TrackTagKind : int32_t { TagKind_Link = 0, TagKind_Invisible = 1, TagKind_Disable = 2 };

class CSequenceBaseTrack;

class TrackTag {
public:
    explicit TrackTag(int32_t tagKind) : kind(tagKind) {}
    virtual ~TrackTag() = default;
    int32_t kind;
};

class TagLink : public TrackTag {
public:
    explicit TagLink(int32_t linkedId) : TrackTag(TagKind_Link), id(linkedId) {}
    int32_t id;
    CSequenceBaseTrack* cached = nullptr;
    uint32_t cachedEpoch = 0;  // the registry's removal count when cached
};

class TagInvisible : public TrackTag {
public:
    TagInvisible() : TrackTag(TagKind_Invisible) {}
};

class TagDisable : public TrackTag {
public:
    TagDisable() : TrackTag(TagKind_Disable) {}
};

// Track id -> track.
namespace TrackRegistry {
CSequenceBaseTrack* Find(int32_t id);
int32_t Count();
// The id the next constructed track gets.
int32_t NextId();
}  // namespace TrackRegistry

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void PreFree() override;
    void Free(bool keepMap) override;

    virtual void InitScriptProperties();
    // The address of the track's keyframe-store member; null without one.
    virtual IKeyframeStore** GetKeyframeStoreField() { return nullptr; }
    IKeyframeStore* GetKeyframeStore()
    {
        IKeyframeStore** field = GetKeyframeStoreField();
        return field != nullptr ? *field : nullptr;
    }

    // The track the link tag names (cached), or null.
    CSequenceBaseTrack* GetLinkedTrack();
    // The last track of the link chain (this one without a link). A chain
    // that comes back to a track already in it ends at the track before the
    // repeat.
    CSequenceBaseTrack* GetLinkEnd();
    // The keyframe store of the last track of the link chain.
    IKeyframeStore* GetLinkedKeyframeStore() { return GetLinkEnd()->GetKeyframeStore(); }

    TrackTag* GetTag(int32_t tagKind) const { return tags != nullptr ? tags->GetAs<TrackTag>(tagKind) : nullptr; }
    // Files the tag under its kind, replacing (and deleting) an earlier one.
    void SetTag(TrackTag* tag);
    bool IsDisabled() const { return GetTag(TagKind_Disable) != nullptr; }
    // Adds a sub-track at the head of the list (the write barrier included).
    void PushSubTrack(CSequenceBaseTrack* track);
    // Appends a curve embedded in the track (it is also in the curve table).
    void AddOwnedCurve(CAnimCurve* curve);

    int32_t id;
    int32_t type = TrackType_None;
    char* name = nullptr;
    int32_t subType = 0;
    int32_t traits = 0;
    bool claimsParameter = false;
    std::vector<CAnimCurve*> ownedCurves;
    CSequenceBaseTrack* parent = nullptr;
    CSequenceBaseTrack* subTracks = nullptr;
    CSequenceBaseTrack* subTracksTail = nullptr;
    IntHashMapT<int32_t>* tags = nullptr;
    CSequenceBaseTrack* next = nullptr;
    CSequenceBaseTrack* prev = nullptr;

private:
    void ReleaseOwnedCurves();
};

// A track that owns a store of key class K.
template <typename K>
class CKeyedTrack : public CSequenceBaseTrack {
public:
    using Key = K;
    CKeyedTrack(int32_t trackType) : keyframes(new CKeyFrameStore<K>())
    {
        type = trackType;
        GC_WriteBarrier(this, keyframes);
        InitScriptProperties();
    }
    ~CKeyedTrack() override
    {
        if (!GC_IsEnabled()) delete keyframes;
    }
    IKeyframeStore** GetKeyframeStoreField() override { return reinterpret_cast<IKeyframeStore**>(&keyframes); }
    CKeyFrameStore<K>* keyframes;
};

class CSequenceGraphicTrack : public CKeyedTrack<CGraphicTrackKey> {
public:
    CSequenceGraphicTrack() : CKeyedTrack(TrackType_Graphic) {}
};
class CSequenceBoolTrack : public CKeyedTrack<CBoolTrackKey> {
public:
    CSequenceBoolTrack() : CKeyedTrack(TrackType_Bool) {}
};
class CSequenceStringTrack : public CKeyedTrack<CStringTrackKey> {
public:
    CSequenceStringTrack() : CKeyedTrack(TrackType_String) {}
};
class CSequenceSequenceTrack : public CKeyedTrack<CSequenceTrackKey> {
public:
    CSequenceSequenceTrack() : CKeyedTrack(TrackType_Sequence) {}
};
class CSequenceSpriteFramesTrack : public CKeyedTrack<CSpriteFramesTrackKey> {
public:
    CSequenceSpriteFramesTrack() : CKeyedTrack(TrackType_SpriteFrames) {}
};
class CSequenceInstanceTrack : public CKeyedTrack<CInstanceTrackKey> {
public:
    CSequenceInstanceTrack() : CKeyedTrack(TrackType_Instance) {}
};
class CSequenceTextTrack : public CKeyedTrack<CTextTrackKey> {
public:
    CSequenceTextTrack() : CKeyedTrack(TrackType_Text) {}
};
class CSequenceParticleTrack : public CKeyedTrack<CParticleTrackKey> {
public:
    CSequenceParticleTrack() : CKeyedTrack(TrackType_Particle) {}
};
class CSequenceAudioTrack : public CKeyedTrack<CAudioTrackKey> {
public:
    CSequenceAudioTrack() : CKeyedTrack(TrackType_Audio) {}
    ~CSequenceAudioTrack() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    VQObjectBase* bus = nullptr;  // the audio bus, made by evaluation
};

// Tracks without keyframes of their own.
class CSequenceClipMaskTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMaskTrack();
};
class CSequenceClipMask_MaskTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMask_MaskTrack();
};
class CSequenceClipMask_SubjectTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMask_SubjectTrack();
};
class CSequenceGroupTrack : public CSequenceBaseTrack {
public:
    CSequenceGroupTrack();
};

struct ParameterSample {
    float time;
    float value;
};

// Tracks whose keys are sampled into per-channel (time, value) lists.
class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    // The value of one channel at a time; false (the destination untouched)
    // without samples.
    virtual bool GetChannelValue(int32_t channel, float time, float length, float* out);
    // What evaluation asks for: one float (real, audio effect) or one packed
    // colour (colour tracks, channel ignored).
    virtual bool GetValue(int32_t channel, float time, float length, void* out) = 0;
    virtual void BuildChannel(int32_t channel, float length) = 0;
    virtual bool HasKeysChangedSince(int32_t stamp) = 0;
    virtual int32_t GetKeysChangeStamp() = 0;

    // The integral of the channel over [from, to] from the samples of the last
    // value query (no rebuild); false without samples.
    bool IntegrateChannel(int32_t channel, float from, float to, float length, float* out);
    ParameterSample& AddChannelSample(int32_t channel);
    // The channel's samples, rebuilt first when the keys changed.
    const std::vector<ParameterSample>& ChannelSamples(int32_t channel, float length);
    // The last sample at or before t (0 when none is).
    static int32_t SampleAtOrBefore(const std::vector<ParameterSample>& samples, float t);
    // Appends a curve channel's samples mapped to start + x * timeScale,
    // y * valueScale.
    void AppendCurveSamples(CAnimCurve* curve, int32_t curveChannel, int32_t trackChannel, float start,
                            float timeScale, float valueScale);

    int32_t interpolation = 0;
    struct Channel {
        int32_t count = -1;  // -1: never built
        std::vector<ParameterSample> samples;
    };
    std::vector<Channel> channels;

protected:
    // Grows the channel list to hold `channel` and empties that channel.
    Channel& ResetChannel(int32_t channel);
    // The real and audio-effect rule (`colour` false) and the colour rule.
    void BuildChannelFrom(IKeyframeStore* store, int32_t channel, float length, bool colour);
};

template <typename K>
class CParameterKeyedTrack : public CSequenceParameterTrack {
public:
    explicit CParameterKeyedTrack(int32_t trackType) : keyframes(new CKeyFrameStore<K>())
    {
        type = trackType;
        GC_WriteBarrier(this, keyframes);
        InitScriptProperties();
    }
    ~CParameterKeyedTrack() override
    {
        if (!GC_IsEnabled()) delete keyframes;
    }
    IKeyframeStore** GetKeyframeStoreField() override { return reinterpret_cast<IKeyframeStore**>(&keyframes); }
    bool GetValue(int32_t channel, float time, float length, void* out) override;
    void BuildChannel(int32_t channel, float length) override
    {
        BuildChannelFrom(KeyStore(), channel, length, K::Kind == KeyKind_Colour);
    }
    // The store at the end of the link chain when it holds this track's key
    // class; a link to a track of another kind gives no keys.
    IKeyframeStore* KeyStore()
    {
        IKeyframeStore* s = GetLinkedKeyframeStore();
        return s != nullptr && s->KeyKind() == K::Kind ? s : nullptr;
    }
    bool HasKeysChangedSince(int32_t stamp) override
    {
        IKeyframeStore* s = KeyStore();
        return s != nullptr && s->HasChangedSince(stamp);
    }
    int32_t GetKeysChangeStamp() override
    {
        IKeyframeStore* s = KeyStore();
        return s != nullptr ? s->changeStamp : -1;
    }
    CKeyFrameStore<K>* keyframes;
};

class CSequenceRealTrack : public CParameterKeyedTrack<CRealTrackKey> {
public:
    CSequenceRealTrack() : CParameterKeyedTrack(TrackType_Real) {}
};
class CSequenceColorTrack : public CParameterKeyedTrack<CColorTrackKey> {
public:
    CSequenceColorTrack() : CParameterKeyedTrack(TrackType_Color) {}
};
class CSequenceAudioEffectTrack : public CParameterKeyedTrack<CAudioEffectTrackKey> {
public:
    CSequenceAudioEffectTrack() : CParameterKeyedTrack(TrackType_AudioEffect) {}
    ~CSequenceAudioEffectTrack() override;
    // Before the first key, and on a blend from it, the parameter's default.
    bool GetChannelValue(int32_t channel, float time, float length, float* out) override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    VQObjectBase* effect = nullptr;  // the effect struct, made by evaluation
};

// A new track of a kind (null for a number that is no track kind).
CSequenceBaseTrack* SequenceTrack_Create(int32_t trackType);
// The kind of a model name of the data file ("GraphicTrack", ...), or 0.
int32_t SequenceTrack_TypeFromModelName(const char* model);
// Sets `subType` from the track's name (case-insensitive); 0 for none.
void Track_SetSubTypeFromName(CSequenceBaseTrack* track);
int32_t Track_SubTypeFromName(const char* name);

class CSequence : public CSequenceBaseClass {
public:
    CSequence();
    ~CSequence() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Adds a top-level track at the head of the list.
    void PushTrack(CSequenceBaseTrack* track);

    int32_t index = 0;
    char* name = nullptr;
    int32_t loopmode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 0.0f;
    float xorigin = 0.0f, yorigin = 0.0f;
    float volume = 1.0f;
    float width = 0.0f, height = 0.0f;
    bool fromDataFile = false;
    CKeyFrameStore<CMessageEventKey>* messageEventKeyframes;
    CKeyFrameStore<CMomentEventKey>* momentKeyframes;
    CSequenceBaseTrack* tracks = nullptr;
    CSequenceBaseTrack* tracksTail = nullptr;
    int32_t eventFunctionCount = 0;
    IntHashMapT<int32_t> eventFunctions;  // event id -> function index (stored in the pointer)
};

// The struct properties of a sequence's event methods, by event id.
extern const char* const SequenceEventNames[7];

class TrackEvalNode;

// One playing copy of a sequence on a layer element (SequencePlayer.cpp).
class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void PreFree() override;

    // The preparation pass over a track list (the walk's stack already holds
    // the sequence): instances for instance-track keys, with an object
    // override (-3 every object) replacing keys by an instance id (>= 10000)
    // or an object index; layerId -1 creates at depth 0.
    void PrepareInstances(CSequenceBaseTrack* tracks, int32_t overrideObject, int32_t replacement, int32_t layerId);
    // One emitter per audio-key channel that has none.
    void PrepareEmitters(CSequenceBaseTrack* tracks);
    void SetInstancesInSequence(bool on);
    // Lets go of the driven instances, destroying those it made.
    void ReleaseInstances();
    void ReleaseSounds();
    void DestroyParticleSystems();
    void Pause();
    void Play();

    int32_t index = -1;
    TrackEvalNode* evalRoot = nullptr;
    int32_t sequenceIndex = -1;
    float headPosition = 0.0f;
    float previousHeadPosition = 0.0f;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    float volume = 1.0f;
    bool paused = false, finished = false, prepared = false, wrappedThisUpdate = false;
    int32_t cachedElementId = -1;
    TrackPathMap<SequenceSoundSlot> sounds;
    TrackPathMap<SequenceInstanceSlot> instances;
    TrackPathMap<SequenceParticleSlot> particleSystems;
};

template <typename K>
bool CParameterKeyedTrack<K>::GetValue(int32_t channel, float time, float length, void* out)
{
    IKeyframeStore* store = KeyStore();
    if (IsDisabled() || store == nullptr || store->GetKeyframeCount() == 0) return false;
    if constexpr (K::Kind == KeyKind_Colour) {
        float parts[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (int32_t c = 0; c < 4; ++c)
            if (!GetChannelValue(c, time, length, &parts[c])) return false;
        uint32_t bytes[4];
        for (int32_t c = 0; c < 4; ++c) {
            // A curve may overshoot: below 0 gives 0, 255 or more gives 255.
            const int32_t v = int32_t(parts[c] * 255.0f);
            bytes[c] = v < 0 ? 0u : v >= 255 ? 255u : uint32_t(v);
        }
        *static_cast<uint32_t*>(out) = bytes[0] << 24 | bytes[3] << 16 | bytes[2] << 8 | bytes[1];
        return true;
    } else {
        return GetChannelValue(channel, time, length, static_cast<float*>(out));
    }
}
